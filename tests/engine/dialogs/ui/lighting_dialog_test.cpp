// The Lighting dialog run from the editor's Filters menu: its opening values, OK lighting the
// image as the preview shows it, Cancel leaving it alone, the light colour kept, the preview
// relit once 100 ms after a burst of changes, the handle dragging the light, and the
// transparency cells.
#include "engine/dialogs/ui/CLightingDlg.h"

#include "engine/document/CImageDoc.h"
#include "engine/document/Sprite.h"
#include "engine/pixel/lighting.h"
#include "platform/profile.h"
#include "platform/ui/percentagectrl.h"
#include "tests/engine/dialogs/effect_model.h"
#include "tests/engine/dialogs/ui/editor_frame_fixture.h"
#include "tests/engine/document/layer_test_util.h"

#include "tests/support/window_waits.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include <tuple>

namespace engine {
namespace {

using effects::CColorButton;
using effects::CLightingDlg;
using platform::CPercentageCtrl;

class LightingDialog : public enginetest::EditorFrameFixture {
protected:
    // A document of the patterned picture (x, y, 7) shown in the editor; its layer's image.
    CDibImage* patternedCanvas(int width, int height, bool alpha = false)
    {
        OpenView(width, height);
        EXPECT_TRUE(doc && doc->activeLayer);
        doc->activeLayer->SetImage(layertest::Patterned(width, height, alpha, alpha));
        doc->ClearHistory();
        return doc->activeLayer->image;
    }
    // Chooses Lighting in the Filters menu; the script runs on the dialog inside its loop and
    // ends it. True when the dialog came up.
    bool run(const std::function<void(CLightingDlg&)>& script)
    {
        QApplication::processEvents();
        enginetest::ShowAndFocus(frame, doc);
        bool shown = false;
        enginetest::AnswerWhenModal(frame, [&](QDialog& modal) {
            auto* dialog = dynamic_cast<CLightingDlg*>(&modal);
            if (!dialog)
                return;
            shown = true;
            // The first paint lights the preview.
            EXPECT_TRUE(testwait::Exposed(dialog));
            dialog->PreviewFrame()->repaint();
            script(*dialog);
            if (dialog->isVisible())
                dialog->reject();
        });
        EXPECT_TRUE(enginetest::ChooseFromMenuBar(frame, { "Filte&rs", "E&ffects", "&Lighting..." }));
        return shown;
    }
    template <typename T> static T* control(QWidget& dialog, int id)
    {
        return dialog.findChild<T*>(QString::number(id));
    }
    static void ok(QWidget& dialog) { QTest::mouseClick(control<QPushButton>(dialog, 1), Qt::LeftButton); }
    static void cancel(QWidget& dialog) { QTest::mouseClick(control<QPushButton>(dialog, 2), Qt::LeftButton); }
    // The bar's first segment set to the value, as a drag of its boundary leaves it.
    static void slide(QWidget& dialog, int id, unsigned value)
    {
        auto* bar = control<CPercentageCtrl>(dialog, id);
        bar->SetItem(value, bar->item(0).label, 0, bar->item(0).colour);
        bar->SetItem(50 - value, {}, 1, bar->item(1).colour);
        emit bar->percentageChanged(0);
    }
    static std::vector<unsigned> barValues(QWidget& dialog)
    {
        std::vector<unsigned> values;
        for (int id : { 1716, 1654, 1717, 1655, 1656 }) {
            auto* bar = control<CPercentageCtrl>(dialog, id);
            values.push_back(bar->GetItemValue(0));
            EXPECT_EQ(bar->GetItemValue(0) + bar->GetItemValue(1), 50u) << id;
        }
        return values;
    }
    static void drag(QWidget* target, QPoint from, QPoint to)
    {
        QTest::mousePress(target, Qt::LeftButton, {}, from);
        QTest::mouseMove(target, to);
        QTest::mouseRelease(target, Qt::LeftButton, {}, to);
    }
    static std::vector<double> model(const char* question)
    {
        const auto answers = effecttest::ModelAnswers({ question });
        return answers.empty() ? std::vector<double> {} : answers.front();
    }
};

TEST_F(LightingDialog, OkLightsTheImageAsThePreviewShowsIt)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    // At 160 x 160 the preview shows the image pixel for pixel at (20, 20).
    CDibImage* image = patternedCanvas(160, 160);
    platform::WriteProfileInt("lighting", "color", static_cast<int>(platform::RGB(255, 255, 255)));
    std::vector<std::uint8_t> shown;
    ASSERT_TRUE(run([&](CLightingDlg& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Lighting");
        auto* type = control<QComboBox>(dialog, 1019);
        ASSERT_EQ(type->count(), 2);
        EXPECT_EQ(type->itemText(0), "Point");
        EXPECT_EQ(type->itemText(1), "Direct Sun");
        EXPECT_EQ(type->currentIndex(), 0);
        // Intensity, ambience, diffuse, mirror, glossy.
        EXPECT_EQ(barValues(dialog), std::vector<unsigned>({ 10, 3, 4, 6, 27 }));
        EXPECT_EQ(dialog.PreviewRenders(), 1);
        slide(dialog, 1654, 12);
        slide(dialog, 1656, 9);
        emit control<CColorButton>(dialog, 1403)->colourChosen(platform::RGB(200, 150, 40));
        drag(dialog.PreviewFrame(), QPoint(116, 84), QPoint(60, 150));
        ASSERT_TRUE(testwait::Until([&] { return dialog.PreviewRenders() >= 2; }));
        EXPECT_EQ(dialog.PreviewRenders(), 2);
        const CDibImage& preview = *LightingSettings.preview;
        for (int y = 0; y < 160; ++y)
            for (int x = 0; x < 160; ++x) {
                const std::uint8_t* p = preview.GetPixelAddress(20 + x, 20 + y);
                shown.insert(shown.end(), p, p + 3);
            }
        ok(dialog);
    }));
    EXPECT_EQ(doc->undoStepCount(), 1);
    EXPECT_EQ(doc->GetUndoText(), "Lighting");
    EXPECT_NEAR(LightingSettings.ambient, 1.2, 1e-12);
    EXPECT_EQ(LightingSettings.highlight, 9);
    EXPECT_EQ(platform::GetProfileInt("lighting", "color", -1), static_cast<int>(platform::RGB(200, 150, 40)));
    // The image blends the pixels around each point where the preview takes the nearest one,
    // and the preview rounds where the image keeps the whole part. Red and green step by one
    // level per pixel and the light at most doubles a colour: the two readings lie within two
    // levels of each other, and the rounding adds up to one.
    int differing = 0, changed = 0;
    for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 160; ++x) {
            const std::uint8_t* lit = image->GetPixelAddress(x, y);
            const std::uint8_t* seen = &shown[static_cast<std::size_t>(y * 160 + x) * 3];
            for (int c = 0; c < 3; ++c) {
                const int gap = seen[c] - lit[c];
                differing += gap != 0;
                ASSERT_TRUE(gap >= -2 && gap <= 3) << x << "," << y << " channel " << c << ": preview " << int(seen[c])
                                                  << ", image " << int(lit[c]);
            }
            changed += lit[0] != 7 || lit[1] != y || lit[2] != x;
        }
    EXPECT_GT(changed, 160 * 150);
    EXPECT_GT(differing, 0) << "the preview rounds where the image truncates";

    // Reopened: the values start afresh, the colour stays.
    ASSERT_TRUE(run([&](CLightingDlg& dialog) {
        EXPECT_EQ(barValues(dialog), std::vector<unsigned>({ 10, 3, 4, 6, 27 }));
        EXPECT_EQ(control<CColorButton>(dialog, 1403)->Colour(), platform::RGB(200, 150, 40));
        EXPECT_EQ(LightingSettings.lightPosition.x, 1.0);
        cancel(dialog);
    }));
}

// With ambience 1.0 and no light the lighting is the plain colour, so what OK writes and the
// preview shows are the image's own pixels as each reads them. Columns alternate dark and
// light: OK blends the two pixels around each point, the preview takes the nearest one.
TEST_F(LightingDialog, OkBlendsThePixelsAroundEachPointWhereThePreviewTakesTheNearest)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    constexpr int kWidth = 240;
    CDibImage* image = patternedCanvas(kWidth, 120);
    auto column = [](int x) { return x % 2 ? 250 : 10; };
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < kWidth; ++x)
            image->SetPixelRGB(x, y, platform::RGB(column(x), column(x), column(x)));
    ASSERT_TRUE(run([&](CLightingDlg& dialog) {
        const int rendered = dialog.PreviewRenders();
        slide(dialog, 1716, 0);
        slide(dialog, 1654, 10);
        ASSERT_TRUE(testwait::Until([&] { return dialog.PreviewRenders() > rendered; }));
        // The image fills 160 x 80 preview pixels at (20, 60); a sample between two columns
        // shows one of them, never a mix.
        const CDibImage& preview = *LightingSettings.preview;
        int mixed = 0;
        for (int y = 60; y < 140; y += 7)
            for (int x = 20; x < 180; ++x) {
                const int red = preview.GetPixelAddress(x, y)[2];
                mixed += red != 10 && red != 250;
            }
        EXPECT_EQ(mixed, 0);
        ok(dialog);
    }));
    ASSERT_EQ(doc->undoStepCount(), 1);
    // Pixel x lies at x - x / width in the image: between pixels x - 1 and x.
    for (const int x : { 0, 1, 24, 60, 119, 120, 180, 239 }) {
        SCOPED_TRACE(x);
        const double at = x - double(x) / kWidth;
        const int left = static_cast<int>(at);
        const double share = at - left;
        const double expected = x == 0 ? column(0) : column(left) * (1 - share) + column(left + 1) * share;
        for (const int y : { 0, 50, 119 })
            EXPECT_NEAR(image->GetPixelAddress(x, y)[2], expected, 1.5) << y;
    }
}

TEST_F(LightingDialog, CancelWritesNothing)
{
    CDibImage* image = patternedCanvas(90, 60);
    const auto before = testsupport::BlockBytes(image->dib);
    ASSERT_TRUE(run([&](CLightingDlg& dialog) {
        slide(dialog, 1717, 30);
        control<QComboBox>(dialog, 1019)->setCurrentIndex(1);
        emit control<CColorButton>(dialog, 1403)->colourChosen(platform::RGB(1, 2, 3));
        QTest::qWait(150);
        cancel(dialog);
    }));
    EXPECT_EQ(testsupport::BlockBytes(image->dib), before);
    EXPECT_EQ(doc->undoStepCount(), 0);
    EXPECT_EQ(platform::GetProfileInt("lighting", "color", -1), -1);
    EXPECT_FALSE(LightingSettings.preview) << "the preview goes with the dialog";
}

TEST_F(LightingDialog, ABurstOfChangesRelightsOnceAfterTheLast)
{
    patternedCanvas(50, 40);
    ASSERT_TRUE(run([&](CLightingDlg& dialog) {
        const int before = dialog.PreviewRenders();
        // No event runs between the moves, as in a drag faster than the relight's pause.
        for (unsigned v : { 5u, 6u, 7u, 8u, 9u })
            slide(dialog, 1716, v);
        QApplication::processEvents();
        EXPECT_EQ(dialog.PreviewRenders(), before) << "the relight waits for its pause";
        ASSERT_TRUE(testwait::Until([&] { return dialog.PreviewRenders() > before; }));
        QTest::qWait(250);
        EXPECT_EQ(dialog.PreviewRenders(), before + 1);
        EXPECT_NEAR(LightingSettings.diffuseIntensity, 0.9, 1e-12);
    }));
}

TEST_F(LightingDialog, DraggingTheHandleMovesTheLight)
{
    // Landscape: the image lies at (20, 73) 160 x 53 in the preview.
    patternedCanvas(300, 100);
    const std::vector<double> point = model("handle 200 200 300 100 0 1 0 1");
    const std::vector<double> pointTo = model("unproject 20 73 160 53 60 150 0.5 0.5 -0.25 1 0 1");
    const std::vector<double> sun = model("handle 200 200 300 100 1 -1 -1 1");
    const std::vector<double> sunTo = model("unproject 20 73 160 53 170 30 0.5 0.5 -0.25 -1 -1 1");
    ASSERT_EQ(point.size(), 2u);
    ASSERT_EQ(sunTo.size(), 2u);
    ASSERT_TRUE(run([&](CLightingDlg& dialog) {
        QWidget* preview = dialog.PreviewFrame();
        // A press beside the handle grabs nothing.
        drag(preview, QPoint(int(point[0]) + 9, int(point[1])), QPoint(10, 10));
        EXPECT_EQ(LightingSettings.lightPosition.x, 1.0);

        QTest::mousePress(preview, Qt::LeftButton, {}, QPoint(int(point[0]), int(point[1])));
        EXPECT_TRUE(dialog.Dragging());
        QTest::mouseMove(preview, QPoint(60, 150));
        QTest::mouseRelease(preview, Qt::LeftButton, {}, QPoint(60, 150));
        EXPECT_NEAR(LightingSettings.lightPosition.x, pointTo[0], 1e-9);
        EXPECT_NEAR(LightingSettings.lightPosition.y, pointTo[1], 1e-9);
        EXPECT_EQ(LightingSettings.lightPosition.z, 1.0);
        // Released: the mouse no longer carries the light.
        QTest::mouseMove(preview, QPoint(100, 100));
        EXPECT_NEAR(LightingSettings.lightPosition.x, pointTo[0], 1e-9);

        control<QComboBox>(dialog, 1019)->setCurrentIndex(1);
        EXPECT_EQ(LightingSettings.lightType, kLightDirectional);
        drag(preview, QPoint(int(sun[0]), int(sun[1])), QPoint(170, 30));
        EXPECT_NEAR(LightingSettings.lightDirection.x, sunTo[0], 1e-9);
        EXPECT_NEAR(LightingSettings.lightDirection.y, sunTo[1], 1e-9);
        EXPECT_EQ(LightingSettings.lightDirection.z, 1.0);
        EXPECT_NEAR(LightingSettings.lightPosition.x, pointTo[0], 1e-9) << "the point light stays put";
    }));
}

TEST_F(LightingDialog, TransparentPartsShowTheCheckerboard)
{
    CDibImage* image = patternedCanvas(160, 160, true);
    for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 160; ++x)
            image->SetAlpha(x, y, x < 80 ? 0 : 255);
    ASSERT_TRUE(run([&](CLightingDlg& dialog) {
        const int rendered = dialog.PreviewRenders();
        control<QComboBox>(dialog, 1019)->setCurrentIndex(1);
        ASSERT_TRUE(testwait::Until([&] { return dialog.PreviewRenders() > rendered; }));
        dialog.grab().save(QString(TESS_BUILD_DIR) + "/lighting_dialog.png");
        const QImage painted = dialog.PreviewFrame()->grab().toImage();
        // Cells of 16 anchored at the preview's corner, grey around the image.
        for (const auto& [x, y, grey] : { std::tuple { 20, 120, 102 }, { 31, 120, 102 }, { 32, 120, 153 },
                 { 99, 140, 102 }, { 20, 30, 102 }, { 10, 100, 200 }, { 190, 190, 200 } })
            EXPECT_EQ(painted.pixel(x, y), qRgb(grey, grey, grey)) << x << "," << y;
        // The opaque half is lit, not a cell.
        const QRgb lit = painted.pixel(150, 150);
        EXPECT_NE(lit, qRgb(153, 153, 153));
        EXPECT_NE(lit, qRgb(102, 102, 102));
    }));
}

} // namespace
} // namespace engine
