// Every road of the editor that changes a layer's pixels, run from its menu command, tool, dialog
// or bar on a layer with partly transparent pixels through an elliptical and through a feathered
// selection: the pixels the selection leaves out keep their colour and their alpha. And every
// adjustment dialog keeps what was edited in it through a click on the picture.
#include "engine/core/DibImage.h"
#include "engine/core/EngineSettings.h"
#include "engine/dialogs/document/DarkRoomAdjustments.h"
#include "engine/dialogs/document/FrameWork.h"
#include "engine/dialogs/ui/AdjustmentDialogs.h"
#include "engine/dialogs/ui/CAdjustmentDlg.h"
#include "engine/dialogs/ui/GraphAdjustDialogs.h"
#include "engine/document/BucketTool.h"
#include "engine/document/CEngineApp.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/CurvesTool.h"
#include "engine/document/DocTemplate.h"
#include "engine/document/Sprite.h"
#include "engine/pixel/channel.h"
#include "engine/pixel/tools.h"
#include "engine/ui/CDockChildWnd.h"
#include "engine/ui/CImageObjectView.h"
#include "engine/ui/CMainFrame.h"
#include "engine/ui/EngineWindows.h"
#include "platform/keystate.h"
#include "platform/profile.h"
#include "platform/screen.h"
#include "tests/engine/ui/focused_document.h"
#include "tests/engine/ui/ui_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace engine {
namespace {

constexpr int kWidth = 40, kHeight = 30;

class PixelRoads : public enginetest::UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        frame = enginetest::StartEditorFrame();
        ASSERT_NE(frame, nullptr);
        platform::SetScreenSizeProvider([] { return platform::ScreenSize { 800, 600 }; });
    }
    void TearDown() override
    {
        ActiveToolFree();
        TheDarkRoom().Undo();
        platform::SetScreenSizeProvider({});
        StopEngineWithWindows();
        UiFixture::TearDown();
    }

public:
    // A document whose layer has colours of every kind and alpha from 0 to 255, the selection
    // an ellipse inside it, feathered or not.
    CImageDoc* Open(bool feathered)
    {
        CImageDoc* doc = enginetest::OpenFocused(frame, kWidth, kHeight);
        CDibImage* image = doc->GetActiveImage();
        EXPECT_TRUE(image->alpha || image->CreateAlpha(255));
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                image->SetPixelRGB(
                    x, y, platform::RGB((x * 37 + y * 11) % 256, (x * 13 + y * 29) % 256, (x * y) % 256));
                image->SetAlpha(x, y, static_cast<std::uint8_t>((x * 23 + y * 41) % 256));
            }
        doc->selection->CombineEllipse(kChannelReplace, 10, 7, 20, 15, true);
        if (feathered)
            doc->selection->Feather(doc->selection, 3, 3, kChannelReplace, 0, 0);
        doc->ClearHistory();
        return doc;
    }
    CImageObjectView* View(CImageDoc* doc) { return static_cast<CDockChildWnd*>(doc->frame)->view(); }
    // The client point of canvas pixel (x, y), the document's window large enough to show it all.
    QPoint ClientOf(CImageDoc* doc, int x, int y)
    {
        frame->resize(1200, 1000);
        static_cast<CDockChildWnd*>(doc->frame)->resize(500, 400);
        QApplication::processEvents();
        return View(doc)->CanvasToClient(x, y);
    }

    // The command through the frame; any dialog it shows, modal or not, is confirmed with OK as
    // it stands (after `edit`, when given).
    void Run(unsigned id, const std::function<void(QDialog&)>& edit = {})
    {
        std::map<QDialog*, int> pressed;
        const auto confirm = [&] {
            for (QWidget* window : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QDialog*>(window);
                if (!dialog || !dialog->isVisible())
                    continue;
                // A dialog that refuses its values three times is given up.
                if (++pressed[dialog] > 3) {
                    dialog->reject();
                    continue;
                }
                if (pressed[dialog] == 1 && edit)
                    edit(*dialog);
                if (auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("1")))
                    ok->click();
                else
                    dialog->accept();
            }
        };
        QTimer poll;
        poll.setInterval(0);
        QObject::connect(&poll, &QTimer::timeout, confirm);
        poll.start();
        frame->RouteCommand(id);
        poll.stop();
        QApplication::processEvents();
        confirm();
        QApplication::processEvents();
    }

    CMainFrame* frame = nullptr;
};

struct Pixel {
    platform::COLORREF colour;
    int alpha;
    bool operator==(const Pixel&) const = default;
};

std::vector<Pixel> PixelsOf(const CDibImage& image)
{
    std::vector<Pixel> out;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            platform::COLORREF c = 0;
            image.GetPixelRGB(x, y, &c);
            out.push_back({ c, image.alpha ? image.GetAlpha(x, y) : 255 });
        }
    return out;
}

struct Road {
    const char* name;
    // Runs the road on the document; for a road that moves the picture (a frame around it),
    // where the picture's top left corner went.
    std::function<QPoint(PixelRoads&, CImageDoc*)> run;
    // False for a dialog whose values as it opens change nothing.
    bool changesInside = true;
    // A fill with a colour or pattern: every fully selected pixel that was not opaque ends more
    // opaque (a fill on transparent pixels fills them).
    bool fillsTransparentPixels = false;
};

} // namespace

// What is outside the selection stays as it was, colour and alpha, on every road; a frame
// around the picture keeps the picture as it was where it put it.
TEST_F(PixelRoads, EveryRoadKeepsThePixelsOutsideTheSelection)
{
    const auto command = [](unsigned id, std::function<void(QDialog&)> edit = {}) {
        return [id, edit](PixelRoads& t, CImageDoc*) {
            t.Run(id, edit);
            return QPoint();
        };
    };
    const auto fill = [](int content) {
        return [content](PixelRoads& t, CImageDoc*) {
            platform::WriteProfileInt("fill", "content", content);
            // "Preserve Transparency" as it is stored by default: ticked, and taking no part.
            platform::WriteProfileInt("fill", "trans", 1);
            platform::WriteProfileInt("fill", "opacity", 70);
            t.Run(43053);
            return QPoint();
        };
    };
    const auto typeInto = [](int id, const char* text) {
        return [id, text](QDialog& dialog) {
            if (auto* edit = dialog.findChild<QLineEdit*>(QString::number(id))) {
                edit->selectAll();
                QTest::keyClicks(edit, text);
            }
        };
    };
    const auto bucket = [](int setting, int contiguous) {
        return [setting, contiguous](PixelRoads& t, CImageDoc* doc) {
            platform::WriteProfileInt("fill", "fill", setting);
            BucketContiguous = contiguous;
            CImageObjectView* view = t.View(doc);
            EXPECT_TRUE(view->OnToolCommand(43644));
            // A seed inside the ellipse whose colour runs on beyond it.
            const QPoint at = t.ClientOf(doc, 20, 14);
            QTest::mouseClick(view, Qt::LeftButton, {}, at);
            BucketContiguous = 0;
            return QPoint();
        };
    };
    const auto darkRoom = [](int value) {
        return [value](PixelRoads&, CImageDoc*) {
            TheDarkRoom().SetValue(value, 60);
            TheDarkRoom().Commit();
            return QPoint();
        };
    };
    const auto frameOf = [](int kind) {
        return [kind](PixelRoads& t, CImageDoc*) {
            t.Run(43725, [kind](QDialog& dialog) {
                if (auto* type = dialog.findChild<QComboBox*>(QStringLiteral("1019")))
                    type->setCurrentIndex(kind);
            });
            return QPoint(6, 6); // the dialog's frame width and height
        };
    };
    const std::vector<Road> roads = {
        { "Fill white", fill(0), true, true },
        { "Fill black", fill(1), true, true },
        { "Fill colour", fill(2), true, true },
        { "Fill foreground", fill(3), true, true },
        { "Fill background", fill(4), true, true },
        { "Fill pattern", fill(5), true, true },
        { "Fill transparent", fill(6) },
        { "Bucket, contiguous", bucket(0, 1) },
        { "Bucket, by colour", bucket(0, 0) },
        { "Bucket clear, contiguous", bucket(5, 1) },
        { "Bucket clear, by colour", bucket(5, 0) },
        { "Add Frame", frameOf(kFrameAddFrame) },
        { "Add Border", frameOf(kFrameAddBorder) },
        { "Brightness/Contrast", command(8704, typeInto(101, "40")) },
        { "Color Balance", command(8700, typeInto(101, "40")) },
        { "Hue/Saturation", command(8705, typeInto(101, "90")) },
        { "Posterize", command(8729, typeInto(101, "4")) },
        { "Threshold", command(43714, typeInto(1560, "100")) },
        { "Levels", command(8698, typeInto(1561, "60")) },
        { "Dark room brightness", darkRoom(kBrightness) },
        { "Dark room contrast", darkRoom(kContrast) },
        { "Dark room cyan-red", darkRoom(kCyanRed) },
        { "Dark room hue", darkRoom(kHue) },
        { "Dark room saturation", darkRoom(kSaturation) },
        { "Dark room backlighting", darkRoom(kBacklightingAmount) },
        { "Dark room fill flash", darkRoom(kFillFlashAmount) },
        { "Dark room old photo",
            [](PixelRoads&, CImageDoc*) {
                TheDarkRoom().OldPhoto();
                return QPoint();
            } },
        { "Auto Levels", command(8794) },
        { "Auto Contrast", command(43784) },
        { "Reduce Noise", command(43717) },
        { "Smart Sharpen", command(8828), false },
        { "Backlighting", command(8831), false },
        { "Fill Flash", command(8832), false },
        { "Old Photo", command(8829) },
        { "Black and White", command(32814) },
        { "Desaturate", command(8728) },
        { "Equalize", command(43696) },
        { "Invert", command(32807) },
        { "Blur", command(33017) },
        { "Gaussian Blur", command(43783) },
        { "Motion Blur", command(43817) },
        { "Smooth", command(43713) },
        { "Median", command(43715) },
        { "Despeckle", command(43782) },
        { "Add Noise", command(43698) },
        { "Watercolor", command(43723) },
        { "Sharpen", command(8756) },
        { "Unsharp Mask", command(43709) },
        { "Find Edges", command(33013) },
        { "Emboss", command(43718) },
        { "Bump Map", command(8712) },
        // Lighting lights the whole layer whatever is selected (its own test holds it so); it is
        // left out here until that is decided.
        { "Solarize", command(43721) },
        { "Oil Paint", command(43716) },
        { "Charcoal", command(43720) },
        { "Twirl", command(43711) },
        { "Wave", command(43710) },
        { "Pinch", command(43722) },
        { "Mean", command(32853) },
        { "Horizontal Edges", command(33014) },
        { "Vertical Edges", command(33015) },
        { "Emboss Edges", command(43707) },
        { "Detect Edges", command(43719) },
    };
    for (bool feathered : { false, true })
        for (const Road& road : roads) {
            SCOPED_TRACE(std::string(road.name) + (feathered ? ", feathered" : ", elliptical"));
            CImageDoc* doc = Open(feathered);
            CSprite* layer = doc->activeLayer;
            ASSERT_NE(layer, nullptr);
            const std::vector<Pixel> before = PixelsOf(*layer->image);
            std::vector<std::uint8_t> selected;
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x)
                    selected.push_back(*doc->selection->mask->GetPixelAddress(x, y));
            const QPoint placed = road.run(*this, doc);

            const CDibImage* image = layer->image;
            const std::vector<Pixel> after = PixelsOf(*image);
            if (!placed.isNull()) {
                // The whole picture, where the frame put it.
                int moved = 0;
                for (int y = 0; y < kHeight; ++y)
                    for (int x = 0; x < kWidth; ++x)
                        moved += !(after[std::size_t(y + placed.y()) * image->width + x + placed.x()]
                            == before[std::size_t(y) * kWidth + x]);
                EXPECT_EQ(image->width, kWidth + 2 * placed.x());
                EXPECT_EQ(moved, 0) << "pixels of the picture changed by the frame";
            } else {
                ASSERT_EQ(image->width, kWidth);
                ASSERT_EQ(image->height, kHeight);
                int outside = 0, inside = 0;
                for (std::size_t i = 0; i < before.size(); ++i) {
                    if (after[i] == before[i])
                        continue;
                    ++(selected[i] == 0 ? outside : inside);
                }
                EXPECT_EQ(outside, 0) << "pixels outside the selection changed";
                if (road.changesInside)
                    EXPECT_GT(inside, 0) << "the road changed nothing";
                if (road.fillsTransparentPixels) {
                    int kept = 0;
                    for (std::size_t i = 0; i < before.size(); ++i)
                        kept += selected[i] == 255 && before[i].alpha < 255 && after[i].alpha <= before[i].alpha;
                    EXPECT_EQ(kept, 0) << "selected pixels the fill left as transparent as they were";
                }
            }
            ActiveToolFree();
            TheDarkRoom().Undo();
            doc->SetModifiedFlag(false);
            TheEngineApp()->docTemplate()->CloseDocument(doc);
            QApplication::processEvents();
        }
}

// Each adjustment dialog: a value edited, then a click on the picture. Curves keeps its curves,
// its channel and its preview through the click, which picks the colour under it, and OK applies
// what was edited as one step. Under the other dialogs the click is the marquee's: the dialog
// ends first, as choosing another tool ends it, and the click's selection step is its own.
TEST_F(PixelRoads, AClickOnThePictureEndsAnAdjustmentDialogButCurvesPicks)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    struct Row {
        int type;
        unsigned command;
        int editId;
        const char* value;
    } rows[] = {
        { kToolBrightnessContrast, 8704, 101, "40" },
        { kToolColorBalance, 8700, 101, "40" },
        { kToolHueSaturation, 8705, 101, "90" },
        { kToolPosterize, 8729, 101, "4" },
        { kToolThreshold, 43714, 1560, "100" },
        { kToolLevels, 8698, 1561, "60" },
        { kToolCurves, 8696, 0, nullptr },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.command);
        CImageDoc* doc = enginetest::OpenFocused(frame, kWidth, kHeight);
        CDibImage* image = doc->GetActiveImage();
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                image->SetPixelRGB(x, y, platform::RGB(x * 6, y * 8, (x * 7 + y * 13) % 256));
        doc->ClearHistory();
        const std::vector<Pixel> original = PixelsOf(*image);
        ASSERT_TRUE(frame->RouteCommand(row.command));
        CAdjustmentDlg* dialog = AdjustmentDialogOf(row.type);
        ASSERT_NE(dialog, nullptr);
        if (row.type == kToolCurves) {
            auto* curves = static_cast<CCurvesDlg*>(dialog);
            curves->channelList->setCurrentIndex(1);
            const QPoint from = curves->graphFrame->mapTo(curves, QPoint(3 + 128, 3 + 128));
            QTest::mousePress(curves, Qt::LeftButton, {}, from);
            QTest::mouseMove(curves, from + QPoint(0, -60));
            QTest::mouseRelease(curves, Qt::LeftButton, {}, from + QPoint(0, -60));
        } else {
            auto* edit = dialog->findChild<QLineEdit*>(QString::number(row.editId));
            ASSERT_NE(edit, nullptr);
            edit->selectAll();
            QTest::keyClicks(edit, row.value);
        }
        const std::vector<Pixel> edited = PixelsOf(*doc->GetActiveImage());
        ASSERT_NE(edited, original);

        CImageObjectView* view = View(doc);
        QTest::mouseClick(view, Qt::LeftButton, {}, ClientOf(doc, 12, 8));
        if (row.type == kToolCurves) {
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_EQ(PixelsOf(*doc->GetActiveImage()), edited) << "the preview went with the click";
            auto* curves = static_cast<CCurvesDlg*>(dialog);
            EXPECT_EQ(curves->channelList->currentIndex(), 1);
            EXPECT_NE(CurvesDialogRecord()->state.curve[1][128], 128) << "the curve went back to the diagonal";
            EXPECT_NE(CurvesDialogRecord()->state.picked[1], 0) << "the click picks a colour";
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
            EXPECT_FALSE(dialog->isVisible());
            EXPECT_EQ(PixelsOf(*doc->GetActiveImage()), edited);
            EXPECT_EQ(doc->undoRecords().size(), 1u);
        } else {
            EXPECT_FALSE(dialog->isVisible()) << "the dialog stayed open under the marquee's click";
            EXPECT_EQ(PixelsOf(*doc->GetActiveImage()), original) << "the preview stayed";
            ASSERT_EQ(doc->undoRecords().size(), 1u) << "the click's selection step";
            EXPECT_EQ(doc->undoRecords().back()->description, "Select");
        }
        doc->SetModifiedFlag(false);
        TheEngineApp()->docTemplate()->CloseDocument(doc);
        QApplication::processEvents();
    }
}

// Once an adjustment dialog's OK has made its step, a click on the picture starts nothing hidden:
// a command after it records its own step, and Undo takes that step and then the adjustment's
// back.
TEST_F(PixelRoads, AClickAfterAnAdjustmentsOkLeavesTheNextCommandItsUndo)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    const struct {
        int type;
        QStringList menu;
    } rows[] = {
        { kToolCurves, { "&Adjust/Enhance", "&Curves..." } },
        { kToolThreshold, { "&Adjust/Enhance", "A&djust", "&Threshold..." } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.type);
        CImageDoc* doc = enginetest::OpenFocused(frame, kWidth, kHeight);
        CDibImage* image = doc->GetActiveImage();
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                image->SetPixelRGB(x, y, platform::RGB(x * 6, y * 8, (x * 7 + y * 13) % 256));
        doc->ClearHistory();
        const std::vector<Pixel> original = PixelsOf(*image);
        ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, row.menu));
        CAdjustmentDlg* dialog = AdjustmentDialogOf(row.type);
        ASSERT_NE(dialog, nullptr);
        if (row.type == kToolCurves) {
            auto* curves = static_cast<CCurvesDlg*>(dialog);
            const QPoint from = curves->graphFrame->mapTo(curves, QPoint(3 + 128, 3 + 128));
            QTest::mousePress(curves, Qt::LeftButton, {}, from);
            QTest::mouseMove(curves, from + QPoint(0, -60));
            QTest::mouseRelease(curves, Qt::LeftButton, {}, from + QPoint(0, -60));
        }
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
        ASSERT_FALSE(dialog->isVisible());
        const std::vector<Pixel> adjusted = PixelsOf(*doc->GetActiveImage());
        ASSERT_NE(adjusted, original);

        // The click is the current tool's (a paint tool paints its own step).
        enginetest::ClickPicture(frame, doc, ClientOf(doc, 12, 8));
        EXPECT_FALSE(dialog->isVisible());
        const std::vector<Pixel> clicked = PixelsOf(*doc->GetActiveImage());
        const int steps = doc->undoStepCount();
        ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&Adjust/Enhance", "A&djust", "&Invert" }));
        EXPECT_NE(PixelsOf(*doc->GetActiveImage()), clicked);
        EXPECT_EQ(doc->undoStepCount(), steps + 1) << "the command after the click recorded no step";
        enginetest::PressKey(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_TRUE(PixelsOf(*doc->GetActiveImage()) == clicked) << "Undo did not take the command back";
        doc->SetModifiedFlag(false);
        TheEngineApp()->docTemplate()->CloseDocument(doc);
        QApplication::processEvents();
    }
}

// The gradient tool chosen by its key and dragged on the picture: left of the start the
// foreground colour, past the end the background colour, half-way between them in the middle, as
// one "Gradient" step; with Ctrl a drag a few degrees off the vertical runs straight down.
TEST_F(PixelRoads, TheGradientToolLaysADraggedGradientAsOneStep)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    CImageDoc* doc = enginetest::OpenFocused(frame, kWidth, kHeight);
    doc->ClearHistory();
    GetEngineSettings().foregroundColor = platform::RGB(0, 0, 0);
    GetEngineSettings().backgroundColor = platform::RGB(255, 255, 255);
    enginetest::ClickPicture(frame, doc, ClientOf(doc, 1, 1));
    enginetest::PressKey(Qt::Key_G, Qt::ShiftModifier);
    ASSERT_TRUE(ActiveTool() && ActiveTool()->type == kToolBlend);
    CImageObjectView* view = View(doc);
    const auto drag = [view, doc, this](QPoint from, QPoint to, Qt::KeyboardModifiers keys) {
        QTest::mousePress(view, Qt::LeftButton, keys, ClientOf(doc, from.x(), from.y()));
        // The moves carry the keys held, as the moves of a hand holding them do.
        QTest::mouseEvent(QTest::MouseMove, view, Qt::NoButton, keys,
            ClientOf(doc, (from.x() + to.x()) / 2, (from.y() + to.y()) / 2));
        QTest::mouseEvent(QTest::MouseMove, view, Qt::NoButton, keys, ClientOf(doc, to.x(), to.y()));
        QTest::mouseRelease(view, Qt::LeftButton, keys, ClientOf(doc, to.x(), to.y()));
        QApplication::processEvents();
    };
    const auto grey = [doc](int x, int y) {
        platform::COLORREF c = 0;
        doc->GetActiveImage()->GetPixelRGB(x, y, &c);
        return int(platform::GetGValue(c));
    };
    const int steps = doc->undoStepCount();
    drag({ 10, 15 }, { 30, 15 }, {});
    EXPECT_EQ(doc->undoStepCount(), steps + 1);
    EXPECT_EQ(doc->GetUndoText(), "Gradient");
    EXPECT_EQ(grey(2, 3), 0);
    EXPECT_EQ(grey(38, 27), 255);
    EXPECT_NEAR(grey(20, 9), 127, 1);
    EXPECT_EQ(grey(20, 0), grey(20, 29)) << "a horizontal drag shades columns";

    drag({ 20, 2 }, { 22, 27 }, Qt::ControlModifier);
    EXPECT_EQ(doc->undoStepCount(), steps + 2);
    EXPECT_EQ(grey(0, 14), grey(39, 14)) << "the snapped drag shades rows";
    EXPECT_LT(grey(5, 3), grey(5, 25));
    ActiveToolFree();
    doc->SetModifiedFlag(false);
    TheEngineApp()->docTemplate()->CloseDocument(doc);
    QApplication::processEvents();
}

// Alt with an arrow key, with the move tool: the outline moves (a selection is floated first, which
// leaves the outline empty). An empty outline stays empty, so the pencil then paints as it does
// with nothing selected, and its step changes the picture.
TEST_F(PixelRoads, PaintingStillPaintsAfterAltArrow)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    for (bool selected : { false, true }) {
        SCOPED_TRACE(selected ? "a rectangle selected" : "nothing selected");
        CImageDoc* doc = enginetest::OpenFocused(frame, kWidth, kHeight);
        CImageObjectView* view = View(doc);
        const QPoint from = ClientOf(doc, 5, 5), to = ClientOf(doc, 30, 20);
        (void)view->grab();
        if (selected) {
            ASSERT_TRUE(view->OnToolCommand(43646)); // the rectangle marquee
            QTest::mousePress(view, Qt::LeftButton, {}, ClientOf(doc, 10, 8));
            QTest::mouseMove(view, ClientOf(doc, 20, 16));
            QTest::mouseRelease(view, Qt::LeftButton, {}, ClientOf(doc, 20, 16));
            ASSERT_FALSE(doc->selection->IsEmpty());
        }
        ASSERT_TRUE(view->OnToolCommand(43798)); // the move tool
        // Alt held while the arrow key goes to the focused picture (the offscreen platform
        // reports no modifier keys of its own).
        ASSERT_EQ(QApplication::focusWidget(), view);
        const platform::KeyStateSource kept
            = platform::SetKeyStateSource([](int key) { return key == platform::kVkMenu; });
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left, Qt::AltModifier);
        platform::SetKeyStateSource(kept);
        if (!selected) {
            // Nothing was selected: nothing is now.
            EXPECT_TRUE(doc->selection->IsEmpty());
            int anything = 0;
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x)
                    anything += *doc->selection->mask->GetPixelAddress(x, y) != 0;
            EXPECT_EQ(anything, 0);
        }

        ASSERT_TRUE(view->OnToolCommand(43638)); // the pencil
        platform::WriteProfileInt("pencil", "opacity", 100);
        GetEngineSettings().foregroundColor = platform::RGB(250, 10, 10);
        CDibImage* image = doc->GetActiveImage();
        const std::vector<Pixel> before = PixelsOf(*image);
        QTest::mousePress(view, Qt::LeftButton, {}, from);
        QTest::mouseMove(view, to);
        QTest::mouseRelease(view, Qt::LeftButton, {}, to);
        EXPECT_NE(PixelsOf(*doc->GetActiveImage()), before) << "the stroke painted nothing";
        EXPECT_EQ(doc->GetUndoText(), "Pencil");
        ActiveToolFree();
        doc->SetModifiedFlag(false);
        TheEngineApp()->docTemplate()->CloseDocument(doc);
        QApplication::processEvents();
    }
}

} // namespace engine
