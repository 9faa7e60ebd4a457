// Whatever a person does in the editor's windows while an adjustment is in progress (a dialog
// previewing, a dark room move pending): a control that changes a picture ends the adjustment
// first, so that what it does has its own undo step; a control that changes nothing leaves the
// adjustment as it was, with its preview and values.
#include "engine/browser/ui/CBrowserBars.h"
#include "engine/core/EngineSettings.h"
#include "engine/core/TextEngine.h"
#include "engine/dialogs/document/DarkRoomAdjustments.h"
#include "engine/dialogs/ui/CDarkRoomBar.h"
#include "engine/dialogs/ui/EffectDialogWindows.h"
#include "engine/dialogs/ui/CImageListBox.h"
#include "engine/dialogs/ui/CLayerBar.h"
#include "engine/dialogs/ui/CPhotoPrintDlg.h"
#include "engine/dialogs/ui/CTextDlg.h"
#include "engine/dialogs/ui/CTextOptions.h"
#include "engine/dialogs/ui/CToolOptionsWnd.h"
#include "engine/dialogs/ui/ToolPanel.h"
#include "engine/dialogs/ui/TransformPanels.h"
#include "engine/document/AdjustmentTools.h"
#include "engine/document/CEngineApp.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/OptimizeSettings.h"
#include "engine/document/Sprite.h"
#include "engine/pixel/tools.h"
#include "engine/res/resource.h"
#include "engine/ui/AdjustmentInputGuard.h"
#include "engine/ui/CDockChildWnd.h"
#include "engine/ui/CImageObjectView.h"
#include "engine/ui/CImageMapView.h"
#include "engine/ui/CImageViewIndex.h"
#include "engine/ui/CMainFrame.h"
#include "engine/ui/CMapListWnd.h"
#include "engine/ui/CRulerView.h"
#include "engine/ui/FrameCommands.h"
#include "platform/msgbox.h"
#include "platform/ui/selectorpopup.h"
#include "tests/engine/dialogs/ui/editor_frame_fixture.h"
#include "tests/engine/dialogs/ui/offered_tools.h"
#include "tests/engine/document/layer_test_util.h"
#include "tests/engine/ui/adjustments_in_progress.h"
#include "tests/engine/ui/command_effects.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace engine {
namespace {

constexpr unsigned kUndo = 57643;
constexpr unsigned kTextTool = 43693;
constexpr unsigned kAirBrushTool = 8769;
constexpr unsigned kBrushPicker = 10873;
constexpr unsigned kPanelTabStrip = 10898;
// The walk's entries for tools, one tool each; the last checks that no tool is left over.
constexpr int kToolEntries = 28;

class AdjustmentInputGuardTest : public enginetest::EditorFrameFixture {
protected:
    void SetUp() override
    {
        EditorFrameFixture::SetUp();
        // Undo steps are kept: every test here takes each step back with Undo to see that it was
        // one of its own.
        GetEngineSettings().undoMode = 0;
        previousBox_ = platform::SetMessageBoxHandler([](const std::string&, const std::string&, unsigned flags) {
            return platform::DefaultMessageBoxAnswer(flags);
        });
    }
    void TearDown() override
    {
        QuickPaintOn = quickPaintBefore_;
        TheDarkRoom().Undo();
        ActiveToolFree();
        platform::SetMessageBoxHandler(previousBox_);
        EditorFrameFixture::TearDown();
    }

    // Colour ramps with the dark room bar shown; on request a text layer written over them with
    // the text tool, the text tool left chosen.
    CImageObjectView* openPicture(bool withText = false)
    {
        CImageObjectView* view = OpenView(40, 30, [](CDibImage& image) {
            for (int y = 0; y < 30; ++y)
                for (int x = 0; x < 40; ++x)
                    image.SetPixelRGB(x, y, platform::RGB(x * 6, y * 8, 90 + (x + y) % 60));
        });
        (void)view->grab(); // the first paint makes the picture a press works on
        bar = EnsureDarkRoomBar(*frame);
        if (!bar->isVisible())
            choose(8807); // View › Darkroom
        if (withText)
            writeText(view);
        enginetest::ShowAndFocus(frame, doc);
        return view;
    }
    void writeText(CImageObjectView* view)
    {
        choose(kTextTool);
        QTest::mouseClick(view, Qt::LeftButton, {}, view->CanvasToClient(4, 6));
        QApplication::processEvents();
        CTextDlg* dialog = TextDialogOf(*doc);
        ASSERT_NE(dialog, nullptr);
        QTest::keyClicks(dialog->findChild<QPlainTextEdit*>(QString::number(IDC_TEXT_ENTRY)), "Hi");
        QTest::mouseClick(dialog->findChild<QPushButton*>("1"), Qt::LeftButton);
        QApplication::processEvents();
        ASSERT_EQ(doc->activeLayer->kind, kLayerText);
    }
    // The text tool clicked on the ramps and "Hi" typed into the Text dialog, which stays open;
    // then the ramps' row chosen in the Layers window. The dialog, or null when the road failed;
    // the text's layer through text.
    CTextDlg* typeTextAndChooseTheRamps(CSprite*& text)
    {
        text = nullptr;
        CImageObjectView* view = openPicture();
        choose(kTextTool);
        QTest::mouseClick(view, Qt::LeftButton, {}, view->CanvasToClient(4, 6));
        QApplication::processEvents();
        CTextDlg* dialog = TextDialogOf(*doc);
        if (!dialog)
            return nullptr;
        QTest::keyClicks(dialog->findChild<QPlainTextEdit*>(QString::number(IDC_TEXT_ENTRY)), "Hi");
        QApplication::processEvents();
        if (!doc->activeLayer || doc->activeLayer->kind != kLayerText || !showLayers(2))
            return nullptr;
        text = doc->activeLayer;
        clickRow(otherLayer(text));
        return doc->activeLayer != text ? dialog : nullptr;
    }
    // A command as a person gives it: its menu item, key or toolbar button.
    void choose(unsigned id)
    {
        std::string road;
        const std::function<void()> send = enginetest::PersonsRoad(*frame, id, &road);
        ASSERT_TRUE(send) << id;
        send();
        QApplication::processEvents();
    }
    // The tools the frame offers, found from its menus and toolbars.
    std::vector<unsigned> tools()
    {
        return enginetest::OfferedTools(*frame, *static_cast<CDockChildWnd*>(doc->frame)->view());
    }
    // The air brush chosen, as the paint tools' drop-down chooses it; its option panel's brush
    // picker.
    QWidget* chooseAirBrush()
    {
        // With quick paint off, as a person sets it to paint with each tool's own brush: only
        // then does the panel show its picker.
        QuickPaintOn = 0;
        static_cast<CDockChildWnd*>(doc->frame)->view()->OnToolCommand(kAirBrushTool);
        QApplication::processEvents();
        CToolPanel* panel = ToolOptionsWindow() ? ToolOptionsWindow()->CurrentPanel() : nullptr;
        return panel ? panel->findChild<QWidget*>(QString::number(kBrushPicker)) : nullptr;
    }
    // A command by a person's road where there is one, else as the frame's routing takes it.
    void give(unsigned id)
    {
        std::string road;
        if (const std::function<void()> send = enginetest::PersonsRoad(*frame, id, &road))
            send();
        else
            frame->RouteCommand(id);
        QApplication::processEvents();
    }
    // The value typed into the bar's edit, as its spin sets it, and the keyboard back to the
    // picture's window.
    void move(int value, int amount)
    {
        bar->edits[static_cast<std::size_t>(value)]->setText(QString::number(amount));
        QApplication::processEvents();
        enginetest::ShowAndFocus(frame, doc);
    }
    // Levels chosen from the menu bar with 60 typed as its low input, so that it previews.
    QDialog* openLevels()
    {
        QDialog* levels = enginetest::OpenLevelsPreviewing(frame);
        enginetest::ShowAndFocus(frame, doc);
        return levels;
    }
    bool undo()
    {
        enginetest::ShowAndFocus(frame, doc);
        return frame->RouteCommand(kUndo);
    }
    // What a person can see of every open picture, without the addresses of the objects.
    static std::string pictures()
    {
        static const std::regex address("0x[0-9a-f]+");
        std::string all;
        for (const auto& each : TheEngineApp()->docTemplate()->documents())
            all += std::regex_replace(layertest::Snapshot(*each), address, "@") + "\n----\n";
        return all;
    }
    // The pictures with their change counts: a change that shows nothing still counts. Undo
    // does not take a count back, so what Undo gives back is compared without them.
    static std::string changes()
    {
        std::string all = pictures();
        for (const auto& each : TheEngineApp()->docTemplate()->documents())
            all += " changes " + std::to_string(each->changeCount());
        return all;
    }
    // The Layers window shown, once it lists the rows.
    bool showLayers(int rows)
    {
        if (QWidget* shown = frame->PanelWindow(kPanelLayerWindow); !shown || !shown->isVisible())
            if (!enginetest::ChooseFromMenuBar(frame, { "&Toolbox", "&Layers" }))
                return false;
        layers = qobject_cast<CLayerBar*>(frame->PanelWindow(kPanelLayerWindow));
        if (!layers)
            return false;
        layers->resize(420, 360);
        for (int wait = 0; wait < 50 && layers->RowCount() < rows; ++wait)
            QTest::qWait(10);
        return layers->RowCount() == rows;
    }
    // A click on the layer's row in the Layers window.
    void clickRow(const CSprite* layer)
    {
        for (int r = 0; r < layers->RowCount(); ++r)
            if (layers->Item(r)->layer == layer)
                QTest::mouseClick(layers->List()->viewport(), Qt::LeftButton, {},
                    layers->List()->visualItemRect(layers->List()->item(r)).center());
        QApplication::processEvents();
    }
    CSprite* otherLayer(const CSprite* than) const
    {
        for (CSprite* layer : doc->layers.layers)
            if (layer != than)
                return layer;
        return nullptr;
    }
    static std::size_t openDocuments() { return TheEngineApp()->docTemplate()->documents().size(); }
    void closeAll()
    {
        TheDarkRoom().Undo();
        while (openDocuments() != 0) {
            CImageDoc* each = TheEngineApp()->docTemplate()->documents().front().get();
            each->SetModifiedFlag(false);
            TheEngineApp()->CloseDocument(each);
        }
        QApplication::processEvents();
    }

    CDarkRoomBar* bar = nullptr;
    CLayerBar* layers = nullptr;
    platform::MessageBoxHandler previousBox_;
    int quickPaintBefore_ = QuickPaintOn;
};

// Runs the action with every dialog it opens answered OK (file and print dialogs cancelled: they
// would write or print elsewhere) and every menu it pops up closed; returns whether any window
// was shown.
bool RunAnsweringOk(const std::function<void()>& run)
{
    bool shown = false;
    std::map<QDialog*, int> pressed;
    const auto answer = [&] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            shown = true;
            popup->close();
        }
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QDialog*>(window);
            if (!dialog || !dialog->isVisible() || !dialog->isModal())
                continue;
            shown = true;
            const bool elsewhere = qobject_cast<QFileDialog*>(dialog)
                || QString(dialog->metaObject()->className()).contains("Print") || dialog->inherits("QPageSetupDialog");
            if (elsewhere || ++pressed[dialog] > 3)
                dialog->reject();
            else if (auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("1")))
                ok->click();
            else
                dialog->accept();
        }
        if (QWidget* modal = QApplication::activeModalWidget(); modal && !qobject_cast<QDialog*>(modal)) {
            shown = true;
            modal->close();
        }
    };
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, answer);
    poll.start();
    run();
    for (int settle = 0; settle < 3; ++settle)
        QApplication::processEvents();
    poll.stop();
    answer();
    QApplication::processEvents();
    return shown;
}

// The combo's list dropped down with a click and the entry clicked in it.
void ChooseComboEntry(QComboBox* combo, int entry)
{
    QTest::mouseClick(combo, Qt::LeftButton);
    QAbstractItemView* list = combo->view();
    if (!list->isVisible() || entry >= combo->count())
        return;
    const QModelIndex index = list->model()->index(entry, combo->modelColumn(), list->rootIndex());
    list->scrollTo(index);
    // The list ignores a release that comes as soon as it opened: the second press comes at a
    // person's pace.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
    QApplication::processEvents();
    if (list->isVisible())
        combo->hidePopup();
    // Where the click on the row did not take, the keys do, as a person falls back on them: the
    // list opened again, the arrows from the row it marks, Return.
    const bool choosable = (list->model()->flags(index) & Qt::ItemIsEnabled) && (list->model()->flags(index) & Qt::ItemIsSelectable);
    if (combo->currentIndex() != entry && choosable && combo->isVisible() && combo->isEnabled()) {
        QTest::mouseClick(combo, Qt::LeftButton);
        if (list->isVisible()) {
            const int marked = list->currentIndex().isValid() ? list->currentIndex().row() : 0;
            for (int at = marked; at != entry; at += entry > at ? 1 : -1)
                QTest::keyClick(QApplication::focusWidget(), entry > at ? Qt::Key_Down : Qt::Key_Up);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QApplication::processEvents();
            if (list->isVisible())
                combo->hidePopup();
        }
    }
    if (combo->currentIndex() != entry)
        std::cout << "[ not chosen ] " << combo->objectName().toStdString() << " entry " << entry
                  << (choosable ? "" : " (a row that cannot be chosen)") << std::endl;
}

// ---- the roads named one by one ----

// The tools that draw a frame on the picture and apply it from their panel.
struct FrameTool {
    unsigned tool;
    const char* name;
};
constexpr FrameTool kFrameTools[] = { { 10879, "crop" }, { 43649, "rotate" }, { 8661, "scale" }, { 10869, "skew" } };

// A crop rectangle dragged out, or a transform frame started with a click and its corner dragged.
void drawFrame(CImageObjectView* view, unsigned tool)
{
    const auto drag = [view](QPoint from, QPoint to) {
        QTest::mousePress(view, Qt::LeftButton, {}, from);
        QTest::mouseMove(view, (from + to) / 2);
        QTest::mouseMove(view, to);
        QTest::mouseRelease(view, Qt::LeftButton, {}, to);
    };
    if (tool == 10879) {
        drag(view->CanvasToClient(5, 5), view->CanvasToClient(30, 25));
    } else {
        QTest::mouseClick(view, Qt::LeftButton, {}, view->CanvasToClient(20, 15));
        const QPoint corner = view->CanvasToClient(40, 30);
        drag(corner - QPoint(1, 1), corner + QPoint(12, 18));
    }
}

// A crop rectangle or a transform frame drawn, then a Brightness move on the dark room bar, then
// the tool panel's own Crop or Apply button: the move is committed first as its own step, the
// crop or transform is a step of its own, and Undo takes back each alone.
TEST_F(AdjustmentInputGuardTest, APanelsCropOrApplyUnderAPendingMoveCommitsTheMoveFirst)
{
    for (const FrameTool& row : kFrameTools) {
        SCOPED_TRACE(row.name);
        CImageObjectView* view = openPicture();
        const std::string original = pictures();
        const int base = doc->undoStepCount();
        choose(row.tool);
        drawFrame(view, row.tool);
        auto* panel = ToolOptionsWindow() ? ToolOptionsWindow()->CurrentPanel() : nullptr;
        ASSERT_NE(panel, nullptr);
        auto* apply = panel->Control<QPushButton>(IDC_APPLY_BUTTON);
        ASSERT_NE(apply, nullptr);
        ASSERT_TRUE(apply->isEnabled());
        move(kBrightness, 40);
        const std::string moved = pictures();
        ASSERT_NE(moved, original) << "the move previews";
        QTest::mouseClick(apply, Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_EQ(TheDarkRoom().active, kDarkRoomNone) << "the move is committed";
        if (row.tool == 10879) {
            EXPECT_EQ(doc->canvasWidth, 25);
        }
        const std::string done = pictures();
        EXPECT_NE(done, moved);
        ASSERT_EQ(doc->undoStepCount(), base + 2) << "the move and the " << row.name;
        ASSERT_TRUE(undo());
        EXPECT_EQ(doc->canvasWidth, 40);
        EXPECT_NE(pictures(), original) << "the " << row.name << "'s undo leaves the move";
        ASSERT_TRUE(undo());
        EXPECT_EQ(layertest::FirstDifference(pictures(), original), "") << "the move's undo";
        closeAll();
    }
}

// A crop rectangle or a transform frame drawn while Levels previews changes nothing: Levels stays
// open with its preview, its value and its tool record. The panel's own Crop or Apply button then
// ends Levels as its Cancel and does exactly what it does with no adjustment: the same picture
// (the preview is not cropped or transformed into it) and one step, which Undo takes back.
TEST_F(AdjustmentInputGuardTest, AFrameDrawnUnderLevelsLeavesItUntilThePanelsCropOrApply)
{
    for (const FrameTool& row : kFrameTools) {
        SCOPED_TRACE(row.name);
        std::string done[2];
        for (const bool underLevels : { false, true }) {
            SCOPED_TRACE(underLevels ? "under Levels" : "alone");
            CImageObjectView* view = openPicture();
            const std::string original = pictures();
            const int base = doc->undoStepCount();
            choose(row.tool);
            QDialog* levels = underLevels ? openLevels() : nullptr;
            ASSERT_EQ(levels != nullptr, underLevels);
            const std::string previewed = pictures();
            const ToolRecord* record = ActiveTool();
            drawFrame(view, row.tool);
            QApplication::processEvents();
            if (levels) {
                ASSERT_TRUE(levels->isVisible()) << "the frame changes nothing";
                EXPECT_TRUE(doc->AdjustmentHoldsRecord());
                EXPECT_EQ(ActiveTool(), record) << "Levels keeps its tool record";
                EXPECT_EQ(layertest::FirstDifference(pictures(), previewed), "") << "Levels keeps its preview";
            }
            auto* panel = ToolOptionsWindow() ? ToolOptionsWindow()->CurrentPanel() : nullptr;
            ASSERT_NE(panel, nullptr);
            auto* apply = panel->Control<QPushButton>(IDC_APPLY_BUTTON);
            ASSERT_NE(apply, nullptr);
            ASSERT_TRUE(apply->isEnabled());
            QTest::mouseClick(apply, Qt::LeftButton);
            QApplication::processEvents();
            if (levels) {
                EXPECT_FALSE(levels->isVisible()) << "Levels ends as its Cancel";
                EXPECT_FALSE(doc->AdjustmentHoldsRecord());
            }
            done[underLevels] = pictures();
            EXPECT_NE(done[underLevels], original) << "the " << row.name << " is applied";
            ASSERT_EQ(doc->undoStepCount(), base + 1) << "the " << row.name << "'s step alone";
            ASSERT_TRUE(undo());
            EXPECT_EQ(layertest::FirstDifference(pictures(), original), "") << "the " << row.name << "'s undo";
            closeAll();
        }
        EXPECT_EQ(layertest::FirstDifference(done[true], done[false]), "") << "as with no adjustment";
    }
}

// The text strip changed while Levels previews on the text's picture, or while a move is pending
// on the layer below it that a click on its row in the Layers window left for the text layer:
// the adjustment ends first (Levels as its Cancel, the move as its own step) and the text is
// rendered again in a step of its own, which Undo takes back alone.
TEST_F(AdjustmentInputGuardTest, TheTextStripAndALayersRowClickEndTheAdjustmentFirst)
{
    for (const bool dialog : { true, false }) {
        SCOPED_TRACE(dialog ? "under Levels" : "under a pending move");
        CImageObjectView* view = openPicture(true);
        CSprite* text = doc->activeLayer;
        // The ramps' row made active in the Layers window, the adjustment started there.
        ASSERT_TRUE(showLayers(2));
        CSprite* ramps = otherLayer(text);
        ASSERT_NE(ramps, nullptr);
        clickRow(ramps);
        ASSERT_EQ(doc->activeLayer, ramps);
        const std::string before = pictures();
        const int base = doc->undoStepCount();
        QDialog* levels = nullptr;
        if (dialog) {
            levels = openLevels();
            ASSERT_NE(levels, nullptr);
            ASSERT_TRUE(doc->AdjustmentHoldsRecord());
        } else {
            move(kBrightness, 40);
        }
        ASSERT_NE(pictures(), before) << "the adjustment previews";
        clickRow(text);
        ASSERT_EQ(doc->activeLayer, text);
        if (levels) {
            EXPECT_FALSE(levels->isVisible());
        }
        EXPECT_FALSE(doc->AdjustmentHoldsRecord());
        EXPECT_EQ(TheDarkRoom().active, kDarkRoomNone);
        const std::string ended = pictures();
        const int endedSteps = doc->undoStepCount();
        EXPECT_EQ(endedSteps, base + (dialog ? 0 : 1)) << "a dialog cancelled, a move committed";

        choose(kTextTool);
        CTextOptions* strip = TextPanel();
        ASSERT_NE(strip, nullptr);
        ASSERT_TRUE(strip->isVisible());
        QTest::mouseClick(strip->Control<QCheckBox>(IDC_TEXT_ANTIALIAS), Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_NE(pictures(), ended) << "the text is rendered again";
        ASSERT_EQ(doc->undoStepCount(), endedSteps + 1) << "the text's own step";
        ASSERT_TRUE(undo());
        EXPECT_EQ(layertest::FirstDifference(pictures(), ended), "") << "the text's undo";
        if (!dialog) {
            ASSERT_TRUE(undo());
            EXPECT_EQ(layertest::FirstDifference(pictures(), before), "") << "the move's undo";
        }
        (void)view;
        closeAll();
    }
}

// The Text dialog still open with "Hi" typed, the ramps' row chosen in the Layers window and an
// adjustment started on it: a change in the text strip renders the dialog's text into its own
// layer, so the adjustment ends first (Levels as its Cancel, the move as its own step) and the
// text's new look is a step that Undo takes back alone.
TEST_F(AdjustmentInputGuardTest, TheTextStripUnderTheOpenTextDialogEndsAnAdjustmentOnAnotherLayerFirst)
{
    for (const bool dialog : { true, false }) {
        SCOPED_TRACE(dialog ? "under Levels" : "under a pending move");
        CSprite* text = nullptr;
        CTextDlg* textDialog = typeTextAndChooseTheRamps(text);
        ASSERT_NE(textDialog, nullptr);
        const std::string before = pictures();
        const int base = doc->undoStepCount();
        QDialog* levels = nullptr;
        if (dialog) {
            levels = openLevels();
            ASSERT_NE(levels, nullptr);
            ASSERT_TRUE(doc->AdjustmentHoldsRecord());
        } else {
            move(kBrightness, 40);
        }
        const std::string adjusted = pictures();
        ASSERT_NE(adjusted, before) << "the adjustment previews";
        ASSERT_TRUE(textDialog->isVisible());

        CTextOptions* strip = TextPanel();
        ASSERT_NE(strip, nullptr);
        ASSERT_TRUE(strip->isVisible());
        QTest::mouseClick(strip->Control<QCheckBox>(IDC_TEXT_ANTIALIAS), Qt::LeftButton);
        QApplication::processEvents();
        if (levels) {
            EXPECT_FALSE(levels->isVisible());
        }
        EXPECT_FALSE(doc->AdjustmentHoldsRecord());
        EXPECT_EQ(TheDarkRoom().active, kDarkRoomNone);
        EXPECT_EQ(doc->activeLayer, text) << "the dialog renders into its own layer";
        const std::string rendered = pictures();
        EXPECT_NE(rendered, adjusted) << "the text is rendered again";
        ASSERT_EQ(doc->undoStepCount(), base + (dialog ? 1 : 2)) << "the move's step and the text's";
        ASSERT_TRUE(undo());
        EXPECT_EQ(layertest::FirstDifference(pictures(), dialog ? before : adjusted), "") << "the text's undo";
        if (!dialog) {
            ASSERT_TRUE(undo());
            EXPECT_EQ(layertest::FirstDifference(pictures(), before), "") << "the move's undo";
        }
        textDialog->reject();
        closeAll();
    }
}

// The strip's size list dropped down and closed again with Escape while the Text dialog is open:
// the list is filled for the face, but no size was chosen, so the text, its steps and the size the
// strip shows stay as they were.
TEST_F(AdjustmentInputGuardTest, TheSizeListDroppedDownAndClosedLeavesTheText)
{
    CSprite* text = nullptr;
    ASSERT_NE(typeTextAndChooseTheRamps(text), nullptr);
    CTextOptions* strip = TextPanel();
    ASSERT_NE(strip, nullptr);
    // The sizes are listed for an installed face.
    auto* faces = strip->findChild<QComboBox*>(QString::number(IDC_FONT_NAME));
    ASSERT_NE(faces, nullptr);
    const auto dropDown = [](QComboBox* list) {
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        QTest::mouseClick(list, Qt::LeftButton, {}, QPoint(list->width() - 6, list->height() / 2));
        return list->view()->isVisible();
    };
    ASSERT_TRUE(dropDown(faces));
    const QModelIndex face = faces->model()->index(faces->findText("DejaVu Sans", Qt::MatchExactly), faces->modelColumn());
    faces->view()->scrollTo(face);
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    QTest::mouseClick(faces->view()->viewport(), Qt::LeftButton, {}, faces->view()->visualRect(face).center());
    QApplication::processEvents();
    ASSERT_EQ(faces->currentText(), "DejaVu Sans");
    const int steps = doc->undoStepCount();
    std::ostringstream typed;
    layertest::PutImage(typed, text->GetImage());
    auto* sizes = strip->findChild<QComboBox*>(QString::number(IDC_FONT_SIZE));
    ASSERT_NE(sizes, nullptr);
    const QString shown = sizes->currentText();
    ASSERT_TRUE(dropDown(sizes));
    QTest::keyClick(sizes->view(), Qt::Key_Escape);
    QApplication::processEvents();
    std::ostringstream after;
    layertest::PutImage(after, text->GetImage());
    EXPECT_EQ(after.str(), typed.str()) << "the text was drawn again";
    EXPECT_EQ(doc->undoStepCount(), steps);
    EXPECT_EQ(sizes->currentText(), shown);
}

// The Text dialog open with "Hi", the ramps' row chosen and an adjustment started on it; then a
// face or a size chosen from the strip's list, which takes two presses: the first ends the
// adjustment, and the dialog stays open for the second, which renders the text with the choice.
// The text then has the font the strip shows, in steps of its own after the adjustment's end.
TEST_F(AdjustmentInputGuardTest, AListChoiceInTheTextStripUnderTheOpenTextDialogRendersTheTextOnceTheAdjustmentEnds)
{
    // The sizes are listed for an installed face: the face's rows come first.
    for (const unsigned list : { unsigned(IDC_FONT_NAME), unsigned(IDC_FONT_SIZE) }) {
        for (const bool dialog : { true, false }) {
            SCOPED_TRACE(std::string(list == IDC_FONT_NAME ? "a face" : "a size") + (dialog ? " under Levels" : " under a move"));
            CSprite* text = nullptr;
            CTextDlg* textDialog = typeTextAndChooseTheRamps(text);
            ASSERT_NE(textDialog, nullptr);
            const int base = doc->undoStepCount();
            if (dialog) {
                ASSERT_NE(openLevels(), nullptr);
            } else {
                move(kBrightness, 40);
            }
            std::ostringstream typed;
            layertest::PutImage(typed, text->GetImage());
            CTextOptions* strip = TextPanel();
            ASSERT_NE(strip, nullptr);
            auto* combo = strip->findChild<QComboBox*>(QString::number(list));
            ASSERT_NE(combo, nullptr);
            // The first press, on the arrow, drops the list down (the sizes are listed then).
            QTest::mouseClick(combo, Qt::LeftButton, {}, QPoint(combo->width() - 6, combo->height() / 2));
            QAbstractItemView* shown = combo->view();
            ASSERT_TRUE(shown->isVisible());
            const int entry = list == IDC_FONT_NAME
                ? combo->findText(combo->currentText() == "DejaVu Sans" ? "DejaVu Serif" : "DejaVu Sans", Qt::MatchExactly)
                : (combo->currentIndex() == 2 ? 1 : 2);
            ASSERT_GE(entry, 0);
            ASSERT_LT(entry, combo->count());
            const QModelIndex index = shown->model()->index(entry, combo->modelColumn(), shown->rootIndex());
            shown->scrollTo(index);
            // A person's second press comes later than a double click's would: the list ignores a
            // release that soon after it opened.
            QTest::qWait(QApplication::doubleClickInterval() + 50);
            QTest::mouseClick(shown->viewport(), Qt::LeftButton, {}, shown->visualRect(index).center());
            for (int idle = 0; idle < 3; ++idle)
                QApplication::processEvents();

            EXPECT_FALSE(doc->AdjustmentHoldsRecord());
            EXPECT_EQ(TheDarkRoom().active, kDarkRoomNone);
            EXPECT_EQ(combo->currentIndex(), entry) << "the strip shows the choice";
            EXPECT_TRUE(textDialog->isVisible()) << "the dialog stays for its text";
            ASSERT_TRUE(doc->layers.Contains(text));
            std::uint8_t shownFont[kLogFontBytes] = {};
            LogFontToBytes(strip->Font(), shownFont);
            EXPECT_TRUE(std::equal(text->logFont.begin(), text->logFont.end(), shownFont)) << "the text has the strip's font";
            std::ostringstream rendered;
            layertest::PutImage(rendered, text->GetImage());
            EXPECT_TRUE(rendered.str() != typed.str()) << "the text is rendered with the choice";
            // A size picked renders more than once, each time a step: only that there is one after
            // the move's own is asserted.
            EXPECT_GT(doc->undoStepCount(), base + (dialog ? 0 : 1)) << "the move's step and the text's";
            textDialog->reject();
            closeAll();
        }
    }
}

// The air brush's grid of brushes, dropped down from its panel, is a window of its own that holds
// the mouse: a brush picked in it, and a press while it holds the mouse (on Levels' own slider
// too), belong to the panel that opened it, which stores options, so Levels keeps previewing.
TEST_F(AdjustmentInputGuardTest, APickersGridBelongsToThePanelThatOpenedIt)
{
    openPicture();
    QWidget* picker = chooseAirBrush();
    ASSERT_NE(picker, nullptr);
    QDialog* levels = openLevels();
    ASSERT_NE(levels, nullptr);
    const std::string previewed = pictures();
    const auto dropDown = [picker] {
        QTest::mouseClick(picker, Qt::LeftButton, {}, QPoint(picker->width() - 4, picker->height() / 2));
        QApplication::processEvents();
        auto* grid = picker->findChild<platform::CSelectorPopup*>();
        return grid && grid->isVisible() ? grid : nullptr;
    };
    const auto stillPreviewing = [&](const char* after) {
        EXPECT_TRUE(levels->isVisible()) << after;
        EXPECT_TRUE(doc->AdjustmentHoldsRecord()) << after;
        EXPECT_EQ(pictures(), previewed) << after;
    };

    platform::CSelectorPopup* grid = dropDown();
    ASSERT_NE(grid, nullptr);
    QTest::mouseClick(grid, Qt::LeftButton, {}, QPoint(12, 12));
    QApplication::processEvents();
    EXPECT_FALSE(grid->isVisible()) << "the pick closes the grid";
    stillPreviewing("a brush picked");

    ASSERT_EQ(dropDown(), grid);
    // Levels' own input slider.
    QWidget* slider = levels->findChild<QWidget*>("1562");
    ASSERT_NE(slider, nullptr);
    QTest::mousePress(slider, Qt::LeftButton, {}, slider->rect().center());
    QTest::mouseRelease(slider, Qt::LeftButton, {}, slider->rect().center());
    QApplication::processEvents();
    stillPreviewing("a press while the grid holds the mouse");
    if (grid->isVisible())
        grid->hide();
}

// Under Levels on the ramps below a text: a click on a row of the History list marks the step
// Undo would go back to, and the tray's Select brings the picture's window forward; neither
// changes a picture, so Levels keeps previewing.
TEST_F(AdjustmentInputGuardTest, AHistoryRowAndTheTraysSelectLeaveLevelsOpen)
{
    openPicture(true);
    ASSERT_TRUE(showLayers(2));
    clickRow(otherLayer(doc->activeLayer));
    for (const int panel : { kPanelHistoryWindow, kPanelTray })
        if (QWidget* shown = frame->PanelWindow(panel); !shown || !shown->isVisible())
            give(panel == kPanelTray ? PanelInfoOf(kPanelTray).toggleCommand : 8869u);
    QWidget* historyBar = frame->PanelWindow(kPanelHistoryWindow);
    QWidget* trayBar = frame->PanelWindow(kPanelTray);
    ASSERT_TRUE(historyBar && trayBar);
    auto* history = historyBar->findChild<QListWidget*>("1363");
    auto* tray = trayBar->findChild<QListWidget*>("1427");
    auto* select = trayBar->findChild<QPushButton*>("1710");
    ASSERT_TRUE(history && tray && select);
    QDialog* levels = openLevels();
    ASSERT_NE(levels, nullptr);
    QApplication::processEvents();
    ASSERT_GE(history->count(), 1) << "the text's step";
    ASSERT_GE(tray->count(), 1);
    const std::string previewed = pictures();
    const auto clickFirstRow = [](QListWidget* list) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    };
    const std::pair<const char*, std::function<void()>> acts[] = {
        { "a History row", [&] { clickFirstRow(history); } },
        { "a tray row", [&] { clickFirstRow(tray); } },
        { "the tray's Select", [&] { QTest::mouseClick(select, Qt::LeftButton); } },
    };
    for (const auto& [what, act] : acts) {
        RunAnsweringOk(act);
        EXPECT_TRUE(levels->isVisible()) << what;
        EXPECT_TRUE(doc->AdjustmentHoldsRecord()) << what;
        EXPECT_EQ(pictures(), previewed) << what;
    }
}

// ---- the walk over every control of the editor's windows ----

// A control a person acts on: a button, check box or radio clicked, a combo entry chosen from
// its list, a slider or spin box stepped with a key, a number typed into an edit, a list row
// clicked; and on every window and list, a press on its empty space, a right click and a click
// on a column header.
enum class Act { Use, EmptySpace, RightClick, Header };
struct Control {
    QPointer<QWidget> widget;
    int entry = -1; // the combo entry or list row
    std::string name;
    Act act = Act::Use;
};

// The widget's path of classes and names up to the walked window.
std::string describe(const QWidget* w, const QWidget* window)
{
    std::string path;
    for (const QWidget* p = w; p && p != window && !p->isWindow(); p = p->parentWidget())
        path = std::string(p->metaObject()->className()) + "#" + p->objectName().toStdString() + (path.empty() ? "" : "/")
            + path;
    return path;
}

// The column headers a list shows, when it shows them.
QHeaderView* HeaderOf(QAbstractItemView* list)
{
    QHeaderView* header = nullptr;
    if (auto* tree = qobject_cast<QTreeView*>(list))
        header = tree->header();
    else if (auto* table = qobject_cast<QTableView*>(list))
        header = table->horizontalHeader();
    return header && header->isVisible() && header->count() > 0 ? header : nullptr;
}

// A point of the widget where no child lies, or of a list where no row lies; none when it is
// covered.
std::optional<QPoint> EmptyPoint(QWidget* w)
{
    auto* list = qobject_cast<QAbstractItemView*>(w);
    QWidget* area = list ? list->viewport() : w;
    const auto empty = [&](QPoint at) { return list ? !list->indexAt(at).isValid() : !w->childAt(at); };
    for (int y = area->height() - 3; y > 0; y -= 6)
        for (int x = area->width() - 3; x > 0; x -= 6)
            if (empty({ x, y }))
                return QPoint(x, y);
    // Narrow gaps between panes lie near the top left.
    for (int y = 1; y < std::min(area->height(), 40); ++y)
        for (int x = 1; x < std::min(area->width(), 40); ++x)
            if (empty({ x, y }))
                return QPoint(x, y);
    return std::nullopt;
}

// Leaves of a window that draw themselves and take presses: the rulers' corner box, a picker's
// face. The editing views and rulers settle the adjustment themselves and have walks of their own.
bool IsPlainLeaf(const QWidget* w)
{
    static const char* const skipped[] = { "QLabel", "QFrame", "QScrollBar", "QSizeGrip", "QRubberBand",
        "engine::CRulerView", "engine::CImageObjectView", "engine::CImageMapView", "QFocusFrame" };
    // A list's or scroll area's viewport is the list's own; its acts are the list's.
    if (!w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty() || w->isWindow()
        || qobject_cast<const QAbstractScrollArea*>(w->parentWidget()))
        return false;
    for (const char* each : skipped)
        if (w->inherits(each))
            return false;
    return !qobject_cast<const QAbstractButton*>(w) && !qobject_cast<const QAbstractSlider*>(w)
        && !qobject_cast<const QAbstractSpinBox*>(w) && !qobject_cast<const QLineEdit*>(w)
        && !qobject_cast<const QComboBox*>(w) && !qobject_cast<const QAbstractScrollArea*>(w);
}

// Every control of the window that a person can act on now. Command buttons bound to the
// frame's commands go through the command routing and its own walk; scroll bars only scroll.
// With leaves, also the widgets that draw themselves.
std::vector<Control> ControlsOf(QWidget* window, bool leaves = false)
{
    std::vector<Control> found;
    QWidget* content = window;
    if (auto* dock = qobject_cast<QDockWidget*>(window); dock && dock->widget())
        content = dock->widget();
    if (EmptyPoint(content))
        found.push_back({ content, -1, "empty space", Act::EmptySpace });
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window) || !w->isEnabled() || !w->isVisible())
            continue;
        if (auto* tool = qobject_cast<QToolButton*>(w); tool && tool->defaultAction()
            && tool->defaultAction()->data().toUInt() != 0)
            continue;
        if (InputEffectOf(w) == InputEffect::GivesCommand)
            continue;
        if (qobject_cast<QScrollBar*>(w) || (qobject_cast<QAbstractButton*>(w) && w->parentWidget()->inherits("QDockWidget")))
            continue;
        if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QAbstractSlider*>(w)
            || qobject_cast<QAbstractSpinBox*>(w)) {
            found.push_back({ w, -1, describe(w, window) });
        } else if (auto* edit = qobject_cast<QLineEdit*>(w); edit && !edit->isReadOnly()
                   && !qobject_cast<QComboBox*>(w->parentWidget()) && !qobject_cast<QAbstractSpinBox*>(w->parentWidget())) {
            found.push_back({ w, -1, describe(w, window) });
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            // Up to six entries spread over the list (a font list holds hundreds).
            const int count = combo->count();
            std::set<int> entries;
            for (int k = 0; k < std::min(count, 6); ++k)
                entries.insert(count <= 6 ? k : k * (count - 1) / 5);
            for (int entry : entries)
                found.push_back({ w, entry, describe(w, window) + " entry " + std::to_string(entry) });
        } else if (auto* list = qobject_cast<QAbstractItemView*>(w);
                   list && list->model() && !qobject_cast<QHeaderView*>(w)) {
            const int rows = std::min(list->model()->rowCount(list->rootIndex()), 4);
            for (int row = 0; row < rows; ++row)
                found.push_back({ w, row, describe(w, window) + " row " + std::to_string(row) });
            if (EmptyPoint(w))
                found.push_back({ w, -1, describe(w, window) + " empty space", Act::EmptySpace });
            found.push_back({ w, rows > 0 ? 0 : -1, describe(w, window) + " right click", Act::RightClick });
            if (HeaderOf(list))
                found.push_back({ w, 0, describe(w, window) + " header", Act::Header });
        } else if (leaves && IsPlainLeaf(w)) {
            found.push_back({ w, -1, describe(w, window) });
        }
    }
    return found;
}

// The person's act on the control.
void ActOn(const Control& control)
{
    QWidget* w = control.widget;
    // A picker's grid is dropped down from its opener's arrow first.
    if (auto* grid = qobject_cast<platform::CSelectorPopup*>(w); grid && !grid->isVisible()) {
        QWidget* opener = grid->parentWidget();
        QTest::mouseClick(opener, Qt::LeftButton, {}, QPoint(opener->width() - 4, opener->height() / 2));
        QApplication::processEvents();
    }
    if (!w || !w->isEnabled() || !w->isVisible())
        return;
    auto* items = qobject_cast<QAbstractItemView*>(w);
    QWidget* area = items ? items->viewport() : w;
    if (control.act == Act::EmptySpace) {
        if (const std::optional<QPoint> at = EmptyPoint(w))
            QTest::mouseClick(area, Qt::LeftButton, {}, *at);
    } else if (control.act == Act::RightClick) {
        QModelIndex index;
        if (items && control.entry >= 0)
            index = items->model()->index(control.entry, 0, items->rootIndex());
        const std::optional<QPoint> at = index.isValid() ? items->visualRect(index).center() : EmptyPoint(w);
        if (at)
            QTest::mouseClick(area, Qt::RightButton, {}, *at);
    } else if (control.act == Act::Header) {
        if (QHeaderView* header = items ? HeaderOf(items) : nullptr)
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                QPoint(header->sectionViewportPosition(0) + header->sectionSize(0) / 2, header->height() / 2));
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
        ChooseComboEntry(combo, control.entry);
    } else if (items) {
        const QModelIndex index = items->model()->index(control.entry, 0, items->rootIndex());
        if (index.isValid())
            QTest::mouseClick(items->viewport(), Qt::LeftButton, {}, items->visualRect(index).center());
    } else if (qobject_cast<QAbstractSlider*>(w) || qobject_cast<QAbstractSpinBox*>(w)) {
        QTest::keyClick(w, Qt::Key_Up);
    } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        QTest::mouseClick(edit, Qt::LeftButton);
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, "7");
        QTest::keyClick(edit, Qt::Key_Return);
    } else {
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }
    QApplication::processEvents();
}

// The controls the walk acts on in a window: ControlsOf's, and on the optimize preview, which
// is one picture with no controls, a press on the picture and a right click too.
std::vector<Control> WalkedControls(QWidget* window, bool leaves)
{
    std::vector<Control> found = ControlsOf(window, leaves);
    if (window && window->inherits("engine::CImageViewIndex")) {
        found.push_back({ window, -1, "the preview" });
        found.push_back({ window, -1, "right click", Act::RightClick });
    }
    return found;
}

// Another picture shown in its optimize view, or in its image-map mode with the map list, beside
// a picture under Levels: a press on the preview, or on the map list's empty space, and a right
// click on either change no picture and leave Levels previewing.
TEST_F(AdjustmentInputGuardTest, TheOptimizePreviewAndTheMapListOfAnotherPictureLeaveLevelsOpen)
{
    for (const bool map : { false, true }) {
        SCOPED_TRACE(map ? "the map list" : "the optimize preview");
        openPicture();
        CImageDoc* other = doc;
        give(map ? 10848u : 10846u); // Image Map (its list shows beside it) or Optimize mode
        openPicture();
        CImageDoc* adjusted = doc;
        QDialog* levels = openLevels();
        ASSERT_NE(levels, nullptr);
        const std::string previewed = pictures();
        give(41062); // the next picture's window
        ASSERT_EQ(TheEngineApp()->docTemplate()->documents().size(), 2u);
        auto* child = static_cast<CDockChildWnd*>(other->frame);
        QWidget* window = map ? static_cast<QWidget*>(EnsureMapListWindow()) : child->imageViewIndex();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(window->isVisible());
        QWidget* target = map ? static_cast<QWidget*>(EnsureMapListWindow()->m_list) : window;
        const std::optional<QPoint> empty = EmptyPoint(target);
        ASSERT_TRUE(empty);
        QWidget* area = map ? EnsureMapListWindow()->m_list->viewport() : window;
        for (const Qt::MouseButton button : { Qt::LeftButton, Qt::RightButton }) {
            RunAnsweringOk([&] { QTest::mouseClick(area, button, {}, *empty); });
            EXPECT_TRUE(levels->isVisible()) << button;
            EXPECT_TRUE(adjusted->AdjustmentHoldsRecord()) << button;
            EXPECT_EQ(pictures(), previewed) << button;
        }
        closeAll();
    }
}

// One window of the editor walked: a tool's option panel with the tool chosen (index into the
// tools the frame offers), the text strip over a text layer, a panel of the frame, or a window
// named here (the browser's bars, the rulers, a picker's grid, the panels' tab strip, the Text
// dialog, Photo Print).
struct WalkedWindow {
    int tool = -1;
    int panel = -1;
    bool text = false;
    const char* named = nullptr;
};

class EveryControlUnderAnAdjustment : public AdjustmentInputGuardTest,
                                      public ::testing::WithParamInterface<WalkedWindow> {
protected:
    // The browser shown on a folder of a subfolder and a picture, in thumbnails or in details.
    CPeltoListView* showBrowser(bool thumbnails)
    {
        if (!browserFolder_.isValid())
            return nullptr;
        auto* bar = frame->findChild<CPeltoListView*>();
        if (!bar || !bar->isVisible()) {
            QDir(browserFolder_.path()).mkdir("sub");
            QImage picture(8, 6, QImage::Format_RGB32);
            picture.fill(Qt::darkCyan);
            picture.save(browserFolder_.filePath("picture.bmp"));
            std::snprintf(GetEngineSettings().browserFolder, sizeof GetEngineSettings().browserFolder, "%s",
                browserFolder_.path().toUtf8().constData());
            give(43385); // View › File Browser
            bar = frame->findChild<CPeltoListView*>();
        }
        if (bar && bar->ThumbnailsShown() != thumbnails)
            give(thumbnails ? 43844u : unsigned(res::ID_VIEW_DETAILS));
        QApplication::processEvents();
        return bar;
    }
    QWidget* prepareNamed(const std::string& name)
    {
        if (name == "BrowserThumbnails" || name == "BrowserFileList")
            return showBrowser(name == "BrowserThumbnails");
        if (name == "FolderTree")
            return showBrowser(true) ? frame->findChild<CPeltoTreeView*>() : nullptr;
        if (name == "Rulers") {
            auto* rulers = static_cast<CDockChildWnd*>(doc->frame)->findChild<CRulerSplitterWnd*>();
            if (rulers && !rulers->rulersShown())
                give(res::ID_VIEW_RULERS);
            return rulers;
        }
        if (name == "BrushGrid") {
            QWidget* picker = chooseAirBrush();
            return picker ? picker->findChild<platform::CSelectorPopup*>() : nullptr;
        }
        if (name == "TextDialog") {
            if (CTextDlg* open = TextDialogOf(*doc); open && open->isVisible())
                return open;
            choose(kTextTool);
            CImageObjectView* view = static_cast<CDockChildWnd*>(doc->frame)->view();
            QTest::mouseClick(view, Qt::LeftButton, {}, view->CanvasToClient(4, 6));
            QApplication::processEvents();
            return TextDialogOf(*doc);
        }
        if (name == "PanelTabs")
            return frame->findChild<QWidget*>(QString::number(kPanelTabStrip));
        if (name == "OptimizePreview") {
            give(10846); // Optimize mode
            return besideWindow(name, *doc);
        }
        if (name == "MapList") {
            give(10848); // Image Map mode, its list shown beside it
            // An area drawn with the rectangle tool, so that the list has a row; the select tool
            // chosen again. The tools' keys go to the picture's window.
            enginetest::ShowAndFocus(frame, doc);
            give(43512);
            // The new area's settings sheet is answered OK.
            if (QWidget* map = static_cast<CDockChildWnd*>(doc->frame)->mapView())
                RunAnsweringOk([map] {
                    QTest::mousePress(map, Qt::LeftButton, {}, QPoint(4, 4));
                    QTest::mouseMove(map, QPoint(12, 10));
                    QTest::mouseMove(map, QPoint(24, 18));
                    QTest::mouseRelease(map, Qt::LeftButton, {}, QPoint(24, 18));
                });
            enginetest::ShowAndFocus(frame, doc);
            give(43798);
            EXPECT_EQ(EnsureMapListWindow()->m_list->topLevelItemCount(), 1) << "the drawn area is listed";
            return besideWindow(name, *doc);
        }
        if (name == "ConvertOptimize" || name == "ColorTable") {
            give(43800); // Convert and Optimize
            auto* window = dynamic_cast<QWidget*>(doc->optimize ? doc->optimize->window.get() : nullptr);
            if (window && name == "ColorTable") {
                // A GIF's palette in index mode, shown by the window's Edit button.
                auto* format = window->findChild<QComboBox*>("1304");
                const int gif = format->findText("GIF", Qt::MatchStartsWith);
                // The list ignores a release that comes as soon as it opened: the second press
                // comes at a person's pace.
                QTest::mouseClick(format, Qt::LeftButton);
                QTest::qWait(QApplication::doubleClickInterval() + 50);
                QAbstractItemView* list = format->view();
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(gif, 0)).center());
                QApplication::processEvents();
                if (auto* index = window->findChild<QCheckBox*>("1568"); index && !index->isChecked())
                    QTest::mouseClick(index, Qt::LeftButton);
                if (auto* edit = window->findChild<QPushButton*>("1000"); edit && edit->isEnabled())
                    QTest::mouseClick(edit, Qt::LeftButton);
                QApplication::processEvents();
            }
            return besideWindow(name, *doc);
        }
        if (name == "PhotoPrint") {
            // Opened afresh on the pictures open now.
            if (CPhotoPrintDlg* open = PhotoPrintDialog())
                open->OnCancel();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            give(8836);
            return PhotoPrintDialog();
        }
        return nullptr;
    }
    // The windows of a picture's optimize and image-map modes, where no adjustment opens: the
    // walk adjusts another picture beside them.
    static bool isBeside(const char* named)
    {
        static const std::set<std::string> beside = { "OptimizePreview", "MapList", "ConvertOptimize", "ColorTable" };
        return named && beside.count(named);
    }
    // Such a window of the picture as it shows now, found without a command (a command could end
    // the adjustment beside it).
    static QWidget* besideWindow(const std::string& name, CImageDoc& picture)
    {
        QWidget* window = nullptr;
        if (name == "OptimizePreview")
            window = static_cast<CDockChildWnd*>(picture.frame)->imageViewIndex();
        else if (name == "MapList")
            window = EnsureMapListWindow();
        else if (name == "ConvertOptimize")
            window = dynamic_cast<QWidget*>(picture.optimize ? picture.optimize->window.get() : nullptr);
        else if (name == "ColorTable")
            window = effects::EffectDialogWindows::Instance().ColorTableWindow(picture);
        return window && window->isVisible() ? window : nullptr;
    }
    // The window walked, made ready on the open picture; null when there is none.
    QWidget* prepare(unsigned tool)
    {
        const WalkedWindow& walked = GetParam();
        if (walked.named)
            return prepareNamed(walked.named);
        if (walked.text) {
            choose(kTextTool);
            return TextPanel();
        }
        if (walked.tool >= 0) {
            choose(tool);
            CToolOptionsWnd* options = ToolOptionsWindow();
            return options ? options->CurrentPanel() : nullptr;
        }
        // The document's own windows are toggled by its commands in the Toolbox menu.
        const std::map<int, unsigned> documentWindows
            = { { kPanelLayerWindow, 8800 }, { kPanelChannelWindow, 8687 }, { kPanelHistoryWindow, 8869 } };
        const unsigned toggle = documentWindows.count(walked.panel) ? documentWindows.at(walked.panel)
                                                                    : PanelInfoOf(walked.panel).toggleCommand;
        if (QWidget* shown = frame->PanelWindow(walked.panel); !shown || !shown->isVisible())
            choose(toggle);
        QWidget* panel = frame->PanelWindow(walked.panel);
        if (panel)
            panel->resize(std::max(panel->width(), 300), std::max(panel->height(), 300));
        QApplication::processEvents();
        return panel;
    }
    // The control as the window made ready again shows it: a window made anew for each picture
    // (the rulers, Photo Print) holds it anew.
    Control current(QWidget* window, const Control& control)
    {
        if (control.widget && !GetParam().named)
            return control;
        if (window)
            for (const Control& each : WalkedControls(window, true))
                if (each.name == control.name && each.act == control.act && each.entry == control.entry)
                    return each;
        return control;
    }

    // One picture's snapshot, as pictures() shows each.
    static std::string pictureOf(const CImageDoc& picture)
    {
        static const std::regex address("0x[0-9a-f]+");
        return std::regex_replace(layertest::Snapshot(picture), address, "@") + " changes " + std::to_string(picture.changeCount());
    }
    // The walk for a window of a mode where no adjustment opens: each control acted on alone, then
    // with Levels previewing on another picture and with a move pending there, the window's
    // picture brought forward by its window's key. A control that changes nothing leaves that
    // adjustment as it was; one that changes its picture ends the adjustment first (Levels as its
    // Cancel, the move as its own step) and does what it does alone.
    void walkBeside(const std::string& where, const std::vector<Control>& controls, const std::vector<std::string>& classes)
    {
        const std::string name = GetParam().named;
        std::vector<std::string> faults;
        std::map<std::string, int> kinds;
        int changed = 0, still = 0, unreachable = 0;
        const int lateBefore = LateAdjustmentSettles();
        for (std::size_t k = 0; k < controls.size(); ++k) {
            const Control& control = controls[k];
            const std::string what = where + " " + control.name;
            ++kinds[classes[k]];
            openPicture();
            CImageDoc* walkedPicture = doc;
            Control acted = current(prepare(0), control);
            const std::string before = pictureOf(*walkedPicture);
            const bool showed = RunAnsweringOk([&] { ActOn(acted); });
            if (openDocuments() != 1) {
                closeAll();
                continue;
            }
            const std::string alone = pictureOf(*walkedPicture);
            const bool changing = alone != before;
            closeAll();
            changing ? ++changed : ++still;
            const std::size_t found = faults.size();
            for (const bool dialog : { true, false }) {
                const std::string under = what + (dialog ? " under Levels beside it" : " under a move beside it");
                openPicture();
                walkedPicture = doc;
                if (!prepare(0)) {
                    faults.push_back(under + ": the window did not show");
                    closeAll();
                    continue;
                }
                openPicture();
                CImageDoc* adjusted = doc;
                const std::string unadjusted = pictureOf(*adjusted);
                const int base = adjusted->undoStepCount();
                QDialog* levels = dialog ? openLevels() : nullptr;
                if (dialog && !levels) {
                    faults.push_back(under + ": Levels did not open");
                    closeAll();
                    continue;
                }
                if (!dialog)
                    move(kBrightness, 40);
                const std::string held = pictureOf(*adjusted);
                give(41062); // the next picture's window: the walked one
                QApplication::processEvents();
                QWidget* window = besideWindow(name, *walkedPicture);
                const bool kept = dialog ? levels->isVisible() && adjusted->AdjustmentHoldsRecord()
                                         : TheDarkRoom().active != kDarkRoomNone;
                if (!kept) {
                    faults.push_back(under + ": bringing the picture forward ended the adjustment");
                    closeAll();
                    continue;
                }
                if (!window && (name == "ConvertOptimize" || name == "ColorTable")) {
                    // The window stays away while another picture is active, and comes back only
                    // by its command, which ends the adjustment first: no press reaches it under one.
                    give(43800);
                    const bool ended = dialog ? !levels->isVisible() && !adjusted->AdjustmentHoldsRecord()
                                              : TheDarkRoom().active == kDarkRoomNone;
                    if (!ended || !besideWindow("ConvertOptimize", *walkedPicture))
                        faults.push_back(under + ": the window came back with the adjustment still in progress");
                    ++unreachable;
                    closeAll();
                    continue;
                }
                if (!window) {
                    faults.push_back(under + ": the window did not show again");
                    closeAll();
                    continue;
                }
                acted = current(window, control);
                const std::string walkedBefore = pictureOf(*walkedPicture);
                RunAnsweringOk([&] { ActOn(acted); });
                const bool stillKept = dialog ? levels->isVisible() && adjusted->AdjustmentHoldsRecord()
                                              : TheDarkRoom().active != kDarkRoomNone;
                const bool walkedChanged = pictureOf(*walkedPicture) != walkedBefore;
                if (!changing && !stillKept && !showed) {
                    faults.push_back(under + ": changes nothing, yet ended the adjustment");
                } else if (!changing && stillKept) {
                    if (pictureOf(*adjusted) != held || walkedChanged)
                        faults.push_back(under + ": changes nothing, yet a picture changed");
                } else if (changing && stillKept && walkedChanged) {
                    faults.push_back(under + ": changed its picture with the adjustment still in progress");
                } else if (changing && !stillKept) {
                    if (dialog && pictureOf(*adjusted).substr(0, pictureOf(*adjusted).rfind(" changes ")) != unadjusted.substr(0, unadjusted.rfind(" changes ")))
                        faults.push_back(under + ": Levels did not end as its Cancel");
                    if (!dialog && adjusted->undoStepCount() != base + 1)
                        faults.push_back(under + ": the move is not one step of its own");
                }
                closeAll();
            }
            std::cout << (faults.size() != found ? "[ fault ] " : changing ? "[ ends ] " : "[ leaves ] ") << what
                      << (faults.size() != found ? ": " + faults.back() : std::string()) << std::endl;
        }
        std::cout << "[ walked ] " << where << ": " << controls.size() << " controls (" << changed << " change, " << still
                  << " change nothing; " << unreachable << " adjustments ended by the road back to the window; late settles "
                  << LateAdjustmentSettles() - lateBefore << ");";
        for (const auto& [kind, count] : kinds)
            std::cout << ' ' << kind << ' ' << count;
        std::cout << std::endl;
        EXPECT_EQ(LateAdjustmentSettles(), lateBefore) << "a control reached the last line under its step, past every door";
        EXPECT_TRUE(faults.empty()) << faults.size() << " faults:\n" << ::testing::PrintToString(faults);
    }

    QTemporaryDir browserFolder_;
};

// Controls that change nothing in the walk's state but a picture in another, so that they end
// the adjustment whatever the state (the guard cannot know at the press); by the control's
// window and name, with the reason.
const std::map<std::string, std::string> kChangesInAnotherState = {
    { "engine::CLayerBar/engine::CImageListBox#1363 row 0", "the active layer's own row; another row chooses its layer" },
    { "engine::CLayerBar/QCheckBox#1339", "the layer's transparency lock, kept with the picture, which its text omits" },
    { "engine::CLayerBar/QCheckBox#1708", "the layer's lock, kept with the picture, which its text omits" },
    { "engine::CChannelBar/QPushButton#37999", "New asks for the channel's colour, then makes it" },
    { "engine::CChannelBar/engine::CImageListBoxC#1363 row 0", "a row chooses the channel the tools and adjustments work on" },
    { "engine::CChannelBar/engine::CImageListBoxC#1363 row 1", "a row chooses the channel the tools and adjustments work on" },
    { "engine::CChannelBar/engine::CImageListBoxC#1363 row 2", "a row chooses the channel the tools and adjustments work on" },
    { "engine::CChannelBar/engine::CImageListBoxC#1363 right click", "the right press chooses the channel too" },
};

TEST_P(EveryControlUnderAnAdjustment, ChangesNothingAndLeavesItOrEndsItFirstWithItsOwnStep)
{
    const WalkedWindow walked = GetParam();
    // The text strip is walked over a picture without text: an adjustment turns a text layer it
    // works on into pixels, after which the strip has no text to render. The strip over text is
    // the road above.
    openPicture();
    unsigned tool = 0;
    if (walked.tool >= 0) {
        const std::vector<unsigned> offered = tools();
        ASSERT_GE(offered.size(), 20u);
        // More tools than entries would go unwalked.
        if (walked.tool == kToolEntries - 1) {
            EXPECT_LE(offered.size(), std::size_t(kToolEntries));
        }
        if (std::size_t(walked.tool) >= offered.size())
            GTEST_SKIP() << "no tool " << walked.tool;
        tool = offered[std::size_t(walked.tool)];
    }
    QWidget* window = prepare(tool);
    if (!window && walked.named)
        FAIL() << walked.named << " did not show";
    if (!window)
        GTEST_SKIP() << "the tool " << tool << " has no option panel";
    const std::vector<Control> controls = WalkedControls(window, walked.named != nullptr);
    const std::string windowClass = window->metaObject()->className();
    const std::string where = walked.named ? std::string(walked.named) + " " + windowClass
                                           : windowClass + " (tool " + std::to_string(tool) + ")";
    EXPECT_FALSE(controls.empty()) << where << " offers nothing to act on";
    std::vector<std::string> classes;
    for (const Control& control : controls)
        classes.push_back(control.widget ? control.widget->metaObject()->className() : "");
    closeAll();
    if (isBeside(walked.named)) {
        walkBeside(where, controls, classes);
        return;
    }

    std::vector<std::string> faults;
    std::map<std::string, int> kinds;
    int changed = 0, still = 0;
    const int lateBefore = LateAdjustmentSettles();
    for (std::size_t k = 0; k < controls.size(); ++k) {
        const Control& control = controls[k];
        const std::string name = where + " " + control.name;
        if (!control.widget && !walked.named)
            continue;
        ++kinds[classes[k]];
        // Alone, on a fresh picture.
        openPicture();
        Control acted = current(prepare(tool), control);
        const std::string before = pictures(), counted = changes();
        int base = doc->undoStepCount();
        const bool showed = RunAnsweringOk([&] { ActOn(acted); });
        if (openDocuments() != 1) {
            closeAll();
            continue;
        }
        const std::string alone = pictures();
        const int aloneSteps = doc->undoStepCount() - base;
        const bool changing = changes() != counted;
        for (int step = 0; step < aloneSteps; ++step)
            undo();
        const std::string aloneUndone = pictures();
        closeAll();
        changing ? ++changed : ++still;
        const std::size_t found = faults.size();
        const std::string key = windowClass + "/" + control.name.substr(control.name.rfind('/') + 1);
        const bool elsewhere = kChangesInAnotherState.count(key) != 0;

        // Under Levels previewing.
        openPicture();
        acted = current(prepare(tool), control);
        base = doc->undoStepCount();
        QDialog* levels = openLevels();
        if (!levels) {
            faults.push_back(name + ": Levels did not open");
            closeAll();
            continue;
        }
        const std::string previewed = pictures();
        for (int settle = 0; settle < 3; ++settle)
            QApplication::processEvents();
        RunAnsweringOk([&] { ActOn(acted); });
        const bool kept = levels->isVisible() || doc->AdjustmentHoldsRecord();
        if (!changing && !kept && !showed && !elsewhere) {
            faults.push_back(name + ": changes nothing, yet ended Levels");
        } else if (!changing && kept) {
            if (pictures() != previewed || !levels->isVisible() || !doc->AdjustmentHoldsRecord())
                faults.push_back(name + ": changes nothing, yet Levels lost its preview");
            QTest::mouseClick(levels->findChild<QPushButton*>("1"), Qt::LeftButton);
            if (doc->undoStepCount() != base + 1 || !undo() || pictures() != before)
                faults.push_back(name + ": Levels' OK afterwards is not one step that Undo takes back");
        } else if (changing && kept) {
            // Refused under the adjustment (it works on a layer the adjustment holds) is no harm;
            // a change made under it is.
            if (pictures() != previewed)
                faults.push_back(name + ": changed the picture with Levels still open: "
                    + layertest::FirstDifference(pictures(), previewed));
        } else if (changing) {
            if (pictures() != alone)
                faults.push_back(name + " under Levels: not what it does alone: " + layertest::FirstDifference(pictures(), alone));
            else if (doc->undoStepCount() - base != aloneSteps)
                faults.push_back(name + " under Levels: " + std::to_string(doc->undoStepCount() - base)
                    + " steps, alone " + std::to_string(aloneSteps));
            else {
                for (int step = 0; step < aloneSteps; ++step)
                    undo();
                if (pictures() != aloneUndone)
                    faults.push_back(name + " under Levels: its undo gives back other than alone");
            }
        }
        closeAll();

        // Under a pending Brightness move.
        openPicture();
        acted = current(prepare(tool), control);
        base = doc->undoStepCount();
        move(kBrightness, 40);
        const std::string moved = pictures();
        // The bars follow the pending move at the frame's idle step, as they do before a person's
        // next click.
        for (int settle = 0; settle < 3; ++settle)
            QApplication::processEvents();
        RunAnsweringOk([&] { ActOn(acted); });
        const bool pending = TheDarkRoom().active != kDarkRoomNone;
        if (openDocuments() != 1) {
        } else if (!changing && !pending && !showed && !elsewhere) {
            faults.push_back(name + ": changes nothing, yet committed the move");
        } else if (!changing && pending) {
            if (pictures() != moved)
                faults.push_back(name + ": changes nothing, yet the moved picture changed");
        } else if (changing && pending) {
            if (pictures() != moved)
                faults.push_back(name + ": changed the picture with the move still pending: "
                    + layertest::FirstDifference(pictures(), moved));
        } else if (changing && aloneSteps == 0) {
            // A change kept with no step of its own (a layer's opacity): the move before it is
            // its own step, and nothing else is taken back.
            if (doc->undoStepCount() - base != 1)
                faults.push_back(name + " under a move: the move is not one step of its own");
        } else if (changing) {
            const int steps = doc->undoStepCount() - base;
            if (steps != aloneSteps + 1) {
                faults.push_back(name + " under a move: " + std::to_string(steps) + " steps, alone "
                    + std::to_string(aloneSteps) + " and the move's");
            } else {
                for (int step = 0; step < aloneSteps; ++step)
                    undo();
                if (pictures() != moved)
                    faults.push_back(name + " under a move: its undo does not give back the moved picture: "
                        + layertest::FirstDifference(pictures(), moved));
                else if (!undo() || pictures() != before)
                    faults.push_back(name + " under a move: the move's undo does not give back the picture");
            }
        }
        closeAll();
        std::cout << (faults.size() != found ? "[ fault ] " : changing ? "[ ends ] " : "[ leaves ] ") << name
                  << (faults.size() != found ? ": " + faults.back() : std::string()) << std::endl;
    }
    std::cout << "[ walked ] " << where << ": " << controls.size() << " controls (" << changed << " change, " << still
              << " change nothing; late settles " << LateAdjustmentSettles() - lateBefore << ");";
    for (const auto& [kind, count] : kinds)
        std::cout << ' ' << kind << ' ' << count;
    std::cout << std::endl;
    EXPECT_EQ(LateAdjustmentSettles(), lateBefore) << "a control reached the last line under its step, past every door";
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults:\n" << ::testing::PrintToString(faults);
}

std::vector<WalkedWindow> WalkedWindows()
{
    std::vector<WalkedWindow> all;
    for (int tool = 0; tool < kToolEntries; ++tool)
        all.push_back({ tool, -1, false });
    for (int panel = 0; panel < kPanelCount; ++panel)
        if (panel != kPanelDarkroom) // the adjustment's own bar
            all.push_back({ -1, panel, false });
    for (const char* named : { "BrowserThumbnails", "BrowserFileList", "FolderTree", "Rulers", "BrushGrid", "PanelTabs",
             "TextDialog", "PhotoPrint", "OptimizePreview", "MapList", "ConvertOptimize", "ColorTable" })
        all.push_back({ -1, -1, false, named });
    return all;
}

std::string WalkedName(const ::testing::TestParamInfo<WalkedWindow>& info)
{
    if (info.param.named)
        return info.param.named;
    if (info.param.text)
        return "TextStrip";
    if (info.param.tool >= 0)
        return "Tool" + std::to_string(info.param.tool);
    return "Panel" + std::to_string(info.param.panel);
}

INSTANTIATE_TEST_SUITE_P(EveryWindow, EveryControlUnderAnAdjustment, ::testing::ValuesIn(WalkedWindows()), WalkedName);

} // namespace
} // namespace engine
