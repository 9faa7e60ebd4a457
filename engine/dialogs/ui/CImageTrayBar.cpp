// The image tray window.
#include "engine/dialogs/ui/CImageTrayBar.h"

#include "engine/core/DibImage.h"
#include "engine/core/Utilities.h"
#include "engine/dialogs/ui/CPhotoPrintDlg.h"
#include "engine/dialogs/ui/ListBitmaps.h"
#include "engine/document/AdjustmentTools.h"
#include "engine/document/CEngineApp.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/DocTemplate.h"
#include "engine/document/DocumentCommands.h"
#include "engine/document/DocumentEvents.h"
#include "engine/res/resource.h"
#include "engine/ui/AdjustmentInputGuard.h"
#include "engine/ui/CDockChildWnd.h"
#include "engine/ui/CMainFrame.h"
#include "engine/ui/EngineWindows.h"
#include "platform/msgbox.h"
#include "platform/profile.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

namespace engine {

namespace {

constexpr unsigned kSelectFirstText = 47998;
constexpr int kRowStep = TrayThumbSize + 5;
enum TrayButton { kSelect, kUp, kDown, kAll, kClose, kSave, kPrint };
constexpr unsigned kTrayPrintCommand = 1709;
constexpr int kButtonIds[7] = { 1710, 37997, 37998, 37999, 1711, 38002, int(kTrayPrintCommand) };
const char* const kButtonTexts[7] = { "Select", "Up", "Down", "All", "Close", "Save", "Print" };

CImageTrayBar*& TheTray()
{
    static CImageTrayBar* tray = nullptr;
    return tray;
}

// The tray's Print is Photo Print for the pictures chosen in the tray. It goes through the command
// routing as the menu's Photo Print does, so that one rule says what either does to an adjustment
// in progress.
class TrayPrintCommand final : public CCmdTarget {
public:
    explicit TrayPrintCommand(CImageTrayBar& tray)
        : tray_(tray)
    {
    }
    bool OnUpdateCommand(unsigned id, CCmdUI& ui) override
    {
        if (id != kTrayPrintCommand)
            return false;
        // Only one Photo Print dialog at a time: while it is open the button does nothing.
        ui.Enable(PhotoPrintDialog() == nullptr);
        return true;
    }
    void OnCommand(unsigned) override { tray_.PrintSelected(); }

private:
    CImageTrayBar& tray_;
};

} // namespace

CImageTrayBar::CImageTrayBar(QWidget* parent)
    : CInitDialogBar(30315, parent)
    , list_(new QListWidget)
{
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->addWidget(new QLabel("Images:", content));
    list_->setObjectName("1427");
    list_->setViewMode(QListView::IconMode);
    list_->setFlow(QListView::LeftToRight);
    list_->setMovement(QListView::Static);
    list_->setIconSize(QSize(TrayThumbSize, TrayThumbSize));
    list_->setGridSize(QSize(kRowStep + 40, TrayThumbSize + 30));
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    layout->addWidget(list_);
    auto* row = new QHBoxLayout;
    for (int i = 0; i < 7; ++i) {
        buttons_[i] = new QPushButton(kButtonTexts[i], content);
        buttons_[i]->setObjectName(QString::number(kButtonIds[i]));
        buttons_[i]->setFlat(true);
        row->addWidget(buttons_[i]);
    }
    layout->addLayout(row);
    // Choosing rows, moving them in the list and bringing a picture's window up change no picture.
    MarkInputEffect(list_, InputEffect::ChangesNothing);
    for (const int only : { kSelect, kUp, kDown, kAll })
        MarkInputEffect(buttons_[only], InputEffect::ChangesNothing);
    MarkInputEffect(buttons_[kPrint], InputEffect::GivesCommand);
    SetContent(content);
    connect(buttons_[kSelect], &QPushButton::clicked, this, &CImageTrayBar::OnSelect);
    connect(buttons_[kUp], &QPushButton::clicked, this, &CImageTrayBar::OnUp);
    connect(buttons_[kDown], &QPushButton::clicked, this, &CImageTrayBar::OnDown);
    connect(buttons_[kAll], &QPushButton::clicked, this, &CImageTrayBar::OnAll);
    connect(buttons_[kClose], &QPushButton::clicked, this, &CImageTrayBar::OnCloseDocuments);
    connect(buttons_[kSave], &QPushButton::clicked, this, &CImageTrayBar::OnSave);
    connect(buttons_[kPrint], &QPushButton::clicked, this, &CImageTrayBar::OnPrint);
    connect(list_, &QListWidget::itemSelectionChanged, this, &CImageTrayBar::UpdateButtons);
    connect(list_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        list_->setCurrentItem(item);
        OnSelect();
    });
    // A document that closes leaves the tray before it is freed.
    listener_ = AddDocumentClosingListener([this](CImageDoc* document) { RemoveTrayDocument(document); });
}

CImageTrayBar::~CImageTrayBar()
{
    RemoveDocumentClosingListener(listener_);
    if (TheTray() == this)
        TheTray() = nullptr;
}

bool CImageTrayBar::OnInitDialogBar()
{
    UpdateButtons();
    return CInitDialogBar::OnInitDialogBar();
}

QString CImageTrayBar::Caption(const CImageDoc& document) const
{
    return QString::fromStdString(GetFileNamePart(document.GetTitle().c_str()));
}

TrayItem* CImageTrayBar::ItemOfRow(int row) const
{
    QListWidgetItem* item = list_->item(row);
    return item ? static_cast<TrayItem*>(item->data(Qt::UserRole).value<void*>()) : nullptr;
}

QImage CImageTrayBar::MakeTrayThumbnail(TrayItem& item)
{
    CImageDoc& document = *item.document;
    item.upToDate = 1;
    item.canvasWidth = document.canvasWidth;
    item.canvasHeight = document.canvasHeight;
    if (item.canvasWidth <= 0 || item.canvasHeight <= 0)
        return {};
    item.scale = item.canvasHeight < item.canvasWidth ? double(TrayThumbSize) / item.canvasWidth
                                                      : double(TrayThumbSize) / item.canvasHeight;
    item.thumbWidth = std::max(1, static_cast<int>(item.canvasWidth * item.scale));
    item.thumbHeight = std::max(1, static_cast<int>(item.scale * item.canvasHeight));
    std::unique_ptr<CDibImage> composite(document.RenderComposite(item.thumbWidth, item.thumbHeight));
    if (!composite)
        return {};
    QImage bitmap(TrayThumbSize, TrayThumbSize, QImage::Format_RGB32);
    DrawImageCentred(bitmap, *composite, TrayThumbSize, TrayThumbSize);
    return bitmap;
}

int CImageTrayBar::AddTrayItem(CImageDoc* document, int row)
{
    auto item = std::make_unique<TrayItem>();
    item->document = document;
    item->present = 1;
    const QImage thumbnail = MakeTrayThumbnail(*item);
    if (thumbnail.isNull())
        return 0;
    item->imageIndex = row;
    auto* entry = new QListWidgetItem(QIcon(QPixmap::fromImage(thumbnail)), Caption(*document));
    entry->setData(Qt::UserRole, QVariant::fromValue<void*>(item.get()));
    list_->insertItem(row, entry);
    items_.push_back(std::move(item));
    UpdateButtons();
    return 1;
}

void CImageTrayBar::RemoveTrayDocument(CImageDoc* document)
{
    for (int row = 0; row < list_->count(); ++row)
        if (TrayItem* item = ItemOfRow(row); item && item->document == document) {
            delete list_->takeItem(row);
            items_.remove_if([item](const auto& each) { return each.get() == item; });
            break;
        }
    if (activeDocument == document)
        activeDocument = nullptr;
    UpdateButtons();
}

void CImageTrayBar::Clear()
{
    list_->clear();
    items_.clear();
}

void CImageTrayBar::Rebuild()
{
    Clear();
    for (CImageDoc* document : OpenDocumentList())
        AddTrayItem(document, list_->count());
}

void CImageTrayBar::Synchronise()
{
    for (auto& item : items_)
        item->present = 0;
    for (CImageDoc* document : OpenDocumentList()) {
        auto found = std::find_if(items_.begin(), items_.end(), [&](const auto& i) { return i->document == document; });
        if (found != items_.end())
            (*found)->present = 1;
        else
            AddTrayItem(document, list_->count());
    }
    std::vector<CImageDoc*> gone;
    for (auto& item : items_)
        if (!item->present)
            gone.push_back(item->document);
    for (CImageDoc* document : gone)
        RemoveTrayDocument(document);
    for (int row = 0; row < list_->count(); ++row) {
        TrayItem* item = ItemOfRow(row);
        if (item->canvasWidth != item->document->canvasWidth || item->canvasHeight != item->document->canvasHeight)
            item->upToDate = 0;
        if (!item->upToDate) {
            const QImage thumbnail = MakeTrayThumbnail(*item);
            if (!thumbnail.isNull())
                list_->item(row)->setIcon(QIcon(QPixmap::fromImage(thumbnail)));
        }
    }
}

void CImageTrayBar::OnDocumentChanged(CImageDoc* document)
{
    for (auto& item : items_)
        if (item->document == document) {
            item->upToDate = 0;
            synchronisePending = 1;
        }
}

void CImageTrayBar::OnIdleUpdate(CImageDoc* active)
{
    activeDocument = active;
    if (!active) {
        // Emptied while no editing view is active (an optimize or image-map view, say), the
        // tray is filled again as soon as one is.
        rebuildPending = 1;
        Clear();
        UpdateButtons();
        return;
    }
    if (!isVisible())
        return;
    UpdateButtons();
    if (rebuildPending) {
        Rebuild();
        rebuildPending = 0;
    } else if (synchronisePending) {
        Synchronise();
        synchronisePending = 0;
    }
}

void CImageTrayBar::UpdateButtons()
{
    const int rows = list_->count();
    const QModelIndexList selected = list_->selectionModel()->selectedRows();
    int first = rows;
    for (const QModelIndex& index : selected)
        first = std::min(first, index.row());
    const bool any = !selected.isEmpty();
    for (TrayButton b : { kSelect, kSave, kPrint, kClose })
        buttons_[b]->setEnabled(any);
    buttons_[kAll]->setEnabled(rows > 0);
    buttons_[kUp]->setEnabled(rows > 1 && any && first != 0);
    buttons_[kDown]->setEnabled(rows > 1 && any && first != rows - 1);
}

std::vector<CImageDoc*> CImageTrayBar::SelectedDocuments(bool tell)
{
    std::vector<CImageDoc*> documents;
    for (int row = 0; row < list_->count(); ++row)
        if (list_->item(row)->isSelected())
            documents.push_back(ItemOfRow(row)->document);
    if (documents.empty() && tell)
        platform::MessageBox(LoadResCString(kSelectFirstText));
    return documents;
}

void CImageTrayBar::OnSelect()
{
    const std::vector<CImageDoc*> documents = SelectedDocuments(true);
    if (documents.empty())
        return;
    if (QtEngineWindowHost* host = EngineWindows(); host && host->mainFrame() && documents.front()->frame)
        // Brought forward as it stands: its view keeps its zoom and scroll.
        host->mainFrame()->BringDocumentFrameForward(static_cast<CDockChildWnd*>(documents.front()->frame), true);
}

void CImageTrayBar::MoveRow(int from, int to)
{
    QListWidgetItem* item = list_->takeItem(from);
    list_->insertItem(to, item);
    list_->clearSelection();
    item->setSelected(true);
    list_->setCurrentItem(item);
    UpdateButtons();
}

void CImageTrayBar::OnUp()
{
    if (SelectedDocuments(true).empty() || list_->count() < 2)
        return;
    int row = list_->count();
    for (QListWidgetItem* item : list_->selectedItems())
        row = std::min(row, list_->row(item));
    if (row > 0)
        MoveRow(row, row - 1);
}

void CImageTrayBar::OnDown()
{
    if (SelectedDocuments(true).empty() || list_->count() < 2)
        return;
    int row = list_->count();
    for (QListWidgetItem* item : list_->selectedItems())
        row = std::min(row, list_->row(item));
    if (row < list_->count() - 1)
        MoveRow(row, row + 1);
}

void CImageTrayBar::OnAll()
{
    list_->selectAll();
    UpdateButtons();
}

void CImageTrayBar::OnCloseDocuments()
{
    // The list is taken first, so removing a row never skips the document after it.
    for (CImageDoc* document : SelectedDocuments(true)) {
        if (CloseDocumentAsking(*document))
            RemoveTrayDocument(document);
    }
}

void CImageTrayBar::OnSave()
{
    // As the Save command: a pending move or an open adjustment would otherwise stay out of the
    // file while the document counts as saved.
    EndAdjustmentInProgress();
    for (CImageDoc* document : SelectedDocuments(true))
        OnFileSave(*document);
}

void CImageTrayBar::OnPrint()
{
    TrayPrintCommand command(*this);
    CCmdTarget* const chain[] = { &command };
    RouteCommand(chain, kTrayPrintCommand);
}

void CImageTrayBar::PrintSelected()
{
    std::vector<CImageDoc*> documents = SelectedDocuments(true);
    if (!documents.empty() && !PhotoPrintDialog())
        OpenPhotoPrint(window(), std::move(documents));
}

void CImageTrayBar::closeEvent(QCloseEvent* event)
{
    constexpr int kTrayPanel = 9;
    event->ignore();
    hide();
    platform::WriteProfileInt(LoadResCString(res::IDS_DEFAULT_SECTION), "tray window", 0);
    if (QtEngineWindowHost* host = EngineWindows(); host && host->mainFrame()) {
        host->mainFrame()->ShowPanelTab(kTrayPanel);
        host->mainFrame()->RecalcLayout();
    }
}

CImageTrayBar* ImageTray() { return TheTray(); }

void SetImageTray(CImageTrayBar* tray) { TheTray() = tray; }

void DestroyImageTray()
{
    CImageTrayBar* tray = std::exchange(TheTray(), nullptr);
    if (!tray)
        return;
    tray->Clear();
    delete tray;
}

} // namespace engine
