// The Fill, Trim, Canvas Size and Resize dialogs driven through the document's commands: what
// each hands on, what each refuses, and that each result is one undo step that undoes to the
// same bytes.
#include "engine/browser/ui/CSelectors.h"
#include "engine/core/SizeText.h"
#include "engine/dialogs/ui/CanvasResizeDialogs.h"
#include "engine/dialogs/ui/FillTrimDialogs.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/DocumentCommands.h"
#include "engine/document/SizeDialogCommands.h"
#include "engine/pixel/channel.h"
#include "engine/pixel/patterns.h"
#include "engine/pixel/scale.h"
#include "engine/core/Utilities.h"
#include "engine/res/resource.h"
#include "platform/ui/beep.h"
#include "tests/engine/dialogs/ui/editor_frame_fixture.h"
#include "tests/engine/dialogs/ui/effect_test_support.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace engine {
namespace {

using effecttest::EffectDialogFixture;

// The tests run document commands by id on an in-memory document. open() calls the command, which
// blocks in its dialog, and a timer runs the test's script inside that loop; the script sets
// controls and clicks OK. Afterwards the tests compare the picture, the stored profile values and
// the undo count, then undo and compare layertest::Snapshot strings taken before and after. An
// ASSERT in a script leaves the script alone, and open() then rejects the dialog.
class SizeDialogs : public EffectDialogFixture {
protected:
    static void type(QLineEdit* edit, const QString& value)
    {
        // selectAll() makes the first key replace the old text. The edit then sees one change per
        // key: "500" arrives as 5, 50 and 500.
        edit->selectAll();
        QTest::keyClicks(edit, value);
    }
    // The whole text at once, as a paste gives it.
    static void paste(QLineEdit* edit, const QString& value)
    {
        // setText() doesn't emit textEdited, which Qt keeps for changes by the user, so the signal
        // is sent by hand.
        edit->setText(value);
        emit edit->textEdited(value);
    }
    static void ok(QWidget& dialog)
    {
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
    }
    static COLORREF pixel(const CDibImage* image, int x, int y)
    {
        COLORREF value = 0;
        image->GetPixel(x, y, &value);
        return value;
    }
    // Runs the command; the script runs on the dialog once it shows, inside its own loop, and
    // ends it. True when the dialog came up.
    template <typename Dialog> bool open(unsigned id, const std::function<void(Dialog&)>& script)
    {
        bool shown = false;
        QTimer poll;
        poll.setInterval(0);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            // Searches by type among the top-level windows, so a message box or another dialog
            // that comes up does not get the script.
            for (QWidget* window : QApplication::topLevelWidgets()) {
                auto* dialog = dynamic_cast<Dialog*>(window);
                if (!dialog || !dialog->isVisible())
                    continue;
                // Stopped before the script runs, because a script that spins the event loop could
                // otherwise be entered a second time.
                poll.stop();
                shown = true;
                script(*dialog);
                if (dialog->isVisible())
                    dialog->reject();
                return;
            }
        });
        poll.start();
        // Blocks until the dialog closes. When the command brings up no dialog, shown stays false,
        // which is how the trim test detects a refused flattening.
        run(id);
        poll.stop();
        return shown;
    }
    // Runs a command of the document's map by its id.
    void run(unsigned id)
    {
        // Goes through the document's own command table, so a command missing from it or without a
        // handler fails here. ASSERT_NE and FAIL return from run() alone; open() carries on and
        // reports false.
        for (const DocumentCommand& command : DocumentCommandMap())
            if (command.id == id) {
                ASSERT_NE(command.handler, nullptr) << id;
                command.handler(doc);
                return;
            }
        FAIL() << "no command " << id;
    }
};

// ---- From the editor's menus ----

class FillTrimMenus : public enginetest::EditorFrameFixture { };

// Edit > Fill... and Filters > Stylize > Trim... open their dialogs on the focused picture and
// act on OK.
TEST_F(FillTrimMenus, FillAndTrimRunFromTheirMenuLines)
{
    // A 4 x 3 red block at columns 8 to 11 and rows 3 to 5 on white. Trimming the white on all
    // sides leaves 12 - 8 = 4 by 6 - 3 = 3.
    OpenView(20, 10, [](CDibImage& image) {
        image.FillColor(platform::RGB(255, 255, 255));
        for (int y = 3; y < 6; ++y)
            for (int x = 8; x < 12; ++x)
                image.SetPixel(x, y, platform::RGB(200, 0, 0));
    });
    // Registered before the menu is used, since ChooseFromMenuBar runs the command and the modal
    // dialog has to be answered before it can return.
    enginetest::AnswerWhenModal(frame, [](QDialog& dialog) {
        ASSERT_NE(dynamic_cast<CTrimDlg*>(&dialog), nullptr);
        dialog.findChild<QPushButton*>(QStringLiteral("1"))->click();
    });
    ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, { "Filte&rs", "St&ylize", "Tri&m..." }));
    EXPECT_EQ(doc->canvasWidth, 4);
    EXPECT_EQ(doc->canvasHeight, 3);

    enginetest::AnswerWhenModal(frame, [](QDialog& dialog) {
        ASSERT_NE(dynamic_cast<CFillDlg*>(&dialog), nullptr);
        dialog.findChild<QRadioButton*>(QString::number(IDC_FILL_BLACK))->setChecked(true);
        dialog.findChild<QPushButton*>(QStringLiteral("1"))->click();
    });
    ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&Edit", "F&ill..." }));
    // Asks for the active image on each call, so it reads the picture the last command left. (0,
    // 0) and (3, 2) are opposite corners of the trimmed 4 x 3 canvas.
    const auto pixel = [this](int x, int y) {
        COLORREF value = 0;
        doc->GetActiveImage()->GetPixel(x, y, &value);
        return value;
    };
    EXPECT_EQ(pixel(0, 0), platform::RGB(0, 0, 0));
    EXPECT_EQ(pixel(3, 2), platform::RGB(0, 0, 0));
}

// Layers > New gives a transparent layer; Edit > Fill with white fills every pixel of it, with
// "Preserve Transparency" stored ticked as it is by default.
TEST_F(FillTrimMenus, EditFillOnANewTransparentLayerFillsIt)
{
    OpenView(20, 10, [](CDibImage& image) { image.FillColor(platform::RGB(0, 0, 255)); });
    enginetest::AnswerWhenModal(
        frame, [](QDialog& dialog) { dialog.findChild<QPushButton*>(QStringLiteral("1"))->click(); });
    ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&Layers", "&New" }));
    ASSERT_EQ(doc->layers.layers.size(), 2u);
    CDibImage* layer = doc->GetActiveImage();
    ASSERT_NE(layer->alpha, nullptr);
    ASSERT_EQ(layer->GetAlpha(5, 5), 0) << "the new layer is transparent";
    // Stored before the dialog opens. If the tick took part, the clear layer would stay clear, and
    // all 200 pixels would count as unfilled below.
    platform::WriteProfileInt("fill", "trans", 1);
    platform::WriteProfileInt("fill", "opacity", 100);
    enginetest::AnswerWhenModal(frame, [](QDialog& dialog) {
        ASSERT_NE(dynamic_cast<CFillDlg*>(&dialog), nullptr);
        dialog.findChild<QRadioButton*>(QString::number(IDC_FILL_WHITE))->setChecked(true);
        dialog.findChild<QPushButton*>(QStringLiteral("1"))->click();
    });
    ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&Edit", "F&ill..." }));
    // Fetched again, so the check doesn't depend on the fill having kept the same image object.
    // Mismatches are counted so that a failure gives one number and not up to 200 messages.
    layer = doc->GetActiveImage();
    int unfilled = 0;
    for (int y = 0; y < layer->height; ++y)
        for (int x = 0; x < layer->width; ++x) {
            COLORREF value = 0;
            layer->GetPixel(x, y, &value);
            unfilled += value != platform::RGB(255, 255, 255) || layer->GetAlpha(x, y) != 255;
        }
    EXPECT_EQ(unfilled, 0);
    EXPECT_EQ(platform::GetProfileInt("fill", "trans", -1), 1) << "the stored value is kept";
}

// ---- Fill ----

TEST_F(SizeDialogs, FillContentsAndBlendReachTheFillAsOneStep)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    struct Case {
        int content;
        int blend;
        COLORREF expected; // at pixel (3, 2) of the patterned picture (3, 2, 7), alpha 132
        int alpha;
        int preserve; // the stored "Preserve Transparency": kept as it is, taking no part
    };
    const COLORREF foreground = platform::RGB(1, 2, 3), background = platform::RGB(200, 100, 50);
    // Content numbers are the dialog's stored choices: 0 white, 1 black, 2 the swatch, 3
    // foreground, 4 background, 6 transparent. 5 is the pattern, which has its own test. The start
    // alpha at (3, 2) is 100 + 10 * 3 + 2 = 132: a fill takes it to 255, while transparent takes
    // it to 0 and leaves the colour. The last three rows repeat earlier ones with the preserve
    // value stored as 1 and expect the same results.
    const Case cases[] = {
        { 0, 0, platform::RGB(255, 255, 255), 255, 0 },
        { 1, 0, platform::RGB(0, 0, 0), 255, 0 },
        { 2, 0, platform::RGB(10, 20, 30), 255, 0 },
        { 3, 0, foreground, 255, 0 },
        { 4, 0, background, 255, 0 },
        { 6, 0, platform::RGB(3, 2, 7), 0, 0 },
        { 0, 0, platform::RGB(255, 255, 255), 255, 1 },
        { 3, 0, foreground, 255, 1 },
        { 6, 0, platform::RGB(3, 2, 7), 0, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            std::to_string(c.content) + "/" + std::to_string(c.blend) + " trans " + std::to_string(c.preserve));
        platform::WriteProfileInt(kFillSection, "trans", c.preserve);
        CDibImage* image = patternedCanvas(8, 6, true);
        GetEngineSettings().foregroundColor = foreground;
        GetEngineSettings().backgroundColor = background;
        // The swatch's colour comes from the profile, as a chosen colour stored by an earlier OK.
        platform::WriteProfileInt(kFillSection, "color", static_cast<int>(platform::RGB(10, 20, 30)));
        const std::string before = layertest::Snapshot(doc);
        ASSERT_TRUE(open<CFillDlg>(43053, [&](CFillDlg& dialog) {
            // The table turns a content number into the id of its radio button. The ids don't
            // follow the content order, so content 1 clicks 982 and content 5 would click 981.
            control<QRadioButton>(dialog, std::vector { 980, 982, 1541, 8759, 8760, 981, 983 }[c.content])->click();
            control<QComboBox>(dialog, IDC_FILL_BLEND)->setCurrentIndex(c.blend);
            EXPECT_FALSE(control<QCheckBox>(dialog, IDC_FILL_PRESERVE)->isVisible());
            ok(dialog);
        }));
        image = doc.GetActiveImage();
        EXPECT_EQ(pixel(image, 3, 2), c.expected);
        EXPECT_EQ(image->GetAlpha(3, 2), c.alpha);
        EXPECT_EQ(doc.undoStepCount(), 1);
        doc.UndoSteps(true, true, nullptr);
        EXPECT_TRUE(layertest::Snapshot(doc) == before);
        EXPECT_EQ(platform::GetProfileInt(kFillSection, "content", -1), c.content);
        EXPECT_EQ(platform::GetProfileInt(kFillSection, "blend", -1), c.blend);
        EXPECT_EQ(platform::GetProfileInt(kFillSection, "trans", -1), c.preserve);
    }

    // The blend list's index picks the fill's paint mode: list index 7 (Difference) fills as
    // the fill of that index does, not as Normal.
    auto picture = [&] {
        std::ostringstream out;
        layertest::PutImage(out, doc.GetActiveImage());
        return out.str();
    };
    auto directFill = [&](int blend) {
        patternedCanvas(8, 6, true);
        doc.OnFill(CImageDoc::FillChoice { 0, 0, blend, 100 });
        return picture();
    };
    const std::string normal = directFill(0), difference = directFill(7);
    // Without this difference the last check would also pass for a dialog that ignored the blend
    // list.
    ASSERT_NE(normal, difference);
    patternedCanvas(8, 6, true);
    ASSERT_TRUE(open<CFillDlg>(43053, [&](CFillDlg& dialog) {
        control<QRadioButton>(dialog, IDC_FILL_WHITE)->click();
        control<QComboBox>(dialog, IDC_FILL_BLEND)->setCurrentIndex(7);
        ok(dialog);
    }));
    EXPECT_TRUE(picture() == difference);
}

TEST_F(SizeDialogs, FillOpensWithItsDefaultsAndKeepsItsPlaceInItsOwnSection)
{
    FillDialogValues values;
    CFillDlg dialog(doc, values);
    EXPECT_TRUE(control<QRadioButton>(dialog, IDC_FILL_WHITE)->isChecked());
    EXPECT_EQ(control<QLineEdit>(dialog, IDC_FILL_OPACITY)->text(), "100");
    EXPECT_EQ(control<QComboBox>(dialog, IDC_FILL_BLEND)->currentText(), "Normal");
    EXPECT_EQ(dialog.findChild<effects::CColorButton*>()->Colour(), 0xFFFFFFu);
    // The control keeps its tick although it isn't shown. The visibility check waits for show(),
    // because a child of a dialog that isn't shown is not visible in any case.
    EXPECT_TRUE(control<QCheckBox>(dialog, IDC_FILL_PRESERVE)->isChecked());
    dialog.show();
    EXPECT_FALSE(control<QCheckBox>(dialog, IDC_FILL_PRESERVE)->isVisible());
    dialog.grab().save(QString(TESS_BUILD_DIR) + "/fill_dialog.png");
    dialog.move(120, 90);
    // The position is stored as the dialog moves, with no OK or close in between.
    EXPECT_EQ(platform::GetProfileInt("fill", "x", 0), 120);
    EXPECT_EQ(platform::GetProfileInt("fill", "y", 0), 90);

    // An opacity out of range keeps the dialog open and the values as they were.
    type(control<QLineEdit>(dialog, IDC_FILL_OPACITY), "101");
    ok(dialog);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(values.opacity, 100);
}

TEST_F(SizeDialogs, FillUsesThePatternPickedInTheDialogOrSaysThereIsNone)
{
    LoadPatterns();
    ASSERT_GT(PatternCount(), 4);
    // What the pattern fill of index k gives.
    auto filled = [&](int k) {
        patternedCanvas(40, 30);
        CurrentPatternIndex() = k;
        doc.OnFill(CImageDoc::FillChoice { 5, 0, 0, 100 });
        return testsupport::BlockBytes(doc.GetActiveImage()->dib);
    };
    const auto second = filled(2), fourth = filled(4);
    // The two patterns must give different bytes, or the later match with fourth could not tell
    // the picked pattern from the one current at the start.
    ASSERT_NE(second, fourth);

    patternedCanvas(40, 30);
    CurrentPatternIndex() = 2;
    ASSERT_TRUE(open<CFillDlg>(43053, [&](CFillDlg& dialog) {
        control<QRadioButton>(dialog, IDC_FILL_PATTERN)->click();
        auto* picker = qobject_cast<CSelectorBase*>(dialog.PatternPicker());
        ASSERT_NE(picker, nullptr);
        // Picking entry 4 in the dialog has to win over index 2, which was current when it opened.
        picker->OnCellPicked(4, 4);
        ok(dialog);
    }));
    EXPECT_EQ(CurrentPatternIndex(), 4);
    EXPECT_EQ(testsupport::BlockBytes(doc.GetActiveImage()->dib), fourth);
    EXPECT_NE(GetPatternAt(ThePatternList(), 4)->image, nullptr) << "the list keeps its pattern";

    // No pattern at the current index: the message, and nothing changes.
    patternedCanvas(40, 30);
    const std::string before = layertest::Snapshot(doc);
    messages_.clear();
    ASSERT_TRUE(open<CFillDlg>(43053, [&](CFillDlg& dialog) {
        control<QRadioButton>(dialog, IDC_FILL_PATTERN)->click();
        // The current entry's picture is missing, as when its file could not be read.
        GetPatternAt(ThePatternList(), CurrentPatternIndex())->image.reset();
        ok(dialog);
    }));
    EXPECT_EQ(messages_, std::vector<std::string> { "Fails to get pattern" });
    EXPECT_TRUE(layertest::Snapshot(doc) == before);
    EXPECT_EQ(doc.undoStepCount(), 0);
    // The list and the current index are shared by the whole process, and one entry has just lost
    // its image, so the list is freed and the index goes back to its default for later tests.
    FreePatternList();
    CurrentPatternIndex() = kDefaultPatternIndex;
}

// Fill > Transparent through a soft selection: each pixel's alpha falls to at most 255 less the
// selection's value there and never rises, so what lies outside keeps its alpha (and its hidden
// colour stays hidden) and a half-transparent edge pixel gets no more opaque.
TEST_F(SizeDialogs, FillTransparentClearsThroughTheSelectionsShape)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    CDibImage* image = patternedCanvas(8, 6, true); // alpha 100 + 10 x + y
    // Alphas run up to 100 + 70 + 5 = 175, and column 0 gets 50, below what the soft ring allows,
    // to show that the fill does not raise alpha.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            image->SetAlpha(x, y, static_cast<std::uint8_t>(x == 0 ? 50 : 100 + 10 * x + y));
    // A soft disc: 255 in the middle, 100 around it, 0 beyond.
    auto selected = [](int x, int y) {
        // d counts steps across and down from (3, 3). At (6, 3) d is 3 and the value 100, so the
        // alpha limit is 255 - 100 = 155 and the old 163 falls to 155. At (5, 3) the old 153 is
        // already under the limit and stays.
        const int d = std::abs(x - 3) + std::abs(y - 3);
        return d <= 1 ? 255 : d <= 3 ? 100 : 0;
    };
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            doc.selection->mask->SetPixel(x, y, static_cast<std::uint8_t>(selected(x, y)));
    // The pixels went straight into the mask and not through the selection's own methods, so
    // bounds it has worked out earlier have to be dropped before the fill uses them.
    doc.selection->InvalidateBounds();
    const std::string before = layertest::Snapshot(doc);
    std::vector<int> alphas;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            alphas.push_back(image->GetAlpha(x, y));
    ASSERT_TRUE(open<CFillDlg>(43053, [&](CFillDlg& dialog) {
        control<QRadioButton>(dialog, IDC_FILL_TRANSPARENT)->click();
        ok(dialog);
    }));
    image = doc.GetActiveImage();
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) {
            const int was = alphas[std::size_t(y) * 8 + x];
            EXPECT_EQ(image->GetAlpha(x, y), std::min(was, 255 - selected(x, y))) << x << "," << y;
            EXPECT_EQ(pixel(image, x, y), platform::RGB(x, y, 7));
        }
    EXPECT_EQ(image->GetAlpha(0, 3), 50) << "an edge pixel of alpha 50 under 100 stays 50";
    EXPECT_EQ(doc.undoStepCount(), 1);
    doc.UndoSteps(true, true, nullptr);
    EXPECT_TRUE(layertest::Snapshot(doc) == before);
}

// ---- Trim ----

TEST_F(SizeDialogs, TrimTopAndLeftCutsTheKnownBorder)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    CDibImage* image = patternedCanvas(30, 20);
    image->FillColor(platform::RGB(255, 255, 255));
    // A white border of 5 on the left, 4 on top, 3 on the right and 2 at the bottom.
    for (int y = 4; y < 18; ++y)
        for (int x = 5; x < 27; ++x)
            image->SetPixel(x, y, platform::RGB(x, y, 7));
    doc.ClearHistory();
    const std::string before = layertest::Snapshot(doc);
    TrimDialogValues seen;
    ASSERT_TRUE(open<CTrimDlg>(43727, [&](CTrimDlg& dialog) {
        // Unticks two of the four sides; top and left keep their default ticks. Cutting 5 columns
        // and 4 rows gives 25 x 16, and the old pixel (5, 4) becomes the corner.
        control<QCheckBox>(dialog, IDC_TRIM_BOTTOM)->setChecked(false);
        control<QCheckBox>(dialog, IDC_TRIM_RIGHT)->setChecked(false);
        type(control<QLineEdit>(dialog, IDC_TRIM_FUZZ), "0");
        ok(dialog);
    }));
    EXPECT_EQ(platform::GetProfileInt(kTrimSection, "top", -1), 1);
    EXPECT_EQ(platform::GetProfileInt(kTrimSection, "bottom", -1), 0);
    EXPECT_EQ(platform::GetProfileInt(kTrimSection, "fuzz", -1), 0);
    EXPECT_EQ(doc.canvasWidth, 25);
    EXPECT_EQ(doc.canvasHeight, 16);
    EXPECT_EQ(pixel(doc.GetActiveImage(), 0, 0), platform::RGB(5, 4, 7));
    EXPECT_EQ(doc.undoStepCount(), 1);
    doc.UndoSteps(true, true, nullptr);
    EXPECT_TRUE(layertest::Snapshot(doc) == before);

    // The sides go to the command as their bits: top and left are 6.
    TrimDialogValues values;
    // The fuzziness of 0 expected below is the one stored by the OK above, as nothing is typed
    // here and the dialog's own default is 40.
    CTrimDlg dialog(values);
    control<QCheckBox>(dialog, IDC_TRIM_BOTTOM)->setChecked(false);
    control<QCheckBox>(dialog, IDC_TRIM_RIGHT)->setChecked(false);
    dialog.show();
    dialog.grab().save(QString(TESS_BUILD_DIR) + "/trim_dialog.png");
    ok(dialog);
    EXPECT_EQ(values.sides, 6);
    EXPECT_EQ(values.fuzziness, 0);
}

TEST_F(SizeDialogs, TrimRefusesToFlattenOnNoAndReportsNothingToTrim)
{
    patternedCanvas(30, 20);
    doc.AddLayer(CreateLayer(layertest::Patterned(30, 20, true), "Top", 100, 0, &doc), -1);
    doc.ClearHistory();
    const std::string before = layertest::Snapshot(doc);
    const auto previous = platform::SetMessageBoxHandler([](const std::string&, const std::string&, unsigned) {
        return platform::IDNO;
    });
    // With two layers the command asks before it flattens. IDNO has to end it before the dialog
    // comes up, so open() gives false and its empty script isn't reached.
    EXPECT_FALSE(open<CTrimDlg>(43727, [](CTrimDlg&) {}));
    // Put back before the second half, because the replacement records nothing and the check there
    // reads messages_.
    platform::SetMessageBoxHandler(previous);
    EXPECT_TRUE(layertest::Snapshot(doc) == before);

    // Every pixel differs from its neighbours: nothing is trimmed at fuzziness 0.
    patternedCanvas(30, 20);
    const std::string plain = layertest::Snapshot(doc);
    messages_.clear();
    ASSERT_TRUE(open<CTrimDlg>(43727, [&](CTrimDlg& dialog) {
        // Patterned pixels are (x, y, 7), so neighbours differ by 1. Fuzziness has to be typed as
        // 0, since the default tolerance of 40 is far above such a difference.
        type(control<QLineEdit>(dialog, IDC_TRIM_FUZZ), "0");
        ok(dialog);
    }));
    EXPECT_EQ(messages_, std::vector<std::string> { "Failed or nothing to be trimmed from the image" });
    EXPECT_TRUE(layertest::Snapshot(doc) == plain);
}

TEST_F(SizeDialogs, OutOfRangeProfileValuesGiveTheDefaults)
{
    platform::WriteProfileInt(kTrimSection, "fuzz", 999);
    platform::WriteProfileInt(kTrimSection, "corner", 7);
    platform::WriteProfileInt(kCanvasSection, "canvas position", 12);
    platform::WriteProfileInt(kCanvasSection, "wunit", 9);
    platform::WriteProfileInt(kResizeSection, "hunit", 9);
    // The dialogs are built after the profile is written, because the stored values are read on
    // opening. The canvas position, for example, has nine anchors, 0 to 8, so the stored 12 counts
    // as unset and gives the first.
    TrimDialogValues trim;
    CTrimDlg trimDialog(trim);
    EXPECT_EQ(control<QLineEdit>(trimDialog, IDC_TRIM_FUZZ)->text(), "40");
    EXPECT_TRUE(control<QRadioButton>(trimDialog, IDC_TRIM_TOP_LEFT)->isChecked());
    CanvasSizeValues canvas { 30, 20, 72 };
    CCanvasSizeDlg canvasDialog(nullptr, canvas);
    EXPECT_EQ(control<QComboBox>(canvasDialog, IDC_CANVAS_POSITION)->currentText(), "Upper Left Corner");
    EXPECT_EQ(control<QComboBox>(canvasDialog, IDC_SIZE_WIDTH_UNIT)->currentIndex(), kSizePixels);
    ResizeDialogValues resize { 30, 20, 0, 72 };
    CResizeDlg resizeDialog(nullptr, resize);
    EXPECT_EQ(control<QComboBox>(resizeDialog, IDC_SIZE_HEIGHT_UNIT)->currentIndex(), kResizePixels);
}

// ---- Canvas Size ----

TEST_F(SizeDialogs, CanvasSizeTakesCentimetresAndRefusesSizesItCannotMake)
{
    // Width, height and resolution. At 300 pixels an inch, 10 cm is 10 / 2.54 * 300 = 1181.1,
    // which is kept as 1181 pixels.
    CanvasSizeValues values { 300, 200, 300 };
    CCanvasSizeDlg dialog(nullptr, values);
    dialog.show();
    EXPECT_EQ(control<QLineEdit>(dialog, IDC_SIZE_WIDTH)->text(), "300");
    control<QComboBox>(dialog, IDC_SIZE_HEIGHT_UNIT)->setCurrentIndex(kSizeCm);
    type(control<QLineEdit>(dialog, IDC_SIZE_HEIGHT), "10");
    EXPECT_EQ(dialog.heightMeasure.pixels, 1181);
    EXPECT_EQ(dialog.widthMeasure.pixels, 300);
    dialog.grab().save(QString(TESS_BUILD_DIR) + "/canvas_size_dialog.png");

    // Refused with the dialog left open: zero, negative, no number, beyond what can be held.
    const struct {
        int unit;
        const char* text;
    } refused[] = { { kSizePixels, "0" }, { kSizePixels, "-5" }, { kSizePixels, "abc" }, { kSizeInches, "1e12" },
        { kSizePixels, "99999" } };
    for (const auto& r : refused) {
        messages_.clear();
        // The unit is chosen before the text, which is read in that unit: 1e12 is taken as inches
        // and comes to 3e14 pixels, more than a 32-bit int holds.
        control<QComboBox>(dialog, IDC_SIZE_WIDTH_UNIT)->setCurrentIndex(r.unit);
        type(control<QLineEdit>(dialog, IDC_SIZE_WIDTH), r.text);
        ok(dialog);
        EXPECT_TRUE(dialog.isVisible()) << r.text;
        EXPECT_EQ(messages_, std::vector<std::string> { "No zero width or height" }) << r.text;
    }
    EXPECT_EQ(values.width, 300);
    control<QComboBox>(dialog, IDC_SIZE_WIDTH_UNIT)->setCurrentIndex(kSizePixels);
    type(control<QLineEdit>(dialog, IDC_SIZE_WIDTH), "400");
    ok(dialog);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(values.width, 400);
    EXPECT_EQ(values.height, 1181);
    EXPECT_EQ(platform::GetProfileInt(kCanvasSection, "hunit", -1), kSizeCm);
}

TEST_F(SizeDialogs, EachAnchorPlacesThePictureWhereTheModelSaysAsOneStep)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    // The expected offsets come from numpy, independent of the code under test, so without it the
    // test is skipped and not failed.
    if (std::system("/usr/bin/python3 -c 'import numpy' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "numpy is not installed";
    // numpy: the old 20 x 14 picture's corner in a 27 x 9 canvas for anchors 0..8 (columns left,
    // centre, right; rows top, centre, bottom), halves truncated toward zero.
    const std::string script = "import numpy as n\n"
                               "d = n.array([27 - 20, 9 - 14])\n"
                               "for a in range(9):\n"
                               "    k = n.array([a // 3, a % 3])\n"
                               "    o = n.where(k == 0, 0, n.where(k == 2, d, n.trunc(d / 2))).astype(int)\n"
                               "    print(o[0], o[1])\n";
    // The script holds no single quotes, so it can stand inside the shell's. With d = (7, -5) the
    // halves truncate to 3 and -2: anchor 4, the centre, puts the corner at (3, -2), anchor 2,
    // bottom left, at (0, -5), and anchor 6, top right, at (7, 0).
    FILE* pipe = popen(("/usr/bin/python3 -c '" + script + "'").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::vector<std::pair<int, int>> offsets;
    // Reads until a line gives no pair. A script that fails midway leaves fewer than nine, which
    // the size check after pclose() catches.
    for (int x, y; std::fscanf(pipe, "%d %d", &x, &y) == 2;)
        offsets.emplace_back(x, y);
    pclose(pipe);
    ASSERT_EQ(offsets.size(), 9u);

    const COLORREF background = platform::RGB(9, 99, 199);
    for (int anchor = 0; anchor < 9; ++anchor)
        for (int contents : { 0, 1 }) {
            SCOPED_TRACE(std::to_string(anchor) + "/" + std::to_string(contents));
            patternedCanvas(20, 14);
            GetEngineSettings().backgroundColor = background;
            const std::string before = layertest::Snapshot(doc);
            ASSERT_TRUE(open<CCanvasSizeDlg>(43018, [&](CCanvasSizeDlg& dialog) {
                type(control<QLineEdit>(dialog, IDC_SIZE_WIDTH), "27");
                type(control<QLineEdit>(dialog, IDC_SIZE_HEIGHT), "9");
                control<QComboBox>(dialog, IDC_CANVAS_POSITION)->setCurrentIndex(anchor);
                control<QRadioButton>(dialog, contents ? IDC_CANVAS_BACKGROUND : IDC_CANVAS_WHITE)->click();
                ok(dialog);
            }));
            const CDibImage* image = doc.GetActiveImage();
            ASSERT_EQ(image->width, 27);
            ASSERT_EQ(image->height, 9);
            const auto [dx, dy] = offsets[anchor];
            const COLORREF fill = contents ? background : platform::RGB(255, 255, 255);
            for (int y = 0; y < 9; ++y)
                for (int x = 0; x < 27; ++x) {
                    // Maps a canvas pixel back to the old picture. For anchor 4, canvas (3, 0) is
                    // old (0, 2); a pixel outside the old 20 x 14 must have the fill colour.
                    // Patterned pixels hold their own coordinates, so a shift by one is seen.
                    // ASSERT stops at the first wrong pixel.
                    const int ox = x - dx, oy = y - dy;
                    const bool old = ox >= 0 && ox < 20 && oy >= 0 && oy < 14;
                    ASSERT_EQ(pixel(image, x, y), old ? platform::RGB(ox, oy, 7) : fill) << x << "," << y;
                }
            EXPECT_EQ(doc.undoStepCount(), 1);
            const std::string after = layertest::Snapshot(doc);
            doc.UndoSteps(true, true, nullptr);
            EXPECT_TRUE(layertest::Snapshot(doc) == before);
            doc.Redo();
            EXPECT_TRUE(layertest::Snapshot(doc) == after);
        }
}

TEST_F(SizeDialogs, RotateCanvasTakesTheSlidersAngleAndKeepsItsPlace)
{
    CRotateCanvasDlg dialog(nullptr);
    dialog.show();
    // Moving the slider sets both the angle and the edit. The slider holds whole numbers, so the
    // 12.5 below has to come through the edit.
    control<QSlider>(dialog, IDC_ROTATE_SLIDER)->setValue(-45);
    EXPECT_EQ(dialog.angle, -45.0);
    EXPECT_EQ(control<QLineEdit>(dialog, IDC_ROTATE_ANGLE)->text(), "-45");
    dialog.move(50, 60);
    EXPECT_EQ(platform::GetProfileInt("rotate canvas", "x", 0), 50);
    type(control<QLineEdit>(dialog, IDC_ROTATE_ANGLE), "12.5");
    control<QCheckBox>(dialog, IDC_ROTATE_ANTIALIAS)->setChecked(false);
    ok(dialog);
    EXPECT_EQ(dialog.angle, 12.5);
    EXPECT_FALSE(dialog.antialias);
}

// ---- Resize ----

TEST_F(SizeDialogs, ResizeTiesTheSidesBeepsAtRefusalsAndEstimates)
{
    int beeps = 0;
    // The handler refers to the local counter, so it must be replaced before the test returns; the
    // checks up to there are EXPECTs, which don't leave early.
    const auto previousBeep = platform::SetBeepHandler([&] { ++beeps; });
    ResizeDialogValues values { 1000, 800, 0, 72 };
    CResizeDlg dialog(nullptr, values);
    dialog.show();
    QLineEdit* width = control<QLineEdit>(dialog, IDC_SIZE_WIDTH);
    QLineEdit* height = control<QLineEdit>(dialog, IDC_SIZE_HEIGHT);
    EXPECT_EQ(control<QComboBox>(dialog, IDC_RESIZE_CONSTRAINT)->currentText(), "Width");
    EXPECT_EQ(control<QLabel>(dialog, IDC_RESIZE_FILE_SIZE)->text(), "");
    EXPECT_EQ(control<QLabel>(dialog, IDC_RESIZE_PRESENT_WIDTH)->text(), "1000");
    // The height follows the typing: 800 * 500 / 1000 = 400 once the last key is in, with both
    // sides at 50 percent.
    type(width, "500");
    EXPECT_EQ(height->text(), "400");
    EXPECT_EQ(dialog.Values().height.percent, 50.0);
    EXPECT_EQ(dialog.Values().width.percent, 50.0);
    EXPECT_EQ(control<QLabel>(dialog, IDC_RESIZE_ESTIMATE)->text(), "") << "no file, no estimate";
    // Changing the unit of the tied side converts its text and isn't an edit, so it causes no
    // beep.
    control<QComboBox>(dialog, IDC_SIZE_HEIGHT_UNIT)->setCurrentIndex(kResizePercent);
    EXPECT_EQ(height->text(), "50.00");
    EXPECT_EQ(beeps, 0);

    // The dependent side, and 0, beep and put the text back.
    type(height, "7");
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(height->text(), "50.00");
    paste(width, "0");
    EXPECT_EQ(beeps, 2);
    EXPECT_EQ(width->text(), "500");
    EXPECT_EQ(dialog.Values().width.measure.pixels, 500);

    // A size made 0 by a tiny percentage, a negative one and a huge one are refused on OK.
    control<QComboBox>(dialog, IDC_RESIZE_CONSTRAINT)->setCurrentIndex(kConstraintNone);
    for (const char* text : { "0.01", "-5", "1e12" }) {
        messages_.clear();
        // Index 1 is percent: 0.01 percent of 1000 pixels is 0.1, which comes to 0 pixels. The
        // texts are pasted because typing 0.01 would start with a lone 0, which the edit puts back
        // at once, as seen above.
        control<QComboBox>(dialog, IDC_SIZE_WIDTH_UNIT)->setCurrentIndex(std::string(text) == "0.01" ? 1 : 0);
        paste(width, text);
        ok(dialog);
        EXPECT_TRUE(dialog.isVisible()) << text;
        EXPECT_EQ(messages_, std::vector<std::string> { "No zero width or height" }) << text;
    }
    platform::SetBeepHandler(previousBeep);

    // The third value is the file's size in bytes. The estimate scales it by area: 1500 x 1000 is
    // a quarter of 3000 x 2000, so 2000000 becomes 500000.
    ResizeDialogValues file { 3000, 2000, 2000000, 72 };
    CResizeDlg estimating(nullptr, file);
    estimating.show();
    EXPECT_EQ(control<QLabel>(estimating, IDC_RESIZE_FILE_SIZE)->text().toStdString(), FormatSizeKB(2000000));
    type(control<QLineEdit>(estimating, IDC_SIZE_WIDTH), "1500");
    EXPECT_EQ(control<QLineEdit>(estimating, IDC_SIZE_HEIGHT)->text(), "1000");
    EXPECT_EQ(control<QLabel>(estimating, IDC_RESIZE_ESTIMATE)->text().toStdString(), FormatSizeKB(500000));
    estimating.grab().save(QString(TESS_BUILD_DIR) + "/resize_dialog.png");

    // Tying the width to the height makes it follow the height already shown.
    control<QComboBox>(estimating, IDC_RESIZE_CONSTRAINT)->setCurrentIndex(kConstraintNone);
    type(control<QLineEdit>(estimating, IDC_SIZE_HEIGHT), "500");
    EXPECT_EQ(control<QLineEdit>(estimating, IDC_SIZE_WIDTH)->text(), "1500");
    // The switch itself recomputes the width from the height in the edit: 3000 * 500 / 2000 = 750.
    // 750 x 500 is a sixteenth of the original area, hence 125000.
    control<QComboBox>(estimating, IDC_RESIZE_CONSTRAINT)->setCurrentIndex(kConstraintHeight);
    EXPECT_EQ(control<QLineEdit>(estimating, IDC_SIZE_WIDTH)->text(), "750");
    EXPECT_EQ(control<QLabel>(estimating, IDC_RESIZE_ESTIMATE)->text().toStdString(), FormatSizeKB(125000));
}

TEST_F(SizeDialogs, ResizeResamplesEverythingAsOneStepWithTheChosenQuality)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    const struct {
        int quality;
        // The list's order differs from the interpolation numbers: quality 0 stores 1 and quality
        // 1 stores 0, while 2 is 2.
        int interpolation;
    } qualities[] = { { 0, 1 }, { 1, 0 }, { 2, 2 } };
    for (const auto& q : qualities) {
        SCOPED_TRACE(q.quality);
        patternedCanvas(40, 30);
        doc.AddLayer(CreateLayer(layertest::Patterned(40, 30, true, true), "Top", 100, 0, &doc), -1);
        CChannel* saved = NewChannel(40, 30, "Saved", 50, nullptr, &doc);
        // Columns 20 to 39 and rows 10 to 29, which halve to 10 to 19 and 5 to 14, so (15, 10) is
        // inside. The selection's 20 x 10 corner halves to 10 x 5, which holds (5, 2) but not (5,
        // 10).
        saved->CombineRect(kChannelAdd, 20, 10, 20, 20);
        doc.savedChannels.push_back(saved);
        doc.selection->CombineRect(kChannelAdd, 0, 0, 20, 10);
        doc.ClearHistory();
        const std::string before = layertest::Snapshot(doc);
        ASSERT_TRUE(open<CResizeDlg>(43685, [&](CResizeDlg& dialog) {
            control<QComboBox>(dialog, IDC_RESIZE_CONSTRAINT)->setCurrentIndex(kConstraintWidth);
            type(control<QLineEdit>(dialog, IDC_SIZE_WIDTH), "20");
            type(control<QLineEdit>(dialog, IDC_RESIZE_RESOLUTION), "144");
            control<QComboBox>(dialog, IDC_RESIZE_QUALITY)->setCurrentIndex(q.quality);
            ok(dialog);
        }));
        EXPECT_EQ(GetEngineSettings().interpolation, q.interpolation);
        EXPECT_EQ(ScaleInterpolation, q.interpolation);
        EXPECT_EQ(doc.canvasWidth, 20);
        EXPECT_EQ(doc.canvasHeight, 15);
        EXPECT_EQ(doc.resolutionX, 144);
        for (const CSprite* layer : doc.layers.layers)
            EXPECT_EQ(layer->GetImage()->width, 20) << layer->name;
        // The same channel pointer is read after the command, so the resize has to change the
        // channel in place.
        EXPECT_EQ(saved->Width(), 20);
        EXPECT_EQ(saved->Value(15, 10), 255);
        EXPECT_EQ(doc.selection->Width(), 20);
        EXPECT_EQ(doc.selection->Value(5, 2), 255);
        EXPECT_EQ(doc.selection->Value(5, 10), 0);
        EXPECT_EQ(doc.undoStepCount(), 1);
        EXPECT_EQ(platform::GetProfileInt(LoadResCString(res::IDS_DEFAULT_SECTION).c_str(), "image quality", -1),
            q.quality);
        const std::string after = layertest::Snapshot(doc);
        doc.UndoSteps(true, true, nullptr);
        EXPECT_TRUE(layertest::Snapshot(doc) == before);
        doc.Redo();
        EXPECT_TRUE(layertest::Snapshot(doc) == after);
    }
    // The loop leaves both globals at 2, and later tests in the process would scale with that.
    GetEngineSettings().interpolation = 0;
    ScaleInterpolation = kInterpolationLinear;
}

} // namespace
} // namespace engine
