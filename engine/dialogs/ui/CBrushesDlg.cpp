// The Brushes dialog: listing, choosing and deleting saved custom brushes.
#include "engine/dialogs/ui/CBrushesDlg.h"

#include "engine/core/DibImage.h"
#include "engine/core/Utilities.h"
#include "engine/dialogs/ui/ListBitmaps.h"
#include "engine/document/BuiltInBrushes.h"
#include "engine/pixel/brush.h"
#include "platform/msgbox.h"
#include "platform/trash.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <system_error>

namespace engine {

namespace {

// Shows the brush files of the brushes folder as a sorted list of pictures and gives the caller
// the file name picked. DoModal fills the list first and runs the dialog only when at least one
// brush could be loaded. Select then stores the name and closes, while Delete moves the file to
// the trash and leaves the dialog open. A row's text is the bare file name, which Select hands
// back and Delete joins to the folder again.
bool hasBrushExtension(const std::string& name)
{
    // A shorter name would make size() - 3 wrap round, and substr would throw. The tail of
    // "Soft.BR" is ".BR", which passes; "Soft.abr" gives "abr" and fails.
    if (name.size() < 3)
        return false;
    const std::string tail = name.substr(name.size() - 3);
    return tail[0] == '.' && std::tolower(static_cast<unsigned char>(tail[1])) == 'b'
        && std::tolower(static_cast<unsigned char>(tail[2])) == 'r';
}

} // namespace

CBrushesDlg::CBrushesDlg(QWidget* parent, int width, int height)
    : QDialog(parent)
    , list_(new QListWidget(this))
    , width_(std::max(width, 1))
    , height_(std::max(height, 1))
{
    setObjectName(QString::number(IDD_BRUSHES));
    setWindowTitle("Brushes");
    list_->setObjectName(QString::number(IDC_BRUSHES_LIST));
    list_->setViewMode(QListView::IconMode);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setIconSize(QSize(width_, height_));
    list_->setMovement(QListView::Static);
    list_->setResizeMode(QListView::Adjust);
    list_->setSortingEnabled(true);
    list_->setMinimumSize(360, 220);

    auto* buttons = new QDialogButtonBox(this);
    auto* select = buttons->addButton("Select", QDialogButtonBox::AcceptRole);
    auto* cancel = buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    auto* remove = buttons->addButton("Delete", QDialogButtonBox::ActionRole);
    select->setObjectName("1");
    cancel->setObjectName("2");
    remove->setObjectName(QString::number(IDC_BRUSHES_DELETE));
    select->setDefault(true);
    connect(select, &QPushButton::clicked, this, &CBrushesDlg::OnSelect);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(remove, &QPushButton::clicked, this, &CBrushesDlg::OnDelete);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    layout->addWidget(buttons);
}

bool CBrushesDlg::OnInitDialog()
{
    FillList();
    if (list_->count() == 0) {
        platform::MessageBox(LoadResCString(IDS_NO_CUSTOM_BRUSH));
        return false;
    }
    return true;
}

int CBrushesDlg::DoModal()
{
    if (!OnInitDialog())
        return 0;
    return exec() == QDialog::Accepted ? 1 : 0;
}

void CBrushesDlg::FillList()
{
    // Clearing first means that a folder that cannot be opened leaves an empty list, which
    // OnInitDialog reports as no brush.
    list_->clear();
    const std::string folder = GetBrushesFolder();
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error)
        return;
    QImage bitmap(width_, height_, QImage::Format_RGB32);
    for (const std::filesystem::directory_entry& entry : entries) {
        const std::string name = entry.path().filename().string();
        // Only files: a folder or a device named like a brush is no brush, and opening a pipe
        // would wait for a writer.
        if (!hasBrushExtension(name) || !entry.is_regular_file(error))
            continue;
        // A file that does not load as a brush is left out without a message.
        std::unique_ptr<CGBrushGenerated> brush(LoadGeneratedBrush(JoinPath(folder, name)));
        if (!brush)
            continue;
        // The one bitmap serves each row in turn. Without a preview it is filled white, or the row
        // could show the picture of the brush before it; QPixmap::fromImage gives the icon its own
        // copy.
        std::unique_ptr<CDibImage> preview(MakeBrushPreview(&brush->brush, 0, 0, width_, height_));
        if (preview)
            DrawImageCentred(bitmap, *preview, width_, height_);
        else
            bitmap.fill(Qt::white);
        list_->addItem(new QListWidgetItem(QIcon(QPixmap::fromImage(bitmap)), QString::fromStdString(name)));
    }
    list_->sortItems(Qt::AscendingOrder);
}

void CBrushesDlg::OnSelect()
{
    QListWidgetItem* item = list_->currentItem();
    // The current item can be unselected, for instance after a click on empty space, so both are
    // checked.
    if (!item || !item->isSelected()) {
        platform::MessageBox(LoadResCString(IDS_SELECT_A_BRUSH));
        return;
    }
    chosen_ = item->text().toStdString();
    accept();
}

void CBrushesDlg::OnDelete()
{
    QListWidgetItem* item = list_->currentItem();
    if (!item || !item->isSelected()) {
        platform::MessageBox(LoadResCString(IDS_SELECT_A_BRUSH));
        return;
    }
    const std::string name = item->text().toStdString();
    if (name.empty())
        return;
    // The brush goes to the trash, where the user can get it back, and leaves the list at once so
    // it cannot be chosen after it is gone.
    const platform::TrashResult result = platform::MoveToTrash(JoinPath(GetBrushesFolder(), name));
    // A brush already missing loses its row as well; after any other failure the row stays.
    // takeItem hands the row over to the caller, hence the delete.
    if (result.status == platform::TrashStatus::Moved || result.status == platform::TrashStatus::Missing)
        delete list_->takeItem(list_->row(item));
}

} // namespace engine
