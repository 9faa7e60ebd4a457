// The editor frame's commands: every id of its menus, keys and command maps reaches a handler
// or waits, listed here, for the issue that builds it; the chain from the focused view to the
// application; the panel toggles and layout switches with their profile keys; the tool buttons;
// the two key tables; and New, Paste as New, Save All, the master palette and message 1140.
#include "engine/browser/ui/CFileListView.h"
#include "engine/browser/ui/CThumbnailView.h"
#include "engine/core/DibImage.h"
#include "engine/core/ui/DibImageUi.h"
#include "engine/core/MasterPalette.h"
#include "engine/core/Utilities.h"
#include "engine/dialogs/ui/CImageTrayBar.h"
#include "engine/dialogs/ui/CImageListBox.h"
#include "engine/dialogs/ui/CLayerBar.h"
#include "engine/dialogs/ui/CPhotoPrintDlg.h"
#include "engine/document/DocTemplate.h"
#include "engine/document/CEngineApp.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/DocumentCommands.h"
#include "engine/document/SaveFormats.h"
#include "engine/ui/ApplicationCommands.h"
#include "engine/ui/CDockChildWnd.h"
#include "engine/ui/CImageObjectView.h"
#include "engine/ui/CMainFrame.h"
#include "engine/ui/CRulerView.h"
#include "engine/document/Sprite.h"
#include "engine/pixel/channel.h"
#include "engine/pixel/tools.h"
#include "engine/res/resource.h"
#include "engine/ui/CNGenericToolBar.h"
#include "engine/ui/EngineWindows.h"
#include "engine/ui/FrameCommands.h"
#include "engine/ui/ToolPictures.h"
#include "platform/msgbox.h"
#include "platform/profile.h"
#include "tests/engine/ui/focused_document.h"
#include "tests/engine/ui/ui_fixture.h"

#include "tests/support/keyboard.h"
#include "tests/support/window_waits.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileSystemWatcher>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMdiArea>
#include <QMimeData>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QSystemTrayIcon>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>

namespace engine {
namespace {

const char kNoHandler[] = "no handler anywhere in the editor";

// Ids of the frame's menus and keys, and of the frame's and the application's maps, that no
// link of the chain answers yet (the document's own waiting commands are in its map's test).
const std::map<unsigned, const char*> kNotBuiltYet = {
    { 32771, kNoHandler }, { 32772, kNoHandler }, { 43415, kNoHandler }, { 43416, kNoHandler },
};

// The frame's and the application's own commands.
const std::set<unsigned> kFrameAndApplicationIds = { 8786, 8870, 8835, 32942, 43022, 8807, 8827, 43393, 43385,
    43738, 43751, 43862, 43547, 43624, 40965, 40966, 40967, 40968, 43844, 42800, 32778, 43845, 42963, 40998, 57634,
    57635, 57637, 57632, 57603, 10846, 10847, 10848, 10845, 43821, 43394, 57602, 43396, 41063, 41062, 41073, 57665,
    41027, 41028, 10782, 41026, 41046, 41049, 42865, 32792, 8836, 57670, 41012, 8793, 57667, 57669, 57671,
    57666, 57664, 8736, 8738, 8788, 43787, 8875, 43806, 43807, 43808, 43809 };

class FrameCommandsTest : public enginetest::UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        // The editor's own New Image dialog, which a test may stand in for, is put back after.
        newImageDialog_ = SetNewImageDialog({});
        SetNewImageDialog(newImageDialog_);
        frame = enginetest::StartEditorFrame();
        ASSERT_NE(frame, nullptr);
    }
    void TearDown() override
    {
        SetNewImageDialog(newImageDialog_);
        StopEngineWithWindows();
        UiFixture::TearDown();
    }

    // A document of the size, its view focused in the shown frame.
    CImageDoc* OpenFocused(int width = 32, int height = 24) { return enginetest::OpenFocused(frame, width, height); }
    void ShowAndFocus(CImageDoc* doc) { enginetest::ShowAndFocus(frame, doc); }
    std::string Profile(const char* section, const char* key)
    {
        return platform::GetProfileString(section, key, "(none)");
    }
    CCmdUI Update(unsigned id)
    {
        CCmdUI ui;
        frame->RouteUpdate(id, ui);
        return ui;
    }

    CMainFrame* frame = nullptr;
    NewImageDialog newImageDialog_;
};

TEST_F(FrameCommandsTest, EveryIdReachesAHandlerOrWaitsForTheIssueThatBuildsIt)
{
    OpenFocused();
    std::set<unsigned> ids = kFrameAndApplicationIds;
    for (unsigned table : { 800u, 10186u, 10194u, 10190u, 401u, 10196u, 347u, 392u, 432u }) {
        for (const MenuLine& line : MenuTable(table))
            if (line.id && line.id != kMenuSeparator)
                ids.insert(line.id);
        for (const Accelerator& key : AcceleratorTable(table))
            ids.insert(key.id);
    }
    std::set<unsigned> documentWaiting;
    for (const DocumentCommand& command : DocumentCommandMap()) {
        ids.insert(command.id);
        if (!command.handler)
            documentWaiting.insert(command.id);
    }
    for (unsigned id : ids) {
        SCOPED_TRACE(id);
        CCmdUI ui;
        const bool handled = frame->RouteUpdate(id, ui);
        const bool listed = kNotBuiltYet.count(id) || documentWaiting.count(id);
        EXPECT_NE(handled, listed) << (listed ? "listed as not built, but answered" : "neither answered nor listed");
        if (!handled)
            EXPECT_FALSE(ui.enabled) << "a command nobody answers must look disabled";
    }
    for (const auto& [id, issue] : kNotBuiltYet)
        EXPECT_TRUE(ids.count(id)) << id << " is listed but no menu, key or map has it (" << issue << ")";
}

// The tools follow the document's two rules: while a layer mask is the edit target the tools
// that change the layer's pixels (crop, transforms, clone, red eye) are greyed and the others
// are not; without an active layer every tool under either rule is greyed, and Select By Color
// too, which is greyed also while its own dialog is open.
TEST_F(FrameCommandsTest, ToolCommandsFollowTheEditingAndRasterRules)
{
    CImageDoc* doc = OpenFocused();
    ASSERT_NE(doc->activeLayer, nullptr);
    const unsigned raster[] = { 10879, 43649, 8661, 10869, 8667, 32856, 8830 };
    const unsigned editing[] = { 43646, 42982, 10855, 43640, 11002, 43647, 10885, 43648, 43822, 8744, 8746, 43052 };
    auto expectEnabled = [this](const auto& ids, bool enabled) {
        for (unsigned id : ids)
            EXPECT_EQ(Update(id).enabled, enabled) << id;
    };
    expectEnabled(raster, true);
    expectEnabled(editing, true);

    doc->activeLayer->maskEditing = 1;
    expectEnabled(raster, false);
    expectEnabled(editing, true);
    doc->activeLayer->maskEditing = 0;

    CSprite* active = doc->activeLayer;
    doc->activeLayer = nullptr;
    expectEnabled(raster, false);
    expectEnabled(editing, false);
    doc->activeLayer = active;

    ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&Select", "By &Color..." }));
    auto* dialog = frame->findChild<QWidget*>(QStringLiteral("387"));
    ASSERT_NE(dialog, nullptr);
    enginetest::ClickPicture(frame, doc); // back into the picture
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_TRUE(Update(43646).enabled) << "the view answers";
    EXPECT_FALSE(Update(43052).enabled);
    dialog->close();
    EXPECT_TRUE(Update(43052).enabled);
}

TEST_F(FrameCommandsTest, AFocusedFileListAnswersTheBrowserCommandsAndNothingElseDoes)
{
    OpenFocused();
    const std::filesystem::path folder = std::filesystem::path(TESS_BUILD_DIR) / "frame_commands_list";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "a.jpg") << "a";
    std::ofstream(folder / "b.jpg") << "b";
    // With the document view focused the list's commands have no target.
    EXPECT_FALSE(Update(57642).enabled);
    EXPECT_FALSE(Update(43024).enabled);

    CFileListView list(1, frame, true);
    list.ShowFolderInList(folder.string());
    list.setGeometry(0, 0, 300, 200);
    list.show();
    // A click on the list's empty space gives it the keyboard.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.viewport()->rect().bottomRight() - QPoint(3, 3));
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), &list)
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
    EXPECT_TRUE(Update(57642).enabled);
    EXPECT_TRUE(frame->RouteCommand(57642));
    EXPECT_EQ(list.SelectedRows().size(), 2u);
    EXPECT_TRUE(frame->RouteCommand(41074)) << "Invert Selection";
    EXPECT_TRUE(list.SelectedRows().empty());
    list.SelectListItem(1);
    EXPECT_TRUE(frame->RouteCommand(57634)) << "Copy goes to the list, not the document";
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->data("text/uri-list").toStdString(),
        "file://" + (folder / "b.jpg").string() + "\r\n");
    EXPECT_TRUE(Update(43024).enabled) << "F2";
    EXPECT_FALSE(Update(43526).enabled) << "the tree's keys find no tree";
    std::filesystem::remove_all(folder);
}

TEST_F(FrameCommandsTest, AFocusedThumbnailViewAnswersTheSelectionsCommandsAsTheListDoes)
{
    OpenFocused();
    const std::filesystem::path folder = std::filesystem::path(TESS_BUILD_DIR) / "frame_commands_thumbnails";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "a.jpg") << "a";
    std::ofstream(folder / "b.jpg") << "b";
    CThumbnailView thumbnails(frame);
    thumbnails.FillThumbnails(folder.string());
    thumbnails.setGeometry(0, 0, 300, 200);
    thumbnails.show();
    QTest::mouseClick(
        thumbnails.viewport(), Qt::LeftButton, {}, thumbnails.viewport()->rect().bottomRight() - QPoint(3, 3));
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), &thumbnails);
    EXPECT_TRUE(frame->RouteCommand(57642)) << "Select All";
    EXPECT_EQ(thumbnails.selectionModel()->selectedIndexes().size(), 2);
    thumbnails.selectionModel()->select(thumbnails.Items().index(1, 0), QItemSelectionModel::ClearAndSelect);
    EXPECT_TRUE(frame->RouteCommand(57634)) << "Copy goes to the thumbnails, not the document";
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->data("text/uri-list").toStdString(), "file://" + (folder / "b.jpg").string() + "\r\n");
    // Shift+F10: the picture's own menu.
    QString first;
    SetMenuTracker([&](QMenu& menu, const QPoint&) -> QAction* {
        first = menu.actions().isEmpty() ? QString() : menu.actions().front()->text();
        return nullptr;
    });
    EXPECT_TRUE(frame->RouteCommand(43027));
    SetMenuTracker({});
    EXPECT_EQ(first, "&Open");
    // F2: the picture's name is edited in place and the file renamed.
    EXPECT_TRUE(frame->RouteCommand(43024));
    auto* editor = thumbnails.findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText("c.jpg");
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_TRUE(std::filesystem::exists(folder / "c.jpg"));
    EXPECT_FALSE(std::filesystem::exists(folder / "b.jpg"));
    std::filesystem::remove_all(folder);
}

TEST_F(FrameCommandsTest, TheFocusedViewAndItsDocumentComeFirstTheFrameOnlyWithoutThem)
{
    CImageDoc* doc = OpenFocused();
    // The view answers its tool commands, the document its own.
    EXPECT_TRUE(frame->RouteCommand(43643));
    EXPECT_EQ(static_cast<CDockChildWnd*>(doc->frame)->view()->m_nTool, 4);
    EXPECT_EQ(Update(57603).text.value_or(""), "Save Image");
    doc->viewMode = 1;
    EXPECT_EQ(Update(57603).text.value_or(""), "Save Canvas");
    doc->viewMode = 3;

    // With the focus elsewhere the document is out of the chain: Save falls to the frame,
    // which names no mode, beeps and writes nothing.
    const std::string path = std::string(TESS_BUILD_DIR) + "/frame_commands_save.vka";
    std::filesystem::remove(path);
    doc->SetPathName(path);
    doc->fileType = kFileTypeOwn;
    doc->SetModifiedFlag(true);
    frame->statusBar()->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(frame->FocusedDocumentView(), nullptr);
    EXPECT_EQ(Update(57603).text.value_or(""), "Save");
    const int beeps = beeps_;
    EXPECT_TRUE(frame->RouteCommand(57603));
    EXPECT_EQ(beeps_, beeps + 1);
    EXPECT_FALSE(std::filesystem::exists(path));
    // The mode buttons and Send Mail beep there too; the document's mode stays.
    EXPECT_TRUE(frame->RouteCommand(10846));
    EXPECT_EQ(doc->viewMode, 3);
    EXPECT_EQ(beeps_, beeps + 2);

    // Back in the view, Save reaches the document and writes the file.
    enginetest::ClickPicture(frame, doc);
    EXPECT_TRUE(frame->RouteCommand(57603));
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_FALSE(doc->IsModified());
    std::filesystem::remove(path);

    // A disabled command does not run by any road: in the image-map mode Delete Layer leaves
    // the layer, and so does its key-less route from another window.
    doc->viewMode = 4;
    EXPECT_FALSE(Update(43753).enabled);
    EXPECT_FALSE(frame->RouteCommand(43753));
    EXPECT_EQ(doc->layers.layers.size(), 1u);
    EXPECT_TRUE(Update(43799).enabled);
    doc->viewMode = 3;
    // Unknown ids are ignored.
    EXPECT_FALSE(frame->RouteCommand(12345));
}

// A click in a panel takes the keyboard out of the picture, but the active picture's window
// still answers the editing commands: Undo from the menu and by its key, and the Layers menu.
TEST_F(FrameCommandsTest, AfterAClickInTheLayersWindowThePicturesCommandsStillWork)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    CImageDoc* doc = OpenFocused();
    ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&Layers", "D&uplicate" }));
    ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&Layers", "D&uplicate" }));
    ASSERT_EQ(doc->layers.layers.size(), 3u);
    CLayerBar* layers = enginetest::OpenLayersWindow(frame, 3);
    ASSERT_NE(layers, nullptr);
    QTest::mouseClick(layers->List()->viewport(), Qt::LeftButton, {},
        layers->List()->visualItemRect(layers->List()->item(1)).center());
    QApplication::processEvents();
    QWidget* focus = QApplication::focusWidget();
    ASSERT_TRUE(focus && layers->isAncestorOf(focus)) << "the click gives the Layers window the keyboard";
    ASSERT_EQ(frame->FocusedDocumentView(), nullptr);

    const CCmdUI undo = Update(57643);
    EXPECT_TRUE(undo.enabled) << "Edit > Undo";
    // The item names the step it takes back.
    ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&Edit", QString::fromStdString(undo.text.value_or("")) }));
    EXPECT_EQ(doc->layers.layers.size(), 2u) << "Undo from the menu";
    testkeys::Click(Qt::Key_Z, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(doc->layers.layers.size(), 1u) << "Ctrl+Z in the Layers window";
    ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&Layers", "D&uplicate" }));
    EXPECT_EQ(doc->layers.layers.size(), 2u) << "Layers > Duplicate";
    // The commands that follow the keyboard still do: Save names no mode outside the picture.
    EXPECT_EQ(Update(57603).text.value_or(""), "Save");
}

TEST_F(FrameCommandsTest, PanelTogglesWriteTheirKeysAndTabsFollowTheirPanels)
{
    frame->BuildEditorWindow();
    const std::pair<unsigned, const char*> kToggles[] = { { 8786, "paint" }, { 8870, "brushmask" },
        { 8835, "navigator" }, { 32942, "color palette" }, { 43022, "color swatch" }, { 8807, "darkroom" },
        { 8827, "tray window" } };
    for (const auto& [id, key] : kToggles) {
        SCOPED_TRACE(key);
        // No panel window yet: the key is written, nothing else is touched.
        EXPECT_TRUE(frame->RouteCommand(id));
        EXPECT_EQ(Profile("Default", key), "1");
        EXPECT_FALSE(Update(id).checked);
    }
    EXPECT_EQ(frame->infoWindowVisible, 1);
    EXPECT_EQ(frame->swatchesVisible, 1);
    EXPECT_EQ(frame->panelTabs().GetItemCount(), 0);

    // With a window: hiding adds the tab once, showing removes it.
    QWidget navigator;
    navigator.show();
    frame->SetPanelWindow(kPanelNavigator, &navigator);
    EXPECT_TRUE(Update(8835).checked);
    frame->RouteCommand(8835);
    EXPECT_EQ(Profile("Default", "navigator"), "0");
    EXPECT_FALSE(navigator.isVisible());
    EXPECT_TRUE(frame->HasPanelTab(kPanelNavigator));
    frame->RouteCommand(8835);
    EXPECT_TRUE(navigator.isVisible());
    EXPECT_FALSE(frame->HasPanelTab(kPanelNavigator));
    frame->RouteCommand(8835);
    frame->AddPanelTab(kPanelNavigator);
    ASSERT_EQ(frame->panelTabs().GetItemCount(), 1);
    EXPECT_EQ(frame->panelTabs().item(0).caption, "Navigator");
    // Selecting the tab shows the panel again; releasing it hides it.
    NMTOOLBOXTAB info {};
    info.code = TBTN_SELCHANGE;
    info.itemData = kPanelNavigator;
    info.selected = 1;
    frame->OnPanelTabNotify(info);
    EXPECT_TRUE(navigator.isVisible());
    info.selected = 0;
    frame->OnPanelTabNotify(info);
    EXPECT_FALSE(navigator.isVisible());
    info.itemData = 77; // no such panel
    frame->OnPanelTabNotify(info);
}

TEST_F(FrameCommandsTest, LayoutSwitchesAndTheirProfileKeys)
{
    frame->BuildEditorWindow();
    // A fresh profile's minimum of 10 turns into 1, then 1 into 100000.
    EXPECT_FALSE(Update(43862).checked);
    frame->RouteCommand(43862);
    EXPECT_EQ(Profile("APP", "Tabs"), "1");
    EXPECT_TRUE(Update(43862).checked);
    frame->RouteCommand(43862);
    EXPECT_EQ(Profile("APP", "Tabs"), "100000");

    EXPECT_TRUE(Update(43751).checked);
    frame->RouteCommand(43751);
    EXPECT_EQ(Profile("Default", "editor status"), "0");
    EXPECT_EQ(EditorStatusVisible, 0);
    EXPECT_TRUE(frame->frameStatusBar()->isHidden());

    EXPECT_TRUE(Update(42963).checked);
    frame->RouteCommand(42963);
    EXPECT_EQ(Profile("Default", "no preview"), "1");
    EXPECT_FALSE(Update(42963).checked);
    frame->RouteCommand(42963);

    EXPECT_EQ(Update(41026).text.value_or(""), "Show Window");
    frame->RouteCommand(41026);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(Update(41026).text.value_or(""), "Hide Window");
    frame->RouteCommand(41026);
    EXPECT_FALSE(frame->isVisible());

    // The window commands follow the number of document frames.
    EXPECT_FALSE(Update(43394).enabled);
    EXPECT_FALSE(Update(57665).enabled);
    const int beeps = beeps_;
    frame->RouteCommand(41063);
    EXPECT_EQ(beeps_, beeps + 1);
}

TEST_F(FrameCommandsTest, ToolButtonsAndToolPanelPicturesFollowTheChosenVariant)
{
    frame->BuildEditorWindow();
    const QList<QAction*> buttons = frame->imageToolBar()->actions();
    const auto button = [&buttons](int index) {
        return std::pair { buttons.at(index)->data().toUInt(), buttons.at(index)->property("image").toInt() };
    };
    const std::string def = "Default";
    platform::WriteProfileInt(def, "round rect", 1);
    platform::WriteProfileInt(def, "freehand", 2);
    platform::WriteProfileInt(def, "rotate", 1);
    platform::WriteProfileInt(def, "draw tool", 4);
    platform::WriteProfileInt("bss", "type", 2);
    platform::WriteProfileInt("db", "type", 1);
    frame->UpdateToolButtons();
    EXPECT_EQ(button(4), std::pair(10870u, 3));
    EXPECT_EQ(button(6), std::pair(43647u, 7));
    EXPECT_EQ(button(11), std::pair(10885u, 13));
    EXPECT_EQ(button(13), std::pair(43648u, 22));
    EXPECT_EQ(button(21), std::pair(11002u, 29));
    EXPECT_EQ(button(22), std::pair(11003u, 31));
    // Each button shows the variant it runs: its picture and its name.
    const auto shows = [&buttons](int index) {
        QAction* action = buttons.at(index);
        const QImage shown = action->icon().pixmap(16, 16).toImage();
        const QImage picture = ToolPicture(action->property("image").toInt()).pixmap(16, 16).toImage();
        EXPECT_FALSE(shown.isNull()) << index;
        EXPECT_EQ(shown, picture) << index;
        return action->text().toStdString();
    };
    const std::pair<int, const char*> kNames[] = { { 4, "Rounded Rectangular Marquee" }, { 6, "Intelligent Lasso" },
        { 11, "Rotate" }, { 13, "Draw Curve" }, { 21, "Smudge" }, { 22, "Burn" } };
    for (const auto& [index, name] : kNames)
        EXPECT_EQ(shows(index), name);
    // Variants out of range leave their buttons; the ones after them are still set.
    platform::WriteProfileInt(def, "round rect", 0);
    platform::WriteProfileInt(def, "draw tool", 9);
    platform::WriteProfileInt("db", "type", 0);
    frame->UpdateToolButtons();
    EXPECT_EQ(button(4), std::pair(43646u, 2));
    EXPECT_EQ(button(13), std::pair(43648u, 22));
    EXPECT_EQ(button(22), std::pair(11003u, 30));
    EXPECT_EQ(shows(4), "Rectangular Marquee");
    EXPECT_EQ(shows(13), "Draw Curve");
    EXPECT_EQ(shows(22), "Dodge");

    const std::pair<unsigned, int> kPictures[] = { { 127, 13 }, { 30260, 25 }, { 30267, 25 }, { 30287, 0 },
        { 30294, 34 }, { 30271, 7 }, { 30262, 29 }, { 30264, 30 }, { 30275, -1 }, { 30263, -1 }, { 1, -1 } };
    for (const auto& [dialog, image] : kPictures)
        EXPECT_EQ(ToolPanelImageIndex(dialog), image) << dialog;
    // The drop-down buttons' menus.
    EXPECT_EQ(DropDownMenuOf(43646), 10194u);
    EXPECT_EQ(DropDownMenuOf(43648), 392u);
    EXPECT_EQ(DropDownMenuOf(43643), 0u);
    ASSERT_NE(frame->dropDownMenu(43647), nullptr);
    EXPECT_EQ(frame->dropDownMenu(43647)->actions().size(), 3);
}

// A variant chosen from a drop-down button's menu becomes the view's tool, and the button then
// sends that variant when it is pressed again.
TEST_F(FrameCommandsTest, DropDownMenusChooseTheVariantAndTheButtonSendsItFromThenOn)
{
    CImageDoc* doc = OpenFocused(64, 48);
    frame->OnIdle();
    auto* view = static_cast<CDockChildWnd*>(doc->frame)->view();
    ASSERT_NE(view, nullptr);
    CNGenericToolBar* bar = frame->imageToolBar();
    const auto button = [bar](int index) {
        return qobject_cast<QToolButton*>(bar->widgetForAction(bar->actions().at(index)));
    };
    // Opens the button's drop-down with its arrow and clicks the item of the text.
    const auto choose = [&](int index, const QString& text, const char* grab = nullptr) {
        QToolButton* tool = button(index);
        QStringList seen;
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            for (QAction* item : menu->actions())
                seen << item->text();
            if (grab)
                SaveGrab(*menu, grab);
            for (QAction* item : menu->actions())
                if (item->text() == text)
                    return QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
            menu->close();
        });
        QTest::mouseClick(tool, Qt::LeftButton, {}, QPoint(tool->width() - 3, tool->height() / 2), 500);
        // The offscreen platform gives the activation back to no window when a popup closes; a
        // window system leaves it with the frame, and the frame's focus with it.
        EXPECT_TRUE(testwait::Active(frame));
        QApplication::processEvents();
        return seen;
    };
    EXPECT_EQ(choose(21, "&Sharpen Tool", "blur_dropdown"),
        (QStringList { "&Blur Tool", "&Sharpen Tool", "S&mudge Tool" }));
    EXPECT_EQ(view->m_nTool, 20);
    EXPECT_EQ(platform::GetProfileInt("bss", "type", -1), 1);
    ASSERT_NE(ActiveTool(), nullptr);
    EXPECT_EQ(ActiveTool()->type, kToolConvolve);
    EXPECT_EQ(ActiveTool()->toggled, 1);
    EXPECT_EQ(bar->actions().at(21)->property("image").toInt(), 28);
    choose(21, "S&mudge Tool");
    EXPECT_EQ(ActiveTool()->type, kToolSmudge);
    EXPECT_EQ(choose(22, "&Burn Tool", "dodge_dropdown"), (QStringList { "&Dodge Tool", "&Burn Tool" }));
    EXPECT_EQ(view->m_nTool, 21);
    EXPECT_EQ(platform::GetProfileInt("db", "type", -1), 1);
    EXPECT_EQ(bar->actions().at(22)->property("image").toInt(), 31);

    // The rounded marquee chosen once: the marquee button now sends it, and the plain one back.
    choose(4, "Rounded Rectangular Marquee Tool");
    EXPECT_EQ(view->m_nTool, 2);
    QTest::mouseClick(button(6), Qt::LeftButton, {}, QPoint(4, button(6)->height() / 2), 500); // leaves the marquee
    EXPECT_NE(view->m_nTool, 2);
    QTest::mouseClick(button(4), Qt::LeftButton, {}, QPoint(4, button(4)->height() / 2), 500);
    EXPECT_EQ(view->m_nTool, 2);
    choose(4, "Rectangular Marquee Tool");
    EXPECT_EQ(view->m_nTool, 1);
    QTest::mouseClick(button(6), Qt::LeftButton, {}, QPoint(4, button(6)->height() / 2), 500);
    QTest::mouseClick(button(4), Qt::LeftButton, {}, QPoint(4, button(4)->height() / 2), 500);
    EXPECT_EQ(view->m_nTool, 1);
    // The transform button follows the skew tool chosen by its key.
    enginetest::PressKey(Qt::Key_Q, Qt::ShiftModifier);
    EXPECT_EQ(view->m_nTool, 41);
    EXPECT_EQ(bar->actions().at(11)->property("image").toInt(), 14);
    // The buttons name what they run now.
    EXPECT_EQ(button(11)->text(), "Skew");
    EXPECT_EQ(button(21)->text(), "Smudge");
    EXPECT_EQ(button(22)->text(), "Burn");
    EXPECT_EQ(button(4)->text(), "Rectangular Marquee");
    EXPECT_FALSE(button(22)->icon().isNull());
    EXPECT_EQ(button(22)->toolButtonStyle(), Qt::ToolButtonIconOnly);
    EXPECT_EQ(button(22)->toolTip(), "Burn Tool");
    // The shapes' lines carry their menu texts.
    EXPECT_EQ(choose(13, "R&ounded Rectangle"),
        (QStringList { "Draw Line Tool", "&Rectangle", "R&ounded Rectangle", "&Ellipse", "Draw Curve Tool" }));
    EXPECT_EQ(view->m_nTool, 28);
    SaveGrab(*bar, "image_toolbar_after_dropdowns");
}

TEST_F(FrameCommandsTest, StrokeAndClearMaskAreChosenFromTheMenus)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    CImageDoc* doc = OpenFocused(40, 30);
    QWidget* view = static_cast<CDockChildWnd*>(doc->frame)->activeView();
    ASSERT_EQ(QApplication::focusWidget(), view) << "the keys go to the picture";
    enginetest::PressKey(Qt::Key_X, Qt::ShiftModifier); // the pixel tool strokes
    enginetest::PressKey(Qt::Key_A, Qt::ControlModifier);
    ASSERT_TRUE(doc->selection && !doc->selection->IsEmpty());
    std::size_t steps = doc->undoRecords().size();
    ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&Select", "S&election Stroke" }));
    ASSERT_EQ(doc->undoRecords().size(), steps + 1);
    EXPECT_EQ(doc->undoRecords().back()->description, "Stroke");

    CDibImage* image = doc->GetActiveImage();
    EXPECT_FALSE(enginetest::ChooseFromMenuBar(frame, { "&Layers", "Clear Mask" })) << "greyed without an alpha plane";
    ASSERT_TRUE(image->CreateAlpha(0));
    ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&Layers", "Clear Mask" }));
    EXPECT_EQ(image->GetAlpha(0, 0), 255);
    EXPECT_EQ(image->GetAlpha(39, 29), 255);

    // Paste to Same Location is greyed while no copy of the editor's own carries a place.
    EXPECT_FALSE(enginetest::ChooseFromMenuBar(frame, { "&Edit", "P&aste to Same Location" }));
}

// The Edit commands reach the focused picture from their keys and menu lines.
TEST_F(FrameCommandsTest, CopyCutAndPasteFollowTheEditKeysAndMenu)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    CImageDoc* doc = OpenFocused(20, 10);
    QWidget* view = static_cast<CDockChildWnd*>(doc->frame)->activeView();
    ASSERT_EQ(QApplication::focusWidget(), view) << "the keys go to the picture";
    QApplication::clipboard()->clear();
    enginetest::PressKey(Qt::Key_A, Qt::ControlModifier);
    enginetest::PressKey(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->image().size(), QSize(20, 10));

    const std::size_t layers = doc->layers.layers.size();
    ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&Edit", "&Paste\tCtrl+V" }));
    EXPECT_EQ(doc->layers.layers.size(), layers + 1);

    ShowAndFocus(doc); // the offscreen platform leaves no window active after the menu
    enginetest::PressKey(Qt::Key_A, Qt::ControlModifier); // the paste left nothing selected
    const int steps = doc->undoStepCount();
    enginetest::PressKey(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(doc->undoStepCount(), steps + 1);
    EXPECT_NE(doc->GetUndoText().find("Cut/Clear"), std::string::npos) << doc->GetUndoText();
}

// The zoom reaches the focused picture from its key and its View menu line.
TEST_F(FrameCommandsTest, ZoomFollowsItsKeyAndTheViewMenu)
{
    CImageDoc* doc = OpenFocused(20, 10);
    auto* view = static_cast<CImageObjectView*>(static_cast<CDockChildWnd*>(doc->frame)->activeView());
    enginetest::PressKey(Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_FLOAT_EQ(view->m_fScale, 2.0f);
    ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&View", "&Actual Pixel\tCtrl+Shift+N" }));
    EXPECT_FLOAT_EQ(view->m_fScale, 1.0f);
}

// A feathered ellipse copied and pasted as a new picture keeps its clear corners and its soft
// edge: the new picture is made from the editor's own record, as the editor's own pastes are.
TEST_F(FrameCommandsTest, PasteAsNewOfAFeatheredEllipseKeepsItsClearParts)
{
    CImageDoc* doc = OpenFocused(80, 60);
    ASSERT_NE(doc, nullptr);
    auto* child = static_cast<CDockChildWnd*>(doc->frame);
    child->resize(320, 240);
    QApplication::processEvents();
    auto* view = static_cast<CImageObjectView*>(child->activeView());
    platform::WriteProfileInt("elliptic", "feather", 4);
    enginetest::PressKey(Qt::Key_E, Qt::ShiftModifier);
    const QPoint from = view->CanvasToClient(10, 10), to = view->CanvasToClient(70, 50);
    QTest::mousePress(view, Qt::LeftButton, {}, from);
    QTest::mouseMove(view, (from + to) / 2);
    QTest::mouseMove(view, to);
    QTest::mouseRelease(view, Qt::LeftButton, {}, to);
    ASSERT_TRUE(doc->selection && !doc->selection->IsEmpty());
    ShowAndFocus(doc);
    enginetest::PressKey(Qt::Key_C, Qt::ControlModifier);
    enginetest::PressKey(Qt::Key_L, Qt::ControlModifier);

    CDockChildWnd* made = frame->ActiveDocumentFrame();
    ASSERT_TRUE(made && &made->document() != doc) << "Ctrl+L made no picture";
    const CDibImage* picture = made->document().activeLayer->image;
    ASSERT_NE(picture, nullptr);
    ASSERT_NE(picture->alpha, nullptr) << "the new picture has no alpha plane";
    const int w = picture->width, h = picture->height;
    EXPECT_GE(w, 60);
    EXPECT_GE(h, 40);
    const auto alphaAt = [&](int x, int y) { return int(picture->alpha[std::size_t(y) * std::size_t(w) + std::size_t(x)]); };
    for (const auto& [x, y] : { std::pair { 0, 0 }, std::pair { w - 1, 0 }, std::pair { 0, h - 1 }, std::pair { w - 1, h - 1 } })
        EXPECT_EQ(alphaAt(x, y), 0) << "corner " << x << "," << y;
    EXPECT_EQ(alphaAt(w / 2, h / 2), 255);
    // Along the middle row the edge rises softly from clear to opaque.
    int soft = 0;
    for (int x = 0; x < w / 2; ++x)
        soft += alphaAt(x, h / 2) > 0 && alphaAt(x, h / 2) < 255 ? 1 : 0;
    EXPECT_GE(soft, 2) << "the feathered edge is lost";
}

TEST_F(FrameCommandsTest, PasteIntoSelectionFloatsThePictureOverTheMarqueedArea)
{
    CImageDoc* doc = OpenFocused(60, 40);
    auto* child = static_cast<CDockChildWnd*>(doc->frame);
    child->resize(320, 240);
    QApplication::processEvents();
    auto* view = static_cast<CImageObjectView*>(child->activeView());
    QImage red(10, 8, QImage::Format_RGB32);
    red.fill(QColor(255, 0, 0));
    QApplication::clipboard()->setImage(red);
    // Greyed while nothing is selected.
    EXPECT_FALSE(enginetest::ChooseFromMenuBar(frame, { "&Edit", "Paste Into &Selection" }));

    // A marquee from (30, 10) to (50, 30) on the canvas; the picture lands centred on it.
    enginetest::PressKey(Qt::Key_R, Qt::ShiftModifier);
    const QPoint from = view->CanvasToClient(30, 10), to = view->CanvasToClient(50, 30);
    QTest::mousePress(view, Qt::LeftButton, {}, from);
    QTest::mouseMove(view, (from + to) / 2);
    QTest::mouseMove(view, to);
    QTest::mouseRelease(view, Qt::LeftButton, {}, to);
    ASSERT_TRUE(doc->selection && !doc->selection->IsEmpty());
    // The offscreen platform leaves no window active after the drag; a person's view keeps it.
    ShowAndFocus(doc);
    ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&Edit", "Paste Into &Selection" }));
    ASSERT_NE(doc->floatingLayer, nullptr);
    EXPECT_EQ(doc->floatingLayer->name, "Floating Layer");
    const platform::POINT at = doc->floatingLayer->GetPosition();
    EXPECT_EQ(at.x, 35);
    EXPECT_EQ(at.y, 16);
    const QImage shown = view->grab().toImage();
    SaveGrab(*view, "paste_into_selection");
    const auto pixel = [&](int cx, int cy) { return shown.pixelColor(view->CanvasToClient(cx, cy)); };
    EXPECT_EQ(pixel(36, 17), QColor(255, 0, 0));
    EXPECT_EQ(pixel(43, 22), QColor(255, 0, 0));
    EXPECT_NE(pixel(33, 17), QColor(255, 0, 0));
    EXPECT_NE(pixel(46, 25), QColor(255, 0, 0));
}

// Choosing the transform or move tool readies it at once; a guide dragged out of a ruler is one
// undo step.
TEST_F(FrameCommandsTest, ToolsAreReadyWhenChosenAndGuidesComeOutOfTheRulers)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    CImageDoc* doc = OpenFocused(200, 150);
    auto* child = static_cast<CDockChildWnd*>(doc->frame);
    child->resize(520, 380);
    QApplication::processEvents();
    CImageObjectView* view = child->view();
    enginetest::PressKey(Qt::Key_I, Qt::ShiftModifier);
    ASSERT_EQ(view->m_nTool, 39);
    ASSERT_NE(ActiveTool(), nullptr);
    EXPECT_EQ(ActiveTool()->state, kToolActive) << "the rotate frame shows before any click";
    EXPECT_EQ(ActiveTool()->view, view);
    QApplication::processEvents();
    SaveGrab(*view, "rotate_tool_chosen");
    enginetest::PressKey(Qt::Key_M, Qt::ControlModifier);
    ASSERT_EQ(view->m_nTool, 10);
    EXPECT_EQ(ActiveTool()->state, kToolActive) << "the move outline is up";
    EXPECT_EQ(ActiveTool()->flag1, 1);
    enginetest::PressKey(Qt::Key_R, Qt::ShiftModifier); // back to the marquee

    CRulerView* ruler = child->rulerSplitter()->horizontalRuler();
    // View > Rulers turns them on when they are off; hidden rulers are shrunk to nothing.
    if (ruler->height() == 0)
        ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&View", "&Rulers" }));
    ASSERT_GT(ruler->height(), 0);
    const POINT target = view->LayerToClient(0, 60, nullptr);
    const QPoint inView(view->width() / 2, target.y);
    const QPoint over = ruler->mapFromGlobal(view->mapToGlobal(inView));
    const std::size_t steps = doc->undoRecords().size();
    QTest::mousePress(ruler, Qt::LeftButton, {}, QPoint(over.x(), 8));
    QTest::mouseMove(ruler, QPoint(over.x(), 14));
    QTest::mouseMove(ruler, over);
    QTest::mouseRelease(ruler, Qt::LeftButton, {}, over);
    EXPECT_EQ(view->m_nTool, 10) << "a guide is dragged with the move tool";
    ASSERT_EQ(doc->guides.size(), 1u);
    const CImageDoc::Guide* guide = doc->guides.front();
    EXPECT_EQ(guide->orientation, 0);
    EXPECT_EQ(guide->position, view->ClientToCanvas(inView.x(), inView.y()).y);
    ASSERT_EQ(doc->undoRecords().size(), steps + 1);
    EXPECT_EQ(doc->undoRecords().back()->kind, 38);
    EXPECT_EQ(doc->undoRecords().back()->description, "Guides");
    QApplication::processEvents();
    SaveGrab(*child, "guide_from_ruler");

}

// View > Rulers in the editing view hides the frame's rulers and shows them again, with its check
// mark following and the choice kept for new frames.
TEST_F(FrameCommandsTest, ViewRulersHidesAndShowsTheEditingViewsRulers)
{
    CImageDoc* doc = OpenFocused(200, 150);
    auto* child = static_cast<CDockChildWnd*>(doc->frame);
    child->resize(520, 380);
    QApplication::processEvents();
    CRulerView* horizontal = child->rulerSplitter()->horizontalRuler();
    CRulerView* vertical = child->rulerSplitter()->verticalRuler();
    const bool first = horizontal->height() > 0;
    for (bool shown : { !first, first }) {
        SCOPED_TRACE(shown);
        const QList<QAction*> items = frame->ActionsOf(res::ID_VIEW_RULERS);
        ASSERT_FALSE(items.isEmpty());
        items.front()->trigger();
        QApplication::processEvents();
        EXPECT_EQ(horizontal->height() > 0, shown);
        EXPECT_EQ(vertical->width() > 0, shown);
        CCmdUI ui;
        ASSERT_TRUE(frame->RouteUpdate(res::ID_VIEW_RULERS, ui));
        EXPECT_EQ(ui.checked, shown);
        EXPECT_EQ(platform::GetProfileInt("image", "show rulers", -1), shown ? 1 : 0);
    }
}

// A guide dragged out of a ruler pulls a layer moved near it while View > Snap to Guides is on,
// and lets it go exactly where the mouse puts it once the item is off. A dragged guide itself
// lands where the mouse last moved it.
TEST_F(FrameCommandsTest, ALayerMovedNearAGuideSnapsOnlyWhileSnapToGuidesIsOn)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    CImageDoc* doc = OpenFocused(200, 150);
    auto* child = static_cast<CDockChildWnd*>(doc->frame);
    child->resize(520, 380);
    QApplication::processEvents();
    CImageObjectView* view = child->view();
    CRulerView* ruler = child->rulerSplitter()->horizontalRuler();
    // View > Rulers turns them on when they are off; hidden rulers are shrunk to nothing.
    if (ruler->height() == 0)
        ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&View", "&Rulers" }));
    ASSERT_GT(ruler->height(), 0);
    const auto clientY = [&](int canvasY) { return view->LayerToClient(0, canvasY, nullptr).y; };
    const auto dragGuideTo = [&](int canvasY) {
        const QPoint over = ruler->mapFromGlobal(view->mapToGlobal(QPoint(view->width() / 2, clientY(canvasY))));
        QTest::mousePress(ruler, Qt::LeftButton, {}, QPoint(over.x(), 8));
        QTest::mouseMove(ruler, QPoint(over.x(), 14));
        QTest::mouseMove(ruler, over);
        QTest::mouseRelease(ruler, Qt::LeftButton, {}, over);
        // The offscreen platform leaves no window active after a drag; a person's view keeps it.
        ShowAndFocus(doc);
    };
    const auto canvasPoint = [&](int x, int y) {
        const POINT at = view->LayerToClient(x, y, nullptr);
        return QPoint(at.x, at.y);
    };
    // A move-tool drag of the floating layer, grabbed at canvas (100, 100), by dy canvas pixels.
    const auto dragLayerBy = [&](int dy) {
        QTest::mousePress(view, Qt::LeftButton, {}, canvasPoint(100, 100));
        QTest::mouseMove(view, canvasPoint(100, 100 + dy / 2));
        QTest::mouseMove(view, canvasPoint(100, 100 + dy));
        QTest::mouseRelease(view, Qt::LeftButton, {}, canvasPoint(100, 100 + dy));
        ShowAndFocus(doc);
        return doc->floatingLayer ? doc->floatingLayer->GetPosition().y : -1000;
    };
    const auto snapChecked = [&] {
        ShowAndFocus(doc);
        return Update(res::ID_VIEW_SNAP_TO_GUIDES).checked;
    };

    dragGuideTo(60);
    ASSERT_EQ(doc->guides.size(), 1u);
    ASSERT_EQ(doc->guides.front()->position, 60);
    ASSERT_EQ(view->m_nTool, 10);
    ASSERT_TRUE(snapChecked());
    // The whole picture selected is lifted by each drag and moved as a floating layer; Ctrl+Z
    // puts it back for the next one.
    enginetest::PressKey(Qt::Key_A, Qt::ControlModifier);
    ASSERT_FALSE(doc->NothingSelected());
    const auto undo = [&] {
        enginetest::PressKey(Qt::Key_Z, Qt::ControlModifier);
        ASSERT_TRUE(!doc->floatingLayer || doc->floatingLayer->GetPosition().y == 0);
    };

    EXPECT_EQ(dragLayerBy(57), 60) << "3 pixels above the guide, pulled onto it";
    undo();
    ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&View", "&Snap to Guides" }));
    EXPECT_FALSE(snapChecked());
    EXPECT_EQ(dragLayerBy(57), 57) << "left where the mouse put it";
    undo();
    ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&View", "&Snap to Guides" }));
    EXPECT_TRUE(snapChecked());
    EXPECT_EQ(dragLayerBy(62), 60) << "2 pixels below the guide, pulled onto it again";

    // A second guide follows the mouse to its last position, 3 pixels from the first.
    dragGuideTo(63);
    ASSERT_EQ(doc->guides.size(), 2u);
    EXPECT_EQ(doc->guides.front()->position, 63);
    QApplication::processEvents();
    SaveGrab(*child, "layer_snapped_to_guide");
}

TEST_F(FrameCommandsTest, EveryKeyOfBothTablesSendsItsCommand)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    // The tables as the editor's windows define them; Ctrl+Shift+E reaches Reduce Noise, whose
    // menu item names that key.
    const std::map<unsigned, std::vector<std::pair<const char*, unsigned>>> kTables = {
        { 800,
            { { "Ctrl+C", 57634 }, { "Ctrl+L", 8875 }, { "Ctrl+Shift+M", 43547 }, { "Ctrl+N", 43787 },
                { "Ctrl+O", 57601 }, { "Num++", 43526 }, { "Del", 57632 }, { "Shift+F10", 43027 }, { "F2", 43024 },
                { "Alt+F4", 41028 }, { "F5", 40998 }, { "Ctrl+Ins", 57634 }, { "Shift+Ins", 57637 },
                { "Alt+Left", 43415 }, { "Alt+Right", 43416 }, { "Num+-", 43527 }, { "Ctrl+X", 57635 } } },
        { 10186,
            { { "Ctrl++", 42804 }, { "Ctrl+-", 42885 }, { "Ctrl+A", 43777 }, { "Shift+A", 8769 },
                { "Ctrl+Shift+A", 8794 }, { "Ctrl+B", 8731 }, { "Shift+B", 10804 }, { "Ctrl+Shift+B", 8741 },
                { "Ctrl+C", 57634 }, { "Shift+C", 10879 }, { "Ctrl+Shift+C", 8802 }, { "Ctrl+D", 43740 },
                { "Shift+D", 11003 }, { "Ctrl+Shift+D", 8815 }, { "Shift+E", 42982 }, { "Ctrl+Shift+E", 43717 },
                { "Ctrl+F", 8657 }, { "Shift+F", 10803 }, { "Ctrl+Shift+F", 8740 }, { "Ctrl+G", 10867 },
                { "Shift+G", 10806 }, { "Ctrl+Shift+G", 43744 }, { "Ctrl+H", 8656 }, { "Shift+H", 8734 },
                { "Ctrl+Shift+H", 8828 }, { "Ctrl+I", 43825 }, { "Shift+I", 43649 }, { "Ctrl+Shift+I", 43642 },
                { "Shift+J", 43648 }, { "Ctrl+Shift+J", 10884 }, { "Shift+K", 43644 }, { "Ctrl+L", 8875 },
                { "Shift+L", 43647 }, { "Ctrl+M", 43798 }, { "Shift+M", 10872 }, { "Ctrl+Shift+M", 43547 },
                { "Ctrl+N", 43787 }, { "Shift+N", 8667 }, { "Ctrl+Shift+N", 42802 }, { "Ctrl+O", 57601 },
                { "Shift+O", 43640 }, { "Ctrl+Shift+O", 43394 }, { "Ctrl+P", 57607 }, { "Shift+P", 10860 },
                { "Ctrl+Shift+P", 41063 }, { "Ctrl+Q", 8786 }, { "Shift+Q", 10869 }, { "Shift+R", 43646 },
                { "Ctrl+Shift+R", 43019 }, { "Ctrl+S", 57603 }, { "Shift+S", 8661 }, { "Ctrl+Shift+S", 41062 },
                { "Ctrl+T", 8662 }, { "Shift+T", 43693 }, { "Ctrl+Shift+T", 8742 }, { "Shift+U", 11002 },
                { "Ctrl+Shift+U", 43709 }, { "Ctrl+V", 57637 }, { "Shift+V", 43637 }, { "Ctrl+Shift+V", 43784 },
                { "Num++", 43526 }, { "Ctrl+Num++", 42804 }, { "Del", 57632 }, { "End", 10900 }, { "F1", 57666 },
                { "Shift+F10", 43027 }, { "F2", 43024 }, { "Alt+F4", 41028 }, { "F5", 40998 }, { "Home", 10899 },
                { "Ctrl+Ins", 57634 }, { "Shift+Ins", 57637 }, { "Alt+Left", 43415 }, { "Num+*", 43529 },
                { "PgDown", 10902 }, { "Ctrl+PgDown", 10906 }, { "Shift+PgDown", 10904 }, { "PgUp", 8876 },
                { "Ctrl+PgUp", 10905 }, { "Shift+PgUp", 10903 }, { "Alt+Right", 43416 }, { "Num+-", 43527 },
                { "Ctrl+Num+-", 42885 }, { "Ctrl+W", 8764 }, { "Shift+W", 10855 }, { "Ctrl+Shift+W", 43679 },
                { "Ctrl+X", 57635 }, { "Shift+X", 43638 }, { "Ctrl+Shift+X", 43799 }, { "Ctrl+Y", 57644 },
                { "Shift+Y", 32856 }, { "Ctrl+Shift+Y", 43800 }, { "Ctrl+Z", 57643 }, { "Shift+Z", 43643 } } },
    };
    frame->BuildEditorWindow();
    for (const auto& [table, entries] : kTables) {
        std::map<QKeySequence, unsigned> bound;
        for (QShortcut* key : frame->findChildren<QShortcut*>())
            if (key->property("table").toUInt() == table)
                bound[key->key()] = key->property("command").toUInt();
        EXPECT_EQ(bound.size(), entries.size()) << table;
        for (const auto& [text, id] : entries)
            EXPECT_EQ(bound[QKeySequence(QString::fromUtf8(text))], id) << table << " " << text;
    }
    // The key itself: Ctrl+Shift+E runs Reduce Noise on the focused document.
    CImageDoc* doc = OpenFocused();
    EXPECT_TRUE(frame->documentMenusInUse());
    const int steps = doc->undoStepCount();
    enginetest::PressKey(Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(doc->undoStepCount(), steps + 1);
}

TEST_F(FrameCommandsTest, NewPasteAsNewAndSaveAllMakeAndSaveDocuments)
{
    // New: the dialog's answer makes the document.
    NewImageChoice choice { 40, 30, 2, "poster", 150 };
    GetEngineSettings().backgroundColor = platform::RGB(10, 20, 30);
    SetNewImageDialog([&choice](int, int) { return std::optional(choice); });
    frame->BuildEditorWindow();
    EXPECT_TRUE(Update(43787).enabled);
    ASSERT_TRUE(frame->RouteCommand(43787));
    CMyMultiDocTemplate* documents = TheEngineApp()->docTemplate();
    ASSERT_EQ(documents->GetDocumentCount(), 1u);
    CImageDoc* made = documents->documents().back().get();
    EXPECT_EQ(made->canvasWidth, 40);
    EXPECT_EQ(made->canvasHeight, 30);
    EXPECT_EQ(made->resolutionX, 150);
    platform::COLORREF colour = 0;
    ASSERT_TRUE(made->activeLayer->image->GetPixelRGB(3, 3, &colour));
    EXPECT_EQ(colour, platform::RGB(10, 20, 30));
    // Cancelled: nothing more.
    SetNewImageDialog([](int, int) { return std::optional<NewImageChoice>(); });
    frame->RouteCommand(43787);
    EXPECT_EQ(documents->GetDocumentCount(), 1u);

    // Paste as New: enabled with a picture on the clipboard, named by the untitled counter.
    QApplication::clipboard()->clear();
    EXPECT_FALSE(Update(8875).enabled);
    QImage picture(9, 7, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QApplication::clipboard()->setImage(picture);
    ASSERT_TRUE(Update(8875).enabled);
    frame->RouteCommand(8875);
    frame->RouteCommand(8875);
    ASSERT_EQ(documents->GetDocumentCount(), 3u);
    EXPECT_EQ(documents->documents()[1]->canvasWidth, 9);
    EXPECT_EQ(std::filesystem::path(documents->documents()[1]->GetPathName()).filename(), "Untitled-1");
    EXPECT_EQ(std::filesystem::path(documents->documents()[2]->GetPathName()).filename(), "Untitled-2");

    // Save All writes exactly the modified documents.
    const std::string folder = std::string(TESS_BUILD_DIR) + "/save_all";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    for (int i = 0; i < 3; ++i) {
        CImageDoc& doc = *documents->documents()[i];
        doc.SetPathName(folder + "/" + std::to_string(i) + ".vka");
        doc.fileType = kFileTypeOwn;
        doc.SetModifiedFlag(i != 1);
    }
    frame->RouteCommand(42865);
    EXPECT_TRUE(std::filesystem::exists(folder + "/0.vka"));
    EXPECT_FALSE(std::filesystem::exists(folder + "/1.vka"));
    EXPECT_TRUE(std::filesystem::exists(folder + "/2.vka"));
    EXPECT_FALSE(documents->documents()[0]->IsModified());
    std::filesystem::remove_all(folder);
}

TEST_F(FrameCommandsTest, TheMasterPaletteIsSavedAsBareColourTriplesAndGrowsWithTheDialogsAnswer)
{
    const std::uint8_t bgr[] = { 1, 2, 3, 40, 50, 60 };
    SetMasterPaletteColors(bgr, 2);
    frame->BuildEditorWindow();
    ASSERT_TRUE(Update(43808).enabled);
    const std::string path = std::string(TESS_BUILD_DIR) + "/master.PAL";
    static std::string chosen;
    chosen = path;
    ApplicationCommands::chooseMasterPaletteFile = [](QWidget*) { return std::optional(chosen); };
    frame->RouteCommand(43808);
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, std::string("\x03\x02\x01\x3c\x32\x28", 6));
    std::filesystem::remove(path);
    chosen = std::string(TESS_BUILD_DIR) + "/no such folder/master.PAL";
    frame->RouteCommand(43808);
    ASSERT_FALSE(messages_.empty());
    EXPECT_EQ(messages_.back(), "Unable to open file for writing");

    // The palette dialog may answer with more entries than the palette had: the colours grow
    // with it, never past 256.
    platform::LOGPALETTE block {};
    MasterPaletteToBlock(block);
    EXPECT_EQ(block.palVersion, 0x300);
    EXPECT_EQ(block.palNumEntries, 2);
    EXPECT_EQ(block.palPalEntry[1].peRed, 60);
    block.palNumEntries = 200;
    block.palPalEntry[199] = { 7, 8, 9, 0 };
    MasterPaletteFromBlock(block);
    EXPECT_EQ(GetMasterPalette().colorCount, 200);
    ASSERT_EQ(GetMasterPalette().colors.size(), 600u);
    EXPECT_EQ(GetMasterPalette().colors[597], 9);
    block.palNumEntries = 300;
    MasterPaletteFromBlock(block);
    EXPECT_EQ(GetMasterPalette().colorCount, 256);
    EXPECT_EQ(GetMasterPalette().colors.size(), 768u);
    ClearMasterPalette();
}

TEST_F(FrameCommandsTest, TheIdleStepFollowsPeoplesEventsNotMouseMovesAndUpdatesTheButtons)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    CImageDoc* doc = OpenFocused();
    QWidget* view = static_cast<CDockChildWnd*>(doc->frame)->activeView();
    QApplication::processEvents();
    ASSERT_FALSE(frame->idlePending());
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), view->mapToGlobal(QPointF(5, 5)), Qt::NoButton,
        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    EXPECT_FALSE(frame->idlePending());

    QAction* undoButton = nullptr;
    for (QAction* action : frame->generalToolBar()->actions())
        if (action->data().toUInt() == 57643)
            undoButton = action;
    ASSERT_NE(undoButton, nullptr);
    EXPECT_FALSE(undoButton->isEnabled());
    // A filter by its key: the Undo button is enabled once the events have settled.
    enginetest::PressKey(Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(frame->idlePending());
    QApplication::processEvents();
    EXPECT_FALSE(frame->idlePending());
    EXPECT_TRUE(undoButton->isEnabled());
}

TEST_F(FrameCommandsTest, Message1140DeletesTheAttachedObjectOnce)
{
    CImageDoc* doc = OpenFocused();
    auto* child = static_cast<CDockChildWnd*>(doc->frame);
    QPointer<QObject> attached = new QObject;
    child->attachedObject.reset(attached.data());
    EXPECT_EQ(child->SendMessage(CDockChildWnd::WM_DELETEFRAMEOBJECT, 0, 0), 1);
    EXPECT_TRUE(attached.isNull());
    EXPECT_EQ(child->SendMessage(CDockChildWnd::WM_DELETEFRAMEOBJECT, 0, 0), 1);
    EXPECT_EQ(child->SendMessage(1139, 0, 0), 0);
}

TEST_F(FrameCommandsTest, EveryDocumentCommandHasItsPromptAndTheMenusShowIt)
{
    // Each command of the document carries the status-bar prompt and the tooltip of its string.
    OpenFocused();
    for (const DocumentCommand& command : DocumentCommandMap()) {
        const std::string text = LoadResCString(command.id);
        EXPECT_NE(text, "") << command.id;
        for (QAction* action : frame->ActionsOf(command.id))
            if (!action->menu() && action->parent() == frame)
                EXPECT_EQ(action->statusTip().toStdString(), text.substr(0, text.find('\n'))) << command.id;
    }
    const std::pair<unsigned, const char*> rows[] = {
        { 57643, "Undo the last action." },
        { 8727, "Purges undo buffers." },
        { 43744, "Merges all layers (flatten image)." },
        { 8717, "Makes web tile." },
    };
    for (const auto& [id, prompt] : rows) {
        const QList<QAction*> actions = frame->ActionsOf(id);
        ASSERT_FALSE(actions.empty()) << id;
        EXPECT_EQ(actions.front()->statusTip().toStdString(), prompt) << id;
    }
    EXPECT_EQ(LoadResCString(43685), "Scales the canvas.\nScale Canvas ");
}

TEST_F(FrameCommandsTest, TheModeButtonsFollowTheDocumentsModeByAnyRoad)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    CImageDoc* doc = OpenFocused();
    const auto pressed = [this](unsigned id) {
        const QList<QAction*> actions = frame->ActionsOf(id);
        return !actions.empty() && std::all_of(actions.begin(), actions.end(), [](QAction* a) { return a->isChecked(); });
    };
    // The document's own switches, not the frame's commands, change the mode here.
    doc->OnOptimizeMode();
    ASSERT_EQ(doc->viewMode, 2);
    EXPECT_TRUE(pressed(10846));
    EXPECT_FALSE(pressed(10847));
    doc->OnEditMode();
    ASSERT_EQ(doc->viewMode, 3);
    EXPECT_FALSE(pressed(10846));
    EXPECT_TRUE(pressed(10847));
    // Undo takes the document back into the optimize mode, and the buttons follow.
    EXPECT_TRUE(frame->RouteCommand(57643));
    EXPECT_EQ(doc->viewMode, 2);
    EXPECT_TRUE(pressed(10846));
    EXPECT_FALSE(pressed(10847));
}

TEST_F(FrameCommandsTest, TheViewsToolbarsStatusPanesAndTrayMinimising)
{
    // Before the editor's window is built the helpers leave the missing bars alone.
    frame->HideImageBar(), frame->HideImageMapBar(), frame->HideImageIndexBar();
    frame->ShowImageBar(), frame->ShowImageMapBar(), frame->ShowImageIndexBar();
    frame->ToggleImageBar();
    EXPECT_EQ(frame->imageButtons, 0);
    frame->ToggleImageBar();
    EXPECT_EQ(frame->imageButtons, 1);

    OpenFocused();
    // The map and index toolbars show only while their switches are on.
    CMainFrame* f = frame;
    struct ViewBar {
        CNGenericToolBar* bar;
        int* flag;
        std::function<void()> show, hide;
    };
    const ViewBar kBars[] = {
        { f->imageMapToolBar(), &f->imageMapButtons, [f] { f->ShowImageMapBar(); }, [f] { f->HideImageMapBar(); } },
        { f->imageIndexToolBar(), &f->imageIndexButtons, [f] { f->ShowImageIndexBar(); },
            [f] { f->HideImageIndexBar(); } },
    };
    for (const ViewBar& line : kBars) {
        ASSERT_NE(line.bar, nullptr);
        EXPECT_TRUE(line.bar->isHidden());
        *line.flag = 0;
        line.show();
        EXPECT_TRUE(line.bar->isHidden());
        *line.flag = 1;
        line.show();
        EXPECT_FALSE(line.bar->isHidden());
        line.hide();
        EXPECT_TRUE(line.bar->isHidden());
    }
    // The editing view's Tools command hides and shows the image toolbar and keeps the switch;
    // the view's activation brings the bar back while the switch is on.
    EXPECT_TRUE(Update(43737).checked);
    EXPECT_TRUE(frame->RouteCommand(43737));
    EXPECT_TRUE(frame->imageToolBar()->isHidden());
    EXPECT_EQ(frame->imageButtons, 0);
    EXPECT_FALSE(Update(43737).checked);
    frame->FocusedDocumentView()->OnActivateView(true);
    EXPECT_TRUE(frame->imageToolBar()->isHidden());
    frame->imageButtons = 1;
    frame->FocusedDocumentView()->OnActivateView(true);
    EXPECT_FALSE(frame->imageToolBar()->isHidden());

    // The two status panes share the frame's width.
    for (int width : { 1000, 640 }) {
        frame->resize(width, 500);
        QApplication::processEvents();
        const QWidget* left = frame->frameStatusBar()->findChild<QWidget*>("0");
        const QWidget* right = frame->frameStatusBar()->findChild<QWidget*>("10122");
        ASSERT_TRUE(left && right);
        EXPECT_LE(left->width(), width / 2);
        EXPECT_LE(right->width(), width / 2);
        EXPECT_GE(left->width() + right->width(), width - 40) << width;
    }

    // Minimising with the tray icon off minimises; with it on, the frame goes into the tray
    // and a later show restores it.
    frame->showMinimized();
    QApplication::processEvents();
    EXPECT_TRUE(frame->isVisible());
    frame->showNormal();
    const std::function<bool()> trayBefore = CTrayIcon::trayAvailable();
    CTrayIcon::trayAvailable() = [] { return true; };
    frame->RouteCommand(10782);
    ASSERT_TRUE(frame->trayIconOn());
    frame->showMinimized();
    QApplication::processEvents();
    EXPECT_FALSE(frame->isVisible());
    frame->ShowFrame(true);
    QApplication::processEvents();
    EXPECT_TRUE(frame->isVisible());
    EXPECT_FALSE(frame->isMinimized());
    frame->RouteCommand(10782);
    CTrayIcon::trayAvailable() = trayBefore;
}

TEST_F(FrameCommandsTest, AnAdjustmentToolGoesWithTheDocumentItWorksOn)
{
    OpenFocused();
    // Started by its command, the tool has not been pressed on the view yet.
    ASSERT_TRUE(frame->RouteCommand(res::ID_BRIGHTNESS_CONTRAST));
    ASSERT_NE(ActiveTool(), nullptr);
    TheEngineApp()->docManager()->CloseAllDocuments();
    QApplication::processEvents();
    EXPECT_EQ(ActiveTool(), nullptr);
}

TEST_F(FrameCommandsTest, RenameAsksForTheLayersNameAndIsOneUndoStep)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    CImageDoc* doc = OpenFocused();
    const std::string before = doc->activeLayer->name;
    std::string shown;
    auto answer = [&shown](const char* typed) {
        QTimer::singleShot(0, [&shown, typed] {
            QWidget* dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr);
            auto* edit = dialog->findChild<QLineEdit*>("1306");
            shown = dialog->windowTitle().toStdString() + "|" + edit->text().toStdString();
            if (!typed) {
                dialog->close();
                return;
            }
            edit->setText(typed);
            QMetaObject::invokeMethod(dialog, "accept");
        });
    };
    answer(nullptr);
    ASSERT_TRUE(frame->RouteCommand(res::ID_LAYER_RENAME));
    EXPECT_EQ(shown, "Get Layer Name|" + before);
    EXPECT_EQ(doc->activeLayer->name, before);
    // The dialog took the focus; the command goes to the document whose view has it.
    ShowAndFocus(doc);
    shown.clear();
    answer("Sky");
    ASSERT_TRUE(frame->RouteCommand(res::ID_LAYER_RENAME));
    EXPECT_EQ(shown, "Get Layer Name|" + before);
    EXPECT_EQ(doc->activeLayer->name, "Sky");
    doc->UndoSteps(true, true, nullptr);
    EXPECT_EQ(doc->activeLayer->name, before);
}

// The visible buttons of a toolbar, where they stand.
std::vector<QRect> ButtonPlaces(CNGenericToolBar* bar)
{
    std::vector<QRect> out;
    for (QAction* action : bar->actions())
        if (!action->isSeparator() && action->isVisible())
            out.push_back(bar->widgetForAction(action)->geometry());
    return out;
}

// How many rows the buttons stand in.
std::set<int> RowsOf(const std::vector<QRect>& places)
{
    std::set<int> rows;
    for (const QRect& r : places)
        rows.insert(r.top());
    return rows;
}

TEST_F(FrameCommandsTest, TheToolbarsWrapTheirButtonsDockedFloatingAndNarrowed)
{
    OpenFocused(320, 200);
    frame->resize(1500, 600);
    QApplication::processEvents();
    CNGenericToolBar* bar = frame->imageToolBar();

    // Docked at the top: one row behind the gripper, each button after the one before it.
    std::vector<QRect> docked = ButtonPlaces(bar);
    ASSERT_GT(docked.size(), 15u);
    const int buttonHeight = docked.front().height();
    EXPECT_EQ(RowsOf(docked), (std::set<int> { 2 + 1 }));
    EXPECT_EQ(docked.front().left(), 12);
    for (size_t i = 1; i < docked.size(); ++i) {
        const int gap = docked[i].left() - docked[i - 1].right() - 1;
        EXPECT_TRUE(gap == 0 || gap == 8) << i << " " << gap;
    }

    // Dragged out by its gripper, it floats with its client area unshifted, still one row.
    const QPoint grip(4, bar->height() / 2);
    QTest::mousePress(bar, Qt::LeftButton, {}, grip);
    QTest::mouseMove(bar, grip + QPoint(0, 40));
    QTest::mouseMove(bar, grip + QPoint(0, 900));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, bar->mapFromGlobal(frame->mapToGlobal(QPoint(0, 900))));
    QApplication::processEvents();
    ASSERT_TRUE(bar->isFloating());
    std::vector<QRect> floating = ButtonPlaces(bar);
    EXPECT_EQ(floating.front().topLeft(), QPoint(0, 1));
    EXPECT_EQ(RowsOf(floating).size(), 1u);

    // Narrowed by the user: the buttons wrap into rows that fit, the bar takes the rows' height
    // and keeps the width for the next time it floats.
    bar->resize(220, bar->height());
    QApplication::processEvents();
    std::vector<QRect> wrapped = ButtonPlaces(bar);
    const std::set<int> rows = RowsOf(wrapped);
    EXPECT_GT(rows.size(), 3u);
    EXPECT_LE(bar->width(), 220);
    EXPECT_EQ(bar->mruWidth(), bar->width());
    for (size_t i = 0; i < wrapped.size(); ++i) {
        EXPECT_TRUE(bar->rect().contains(wrapped[i])) << i;
        if (i && wrapped[i].top() == wrapped[i - 1].top())
            EXPECT_GE(wrapped[i].left(), wrapped[i - 1].right() + 1);
        else
            EXPECT_EQ(wrapped[i].left(), 0) << "a row starts at the left edge: " << i;
    }
    // Rows are two pixels taller than the buttons; a separator ending a row adds 5 + 3 more.
    for (auto r = std::next(rows.begin()); r != rows.end(); ++r) {
        const int step = *r - *std::prev(r);
        EXPECT_TRUE(step == buttonHeight + 2 || step == buttonHeight + 2 + 8) << step;
    }
    EXPECT_EQ(bar->height(), *rows.rbegin() - 1 + buttonHeight + 2);
    SaveGrab(*bar, "image_toolbar_floating_narrow");

    // Docked at the left side: wrapped at no width, then at the widest button's: a column no
    // wider than that button, short buttons sharing a row.
    frame->addToolBar(Qt::LeftToolBarArea, bar);
    bar->show();
    QApplication::processEvents();
    ASSERT_FALSE(bar->isFloating());
    std::vector<QRect> column = ButtonPlaces(bar);
    int widest = 0;
    for (const QRect& r : column)
        widest = std::max(widest, r.width());
    EXPECT_GT(RowsOf(column).size(), column.size() * 2 / 3);
    for (const QRect& r : column)
        EXPECT_LE(r.right() + 1, widest) << r.x() << "," << r.y();
    SaveGrab(*frame, "image_toolbar_docked_left");
}

TEST_F(FrameCommandsTest, TheEditorWindowWithItsMenusToolbarsAndPanelTabs)
{
    CImageDoc* doc = OpenFocused(320, 200);
    static_cast<CDockChildWnd*>(doc->frame)->resize(520, 380);
    for (int kind : { kPanelNavigator, kPanelInfo, kPanelLayerWindow, kPanelHistoryWindow })
        frame->AddPanelTab(kind);
    frame->OnIdle();
    // The document's menus are in force, each item enabled by its own update handler.
    ASSERT_EQ(frame->menuBar()->actions().size(), 11);
    EXPECT_EQ(frame->menuBar()->actions().at(0)->text(), "&File");
    EXPECT_EQ(frame->menuBar()->actions().at(7)->text(), "Filte&rs");
    QMenu* layers = frame->menuBar()->actions().at(4)->menu();
    frame->UpdateMenuItems(layers);
    EXPECT_FALSE(frame->ActionsOf(43747).front()->isEnabled()); // one layer: nothing to arrange
    EXPECT_TRUE(frame->ActionsOf(43816).front()->isEnabled());
    EXPECT_TRUE(frame->ActionsOf(43734).front()->isEnabled()); // New Layer asks its dialog
    // The Save button keeps its label while its menu item names the mode.
    for (QAction* save : frame->ActionsOf(57603))
        if (!save->text().startsWith('&'))
            EXPECT_EQ(save->text(), "Save");
    SaveGrab(*frame, "editor_frame");
    // Without documents the frame's own menus return.
    TheEngineApp()->docManager()->CloseAllDocuments();
    QApplication::processEvents();
    EXPECT_FALSE(frame->documentMenusInUse());
    EXPECT_EQ(frame->menuBar()->actions().size(), 4);
}

// The tray icon is turned on from the View menu where the desktop has a notification area; once
// on, minimising puts the window into the tray and a click on the icon, its menu and its
// message bring it back.
TEST_F(FrameCommandsTest, TheTrayIconComesFromTheMenuAndBringsTheWindowBack)
{
    const std::function<bool()> trayBefore = CTrayIcon::trayAvailable();
    frame->resize(800, 600);
    frame->show();
    ASSERT_TRUE(testwait::Active(frame));
    // An item of the menu bar as its menu shows it: enabled, checked.
    const auto item = [this](const QString& top, const QString& text) {
        for (QAction* each : frame->menuBar()->actions())
            if (each->text() == top && each->menu()) {
                frame->UpdateMenuItems(each->menu());
                for (QAction* entry : each->menu()->actions())
                    if (entry->text() == text)
                        return std::pair(entry->isEnabled(), entry->isChecked());
            }
        ADD_FAILURE() << "no item " << text.toStdString();
        return std::pair(false, false);
    };
    // Without a notification area the icon stays off: minimising still minimises.
    CTrayIcon::trayAvailable() = [] { return false; };
    ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&View", "Toggle Tray Icon" }));
    EXPECT_FALSE(frame->trayIconOn());
    EXPECT_FALSE(item("&View", "Toggle Tray Icon").second);
    EXPECT_FALSE(item("&View", "Close").first) << "the tray's Close only while the icon is on";

    CTrayIcon::trayAvailable() = [] { return true; };
    ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&View", "Toggle Tray Icon" }));
    ASSERT_TRUE(frame->trayIconOn());
    EXPECT_TRUE(frame->trayIcon().visible());
    EXPECT_TRUE(item("&View", "Toggle Tray Icon").second);
    EXPECT_TRUE(item("&View", "Close").first);
    auto* icon = frame->trayIcon().findChild<QSystemTrayIcon*>();
    ASSERT_NE(icon, nullptr);

    frame->showMinimized();
    QApplication::processEvents();
    ASSERT_FALSE(frame->isVisible());
    // A click on the icon, as every notification area reports one, brings the window back; a
    // double click is reported as its first click and then the double click, and restores once.
    emit icon->activated(QSystemTrayIcon::Trigger);
    QApplication::processEvents();
    EXPECT_TRUE(frame->isVisible());
    EXPECT_FALSE(frame->isMinimized());
    frame->showMinimized();
    QApplication::processEvents();
    ASSERT_FALSE(frame->isVisible());
    emit icon->activated(QSystemTrayIcon::Trigger);
    emit icon->activated(QSystemTrayIcon::DoubleClick);
    QApplication::processEvents();
    EXPECT_TRUE(frame->isVisible());
    EXPECT_FALSE(frame->isMinimized());

    // The icon's menu: Restore names what it will do, and hides the shown window.
    emit icon->activated(QSystemTrayIcon::Context);
    QMenu* menu = frame->trayIcon().openMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(menu->defaultAction(), nullptr);
    EXPECT_EQ(menu->defaultAction()->text(), "Hide Window");
    menu->close();
    menu->defaultAction()->trigger();
    QApplication::processEvents();
    EXPECT_FALSE(frame->isVisible());
    // The icon's message to the frame: a double click shows it again.
    EXPECT_EQ(frame->send(kTrayNotifyMessage, kTrayIconId, kTrayDoubleClick), 1);
    QApplication::processEvents();
    EXPECT_TRUE(frame->isVisible());
    emit icon->activated(QSystemTrayIcon::Context);
    menu = frame->trayIcon().openMenu();
    ASSERT_NE(menu, nullptr);
    menu->close();
    EXPECT_EQ(menu->defaultAction()->text(), "Hide Window");
    menu->actions().at(1)->trigger(); // Maximize
    QApplication::processEvents();
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(frame->isMaximized());
    frame->showNormal();

    // Turned off from the menu, the icon goes and the window stays.
    ASSERT_TRUE(testwait::Active(frame));
    ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&View", "Toggle Tray Icon" }));
    EXPECT_FALSE(frame->trayIconOn());
    EXPECT_FALSE(frame->trayIcon().visible());
    EXPECT_TRUE(frame->isVisible());
    CTrayIcon::trayAvailable() = trayBefore;
}

// Close All and the tray's Close ask "save it first?" about each modified document with that
// document's frame made the active one, so the user sees which picture the question is about.
TEST_F(FrameCommandsTest, CloseAllAndTheTraysCloseAskAboutEachDocumentInItsOwnFrame)
{
    std::vector<CImageDoc*> askedWithActive;
    platform::SetMessageBoxHandler([&](const std::string&, const std::string&, unsigned) {
        CDockChildWnd* active = frame->ActiveDocumentFrame();
        askedWithActive.push_back(active ? &active->document() : nullptr);
        return platform::IDNO;
    });
    const struct {
        const char* road;
        std::function<void()> close;
    } roads[] = {
        { "Close All", [&] { frame->OnCommand(43396); } },
        { "tray's Close",
            [&] {
                auto* tray = dynamic_cast<CImageTrayBar*>(frame->EnsurePanelWindow(kPanelTray));
                ASSERT_NE(tray, nullptr);
                tray->Rebuild();
                tray->list()->selectAll();
                tray->findChild<QPushButton*>("1711")->click();
            } },
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.road);
        CImageDoc* first = OpenFocused();
        CImageDoc* second = OpenFocused();
        first->SetModifiedFlag(true);
        second->SetModifiedFlag(true);
        ASSERT_EQ(&frame->ActiveDocumentFrame()->document(), second);
        askedWithActive.clear();
        road.close();
        EXPECT_EQ(askedWithActive, (std::vector<CImageDoc*> { first, second }));
        EXPECT_TRUE(TheEngineApp()->docTemplate()->documents().empty());
    }
}

// File > Photo Print opens its dialog for the open pictures. While that dialog is open, or with no
// picture to print, the command would do nothing: it is greyed then.
TEST_F(FrameCommandsTest, PhotoPrintIsGreyedWhereItWouldOpenNothing)
{
    EXPECT_FALSE(Update(8836).enabled) << "no picture to print";
    CImageDoc* doc = OpenFocused();
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&File", "P&hoto Print..." }));
    CPhotoPrintDlg* dialog = PhotoPrintDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(enginetest::ChooseFromMenuBar(frame, { "&File", "P&hoto Print..." })) << "greyed while it is open";
    EXPECT_EQ(PhotoPrintDialog(), dialog);
    QTest::mouseClick(dialog->findChild<QPushButton*>("2"), Qt::LeftButton);
    ASSERT_TRUE(testwait::Until([] {
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return PhotoPrintDialog() == nullptr;
    }));
    EXPECT_TRUE(Update(8836).enabled);
    EXPECT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&File", "&Close" }));
    EXPECT_EQ(TheEngineApp()->docTemplate()->documents().size(), 0u);
    EXPECT_FALSE(Update(8836).enabled);
}

} // namespace
} // namespace engine
