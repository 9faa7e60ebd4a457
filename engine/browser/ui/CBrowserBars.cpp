// The browser's docking bars: the list bar's two views and its list types, showing the tree's
// folder, closing, the tree bar's menu, and the frame's browser commands.
#include "engine/browser/ui/CBrowserBars.h"

#include "engine/browser/ui/CFolderTreeView.h"
#include "engine/browser/ui/CThumbnailView.h"
#include "engine/browser/ui/FolderWatch.h"
#include "engine/core/EngineSettings.h"
#include "engine/core/FileTypes.h"
#include "engine/core/Services.h"
#include "engine/core/Utilities.h"
#include "engine/document/AdjustmentTools.h"
#include "engine/document/CEngineApp.h"
#include "engine/document/CImageDoc.h"
#include "engine/res/resource.h"
#include "engine/ui/AdjustmentInputGuard.h"
#include "engine/ui/CDockChildWnd.h"
#include "engine/ui/CMainFrame.h"
#include "engine/ui/FrameFileRoads.h"
#include "engine/ui/FrameMembers.h"
#include "platform/profile.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QStackedWidget>
#include <QStatusBar>

namespace engine {

namespace {

constexpr unsigned kDesktopText = 65495;
constexpr unsigned kFilteredText = 82;
constexpr unsigned kFileListId = 43029;
constexpr unsigned kThumbnailViewId = 10850;
constexpr unsigned kFolderTreeId = 10745;
const char kListTypeKey[] = "list type";
const char kFileListTypeKey[] = "file list type";

enum : unsigned {
    ID_FILE_LIST_BAR = 43393,
    ID_FILE_BROWSER = 43385,
    ID_REFRESH = 40998,
    ID_GO_TO_DOCUMENT_FOLDER = 41073,
    ID_THUMBNAILS = 43844,
    ID_SHOW_GRID = 32778,
    ID_FULL_ROW = 43845,
};

bool isListTypeCommand(unsigned id)
{
    return (id >= res::ID_VIEW_LARGE_ICONS && id <= res::ID_VIEW_DETAILS) || id == res::ID_VIEW_LIST_VIEWS;
}

std::string defaultSection()
{
    return LoadResCString(res::IDS_DEFAULT_SECTION);
}

CMainFrame* engineFrame()
{
    return dynamic_cast<CMainFrame*>(EngineMainWindow());
}

} // namespace

// ---- the browser's texts on the frame's status bar ----

void FrameStatusPanes::SetPaneText(int pane, const std::string& text)
{
    CMainFrame* frame = engineFrame();
    QStatusBar* bar = frame ? frame->frameStatusBar() : nullptr;
    if (!bar)
        return;
    // The frame's two halves: pane 0 and pane 10122.
    if (auto* label = bar->findChild<QLabel*>(pane == 0 ? QStringLiteral("0") : QStringLiteral("10122")))
        label->setText(QString::fromStdString(text));
}

// ---- the file list's bar ----

CPeltoListView::CPeltoListView(QWidget* parent)
    : QDockWidget(parent)
{
    setObjectName("CPeltoListView");
    // Choosing, sorting and looking at files changes no picture; what opens one ends the
    // adjustment in progress on its own road.
    MarkInputEffect(this, InputEffect::ChangesNothing);
    const std::string section = defaultSection();
    listType_ = std::int16_t(platform::GetProfileInt(section, kListTypeKey, kThumbnails));
    fileListType_ = std::int16_t(platform::GetProfileInt(section, kFileListTypeKey, kThumbnails));
}

CPeltoListView::~CPeltoListView()
{
    // The views go while the bar they report to is still whole.
    delete stack_;
    if (barId_ == 1) {
        const std::string section = defaultSection();
        platform::WriteProfileInt(section, kListTypeKey, listType_);
        platform::WriteProfileInt(section, kFileListTypeKey, fileListType_);
    }
}

void CPeltoListView::Create(CFolderTreeView* tree)
{
    if (fileList_)
        return;
    tree_ = tree;
    stack_ = new QStackedWidget(this);
    setWidget(stack_);

    fileList_ = new CFileListView(barId_, stack_);
    fileList_->setObjectName(QString::number(kFileListId));
    fileList_->setWindowTitle("List View");
    // The file list type is the list's view at creation; Thumbnails, which is no view of the
    // list's own, leaves it with large icons.
    const int style = fileListType_ >= kLargeIcons && fileListType_ <= kList ? int(fileListType_) : int(kLargeIcons);
    fileList_->SetListType(style);
    fileList_->SetListTypeHost(this);
    fileList_->SetStatusBar(&statusPanes_);
    stack_->addWidget(fileList_);

    thumbnails_ = new CThumbnailView(stack_);
    thumbnails_->setObjectName(QString::number(kThumbnailViewId));
    thumbnails_->setWindowTitle("Thumbnail View");
    thumbnails_->SetHost(this);
    thumbnails_->SetStatusBar(&statusPanes_);
    fileList_->ApplyShellSettings();
    stack_->addWidget(thumbnails_);
    stack_->setCurrentWidget(fileList_);
    // The list watches its own folder; the thumbnails' folder is watched here.
    thumbnailWatch_ = new FolderWatch(this);
    connect(thumbnailWatch_, &FolderWatch::changed, this, [this] {
        if (thumbnailsShown_)
            RefreshList();
    });

    // The tree drives this bar, which picks the view for each folder.
    if (tree) {
        tree->SetFileList(fileList_);
        tree->showFolder = [this](FolderNode* node) { ShowFolder(node); };
    }
}

void CPeltoListView::ShowFolder(FolderNode* node)
{
    if (!node || !fileList_)
        return;
    thumbnailsShown_ = false;
    const bool root = (node->flags & kTreeRoot) != 0;
    const bool fileSystem = !node->path.empty();
    folderText_ = root ? LoadResCString(kDesktopText) : fileSystem ? node->path : node->text;

    std::string caption = folderText_;
    if (GetEngineSettings().fileFilters != "*.*" && (root || fileSystem))
        caption += LoadResCString(kFilteredText);
    setWindowTitle(QString::fromStdString(caption));

    const bool myComputer = (node->flags & kTreeMyComputer) != 0;
    if (!myComputer && listType_ == kThumbnails) {
        // The hidden list lets its folder go: it would watch and re-read it for nobody.
        fileList_->ClearFolder();
        stack_->setCurrentWidget(thumbnails_);
        if (fileSystem)
            thumbnails_->FillThumbnails(node->path);
        else
            thumbnails_->ResetThumbnailImages();
        thumbnailWatch_->SetFolders(fileSystem ? QStringList { QString::fromLocal8Bit(node->path.c_str()) } : QStringList());
        thumbnailsShown_ = true;
    } else {
        thumbnailWatch_->SetFolders({});
        thumbnails_->ResetThumbnailImages();
        stack_->setCurrentWidget(fileList_);
        if (myComputer)
            fileList_->ShowFolderInList(std::string(), true);
        else if (fileSystem)
            fileList_->ShowFolderInList(node->path);
        else
            fileList_->ClearFolder();
    }
    if (CMainFrame* frame = engineFrame())
        frame->SetMainTitle(folderText_);
    ActivateView();
}

void CPeltoListView::RefreshList()
{
    if (!fileList_)
        return;
    if (thumbnailsShown_)
        thumbnails_->ReloadThumbnails();
    else
        fileList_->RefreshListItems();
}

void CPeltoListView::ActivateView()
{
    if (stack_ && isVisible())
        stack_->currentWidget()->setFocus();
}

void CPeltoListView::SwitchListType(int)
{
    if (FolderNode* node = tree_ ? tree_->CurrentFolder() : nullptr)
        ShowFolder(node);
}

void CPeltoListView::OpenRequest(const std::string& path, const std::string& displayName)
{
    if (tree_ && tree_->openRequest)
        tree_->openRequest(path, displayName);
}

void CPeltoListView::OpenImageFile(const std::string& path)
{
    if (tree_ && tree_->openImageFile)
        tree_->openImageFile(path);
}

void CPeltoListView::NavigateToFolder(const std::string& path)
{
    if (!tree_)
        return;
    // A folder opened from the list lies under the tree's current folder: the tree picks it by
    // its name there. Anything else (a shortcut's target, a name the tree shows differently) is
    // walked to by its path.
    std::string parent = path;
    while (parent.size() > 1 && parent.back() == '/')
        parent.pop_back();
    const std::string name = GetFileNamePart(parent.c_str());
    parent.resize(parent.size() - name.size());
    while (parent.size() > 1 && parent.back() == '/')
        parent.pop_back();
    std::string current = tree_->CurrentFolder() ? tree_->CurrentFolder()->path : std::string();
    while (current.size() > 1 && current.back() == '/')
        current.pop_back();
    if (!name.empty() && !current.empty() && current == parent
        && tree_->SelectChildFolder(name, tree_->CurrentFolder()))
        return;
    tree_->SelectPathByDrive(path);
}

bool CPeltoListView::TreeBusy() const
{
    return tree_ && tree_->Busy();
}

void CPeltoListView::closeEvent(QCloseEvent* event)
{
    // The tree must not go from under its own fill.
    if (TreeBusy()) {
        event->ignore();
        return;
    }
    QDockWidget::closeEvent(event);
}

// ---- the folder tree's bar ----

CPeltoTreeView::CPeltoTreeView(QWidget* parent)
    : QDockWidget(parent)
{
    setObjectName("CPeltoTreeView");
    // Choosing and looking at folders changes no picture.
    MarkInputEffect(this, InputEffect::ChangesNothing);
}

void CPeltoTreeView::Create()
{
    if (tree_)
        return;
    tree_ = new CFolderTreeView(this);
    tree_->setObjectName(QString::number(kFolderTreeId));
    tree_->setWindowTitle("Tree View");
    tree_->installEventFilter(this);
    setWidget(tree_);
    // A file opened from the browser ends the adjustment in progress first, as File › Open does.
    tree_->openImageFile = [](const std::string& path) {
        EndAdjustmentInProgress();
        if (CEngineApp* app = TheEngineApp())
            app->OpenImageFile(path, FindImageFileType(path));
    };
    tree_->openRequest = [](const std::string& path, const std::string& display) {
        EndAdjustmentInProgress();
        SetOpenRequest(path, display);
        OpenRequestedFile(false, 0);
    };
}

void CPeltoTreeView::closeEvent(QCloseEvent* event)
{
    if (tree_ && tree_->Busy()) {
        event->ignore();
        return;
    }
    QDockWidget::closeEvent(event);
}

bool CPeltoTreeView::eventFilter(QObject* watched, QEvent* event)
{
    // Shift+F10 and the menu key open the menu of the current folder at the bar's corner (a
    // label being edited has the keys itself), before any shortcut of the frame.
    if (watched == tree_) {
        bool menuKey = false;
        if (event->type() == QEvent::ShortcutOverride) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_F10 && (key->modifiers() & Qt::ShiftModifier)) {
                event->accept();
                return true;
            }
        } else if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            menuKey = key->key() == Qt::Key_F10 && (key->modifiers() & Qt::ShiftModifier);
        } else if (event->type() == QEvent::ContextMenu) {
            menuKey = static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard;
        }
        if (menuKey) {
            const QPoint corner = tree_->geometry().topLeft() + QPoint(5, 5);
            ShowTreeMenu(corner, mapToGlobal(corner));
            return true;
        }
    }
    return QDockWidget::eventFilter(watched, event);
}

void CPeltoTreeView::contextMenuEvent(QContextMenuEvent* event)
{
    if (!tree_ || !tree_->geometry().contains(event->pos())) {
        QDockWidget::contextMenuEvent(event);
        return;
    }
    ShowTreeMenu(event->pos(), event->globalPos());
}

void CPeltoTreeView::ShowTreeMenu(const QPoint& local, const QPoint& screen)
{
    // Only the item's icon or label takes it; the indent and the open buttons do not.
    const QPoint point = tree_->viewport()->mapFrom(this, local);
    const QModelIndex index = tree_->indexAt(point);
    const bool onItem = index.isValid() && tree_->visualRect(index).contains(point);
    FolderNode* node = onItem ? tree_->Folders().Node(index) : tree_->CurrentFolder();
    tree_->ShowFolderMenu(node, screen);
}

// ---- the bars as the frame's member ----

CBrowserBars::CBrowserBars()
    : treeBar_(std::make_unique<CPeltoTreeView>())
    , listBar_(std::make_unique<CPeltoListView>())
{
    // A new filter list in the preferences shows at once: the list reads its folder again and
    // a tree in sight is read afresh.
    SetFileFiltersChangedHook([this] {
        listBar_->RefreshList();
        if (treeBar_->tree() && treeBar_->isVisible())
            treeBar_->tree()->InitTree(true);
    });
}

CBrowserBars::~CBrowserBars()
{
    SetFileFiltersChangedHook({});
    // The tree hands its folders to the list bar: it goes first.
    treeBar_.reset();
    listBar_.reset();
}

bool CBrowserBars::EnsureWindows(CMainFrame& frame)
{
    if (treeBar_->tree())
        return true;
    treeBar_->Create();
    listBar_->Create(treeBar_->tree());
    frame.addDockWidget(Qt::LeftDockWidgetArea, treeBar_.get());
    frame.splitDockWidget(treeBar_.get(), listBar_.get(), Qt::Horizontal);
    treeBar_->hide();
    listBar_->hide();
    return true;
}

void CBrowserBars::FillTreeOnce(CMainFrame& frame)
{
    EnsureWindows(frame);
    if (treeFilled_)
        return;
    treeFilled_ = true;
    treeBar_->tree()->RefreshTree();
}

bool CBrowserBars::OnUpdateCommand(unsigned id, CCmdUI& ui)
{
    // Asked while the bars are being taken down: nothing to answer with.
    if (!treeBar_ || !listBar_)
        return false;
    CMainFrame* frame = engineFrame();
    CFileListView* list = listBar_->fileList();
    switch (id) {
    case ID_FILE_LIST_BAR:
        ui.Enable();
        ui.SetCheck(listBar_->isVisible());
        return true;
    case ID_FILE_BROWSER:
        ui.Enable();
        ui.SetCheck(treeBar_->isVisible());
        return true;
    case ID_REFRESH:
        ui.Enable(frame && !frame->DocumentViewFocused());
        return true;
    case ID_GO_TO_DOCUMENT_FOLDER:
        ui.Enable(DocumentFrameCount != 0);
        return true;
    case ID_THUMBNAILS:
        ui.Enable(list && !listBar_->ThumbnailsShown());
        ui.SetCheck(listBar_->ListType() == kThumbnails);
        return true;
    case ID_SHOW_GRID:
    case ID_FULL_ROW:
        // Before the bar's window exists there is no list to act on.
        if (!list || !list->OnUpdateCommand(id, ui))
            ui.Enable(false);
        return true;
    default:
        if (!isListTypeCommand(id))
            return false;
        if (!list || !list->UpdateListCommand(id, ui))
            ui.Enable(false);
        return true;
    }
}

void CBrowserBars::OnCommand(unsigned id)
{
    CMainFrame* frame = engineFrame();
    if (!frame || !treeBar_ || !listBar_)
        return;
    CFileListView* list = listBar_->fileList();
    switch (id) {
    case ID_FILE_LIST_BAR: {
        const bool show = !listBar_->isVisible();
        if (show)
            FillTreeOnce(*frame);
        listBar_->setVisible(show);
        break;
    }
    case ID_FILE_BROWSER: {
        const bool show = !treeBar_->isVisible();
        if (show)
            FillTreeOnce(*frame);
        treeBar_->setVisible(show);
        listBar_->setVisible(show);
        // Docks get their widths only once shown: the first time, room for a few thumbnails.
        if (show && !sized_) {
            sized_ = true;
            frame->resizeDocks({ treeBar_.get(), listBar_.get() }, { 220, 460 }, Qt::Horizontal);
        }
        break;
    }
    case ID_REFRESH:
        if (frame->DocumentViewFocused() || !treeBar_->tree())
            break;
        treeBar_->tree()->InitTree(true);
        if (listBar_->isVisible())
            listBar_->RefreshList();
        break;
    case ID_GO_TO_DOCUMENT_FOLDER: {
        CDockChildWnd* child = frame->ActiveDocumentFrame();
        const std::string path = child ? child->document().GetPathName() : std::string();
        if (path.empty())
            break;
        FillTreeOnce(*frame);
        treeBar_->tree()->GoToPathOrName(path, true);
        break;
    }
    default:
        // The list answers the list types whichever view is shown: with thumbnails shown it
        // hands the new type to this bar, which brings the list back.
        if (list)
            list->OnCommand(id);
        break;
    }
}

namespace {
[[maybe_unused]] const bool kRegistered
    = (RegisterFrameMember([]() -> std::unique_ptr<QObject> { return std::make_unique<CBrowserBars>(); }), true);
} // namespace

} // namespace engine
