// The Photo CD size dialog, which the picture loader asks through its size question.
#include "engine/dialogs/ui/CPCDDlg.h"

#include "engine/core/ImageLoad.h"
#include "platform/msgbox.h"
#include "platform/photocd.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace engine {

CPCDDlg::CPCDDlg(QWidget* parent)
    : QDialog(parent)
    , list_(new QComboBox(this))
{
    setObjectName("397");
    setWindowTitle("Kodak Photo CD");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Please select size:", this));
    list_->setObjectName("1019");
    layout->addWidget(list_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("1");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("2");
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CPCDDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CPCDDlg::reject);
}

bool CPCDDlg::OnInitDialog()
{
    for (const char* text : { " 64 x 96", " 128 x 192", " 256 x 384", " 512 x 768", " 1024 x 1536", " 2048 x 3072",
             " 4096 x 6144" })
        list_->addItem(text);
    size = platform::kPhotoCdBase;
    list_->setCurrentIndex(size);
    return true;
}

int CPCDDlg::DoModal()
{
    OnInitDialog();
    return exec() == QDialog::Accepted ? 1 : 2;
}

void CPCDDlg::accept()
{
    const int chosen = list_->currentIndex();
    // 64Base is kept in files of their own beside the image pack, which this reader does not
    // read: saying so here beats an open that fails without a word.
    if (chosen == platform::kPhotoCd64Base) {
        platform::MessageBox("The 4096 x 6144 size is kept outside the Photo CD file and cannot be read. Please "
                             "choose 2048 x 3072 or a smaller size.");
        return;
    }
    size = chosen;
    QDialog::accept();
}

namespace {

int AskWithDialog()
{
    // Without a window system the middle size is read, as the loader does with no question.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return platform::kPhotoCdBase;
    CPCDDlg dialog(nullptr);
    return dialog.DoModal() == 1 ? dialog.size : -1;
}

[[maybe_unused]] const bool kInstalled = (SetPhotoCdSizeQuestion(AskWithDialog), true);

} // namespace

} // namespace engine
