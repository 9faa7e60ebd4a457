// The crop, rotate, scale, skew and measure panels and the object size dialog offscreen: their
// profile keys, what their resets write, and typed numbers reaching the running tool.
#include "engine/core/EngineSettings.h"
#include "engine/dialogs/ui/CToolOptionsWnd.h"
#include "engine/dialogs/ui/TransformPanels.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/CropTool.h"
#include "engine/document/TransformTools.h"
#include "engine/pixel/channel.h"
#include "engine/pixel/paint_core.h"
#include "engine/ui/CImageObjectView.h"
#include "platform/profile.h"
#include "platform/ui/beep.h"
#include "tests/engine/dialogs/ui/app_fixture.h"
#include "tests/engine/ui/view_fixture.h"

#include "tests/support/window_waits.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QTest>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include <cmath>
#include <string>
#include <vector>

namespace engine {
namespace {

// What reached the tools.
std::vector<std::string> g_calls;
// The record functions turn each call into one short line of text, so a test can compare the whole
// sequence in g_calls at once. An extra call, a missing one or a wrong order all fail the same
// comparison.
void recordCropOrigin(int x, int y) { g_calls.push_back("origin " + std::to_string(x) + " " + std::to_string(y)); }
void recordCropSize(int w, int h) { g_calls.push_back("size " + std::to_string(w) + " " + std::to_string(h)); }
// std::to_string prints a double with six decimals, so an angle of 30 is recorded as "angle
// 30.000000". The ToolRecord argument is ignored here and in the functions below, which is what
// lets fakeTool() hand out an address with nothing behind it.
void recordAngle(double degrees, ToolRecord*) { g_calls.push_back("angle " + std::to_string(degrees)); }
void recordCenter(int x, int y, ToolRecord*) { g_calls.push_back("center " + std::to_string(x) + " " + std::to_string(y)); }
void recordScale(int w, int h, ToolRecord*) { g_calls.push_back("scale " + std::to_string(w) + " " + std::to_string(h)); }
void recordMeasure(ToolRecord*) { g_calls.push_back("measure"); }
void recordCommit(ToolRecord*, CImageObjectView*) { g_calls.push_back("commit"); }
// The entries are matched to the table's fields by position. Origin and size share one signature,
// and so do center and scale, so swapping either pair would still compile and only show up as
// wrong words in g_calls.
constexpr TransformToolCalls kRecorder { recordCropOrigin, recordCropSize, recordAngle, recordCenter, recordScale,
    recordMeasure, recordCommit };

// Stands for a running tool wherever a panel only needs a non-null pointer. It must not be
// dereferenced, so it is for use with kRecorder installed, not in the tests that switch to the
// real tools.
ToolRecord* fakeTool() { return reinterpret_cast<ToolRecord*>(0x1000); }

// Puts kRecorder between the panels and the tools for the length of a test. Tests that drive real
// tools through a view take it out again with SetTransformToolCalls(nullptr).
class TransformPanelsTest : public enginetest::AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        previous_ = SetTransformToolCalls(&kRecorder);
        // g_calls is a global and outlives each test, so calls left by an earlier one have to be
        // dropped before anything is compared.
        g_calls.clear();
    }
    void TearDown() override
    {
        // Puts back the table found in SetUp, even when the test has meanwhile installed another
        // one, and does so before the base fixture is taken down.
        SetTransformToolCalls(&previous_);
        AppFixture::TearDown();
    }
    // Builds the panel for a template id and runs OnInitDialog by hand, as no dialog is shown that
    // would do it. Ownership passes from the CToolPanel pointer to the returned one, so T has to
    // be the class that the id really yields, or CToolPanel itself.
    template <class T> std::unique_ptr<T> make(unsigned id)
    {
        std::unique_ptr<CToolPanel> panel = MakeToolPanel(id);
        EXPECT_TRUE(panel) << id;
        panel->OnInitDialog();
        return std::unique_ptr<T>(dynamic_cast<T*>(panel.release()));
    }
    // Acts as a person picking a list entry. In Qt setCurrentIndex does not emit activated, which
    // is kept for user choices, so the signal is emitted by hand for the panel's handler to run.
    static void choose(QComboBox* combo, int index)
    {
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }
    // Held by value, so the earlier table can be restored whatever the test body installs in
    // between.
    TransformToolCalls previous_ {};
};

// What a control shows: a check box's state or a combo's index.
int shown(CToolPanel& panel, unsigned id)
{
    // The control's type decides how it is read: a lookup as a check box gives null for a combo,
    // and the combo is tried next. An id that is neither fails the test and gives -1, which no row
    // expects.
    if (auto* check = panel.Control<QCheckBox>(id))
        return check->isChecked() ? 1 : 0;
    if (auto* combo = panel.Control<QComboBox>(id))
        return combo->currentIndex();
    ADD_FAILURE() << "no control " << id;
    return -1;
}

// Walks a table of controls and reads each one with its key missing, at its highest valid value
// and past its range. A new setting is covered by adding a row.
TEST_F(TransformPanelsTest, EachControlShowsItsKeyWithinItsRange)
{
    // The field last also tells the kind of control. In this table 1 means a check box, while the
    // lists end at 2 or 3, and the out-of-range check relies on that. A list with just two entries
    // would be taken for a check box.
    struct Row {
        unsigned panel, control;
        const char* section;
        const char* key;
        int fallback, last;
    } rows[] = {
        { IDD_CROP_OPTIONS, IDC_UNIT_COMBO, "crop", "wunit", 0, 2 },
        { IDD_CROP_OPTIONS, IDC_CROP_LAYER_ONLY, "crop", "layer only", 0, 1 },
        { IDD_ROTATE_OPTIONS, IDC_TRANSFORM_ANTIALIAS, "rotate", "antialias", 1, 1 },
        { IDD_ROTATE_OPTIONS, IDC_TRANSFORM_SAME_SIZE, "rotate", "clip", 0, 1 },
        { IDD_SCALE_OPTIONS, IDC_UNIT_COMBO, "scale", "wunit", 0, 3 },
        { IDD_SCALE_OPTIONS, IDC_SECOND_UNIT_COMBO, "scale", "hunit", 0, 3 },
        { IDD_SCALE_OPTIONS, IDC_TRANSFORM_ANTIALIAS, "scale", "antialias", 1, 1 },
        { IDD_SCALE_OPTIONS, IDC_TRANSFORM_SAME_SIZE, "scale", "clip", 0, 1 },
        { IDD_SKEW_OPTIONS, IDC_TRANSFORM_ANTIALIAS, "skew", "antialias", 1, 1 },
        { IDD_SKEW_OPTIONS, IDC_TRANSFORM_SAME_SIZE, "skew", "clip", 0, 1 },
        { IDD_MEASURE_OPTIONS, IDC_UNIT_COMBO, "measure", "unit", 0, 2 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.section) + "/" + row.key);
        // The key has to be absent for the fallback to show. Each reading below makes a new panel,
        // because the stored value is picked up while a panel is being set up.
        platform::DeleteProfileValue(row.section, row.key);
        EXPECT_EQ(shown(*make<CToolPanel>(row.panel), row.control), row.fallback);
        platform::WriteProfileInt(row.section, row.key, row.last);
        EXPECT_EQ(shown(*make<CToolPanel>(row.panel), row.control), row.last);
        // Past the range: a switch is on for any number, a list goes back to its default.
        platform::WriteProfileInt(row.section, row.key, 7);
        // With 7 stored, "crop/layer only" shows 1 because any non-zero number switches it on,
        // while "scale/wunit", which ends at 3, returns to its fallback 0 instead of stopping at
        // 3.
        EXPECT_EQ(shown(*make<CToolPanel>(row.panel), row.control), row.last == 1 ? 1 : row.fallback);
        // Removes the 7 again, so that no out-of-range value is left for a later panel or for a
        // test that lists all keys of a section.
        platform::DeleteProfileValue(row.section, row.key);
    }
}

// Sends the reset message to single panels and compares the full key list of each section, so a
// reset that wrote one key too many fails as well as one that wrote too few. It then checks that
// the window's ResetAll leaves the same settings alone.
TEST_F(TransformPanelsTest, ResetsWriteOnlyTheirOwnKeys)
{
    auto crop = make<CCropOptions>(IDD_CROP_OPTIONS);
    crop->Control<QCheckBox>(IDC_CROP_LAYER_ONLY)->click();
    EXPECT_EQ(platform::GetProfileString("crop", "layer only"), "1");
    crop->SendMessage(WM_RESETTOOLOPTIONS);
    // Only the layer switch is written. A reset that also stored the unit would add "wunit" to
    // this list.
    EXPECT_EQ(platform::GetProfileKeys("crop"), (std::vector<std::string> { "layer only" }));
    EXPECT_EQ(platform::GetProfileString("crop", "layer only"), "0");
    EXPECT_FALSE(crop->Control<QCheckBox>(IDC_CROP_LAYER_ONLY)->isChecked());

    auto measure = make<CMeasureOptions>(IDD_MEASURE_OPTIONS);
    // The texts are put in first so that the empty distance label below proves the reset cleared
    // it, rather than it having been empty from the start.
    measure->SetTexts("12.5 pixels", "45.00 degrees");
    choose(measure->Control<QComboBox>(IDC_UNIT_COMBO), 2);
    measure->SendMessage(WM_RESETTOOLOPTIONS);
    EXPECT_EQ(platform::GetProfileKeys("measure"), (std::vector<std::string> { "unit" }));
    EXPECT_EQ(platform::GetProfileString("measure", "unit"), "0");
    EXPECT_EQ(measure->Control<QLabel>(IDC_MEASURE_DISTANCE)->text(), "");
    EXPECT_EQ(measure->Control<QComboBox>(IDC_UNIT_COMBO)->currentIndex(), 0);

    auto rotate = make<CRotateOptions>(IDD_ROTATE_OPTIONS);
    // The angle 30.7 reads back as 30: the panel cuts to whole degrees and does not round to 31.
    rotate->SetParams(40, 50, 30.7, 100, 100);
    EXPECT_EQ(rotate->Angle(), 30);
    rotate->SendMessage(WM_RESETTOOLOPTIONS);
    EXPECT_EQ(rotate->Control<QLineEdit>(IDC_ANGLE_EDIT)->text(), "0");
    EXPECT_EQ(rotate->Control<QLineEdit>(IDC_CENTER_X)->text(), "0");
    // The reset of this panel clears its number edits but stores nothing, so its section stays
    // empty.
    EXPECT_TRUE(platform::GetProfileKeys("rotate").empty());
    // No panel in this test has been given a tool, so neither the resets nor the unit choice may
    // have called one.
    EXPECT_TRUE(g_calls.empty());

    // Reset All of the window passes these panels by.
    CToolOptionsWnd window;
    window.AddAllPanels();
    for (unsigned id : { 379u, 127u, 30285u, 154u, 30294u, 30292u, 30289u, 30290u, 30291u })
        EXPECT_NE(window.Panel(id), nullptr) << id;
    // The reset above left "layer only" at 0, so this panel starts unchecked and the click turns
    // it on. If ResetAll touched the panel, the value would fall back from 1 to 0.
    window.Panel(IDD_CROP_OPTIONS)->Control<QCheckBox>(IDC_CROP_LAYER_ONLY)->click();
    choose(window.Panel(IDD_MEASURE_OPTIONS)->Control<QComboBox>(IDC_UNIT_COMBO), 1);
    window.ResetAll();
    EXPECT_EQ(platform::GetProfileString("crop", "layer only"), "1");
    EXPECT_EQ(platform::GetProfileString("measure", "unit"), "1");

    // "&Reset" of the rotate, scale, skew and measure panels is not theirs.
    for (unsigned id : { IDD_ROTATE_OPTIONS, IDD_SCALE_OPTIONS, IDD_SKEW_OPTIONS, IDD_MEASURE_OPTIONS })
        EXPECT_EQ(make<CToolPanel>(id)->Resets(), CToolPanel::ResetItems::AllOnly) << id;
    EXPECT_EQ(crop->Resets(), CToolPanel::ResetItems::Both);
}

// Types numbers into the crop panel in centimetres and inches and checks the pixels that reach the
// tool. At 72 pixels per inch the conversions can be followed by hand.
TEST_F(TransformPanelsTest, CropNumbersReachTheRunningToolInTheUnitShown)
{
    CImageDoc doc;
    doc.resolutionX = 72;
    doc.canvasWidth = 300;
    doc.canvasHeight = 200;
    auto crop = make<CCropOptions>(IDD_CROP_OPTIONS);
    crop->SetFromImage(&doc);
    EXPECT_EQ(crop->Control<QLineEdit>(IDC_CROP_WIDTH)->text(), "300");
    // The image size is shown even without a tool, but there is nothing to apply until one is set.
    EXPECT_FALSE(crop->Control<QPushButton>(IDC_APPLY_BUTTON)->isEnabled());

    // No crop tool running: typing reaches nothing.
    crop->Control<QLineEdit>(IDC_CROP_X)->setText("5");
    EXPECT_TRUE(g_calls.empty());

    crop->SetTool(fakeTool());
    crop->SetFromImage(&doc);
    EXPECT_TRUE(crop->Control<QPushButton>(IDC_APPLY_BUTTON)->isEnabled());
    choose(crop->Control<QComboBox>(IDC_UNIT_COMBO), kSizeCm);
    EXPECT_EQ(platform::GetProfileString("crop", "wunit"), "2");
    // 200 pixels at 72 per inch are 2.7778 inches, times 2.54 gives 7.0556 cm, shown with two
    // decimals as 7.06.
    EXPECT_EQ(crop->Control<QLineEdit>(IDC_CROP_HEIGHT)->text(), "7.06");
    crop->Control<QLineEdit>(IDC_CROP_WIDTH)->setText("2.54");
    crop->Control<QLineEdit>(IDC_CROP_X)->setText("1");
    crop->Control<QLineEdit>(IDC_CROP_Y)->setText("2");
    // Pixels are cut, not rounded. 2.54 cm times the factor falls a hair short of one inch, so 72
    // becomes 71; 1 cm is 28.35 and gives 28; 2 cm is 56.69 and gives 56. Each call carries both
    // numbers of its pair, so the height 200 and the y of 0 go along unchanged.
    EXPECT_EQ(g_calls, (std::vector<std::string> { "size 71 200", "origin 28 0", "origin 28 56" }));
    EXPECT_EQ(crop->Value(2).pixels, 71);
    // The typed length is kept in inches beside the cut pixel count. That is why the width reads
    // 1.00 after the switch to inches below; worked back from 71 pixels it would be 71 / 72, shown
    // as 0.99.
    EXPECT_DOUBLE_EQ(crop->Value(2).inches, 2.54 * 0.39370078740157477);
    choose(crop->Control<QComboBox>(IDC_UNIT_COMBO), kSizeInches);
    EXPECT_EQ(crop->Control<QLineEdit>(IDC_CROP_WIDTH)->text(), "1.00");
    EXPECT_EQ(crop->Control<QLineEdit>(IDC_CROP_HEIGHT)->text(), "2.78");

    // The tool's drag shows in the panel; huge typed numbers stay numbers.
    crop->SetCropRect(10, 20, 144, 72);
    EXPECT_EQ(crop->Control<QLineEdit>(IDC_CROP_WIDTH)->text(), "2.00");
    g_calls.clear();
    crop->Control<QLineEdit>(IDC_CROP_HEIGHT)->setText("1e400");
    crop->Control<QLineEdit>(IDC_CROP_WIDTH)->setText("1e12");
    // 1e400 is beyond what a double can hold and reaches the tool as 0. 1e12 inches is a valid
    // double but far past an int, so the width stops at 2147483647. The second call still carries
    // the height of 0 from the first.
    EXPECT_EQ(g_calls, (std::vector<std::string> { "size 144 0", "size 2147483647 0" }));

    crop->resize(crop->sizeHint());
    // The picture is only for looking at; whether it was saved is not checked.
    crop->grab().save(QString(TESS_BUILD_DIR) + "/crop_panel.png");
}

// While typed in, an edit keeps the person's text; once left it shows the number the tool took.
TEST_F(TransformPanelsTest, ALeftEditShowsTheNumberItsToolTook)
{
    CImageDoc doc;
    doc.resolutionX = 72;
    doc.canvasWidth = 300;
    doc.canvasHeight = 200;
    auto crop = make<CCropOptions>(IDD_CROP_OPTIONS);
    auto rotate = make<CRotateOptions>(IDD_ROTATE_OPTIONS);
    crop->SetTool(fakeTool());
    crop->SetFromImage(&doc);
    rotate->SetTool(fakeTool());
    // One edit from the crop panel and one from the rotate panel. In both calls the second number
    // is the untouched y, which is still 0.
    struct Typed {
        CToolPanel* panel;
        unsigned edit;
        const char* call;
    } cases[] = { { crop.get(), IDC_CROP_X, "origin 12 0" }, { rotate.get(), IDC_CENTER_X, "center 12 0" } };
    for (const Typed& each : cases) {
        SCOPED_TRACE(each.call);
        each.panel->show();
        each.panel->activateWindow();
        // An edit only takes keyboard focus in an active window, so the test stops here if the
        // platform never activates the panel.
        ASSERT_TRUE(testwait::Active(each.panel));
        auto* edit = each.panel->Control<QLineEdit>(each.edit);
        edit->setFocus();
        ASSERT_TRUE(edit->hasFocus());
        // With the old text selected, the first key replaces it; otherwise the digits would be
        // added to the number already there.
        edit->selectAll();
        g_calls.clear();
        // The letter must not spoil the number: after "12a" the last call still says 12. Earlier
        // keys may report too, so only the last call is compared.
        QTest::keyClicks(edit, "12a");
        ASSERT_FALSE(g_calls.empty());
        EXPECT_EQ(g_calls.back(), each.call);
        // Return finishes the edit without moving the focus elsewhere, and the text is then
        // rewritten as the number the tool was given.
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_EQ(edit->text(), "12");
        each.panel->hide();
    }
}

// Checks the rotate, scale and measure panels against the recorder, including how their apply
// buttons lock and unlock.
TEST_F(TransformPanelsTest, RotateAndScaleNumbersReachTheirTools)
{
    auto rotate = make<CRotateOptions>(IDD_ROTATE_OPTIONS);
    rotate->SetTool(fakeTool());
    // Starts from the locked state, so that the unlocked one further down can only come from the
    // typed numbers.
    rotate->LockApply(1);
    EXPECT_FALSE(rotate->Control<QPushButton>(IDC_APPLY_BUTTON)->isEnabled());
    rotate->Control<QLineEdit>(IDC_ANGLE_EDIT)->setText("30");
    rotate->Control<QLineEdit>(IDC_CENTER_X)->setText("12");
    // Angles travel as doubles and are passed on unclamped, unlike the crop sizes, which have to
    // fit an int.
    rotate->Control<QLineEdit>(IDC_ANGLE_EDIT)->setText("1e12");
    EXPECT_EQ(g_calls,
        (std::vector<std::string> { "angle 30.000000", "center 12 0", "angle 1000000000000.000000" }));
    EXPECT_EQ(rotate->ApplyLocked(), 0);
    EXPECT_TRUE(rotate->Control<QPushButton>(IDC_APPLY_BUTTON)->isEnabled());
    rotate->Control<QCheckBox>(IDC_TRANSFORM_SAME_SIZE)->click();
    EXPECT_EQ(platform::GetProfileString("rotate", "clip"), "1");

    g_calls.clear();
    auto scale = make<CScaleOptions>(IDD_SCALE_OPTIONS);
    scale->SetTool(fakeTool());
    // The frame is 100 wide and 0 high, the case where a percentage of the old height has nothing
    // to divide by.
    scale->SetParams(0, 0, 100, 0, 0, 0, 100, 0, nullptr);
    EXPECT_EQ(scale->Control<QLabel>(IDC_SCALE_FRAME_HEIGHT)->text(), "0");
    scale->Control<QLineEdit>(IDC_SCALE_NEW_HEIGHT)->setText("50");
    // The argument false means the height side, true the width side. The number goes to the tool
    // when the side is finished, not while its text is being set, so just one scale call is
    // expected below.
    scale->OnSideEdited(false);
    // A frame height of 0 is counted as 1 here, so 50 pixels come out as 50 / 1 * 100 = 5000
    // percent.
    EXPECT_DOUBLE_EQ(scale->Height().percent, 5000.0);
    EXPECT_EQ(g_calls, (std::vector<std::string> { "scale 100 50" }));
    choose(scale->Control<QComboBox>(IDC_SECOND_UNIT_COMBO), kScaleUnitPercent);
    EXPECT_EQ(platform::GetProfileString("scale", "hunit"), "1");
    EXPECT_EQ(scale->Control<QLineEdit>(IDC_SCALE_NEW_HEIGHT)->text(), "5000.00");
    // Locking also puts the new size back to that of the frame, so the edit, now in percent, goes
    // from 5000.00 to 100.00.
    scale->LockApply(1);
    EXPECT_EQ(scale->Control<QLineEdit>(IDC_SCALE_NEW_HEIGHT)->text(), "100.00");
    EXPECT_FALSE(scale->Control<QPushButton>(IDC_APPLY_BUTTON)->isEnabled());

    // The measure panel asks its tool for the distance in the unit chosen.
    g_calls.clear();
    auto measure = make<CMeasureOptions>(IDD_MEASURE_OPTIONS);
    // Without a tool the choice of unit is kept by the panel, and nobody is asked to measure
    // again.
    choose(measure->Control<QComboBox>(IDC_UNIT_COMBO), 1);
    EXPECT_TRUE(g_calls.empty());
    measure->ShowMeasure(fakeTool(), "12.5 pixels", "45.00 degrees");
    choose(measure->Control<QComboBox>(IDC_UNIT_COMBO), 2);
    EXPECT_EQ(g_calls, (std::vector<std::string> { "measure" }));
    EXPECT_EQ(platform::GetProfileString("measure", "unit"), "2");
    // The recorder only notes the request and sends no new texts back, so the angle label keeps
    // what ShowMeasure put there.
    EXPECT_EQ(measure->Control<QLabel>(IDC_MEASURE_ANGLE)->text(), "45.00 degrees");
}

// The rotate, scale and skew tools driven through the editing view: the panel of each shows the
// frame while it is dragged, locks its apply button while there is nothing new to apply, and its
// typed numbers and apply button act on the running tool.
TEST_F(TransformPanelsTest, EachTransformToolShowsItsDragInItsPanelWhichActsOnTheTool)
{
    // With no table of its own installed, the panels' calls go to the real tools, which is what
    // the checks on core->values below depend on. TearDown still restores the table saved in
    // SetUp.
    SetTransformToolCalls(nullptr);
    RegisterTransformTools();
    GetEngineSettings().undoMode = 0;
    std::unique_ptr<CImageDoc> doc = enginetest::NewWhiteDocument(40, 30);
    enginetest::FramedView framed(*doc);
    CImageObjectView* view = framed.view;
    (void)view->grab();
    // Mouse events need client positions while the test thinks in canvas pixels. Going through the
    // view's own mapping keeps the clicks right at whatever zoom and offset the view has.
    auto clientOf = [view](double x, double y) {
        int cx = 0, cy = 0;
        GetPaintCoreServices().CanvasToClient(view, x, y, &cx, &cy);
        return QPoint(cx, cy);
    };
    struct Row {
        unsigned command, panel;
    } rows[] = { { 43649, IDD_ROTATE_OPTIONS }, { 8661, IDD_SCALE_OPTIONS }, { 10869, IDD_SKEW_OPTIONS } };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.command);
        ASSERT_TRUE(view->OnToolCommand(row.command));
        CToolOptionsWnd* window = ToolOptionsWindow();
        ASSERT_TRUE(window);
        auto* panel = dynamic_cast<CTransformPanel*>(window->CurrentPanel());
        ASSERT_TRUE(panel);
        EXPECT_EQ(panel->templateId(), row.panel);
        // The frame is up as soon as the tool is chosen: the panel acts on it already.
        EXPECT_EQ(panel->RunningTool(), ActiveTool());
        auto* apply = panel->Control<QPushButton>(IDC_APPLY_BUTTON);

        // A click on the image keeps that frame: the panel acts on the tool, with nothing to
        // apply yet.
        QTest::mouseClick(view, Qt::LeftButton, {}, clientOf(20, 15));
        ToolRecord* tool = ActiveTool();
        ASSERT_TRUE(tool);
        EXPECT_EQ(panel->RunningTool(), tool);
        EXPECT_EQ(panel->RunningView(), view);
        EXPECT_EQ(panel->ApplyLocked(), 1);
        EXPECT_FALSE(apply->isEnabled());
        // What values holds depends on the tool: for rotate, [0] is the angle in radians and [2]
        // the centre's x; for scale, [2] minus [0] is the width. The checks below index it
        // accordingly.
        TransformCore* core = GetTransformCore(tool);
        if (auto* rotate = dynamic_cast<CRotateOptions*>(panel)) {
            // 20 and 15 are half of the 40 by 30 canvas, so the frame turns around its middle
            // until another centre is typed.
            EXPECT_EQ(rotate->Control<QLineEdit>(IDC_CENTER_X)->text(), "20");
            EXPECT_EQ(rotate->Control<QLineEdit>(IDC_CENTER_Y)->text(), "15");
            EXPECT_EQ(rotate->Control<QLineEdit>(IDC_ANGLE_EDIT)->text(), "0");
        }
        if (auto* scale = dynamic_cast<CScaleOptions*>(panel)) {
            EXPECT_EQ(scale->Control<QLabel>(IDC_SCALE_FRAME_WIDTH)->text(), "40");
            EXPECT_EQ(scale->Control<QLabel>(IDC_SCALE_FRAME_HEIGHT)->text(), "30");
        }

        // Dragging the bottom right corner: the values follow, and there is something to apply.
        const QPoint corner(core->clientCorners[3][0], core->clientCorners[3][1]);
        QTest::mousePress(view, Qt::LeftButton, {}, corner);
        QTest::mouseMove(view, corner + QPoint(20, 30));
        QTest::mouseRelease(view, Qt::LeftButton, {}, corner + QPoint(20, 30));
        EXPECT_EQ(panel->ApplyLocked(), 0);
        EXPECT_TRUE(apply->isEnabled());
        if (auto* rotate = dynamic_cast<CRotateOptions*>(panel)) {
            // Turns radians into degrees and cuts the fraction, the same way the panel's edit
            // shows them.
            const int degrees = static_cast<int>(std::trunc(core->values[0] * 57.29577951308232));
            EXPECT_NE(degrees, 0);
            EXPECT_EQ(rotate->Control<QLineEdit>(IDC_ANGLE_EDIT)->text(), QString::number(degrees));
            // A typed angle and centre reach the tool.
            rotate->Control<QLineEdit>(IDC_ANGLE_EDIT)->setText("30");
            // 30 degrees are about 0.5236 radians. Converting back can land a hair below 30, where
            // plain cutting would show 29, hence the check on Angle() that follows.
            EXPECT_DOUBLE_EQ(core->values[0], 30 * 0.017453292519943295);
            // The angle comes back from the tool through radians and still reads 30.
            EXPECT_EQ(rotate->Angle(), 30);
            rotate->Control<QLineEdit>(IDC_CENTER_X)->setText("12");
            EXPECT_EQ(core->values[2], 12);
            ToolOptionsWindow()->grab().save(QString(TESS_BUILD_DIR) + "/rotate_panel.png");
        }
        if (auto* scale = dynamic_cast<CScaleOptions*>(panel)) {
            const int width = static_cast<int>(core->values[2] - core->values[0]);
            EXPECT_GT(width, 40);
            EXPECT_EQ(scale->Control<QLineEdit>(IDC_SCALE_NEW_WIDTH)->text(), QString::number(width));
            EXPECT_EQ(scale->Control<QLabel>(IDC_SCALE_FRAME_WIDTH)->text(), "40");
            // A typed width reaches the tool once the edit is left.
            scale->Control<QLineEdit>(IDC_SCALE_NEW_WIDTH)->setText("60");
            // Called directly in place of the edit losing focus; setText alone does not hand the
            // width to the tool.
            scale->OnSideEdited(true);
            EXPECT_EQ(core->values[2] - core->values[0], 60);
        }
        if (row.panel == IDD_SKEW_OPTIONS) {
            // The frame starts out as wide as the canvas, 40, so any other value shows that the
            // drag moved the corner.
            EXPECT_NE(core->values[6], 40);
        }

        // Apply transforms the image as one step; the new frame has nothing to apply again.
        const int steps = doc->undoStepCount();
        QTest::mouseClick(apply, Qt::LeftButton);
        EXPECT_EQ(doc->undoStepCount(), steps + 1);
        EXPECT_NE(doc->GetUndoText().find("Transform"), std::string::npos) << doc->GetUndoText();
        EXPECT_EQ(panel->ApplyLocked(), 1);
        // The tool survives its own commit and goes on with a fresh frame, so the panel must still
        // point at the same record.
        EXPECT_EQ(panel->RunningTool(), tool);
        // The next row expects a 40 by 30 frame again, so the applied change has to be taken back
        // before another tool is chosen.
        doc->UndoSteps(true, false, nullptr);
    }
    // Another tool frees the transform tool: the panel no longer acts on it.
    auto* skew = dynamic_cast<CTransformPanel*>(ToolOptionsWindow()->Panel(IDD_SKEW_OPTIONS));
    view->OnToolCommand(43640);
    EXPECT_EQ(skew->RunningTool(), nullptr);
    // Applying with no tool left must simply return. Nothing is compared afterwards; getting past
    // this line is the test.
    skew->OnApply();
    // The view was made on the document, so it is closed before the document's contents go.
    framed.Close();
    doc->DeleteContents();
}

// The canvas size and every pixel of the active image.
std::vector<COLORREF> picture(const CImageDoc& doc)
{
    // The size comes first so that pictures with equally many pixels still differ: a white 40 by
    // 30 image and a white 30 by 40 one both have 1200 equal pixels. Without an active image the
    // result is just these two numbers.
    std::vector<COLORREF> shown { COLORREF(doc.canvasWidth), COLORREF(doc.canvasHeight) };
    const CDibImage* image = doc.GetActiveImage();
    for (int y = 0; image && y < image->height; ++y)
        for (int x = 0; x < image->width; ++x) {
            // Starts from a fixed value, so a pixel that is not read compares the same each time.
            COLORREF c = 0;
            image->GetPixel(x, y, &c);
            shown.push_back(c);
        }
    return shown;
}

// The crop and transform panels' own buttons, with each tool chosen through the view: Close
// drops the rectangle or frame and leaves the picture as it was; the apply button changes the
// picture as the tool's own commit does, in one step that Undo takes back.
TEST_F(TransformPanelsTest, ApplyAndCloseButtonsCommitOrDropTheRunningToolsChange)
{
    SetTransformToolCalls(nullptr);
    RegisterTransformTools();
    RegisterCropTool();
    GetEngineSettings().undoMode = 0;
    std::unique_ptr<CImageDoc> doc = enginetest::NewWhiteDocument(40, 30);
    // On a plain white image a rotated or skewed result could look just like the original. One red
    // pixel away from the middle makes a change show in picture().
    doc->GetActiveImage()->SetPixel(3, 4, platform::RGB(200, 0, 0));
    enginetest::FramedView framed(*doc);
    CImageObjectView* view = framed.view;
    (void)view->grab();
    auto clientOf = [view](double x, double y) {
        int cx = 0, cy = 0;
        GetPaintCoreServices().CanvasToClient(view, x, y, &cx, &cy);
        return QPoint(cx, cy);
    };
    auto drag = [view](QPoint from, QPoint to) {
        QTest::mousePress(view, Qt::LeftButton, {}, from);
        QTest::mouseMove(view, to);
        QTest::mouseRelease(view, Qt::LeftButton, {}, to);
    };
    struct Row {
        unsigned command, panel;
    } rows[] = { { 10879, IDD_CROP_OPTIONS }, { 43649, IDD_ROTATE_OPTIONS }, { 8661, IDD_SCALE_OPTIONS },
        { 10869, IDD_SKEW_OPTIONS } };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.command);
        ASSERT_TRUE(view->OnToolCommand(row.command));
        auto* panel = dynamic_cast<CToolPanel*>(ToolOptionsWindow()->CurrentPanel());
        ASSERT_TRUE(panel);
        ASSERT_EQ(panel->templateId(), row.panel);
        auto* apply = panel->Control<QPushButton>(IDC_APPLY_BUTTON);
        auto* close = panel->Control<QPushButton>(IDC_CLOSE_BUTTON);
        // A crop rectangle from (5, 5) to (30, 25), or a transform frame whose corner is dragged.
        auto change = [&] {
            // The crop tool needs a rectangle drawn from nothing, while the transform tools need a
            // frame first and then a drag on its corner.
            if (row.panel == IDD_CROP_OPTIONS) {
                drag(clientOf(5, 5), clientOf(30, 25));
                return;
            }
            // The second round comes after Close has dropped the frame, so the click has to bring
            // one up again. The core and its corners are looked up anew each time for the same
            // reason.
            QTest::mouseClick(view, Qt::LeftButton, {}, clientOf(20, 15));
            TransformCore* core = GetTransformCore(ActiveTool());
            const QPoint corner(core->clientCorners[3][0], core->clientCorners[3][1]);
            drag(corner, corner + QPoint(20, 30));
        };
        const std::vector<COLORREF> before = picture(*doc);
        const int steps = doc->undoStepCount();

        change();
        ASSERT_TRUE(apply->isEnabled());
        QTest::mouseClick(close, Qt::LeftButton);
        // Close leaves the tool chosen but idle: the record is still there, its change is gone,
        // and no undo step was made.
        EXPECT_EQ(ActiveTool()->state, kToolInactive);
        EXPECT_FALSE(apply->isEnabled());
        EXPECT_EQ(doc->undoStepCount(), steps);
        EXPECT_TRUE(picture(*doc) == before);

        change();
        ASSERT_TRUE(apply->isEnabled());
        QTest::mouseClick(apply, Qt::LeftButton);
        EXPECT_EQ(doc->undoStepCount(), steps + 1);
        EXPECT_FALSE(picture(*doc) == before);
        if (row.panel == IDD_CROP_OPTIONS) {
            // From (5, 5) to (30, 25) is 30 - 5 = 25 across and 25 - 5 = 20 down; the end point
            // itself is not counted in.
            EXPECT_EQ(doc->canvasWidth, 25);
            EXPECT_EQ(doc->canvasHeight, 20);
            // Crop goes idle after its commit, unlike the transform tools, which put up a new
            // frame.
            EXPECT_EQ(ActiveTool()->state, kToolInactive);
        }
        doc->UndoSteps(true, false, nullptr);
        // picture() includes the canvas size, so this also proves that undoing the crop brings
        // back the 40 by 30 canvas for the next row.
        EXPECT_TRUE(picture(*doc) == before);
    }
    view->OnToolCommand(43640);
    framed.Close();
    doc->DeleteContents();
}

// The transform tools on a selection of a layer with transparency: the selected block, scaled,
// rotated or skewed and applied, is there and opaque once anchored, where the layer was
// see-through around it; Undo gives the layer back as it was.
TEST_F(TransformPanelsTest, TransformedSelectionsOfALayerWithTransparencyKeepTheirPixels)
{
    SetTransformToolCalls(nullptr);
    RegisterTransformTools();
    GetEngineSettings().undoMode = 0;
    for (const unsigned command : { 8661u, 43649u, 10869u }) {
        SCOPED_TRACE(command);
        std::unique_ptr<CImageDoc> doc = enginetest::NewWhiteDocument(60, 50);
        CDibImage* layer = doc->GetActiveImage();
        // Makes the whole layer see-through at first. The loops below then fill and make opaque
        // only the block from 10 to 29 in both directions.
        ASSERT_TRUE(layer->CreateAlpha(0));
        for (int y = 10; y < 30; ++y)
            for (int x = 10; x < 30; ++x) {
                layer->SetPixelRGB(x, y, platform::RGB(200, 30, 30));
                layer->SetAlpha(x, y, 255);
            }
        // Position 10, 10 and size 20 by 20, so the selection covers exactly the opaque block.
        doc->selection->CombineRect(kChannelAdd, 10, 10, 20, 20);
        enginetest::FramedView framed(*doc);
        CImageObjectView* view = framed.view;
        (void)view->grab();
        const auto clientOf = [view](double x, double y) {
            int cx = 0, cy = 0;
            GetPaintCoreServices().CanvasToClient(view, x, y, &cx, &cy);
            return QPoint(cx, cy);
        };
        ASSERT_TRUE(view->OnToolCommand(command));
        auto* panel = dynamic_cast<CToolPanel*>(ToolOptionsWindow()->CurrentPanel());
        ASSERT_TRUE(panel);
        QTest::mouseClick(view, Qt::LeftButton, {}, clientOf(20, 20));
        TransformCore* core = GetTransformCore(ActiveTool());
        ASSERT_NE(core, nullptr);
        const QPoint corner(core->clientCorners[2][0], core->clientCorners[2][1]);
        QTest::mousePress(view, Qt::LeftButton, {}, corner);
        // The drag is kept small so that, scaled, turned or skewed, the block still covers the
        // point (20, 20) checked below.
        QTest::mouseMove(view, corner + QPoint(6, 4));
        QTest::mouseRelease(view, Qt::LeftButton, {}, corner + QPoint(6, 4));
        QTest::mouseClick(panel->Control<QPushButton>(IDC_APPLY_BUTTON), Qt::LeftButton);
        // An applied selection may be left floating above the layer. It has to be anchored first,
        // or the active image would not be the layer with the block merged in.
        if (doc->floatingLayer)
            doc->floatingLayer->Glue();
        // The middle of the block is covered by the block whatever the transform did.
        CDibImage* result = doc->GetActiveImage();
        platform::COLORREF colour = 0;
        // The layer's image need not start at the canvas origin after the transform, so the canvas
        // point is shifted by the image's offset before it is read.
        result->GetPixelRGB(20 - result->offsetX, 20 - result->offsetY, &colour);
        EXPECT_EQ(result->GetAlpha(20 - result->offsetX, 20 - result->offsetY), 255);
        EXPECT_EQ(colour, platform::RGB(200, 30, 30));
        // Applying and anchoring may take differing numbers of steps, so everything is undone
        // rather than a fixed count.
        while (doc->CanUndo())
            doc->UndoSteps(true, false, nullptr);
        CDibImage* back = doc->GetActiveImage();
        EXPECT_EQ(back->GetAlpha(20, 20), 255);
        // (5, 5) lies outside the block, so it shows that the transparency came back too and not
        // just the opaque pixels.
        EXPECT_EQ(back->GetAlpha(5, 5), 0);
        view->OnToolCommand(43640);
        framed.Close();
        doc->DeleteContents();
    }
}

// Drives the object size dialog with an object of 200 by 300 through a refused zero, linked sides
// and a mix of pixels and percent.
TEST_F(TransformPanelsTest, ObjectSizeBeepsAtZeroAndKeepsProportions)
{
    int beeps = 0;
    // The handler refers to the local counter, so the previous one has to be put back before this
    // test returns.
    auto previous = platform::SetBeepHandler([&beeps] { ++beeps; });
    CObjectSizeDlg dialog(nullptr, 200, 300);
    // The dialog's controls carry their id, written as a decimal number, as their object name.
    auto* width = dialog.findChild<QLineEdit*>(QString::number(IDC_OBJECT_WIDTH));
    auto* height = dialog.findChild<QLineEdit*>(QString::number(IDC_OBJECT_HEIGHT));
    auto* constraint = dialog.findChild<QComboBox*>(QString::number(IDC_OBJECT_CONSTRAINT));
    constraint->setCurrentIndex(2);
    emit constraint->activated(2);
    // Choosing the constraint alone changes no size; the other side only follows once a number is
    // typed.
    EXPECT_EQ(height->text(), "300");

    width->setText("0");
    EXPECT_EQ(beeps, 1);
    // A zero is refused with one beep, the old width is put back, and the side does not count as
    // edited.
    EXPECT_EQ(width->text(), "200");
    EXPECT_FALSE(dialog.WidthEdited());

    auto* widthUnit = dialog.findChild<QComboBox*>(QString::number(IDC_SECOND_UNIT_COMBO));
    // True stands for the width side. The list is moved separately afterwards, because
    // setCurrentIndex does not emit the signal of a user's choice.
    dialog.OnUnitChanged(true, kObjectSizePercent);
    widthUnit->setCurrentIndex(kObjectSizePercent);
    EXPECT_EQ(width->text(), "100.00");
    width->setText("50");
    // 50 percent of 200 is 100 pixels, half the width, so the height becomes half of 300. It reads
    // 150 and not 50 because each side has its own unit and the height is still in pixels.
    EXPECT_EQ(height->text(), "150");
    EXPECT_TRUE(dialog.WidthEdited());
    dialog.OnUnitChanged(false, kObjectSizePercent);
    // The same height in the new unit: 150 of 300 is 50.00 percent.
    EXPECT_EQ(height->text(), "50.00");
    width->setText("25");
    EXPECT_EQ(height->text(), "25.00");
    // The dialog's own rewriting of the linked side must not sound like a mistyped number, so the
    // count is still the one from the zero.
    EXPECT_EQ(beeps, 1);

    // Its place: x under "object szie", y under "object size".
    int x = 30, y = 40;
    dialog.Position().OnWindowPosChanging(x, y, 10, 10);
    // The odd spelling is the section really used for x. Changing it on one side only would make
    // the stored position unreadable.
    EXPECT_EQ(platform::GetProfileString("object szie", "x"), "30");
    EXPECT_EQ(platform::GetProfileString("object size", "y"), "40");
    platform::SetBeepHandler(previous);
}

} // namespace
} // namespace engine
