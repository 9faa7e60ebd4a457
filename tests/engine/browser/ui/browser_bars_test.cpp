// The browser's docking bars in the editor frame: the list types kept across engine starts
// without a window made, docking and showing a folder in the view the list type chooses, the
// caption, closing while the tree fills, and the frame's browser commands.
#include "engine/browser/ui/CBrowserBars.h"
#include "engine/browser/ui/CBrowserJobHost.h"

#include "engine/browser/BrowserCommands.h"
#include "engine/browser/ui/BrowserShellCommands.h"
#include "engine/browser/ui/CFolderTreeView.h"
#include "engine/browser/ui/ShellContextMenu.h"
#include "engine/browser/ui/CThumbnailView.h"
#include "engine/browser/ShellItems.h"
#include "engine/core/BrowserSettings.h"
#include "engine/core/Dib.h"
#include "engine/core/EngineSettings.h"
#include "engine/core/FileTypes.h"
#include "engine/core/Utilities.h"
#include "engine/document/CEngineApp.h"
#include "engine/document/Process.h"
#include "engine/ui/CDockChildWnd.h"
#include "engine/ui/CMainFrame.h"
#include "engine/ui/EngineWindows.h"
#include "platform/memory.h"
#include "platform/msgbox.h"
#include "platform/process_params.h"
#include "platform/profile.h"
#include "tests/engine/browser/scratch.h"
#include "tests/engine/ui/focused_document.h"
#include "widget_test.h"

#include "tests/support/window_waits.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QLabel>
#include <QStatusBar>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QTest>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace engine;

namespace {

template <class Bar> Bar* findBar()
{
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* bar = qobject_cast<Bar*>(widget))
            return bar;
    return nullptr;
}

class BrowserBarsTest : public enginetest::WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        scratch.keepProfileHere();
        folder = (scratch.path / "pictures").string();
        fs::create_directories(folder);
    }
    void TearDown() override
    {
        if (!styleBefore.isEmpty())
            QApplication::setStyle(styleBefore);
        ShowAllFiles() = false;
        SingleClickOpen() = false;
        SetMenuTracker({});
        StopEngineWithWindows();
        unsetenv("TESSALINE_PROFILE_DIR");
        platform::ReloadProfile();
        WidgetTest::TearDown();
    }

    // The engine as the main program starts it, with its hidden frame.
    CMainFrame* Start()
    {
        StopEngineWithWindows();
        if (!StartEngineWithWindows())
            return nullptr;
        GetEngineSettings().fileFilters = "*.*";
        return EngineWindows()->EnsureMainFrame();
    }
    // The frame shown with the browser open on the pictures folder.
    void OpenBrowser(CMainFrame* frame)
    {
        // The tree's first fill starts there rather than in the home folder.
        std::snprintf(GetEngineSettings().browserFolder, sizeof GetEngineSettings().browserFolder, "%s", folder.c_str());
        frame->resize(1100, 700);
        frame->show();
        ASSERT_TRUE(testwait::Exposed(frame));
        EXPECT_TRUE(frame->RouteCommand(43385));
        list = findBar<CPeltoListView>();
        tree = findBar<CPeltoTreeView>();
        ASSERT_NE(list, nullptr);
        ASSERT_NE(tree, nullptr);
        ASSERT_NE(tree->tree(), nullptr);
        ASSERT_NE(tree->tree()->SelectPathByDrive(folder), nullptr);
        QApplication::processEvents();
    }
    QWidget* Shown() const { return static_cast<QStackedWidget*>(list->widget())->currentWidget(); }
    CCmdUI Update(CMainFrame* frame, unsigned id)
    {
        CCmdUI ui;
        frame->RouteUpdate(id, ui);
        return ui;
    }
    void WaitForThumbnails()
    {
        CThumbnailView* view = list->thumbnailView();
        view->grab();
        QElapsedTimer timer;
        timer.start();
        while (view->PendingWorkers() > 0 && timer.elapsed() < 30000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        QApplication::processEvents();
    }
    std::string Key(const char* key) { return platform::GetProfileString("Default", key, "(none)"); }

    browsertest::Scratch scratch;
    std::string folder;
    QString styleBefore;
    CPeltoListView* list = nullptr;
    CPeltoTreeView* tree = nullptr;
};

TEST_F(BrowserBarsTest, TheListTypesLiveInTheProfileAcrossEngineRunsWithoutAnyWindow)
{
    // A fresh profile: the engine starts, serves the entry point and stops.
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    platform::ProcessParams params {};
    params.Op = platform::kProcessDropShadow;
    params.BackColor = 0xC0C0C0;
    params.Value1 = 4;
    params.Value2 = 60;
    params.Value3 = params.Value4 = 3;
    params.Image = CreateEmptyDib(20, 10, 24);
    platform::HGLOBAL record = platform::GlobalAlloc(platform::GMEM_MOVEABLE, sizeof params);
    {
        platform::GlobalLockGuard lock(record);
        *static_cast<platform::ProcessParams*>(lock.data()) = params;
    }
    platform::HGLOBAL result = ::Process(record);
    EXPECT_NE(result, nullptr);
    platform::GlobalFree(result);
    platform::GlobalFree(record);
    list = findBar<CPeltoListView>();
    tree = findBar<CPeltoTreeView>();
    ASSERT_NE(list, nullptr);
    ASSERT_NE(tree, nullptr);
    for (QDockWidget* bar : { static_cast<QDockWidget*>(list), static_cast<QDockWidget*>(tree) }) {
        EXPECT_FALSE(bar->testAttribute(Qt::WA_WState_Created));
        EXPECT_FALSE(bar->isVisible());
        EXPECT_EQ(bar->widget(), nullptr);
    }
    EXPECT_EQ(list->ListType(), 4);
    EXPECT_EQ(list->FileListType(), 4);
    StopEngineWithWindows();
    EXPECT_EQ(platform::GetProfileKeys("Default"), (std::vector<std::string> { "list type", "file list type" }));
    EXPECT_EQ(Key("list type"), "4");
    EXPECT_EQ(Key("file list type"), "4");

    // The next run reads them; choosing Details there keeps 1 in both.
    frame = Start();
    OpenBrowser(frame);
    EXPECT_TRUE(frame->RouteCommand(res::ID_VIEW_DETAILS));
    StopEngineWithWindows();
    EXPECT_EQ(Key("list type"), "1");
    EXPECT_EQ(Key("file list type"), "1");

    // And the run after that starts the list in Details.
    frame = Start();
    OpenBrowser(frame);
    EXPECT_EQ(Shown(), list->fileList());
    EXPECT_EQ(list->fileList()->ViewStyle(), kDetails);
}

TEST_F(BrowserBarsTest, TheBarsDockAndShowTheFolderInTheViewTheListTypeChooses)
{
    const char* colours[] = { "red", "orange", "gold", "forestgreen", "royalblue", "purple" };
    for (const char* colour : colours)
        ASSERT_EQ(std::system(("/usr/bin/convert -size 160x120 gradient:" + std::string(colour) + "-white " + folder + "/"
                                  + colour + ".png 2>/dev/null")
                                  .c_str()),
            0);
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    OpenBrowser(frame);
    EXPECT_EQ(frame->dockWidgetArea(tree), Qt::LeftDockWidgetArea);
    EXPECT_EQ(frame->dockWidgetArea(list), Qt::LeftDockWidgetArea);
    EXPECT_TRUE(tree->isVisible());
    EXPECT_TRUE(list->isVisible());
    ASSERT_NE(list->findChild<CFileListView*>("43029"), nullptr);
    ASSERT_NE(list->findChild<CThumbnailView*>("10850"), nullptr);
    ASSERT_NE(tree->findChild<CFolderTreeView*>("10745"), nullptr);

    // A fresh profile shows thumbnails; the frame's title and the bar's caption name the folder.
    EXPECT_TRUE(list->ThumbnailsShown());
    EXPECT_EQ(Shown(), list->thumbnailView());
    EXPECT_EQ(list->thumbnailView()->CurrentFolder(), folder);
    EXPECT_EQ(list->thumbnailView()->Items().Count(), 6);
    EXPECT_EQ(list->fileList()->CurrentFolder(), "");
    EXPECT_EQ(frame->windowTitle().toStdString(), "Image Quillory - [" + folder + "]");
    EXPECT_EQ(list->windowTitle().toStdString(), folder);
    WaitForThumbnails();
    save(*frame, "browser_bars_thumbnails.png");
    // Each picture is drawn, not the blank frame.
    for (int row = 0; row < list->thumbnailView()->Items().Count(); ++row)
        EXPECT_GT(list->thumbnailView()->ItemImage(row), 0) << row;
    EXPECT_FALSE(Update(frame, 43844).enabled);
    EXPECT_TRUE(Update(frame, 43844).checked);

    // Each choice of list type, from the frame's commands, lands in the right view.
    struct Step {
        unsigned command;
        int listType;
        int fileListType;
        bool thumbnails;
    };
    const Step steps[] = {
        { res::ID_VIEW_DETAILS, 1, 1, false },
        { 43844, 4, 1, true },
        { res::ID_VIEW_LIST_VIEWS, 0, 0, false }, // after Thumbnails comes Large Icons
        { res::ID_VIEW_SMALL_ICONS, 2, 2, false },
        { res::ID_VIEW_LIST_VIEWS, 3, 3, false },
        { 43844, 4, 3, true },
        { res::ID_VIEW_LIST, 3, 3, false },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.command);
        EXPECT_TRUE(frame->RouteCommand(step.command));
        EXPECT_EQ(list->ListType(), step.listType);
        EXPECT_EQ(list->FileListType(), step.fileListType);
        EXPECT_EQ(list->ThumbnailsShown(), step.thumbnails);
        EXPECT_EQ(Shown(), step.thumbnails ? static_cast<QWidget*>(list->thumbnailView()) : list->fileList());
        const std::string& shownFolder
            = step.thumbnails ? list->thumbnailView()->CurrentFolder() : list->fileList()->CurrentFolder();
        EXPECT_EQ(shownFolder, folder);
        EXPECT_EQ(Update(frame, 43844).enabled, !step.thumbnails);
        if (!step.thumbnails) {
            EXPECT_EQ(list->fileList()->ViewStyle(), step.listType);
        }
    }

    // My Computer is always a list; the next folder goes back to thumbnails.
    EXPECT_TRUE(frame->RouteCommand(43844));
    FolderTreeModel& folders = tree->tree()->Folders();
    FolderNode* myComputer = nullptr;
    for (auto& child : folders.Root()->children)
        if (child->flags & kTreeMyComputer)
            myComputer = child.get();
    ASSERT_NE(myComputer, nullptr);
    tree->tree()->setCurrentIndex(folders.IndexOf(myComputer));
    EXPECT_FALSE(list->ThumbnailsShown());
    EXPECT_EQ(Shown(), list->fileList());
    EXPECT_EQ(list->fileList()->ColumnSet(), 0);
    EXPECT_EQ(list->windowTitle(), "My Computer");
    tree->tree()->SelectPathByDrive(folder);
    EXPECT_TRUE(list->ThumbnailsShown());
    EXPECT_EQ(list->thumbnailView()->CurrentFolder(), folder);
    // A picture put into the shown folder shows up by itself.
    ASSERT_EQ(std::system(("/usr/bin/convert -size 16x12 xc:teal " + folder + "/teal.png").c_str()), 0);
    QElapsedTimer timer;
    timer.start();
    while (list->thumbnailView()->Items().Count() != 7 && timer.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(list->thumbnailView()->Items().Count(), 7);
}

TEST_F(BrowserBarsTest, TheTreeBarsMenuIsTheFoldersUnderThePointOrTheCurrentOne)
{
    scratch.write("pictures/inner/a.txt");
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    OpenBrowser(frame);
    CFolderTreeView* view = tree->tree();
    FolderNode* inner = view->Folders().FindPath(folder + "/inner");
    if (!inner) {
        view->SelectPathByDrive(folder + "/inner");
        view->SelectPathByDrive(folder);
        inner = view->Folders().FindPath(folder + "/inner");
    }
    ASSERT_NE(inner, nullptr);
    view->expand(view->Folders().IndexOf(view->CurrentFolder()));
    QApplication::processEvents();
    std::vector<std::pair<std::string, QPoint>> menus;
    SetMenuTracker([&](QMenu&, const QPoint& point) -> QAction* {
        menus.emplace_back(view->TargetFolder() ? view->TargetFolder()->path : "", point);
        return nullptr;
    });
    // The menu key: the current folder's menu at the bar's corner, not the frame's key.
    // A click on the current folder gives the tree the keyboard.
    const QModelIndex current = view->Folders().IndexOf(view->CurrentFolder());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(current).center());
    ASSERT_EQ(QApplication::focusWidget(), view);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0].first, folder);
    EXPECT_EQ(menus[0].second, tree->mapToGlobal(view->geometry().topLeft() + QPoint(5, 5)));
    // A right click on another folder: that folder's menu, marked only while it is open.
    const QPoint at = view->visualRect(view->Folders().IndexOf(inner)).center();
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &click);
    ASSERT_EQ(menus.size(), 2u);
    EXPECT_EQ(menus[1].first, folder + "/inner");
    EXPECT_EQ(view->TargetFolder(), view->CurrentFolder());
}

TEST_F(BrowserBarsTest, TheCaptionSaysWhenTheFilterHidesFiles)
{
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    OpenBrowser(frame);
    const std::string builtIn = GetEngineSettings().fileFilters = "*.bmp;*.jpg;*.png";
    struct Case {
        std::string filter;
        bool desktop;
        std::string caption;
    };
    const Case cases[] = {
        { builtIn, false, folder + " [filtered]" },
        { "*.*", false, folder },
        { builtIn, true, "Desktop [filtered]" },
        { "*.*", true, "Desktop" },
    };
    for (const Case& c : cases) {
        GetEngineSettings().fileFilters = c.filter;
        FolderNode* node = c.desktop ? tree->tree()->Folders().Root() : tree->tree()->Folders().FindPath(folder);
        ASSERT_NE(node, nullptr);
        list->ShowFolder(node);
        EXPECT_EQ(list->windowTitle().toStdString(), c.caption);
    }
}

TEST_F(BrowserBarsTest, ClosingABarWhileTheTreeFillsDoesNothing)
{
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    OpenBrowser(frame);
    int closes = 0;
    QObject::connect(&tree->tree()->Folders(), &QAbstractItemModel::modelReset, list, [&] {
        ++closes;
        EXPECT_TRUE(tree->tree()->Busy());
        list->close();
        tree->close();
    });
    tree->tree()->RefreshTree();
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(list->isVisible());
    EXPECT_TRUE(tree->isVisible());
    // Otherwise closing hides the bar, and the frame's toggle brings it back.
    list->close();
    EXPECT_FALSE(list->isVisible());
    EXPECT_NE(list->fileList(), nullptr);
    EXPECT_FALSE(Update(frame, 43393).checked);
    EXPECT_TRUE(frame->RouteCommand(43393));
    EXPECT_TRUE(list->isVisible());
    EXPECT_TRUE(Update(frame, 43393).checked);
}

TEST_F(BrowserBarsTest, TheFramesBrowserCommands)
{
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    // Before the browser has windows its list commands have nothing to act on.
    for (const unsigned id : { 40965u, 40968u, 42800u, 43844u, 32778u, 43845u }) {
        EXPECT_FALSE(Update(frame, id).enabled) << id;
        EXPECT_FALSE(frame->RouteCommand(id)) << id;
    }
    EXPECT_EQ(findBar<CPeltoListView>()->fileList(), nullptr);
    EXPECT_EQ(findBar<CPeltoListView>()->ListType(), 4);

    OpenBrowser(frame);
    EXPECT_TRUE(Update(frame, 43385).checked);
    EXPECT_TRUE(Update(frame, 40998).enabled);
    EXPECT_TRUE(frame->RouteCommand(res::ID_VIEW_DETAILS));

    // Grid and full-row selection are the list's.
    EXPECT_FALSE(Update(frame, 32778).checked);
    EXPECT_TRUE(frame->RouteCommand(32778));
    EXPECT_TRUE(list->fileList()->GridShown());
    EXPECT_TRUE(Update(frame, 32778).checked);
    EXPECT_TRUE(frame->RouteCommand(43845));
    EXPECT_TRUE(list->fileList()->FullRowSelection());
    EXPECT_TRUE(Update(frame, 43845).checked);

    // Refresh reads the opened folders of the tree and the shown folder again, in the list and
    // in the thumbnails, also from the list's own menu, whose Refresh the frame answers.
    FolderTreeModel& folders = tree->tree()->Folders();
    const std::string added = (scratch.path / "new").string();
    scratch.write("pictures/a.txt");
    fs::create_directories(added);
    EXPECT_TRUE(frame->RouteCommand(40998));
    EXPECT_EQ(list->fileList()->Items().Count(), 1);
    EXPECT_NE(folders.FindPath(added), nullptr);
    fs::remove(added);
    scratch.write("pictures/b.txt");
    SetMenuTracker([](QMenu& menu, const QPoint&) -> QAction* {
        for (QAction* action : menu.actions())
            if (action->text() == "&Refresh")
                return action->isEnabled() ? action : nullptr;
        return nullptr;
    });
    list->fileList()->ShowBackgroundMenu(QPoint(0, 0));
    EXPECT_EQ(list->fileList()->Items().Count(), 2);
    EXPECT_EQ(folders.FindPath(added), nullptr);
    EXPECT_TRUE(frame->RouteCommand(43844));
    scratch.write("pictures/c.txt");
    EXPECT_TRUE(frame->RouteCommand(40998));
    EXPECT_EQ(list->thumbnailView()->Items().Count(), 3);

    // The toggles: the list bar alone, then both bars from the tree bar's state.
    EXPECT_TRUE(frame->RouteCommand(43393));
    EXPECT_FALSE(list->isVisible());
    EXPECT_TRUE(tree->isVisible());
    EXPECT_TRUE(frame->RouteCommand(43385));
    EXPECT_FALSE(list->isVisible());
    EXPECT_FALSE(tree->isVisible());
    EXPECT_TRUE(frame->RouteCommand(43385));
    EXPECT_TRUE(list->isVisible());
    EXPECT_TRUE(tree->isVisible());

    // The document's folder: with a document open from the folder the tree moves there and the
    // list selects the file; while the document's view has the focus Refresh is not offered.
    EXPECT_FALSE(Update(frame, 41073).enabled);
    const std::string picture = folder + "/shown.png";
    ASSERT_EQ(std::system(("/usr/bin/convert -size 16x12 xc:teal " + picture).c_str()), 0);
    EXPECT_TRUE(frame->RouteCommand(res::ID_VIEW_DETAILS));
    tree->tree()->SelectPathByDrive(scratch.path.string());
    CImageDoc* doc = TheEngineApp()->OpenImageFile(picture, FindImageFileType(picture));
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(Update(frame, 41073).enabled);
    EXPECT_TRUE(frame->RouteCommand(41073));
    EXPECT_EQ(list->fileList()->CurrentFolder(), folder);
    const std::vector<std::string> selected = list->fileList()->SelectedPaths();
    EXPECT_EQ(selected, std::vector<std::string> { picture });
    // The document's folder gone: the tree stays where it is rather than going to what is left.
    const std::string other = scratch.path.parent_path().string();
    tree->tree()->SelectPathByDrive(other);
    ASSERT_EQ(list->fileList()->CurrentFolder(), other);
    fs::rename(folder, folder + " moved");
    EXPECT_TRUE(frame->RouteCommand(41073));
    EXPECT_EQ(list->fileList()->CurrentFolder(), other);
    fs::rename(folder + " moved", folder);
    // A click in the picture gives it the keyboard.
    enginetest::ClickPicture(frame, doc);
    EXPECT_FALSE(Update(frame, 40998).enabled);
}

TEST_F(BrowserBarsTest, TheFramesStatusBarCountsTheShownFolderAndTheSelection)
{
    scratch.write("pictures/a.txt", std::string(1000, 'a'));
    scratch.write("pictures/b.txt", std::string(2500, 'b'));
    GetBrowserSettings().noPreview = 1;
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    OpenBrowser(frame);
    QStatusBar* bar = frame->frameStatusBar();
    ASSERT_NE(bar, nullptr);
    auto pane = [bar](const char* id) {
        auto* label = bar->findChild<QLabel*>(id);
        return label ? label->text().toStdString() : std::string("(no pane)");
    };
    // The size, then the disk's free space (which other programs change meanwhile).
    auto sizeWithFree = [](const std::string& text, std::uint64_t size) {
        const std::string head = FormatFileSize(size) + " (Disk free space: ";
        return text.rfind(head, 0) == 0 && text.size() > head.size() + 1 && text.back() == ')';
    };
    auto clickRow = [](QAbstractItemView* view, int row) {
        const QRect rect = view->visualRect(view->model()->index(row, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    };

    // Thumbnails first (a fresh profile), then the list from the View menu's Details.
    EXPECT_EQ(pane("0"), "2 object(s) ");
    EXPECT_TRUE(sizeWithFree(pane("10122"), 3500)) << pane("10122");
    clickRow(list->thumbnailView(), 1);
    EXPECT_EQ(pane("0"), "1 object(s) selected");
    EXPECT_EQ(pane("10122"), FormatFileSize(2500));

    EXPECT_TRUE(frame->RouteCommand(res::ID_VIEW_DETAILS));
    ASSERT_EQ(Shown(), list->fileList());
    EXPECT_EQ(pane("0"), "2 object(s) ");
    EXPECT_TRUE(sizeWithFree(pane("10122"), 3500)) << pane("10122");
    clickRow(list->fileList(), 0);
    EXPECT_EQ(pane("0"), "1 object(s) selected");
    EXPECT_EQ(pane("10122"), FormatFileSize(1000));
    save(*bar, "browser_status_bar.png");
}

TEST_F(BrowserBarsTest, WithAPictureOpenTheFocusedPaneKeepsItsMovingKeys)
{
    for (const char* name : { "a.txt", "b.txt", "c.txt", "d.txt" })
        scratch.write(std::string("pictures/") + name);
    fs::create_directories(fs::path(folder) / "sub");
    GetBrowserSettings().noPreview = 1;
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    OpenBrowser(frame);
    const std::string picture = (scratch.path / "open.png").string();
    ASSERT_EQ(std::system(("/usr/bin/convert -size 16x12 xc:teal " + picture).c_str()), 0);
    CImageDoc* doc = TheEngineApp()->OpenImageFile(picture, FindImageFileType(picture));
    ASSERT_NE(doc, nullptr);
    enginetest::ClickPicture(frame, doc);
    ASSERT_TRUE(frame->documentMenusInUse());

    // The keys the picture scrolls by move the current item of the pane that has the keyboard.
    const auto walk = [](QAbstractItemView* view, const char* pane) {
        const QModelIndex start = view->currentIndex().isValid() ? view->currentIndex() : view->model()->index(0, 0);
        // Folders that other programs make beside the scratch folder appear in the tree above
        // the current one and can push it out of sight: it is scrolled to the middle, as a
        // person scrolls to an item before clicking it, and clicked before the tree takes more.
        QApplication::processEvents();
        view->scrollTo(start, QAbstractItemView::PositionAtCenter);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(start).center());
        ASSERT_EQ(QApplication::focusWidget(), view) << pane;
        for (const Qt::Key key : { Qt::Key_End, Qt::Key_Home, Qt::Key_PageDown, Qt::Key_PageUp }) {
            const QModelIndex before = view->currentIndex();
            QTest::keyClick(QApplication::focusWidget(), key);
            EXPECT_NE(view->currentIndex(), before) << pane << " " << QKeySequence(key).toString().toStdString();
        }
        EXPECT_EQ(view->currentIndex(), view->model()->index(0, 0)) << pane;
    };
    walk(list->thumbnailView(), "thumbnails");
    EXPECT_TRUE(frame->RouteCommand(res::ID_VIEW_DETAILS));
    ASSERT_EQ(Shown(), list->fileList());
    walk(list->fileList(), "list");
    walk(tree->tree(), "tree");
    TheEngineApp()->docManager()->CloseAllDocuments();
    QApplication::processEvents();
}

TEST_F(BrowserBarsTest, AThumbnailIsResizedByStepping)
{
    // A one-pixel checkerboard at half its size: stepping keeps one colour of the two, where
    // smoothing would give grey.
    ASSERT_EQ(std::system(("/usr/bin/convert -size 192x96 pattern:gray50 PNG24:" + folder + "/checks.png").c_str()), 0);
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    OpenBrowser(frame);
    ASSERT_TRUE(list->ThumbnailsShown());
    WaitForThumbnails();
    CThumbnailView* view = list->thumbnailView();
    ASSERT_EQ(view->Items().Count(), 1);
    const QImage thumbnail = view->Image(view->ItemImage(0));
    ASSERT_FALSE(thumbnail.isNull());
    // 96 x 48 centred in the 100 x 100 thumbnail.
    const QRgb first = thumbnail.pixel(2, 26);
    EXPECT_TRUE(qGray(first) == 0 || qGray(first) == 255) << std::hex << first;
    for (int y = 26; y < 26 + 48; y += 7)
        for (int x = 2; x < 2 + 96; x += 5)
            ASSERT_EQ(thumbnail.pixel(x, y), first) << x << ", " << y;
}

// A style whose hint makes a single click open items, as a desktop set that way gives it.
class SingleClickStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget, QStyleHintReturn* data) const override
    {
        if (hint == SH_ItemView_ActivateItemOnSingleClick)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

TEST_F(BrowserBarsTest, HiddenFilesAndSingleClickOpeningFollowTheSettings)
{
    scratch.write("pictures/.secret.txt");
    scratch.write("pictures/shown.txt");
    scratch.write("pictures/inner/a.txt");
    platform::WriteProfileInt("Default", "list type", kDetails);
    platform::WriteProfileInt("Default", "file list type", kDetails);
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    OpenBrowser(frame);
    ASSERT_EQ(Shown(), list->fileList());
    EXPECT_EQ(list->fileList()->Items().Count(), 2);

    // Listed once the profile says so, from the next start on.
    platform::WriteProfileInt("Default", "show hidden files", 1);
    frame = Start();
    ASSERT_NE(frame, nullptr);
    OpenBrowser(frame);
    CFileListView* files = list->fileList();
    EXPECT_EQ(files->Items().Count(), 3);

    // A desktop set to open with one click: a click on the folder goes into it.
    styleBefore = QApplication::style()->name();
    QApplication::setStyle(new SingleClickStyle(QStyleFactory::create(styleBefore)));
    int inner = -1;
    for (int row = 0; row < files->Items().Count(); ++row)
        if (files->Items().Row(row)->item.path == folder + "/inner")
            inner = row;
    ASSERT_GE(inner, 0);
    const QRect rect = files->visualRect(files->model()->index(inner, 0));
    QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, rect.center());
    QApplication::processEvents();
    EXPECT_EQ(files->CurrentFolder(), folder + "/inner");
}

// With hidden files shown, the tree lists hidden folders as the file list does: a double click
// on one in the list goes into it, and a folder holding only a hidden one can be expanded.
TEST_F(BrowserBarsTest, WithHiddenFilesShownTheTreeHoldsHiddenFoldersToo)
{
    scratch.write("pictures/.hidden/a.txt");
    scratch.write("pictures/outer/.inner/b.txt");
    platform::WriteProfileInt("Default", "list type", kDetails);
    platform::WriteProfileInt("Default", "file list type", kDetails);
    platform::WriteProfileInt("Default", "show hidden files", 1);
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    OpenBrowser(frame);
    CFileListView* files = list->fileList();
    CFolderTreeView* view = tree->tree();
    view->expand(view->Folders().IndexOf(view->CurrentFolder()));
    QApplication::processEvents();
    FolderNode* outer = view->Folders().FindPath(folder + "/outer");
    ASSERT_NE(outer, nullptr);
    EXPECT_TRUE(view->Folders().hasChildren(view->Folders().IndexOf(outer))) << "its only folder is hidden";
    EXPECT_NE(view->Folders().FindPath(folder + "/.hidden"), nullptr);

    int hidden = -1;
    for (int row = 0; row < files->Items().Count(); ++row)
        if (files->Items().Row(row)->item.path == folder + "/.hidden")
            hidden = row;
    ASSERT_GE(hidden, 0);
    const QRect rect = files->visualRect(files->model()->index(hidden, 0));
    QTest::mouseDClick(files->viewport(), Qt::LeftButton, {}, rect.center());
    QApplication::processEvents();
    EXPECT_EQ(files->CurrentFolder(), folder + "/.hidden");
    EXPECT_EQ(view->CurrentFolder()->path, folder + "/.hidden");
}

TEST_F(BrowserBarsTest, AFolderDraggedFromTheTreeWithTheRightButtonAsksWhatToDoWhereItIsDropped)
{
    scratch.write("pictures/inner/a.txt", "inside");
    fs::create_directories(folder + "/target");
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    OpenBrowser(frame);
    CFolderTreeView* view = tree->tree();
    view->expand(view->Folders().IndexOf(view->CurrentFolder()));
    QApplication::processEvents();
    FolderNode* inner = view->Folders().FindPath(folder + "/inner");
    FolderNode* target = view->Folders().FindPath(folder + "/target");
    ASSERT_NE(inner, nullptr);
    ASSERT_NE(target, nullptr);
    DragState().rightButtonDrag = 0;
    DragState().draggedItems.clear();

    // The right button pressed on the folder and moved with it held starts the drag.
    const QPoint from = view->visualRect(view->Folders().IndexOf(inner)).center();
    QMouseEvent press(QEvent::MouseButtonPress, from, view->viewport()->mapToGlobal(from), Qt::RightButton,
        Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &press);
    const QPoint to = from + QPoint(0, 3 * QApplication::startDragDistance());
    QMouseEvent move(
        QEvent::MouseMove, to, view->viewport()->mapToGlobal(to), Qt::NoButton, Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
    EXPECT_EQ(DragState().rightButtonDrag, 1);
    EXPECT_EQ(DragState().draggedItems, std::vector<std::string> { folder + "/inner" });

    // Dropped on another folder it offers the moves; Copy Here copies it there.
    QStringList offered;
    SetMenuTracker([&](QMenu& menu, const QPoint&) -> QAction* {
        QAction* copy = nullptr;
        for (QAction* action : menu.actions()) {
            offered << (action->isSeparator() ? "-" : action->text());
            if (action->text() == "&Copy Here")
                copy = action;
        }
        return copy;
    });
    QMimeData data;
    data.setData("text/uri-list", QByteArray(("file://" + folder + "/inner\r\n").c_str()));
    const QPoint onto = view->visualRect(view->Folders().IndexOf(target)).center();
    QDropEvent drop(onto, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &data, Qt::RightButton, {});
    view->dropEvent(&drop);
    EXPECT_EQ(offered, (QStringList { "&Move Here", "&Copy Here", "-", "Cancel" }));
    QElapsedTimer timer;
    timer.start();
    while (!fs::exists(folder + "/target/inner/a.txt") && timer.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(fs::exists(folder + "/target/inner/a.txt"));
    EXPECT_TRUE(fs::exists(folder + "/inner/a.txt"));
}

// A folder's menu in the tree stays open while another program removes the folder and the watch
// drops it from the tree: the verb chosen afterwards acts on nothing, and nothing is made where
// the folder was.
TEST_F(BrowserBarsTest, AFolderRemovedWhileItsTreeMenuIsOpenIsLeftAlone)
{
    scratch.write("pictures/copied.txt", "copied");
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    OpenBrowser(frame);
    CFolderTreeView* view = tree->tree();
    std::vector<std::string> boxes;
    const platform::MessageBoxHandler before = platform::SetMessageBoxHandler([&](const std::string& text, const std::string&, unsigned) {
        boxes.push_back(text);
        return platform::IDOK;
    });
    for (const int verb : { kVerbExplore, kVerbPaste }) {
        scratch.write("pictures/inner/a.txt");
        // The tree read afresh, as its bar's showing does, holds the new folder.
        view->RefreshTree();
        view->SelectPathByDrive(folder);
        view->expand(view->Folders().IndexOf(view->CurrentFolder()));
        QApplication::processEvents();
        FolderNode* inner = view->Folders().FindPath(folder + "/inner");
        ASSERT_NE(inner, nullptr);
        SetClipboardFiles({ folder + "/copied.txt" }, false);
        bool dropped = false;
        SetMenuTracker([&](QMenu& menu, const QPoint&) -> QAction* {
            fs::remove_all(folder + "/inner");
            dropped = testwait::Until([&] { return !view->Folders().FindPath(folder + "/inner"); }, 2000);
            for (QAction* action : menu.actions())
                if (action->text().toStdString() == ShellVerbTable[std::size_t(verb)])
                    return action;
            ADD_FAILURE() << "no verb " << ShellVerbTable[std::size_t(verb)];
            return nullptr;
        });
        view->scrollTo(view->Folders().IndexOf(inner));
        const QRect rect = view->visualRect(view->Folders().IndexOf(inner));
        ASSERT_TRUE(rect.isValid()) << "the folder shows in the tree";
        const QPoint at = rect.center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->Folders().IndexOf(view->CurrentFolder())).center());
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view->viewport(), &click);
        SetMenuTracker({});
        view->JobHost().WaitForBrowserJobs();
        QApplication::processEvents();
        EXPECT_TRUE(dropped) << verb;
        EXPECT_FALSE(fs::exists(folder + "/inner")) << verb;
        EXPECT_EQ(view->CurrentFolder()->path, folder) << verb;
        EXPECT_TRUE(boxes.empty()) << verb << ": " << ::testing::PrintToString(boxes);
    }
    platform::SetMessageBoxHandler(before);
}

} // namespace

namespace {

// An item of the frame's menu bar as its menu shows it: enabled, checked.
std::pair<bool, bool> MenuItemState(CMainFrame* frame, const QString& top, const QString& text)
{
    for (QAction* each : frame->menuBar()->actions())
        if (each->text() == top && each->menu()) {
            frame->UpdateMenuItems(each->menu());
            for (QAction* entry : each->menu()->actions())
                if (entry->text() == text)
                    return { entry->isEnabled(), entry->isChecked() };
        }
    ADD_FAILURE() << "no item " << text.toStdString() << " in " << top.toStdString();
    return { false, false };
}

// The browser's commands stand in the View menus of both menu bars, checked as their bars are
// shown, and the document's folder in the Window menu while a document is open.
TEST_F(BrowserBarsTest, TheBrowserIsOpenedAndSteeredFromTheMenus)
{
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    std::snprintf(GetEngineSettings().browserFolder, sizeof GetEngineSettings().browserFolder, "%s", folder.c_str());
    frame->resize(1100, 700);
    frame->show();
    ASSERT_TRUE(testwait::Active(frame));
    EXPECT_FALSE(MenuItemState(frame, "&View", "&File Browser").second);

    // Without a document: the frame's own View menu opens the browser.
    ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&View", "&File Browser" }));
    list = findBar<CPeltoListView>();
    tree = findBar<CPeltoTreeView>();
    ASSERT_TRUE(list && tree && tree->tree());
    EXPECT_TRUE(tree->isVisible());
    EXPECT_TRUE(list->isVisible());
    EXPECT_TRUE(MenuItemState(frame, "&View", "&File Browser").second);
    EXPECT_TRUE(MenuItemState(frame, "&View", "File List").second);
    ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&View", "File List" }));
    EXPECT_FALSE(list->isVisible());
    EXPECT_TRUE(tree->isVisible());
    EXPECT_FALSE(MenuItemState(frame, "&View", "File List").second);
    ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&View", "File List" }));
    EXPECT_TRUE(list->isVisible());

    // List Views steps from the thumbnails to the large icons, then the small icons.
    ASSERT_EQ(list->ListType(), 4);
    ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&View", "List Views" }));
    EXPECT_EQ(list->ListType(), 0);
    ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&View", "List Views" }));
    EXPECT_EQ(list->ListType(), 2);

    // Single click and open: checked while a click opens no preview.
    GetBrowserSettings().noPreview = 0;
    EXPECT_TRUE(MenuItemState(frame, "&View", "Single Clic&k and Open").second);
    ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&View", "Single Clic&k and Open" }));
    EXPECT_EQ(GetBrowserSettings().noPreview, 1);
    EXPECT_EQ(Key("no preview"), "1");
    EXPECT_FALSE(MenuItemState(frame, "&View", "Single Clic&k and Open").second);

    // With a document: its View menu has the bars, its Window menu the document's folder.
    const std::string picture = folder + "/shown.png";
    ASSERT_EQ(std::system(("/usr/bin/convert -size 16x12 xc:teal " + picture).c_str()), 0);
    const std::string other = scratch.path.parent_path().string();
    tree->tree()->SelectPathByDrive(other);
    ASSERT_EQ(list->fileList()->CurrentFolder(), other);
    CImageDoc* doc = TheEngineApp()->OpenImageFile(picture, FindImageFileType(picture));
    ASSERT_NE(doc, nullptr);
    enginetest::ClickPicture(frame, doc);
    ASSERT_TRUE(frame->documentMenusInUse());
    EXPECT_TRUE(MenuItemState(frame, "&View", "File List").second);
    ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&Window", "Go to Document &Folder" }));
    EXPECT_EQ(list->fileList()->CurrentFolder(), folder);
    ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&View", "&File Browser" }));
    EXPECT_FALSE(tree->isVisible());
    EXPECT_FALSE(list->isVisible());
    EXPECT_FALSE(MenuItemState(frame, "&View", "&File Browser").second);
    TheEngineApp()->docManager()->CloseAllDocuments();
    QApplication::processEvents();
}

// With the thumbnails holding the keys, the frame's Edit menu offers Invert Selection and it
// selects every other picture; an empty folder says it has no items.
TEST_F(BrowserBarsTest, TheEditMenuInvertsTheThumbnailsSelection)
{
    for (const char* name : { "a", "b", "c" })
        ASSERT_EQ(std::system(("/usr/bin/convert -size 16x12 xc:teal " + folder + "/" + name + ".png").c_str()), 0);
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    // A click selects a picture without opening it.
    GetBrowserSettings().noPreview = 1;
    OpenBrowser(frame);
    CThumbnailView* view = list->thumbnailView();
    ASSERT_TRUE(list->ThumbnailsShown());
    ASSERT_EQ(view->Items().Count(), 3);
    WaitForThumbnails();
    // The frame is the window a person works in; a click in the thumbnails gives them the keys.
    ASSERT_TRUE(testwait::Active(frame));
    const QModelIndex first = view->Items().index(0, 0);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(first).center());
    ASSERT_EQ(QApplication::focusWidget(), view);
    EXPECT_TRUE(MenuItemState(frame, "&Edit", "&Invert Selection").first);
    ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&Edit", "&Invert Selection" }));
    EXPECT_FALSE(view->selectionModel()->isSelected(first));
    EXPECT_TRUE(view->selectionModel()->isSelected(view->Items().index(1, 0)));
    EXPECT_TRUE(view->selectionModel()->isSelected(view->Items().index(2, 0)));

    // An empty folder: nothing to invert, and the view says why it is blank.
    const std::string empty = folder + "/empty";
    fs::create_directories(empty);
    tree->tree()->SelectPathByDrive(empty);
    QApplication::processEvents();
    ASSERT_EQ(view->CurrentFolder(), empty);
    ASSERT_EQ(view->Items().Count(), 0);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(MenuItemState(frame, "&Edit", "&Invert Selection").first);
    save(*frame, "browser_bars_empty_thumbnails.png");
    GetBrowserSettings().noPreview = 0;
}

} // namespace

// Records the events that only an event loop delivers (timers, queued calls, paints, layouts,
// deferred deletes), and who received them, while it is on.
class LoopEventSpy : public QObject {
public:
    bool on = false;
    std::vector<std::string> seen;
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Timer:
        case QEvent::MetaCall:
        case QEvent::Paint:
        case QEvent::UpdateRequest:
        case QEvent::LayoutRequest:
        case QEvent::DeferredDelete:
            if (on)
                seen.push_back(
                    std::string(receiver->metaObject()->className()) + " " + std::to_string(int(event->type())));
            break;
        default:
            break;
        }
        return false;
    }
};

TEST_F(BrowserBarsTest, StoppingTheEngineWhileThumbnailsAreMadeRunsNoEventsInsideItsWindowsTeardown)
{
    // Large pictures take a while each, so the workers are still busy when the engine stops.
    ASSERT_EQ(std::system(("/usr/bin/convert -size 2400x1800 gradient:red-blue " + folder + "/p0.gif").c_str()), 0);
    for (int i = 1; i < 16; ++i)
        fs::copy_file(folder + "/p0.gif", folder + "/p" + std::to_string(i) + ".gif");
    LoopEventSpy spy;
    qApp->installEventFilter(&spy);
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    OpenBrowser(frame);
    CThumbnailView* view = list->thumbnailView();
    view->grab();
    ASSERT_GT(view->PendingWorkers(), 0);
    // A file arriving in the shown folder: the bar is due to read it again.
    scratch.write("pictures/arrived.txt");
    // The frame, its bars and views are torn down at once: nothing of theirs runs half-destroyed
    // (a relayout or paint of the frame, the bar re-reading its folder).
    spy.on = true;
    StopEngineWithWindows();
    spy.on = false;
    qApp->removeEventFilter(&spy);
    EXPECT_EQ(spy.seen, std::vector<std::string> {});
}
