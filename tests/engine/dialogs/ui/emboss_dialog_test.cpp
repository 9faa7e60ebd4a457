// The Emboss and Bump Map dialog: each mode's profile section and defaults, the map choice
// that starts on "Same image" every time, and, from the editor's menu, the clipboard's picture
// as the map (odd sizes and depths too, the editor's own copy with its transparency) or the
// image itself without one; the shared window position.
#include "engine/dialogs/ui/CEmbossDlg.h"
#include "engine/document/CImageDoc.h"
#include "tests/engine/dialogs/ui/editor_frame_fixture.h"
#include "tests/engine/dialogs/ui/effect_test_support.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace engine {
namespace {

using effects::CFilterPreviewDlg;

class EmbossDialog : public effecttest::EffectDialogFixture {
protected:
    static QString text(QWidget& dialog, int id) { return control<QLineEdit>(dialog, id)->text(); }
    static void ok(QWidget& dialog) { QTest::mouseClick(control<QPushButton>(dialog, 1), Qt::LeftButton); }
};

TEST_F(EmbossDialog, EachModeStartsFromItsOwnSectionAndWritesItOnOk)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    patternedCanvas(40, 30);
    struct Mode {
        void (CImageDoc::*command)();
        const char* title;
        const char* angle;
        const char* flagText;
        bool mapShown;
        const char* section;
        const char* flagKey;
    };
    for (const Mode& mode : { Mode { &CImageDoc::OnEmboss, "Emboss", "30", "Color shading", false, "emboss", "color" },
             Mode { &CImageDoc::OnBumpMap, "Bump Map", "135", "Invert bump map", true, "bumpmap", "invert" } }) {
        SCOPED_TRACE(mode.title);
        ASSERT_TRUE(drive<CFilterPreviewDlg>([&] { (doc.*mode.command)(); }, [&](CFilterPreviewDlg& dialog) {
            EXPECT_EQ(dialog.windowTitle(), mode.title);
            EXPECT_EQ(text(dialog, 118), mode.angle);
            EXPECT_EQ(text(dialog, 101), "20");
            EXPECT_EQ(text(dialog, 102), "45");
            EXPECT_EQ(control<QCheckBox>(dialog, 1339)->text(), mode.flagText);
            EXPECT_FALSE(control<QCheckBox>(dialog, 1339)->isChecked());
            EXPECT_EQ(control<QComboBox>(dialog, 1019)->isVisible(), mode.mapShown);
            EXPECT_EQ(dialog.PositionSection(), "emboss");
            EXPECT_EQ(dialog.PreviewRuns(), 1);
            control<QCheckBox>(dialog, 1339)->click();
            ok(dialog);
        }));
        EXPECT_EQ(platform::GetProfileInt(mode.section, "angle", 0), std::atoi(mode.angle));
        EXPECT_EQ(platform::GetProfileInt(mode.section, mode.flagKey, 0), 1);
        EXPECT_EQ(doc.undoStepCount(), 1);
        doc.UndoSteps(true, true, nullptr);
    }
}

TEST_F(EmbossDialog, StoredValuesOutOfRangeAreBroughtIntoRange)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    platform::WriteProfileInt("emboss", "depth", 0);
    platform::WriteProfileInt("emboss", "height", 5000);
    platform::WriteProfileInt("emboss", "angle", 99999);
    patternedCanvas(1, 1);
    drive<CFilterPreviewDlg>([&] { doc.OnEmboss(); }, [&](CFilterPreviewDlg& dialog) {
        EXPECT_EQ(text(dialog, 101), "20");
        EXPECT_EQ(text(dialog, 102), "90");
        EXPECT_EQ(text(dialog, 118), "360");
        ok(dialog);
    });
    EXPECT_EQ(doc.undoStepCount(), 1);
}

// Bump Map from the editor's menu, the clipboard chosen as its map: the map is what Paste would
// put in, the editor's own clipboard record with its transparency or another program's picture.
class BumpMapInTheEditor : public enginetest::EditorFrameFixture {
protected:
    void bumpMapFromTheClipboard()
    {
        enginetest::AnswerWhenModal(frame, [](QDialog& dialog) {
            auto* map = dialog.findChild<QComboBox*>("1019");
            ASSERT_NE(map, nullptr);
            EXPECT_EQ(map->currentIndex(), 0) << "always starts on the image itself";
            EXPECT_EQ(map->itemText(0), "Same image");
            map->setCurrentIndex(1);
            QTest::mouseClick(dialog.findChild<QPushButton*>("1"), Qt::LeftButton);
            if (dialog.isVisible())
                dialog.reject();
        });
        ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, { "Filte&rs", "St&ylize", "&Bump Map..." }));
    }
};

TEST_F(BumpMapInTheEditor, AnotherProgramsPictureIsTheMapAndTheChoiceIsNotRemembered)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    OpenView(40, 30, [](CDibImage& image) {
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                image.SetPixelRGB(x, y, platform::RGB(x * 6, y * 8, 7));
    });
    CDibImage* image = doc->GetActiveImage();
    const auto before = testsupport::BlockBytes(image->dib);
    // A 1 x 1 map, a 1-bit map and one larger than the image, each through the real bump map.
    QImage oneBit(90, 70, QImage::Format_Mono);
    oneBit.fill(1);
    for (const QImage& picture :
        { QImage(1, 1, QImage::Format_RGB32), oneBit, QImage(300, 200, QImage::Format_ARGB32) }) {
        QApplication::clipboard()->setImage(picture);
        bumpMapFromTheClipboard();
        EXPECT_EQ(doc->undoStepCount(), 1);
        doc->UndoSteps(true, true, nullptr);
        EXPECT_EQ(testsupport::BlockBytes(image->dib), before);
    }
    // Without a picture on the clipboard the image is its own map; with one, both the preview
    // and OK take it.
    for (bool picture : { false, true }) {
        SCOPED_TRACE(picture ? "a picture" : "none");
        if (picture)
            QApplication::clipboard()->setImage(QImage(5, 5, QImage::Format_RGB32));
        else
            QApplication::clipboard()->clear();
        std::vector<const CDibImage*> seen;
        const FilterCallHook earlier = SetFilterCallHook([&](const FilterCall& call, CDibImage&) {
            seen.push_back(call.map);
            return true;
        });
        bumpMapFromTheClipboard();
        SetFilterCallHook(earlier);
        ASSERT_EQ(seen.size(), 3u); // opening, the choice, OK
        EXPECT_EQ(seen[0], nullptr);
        EXPECT_EQ(seen[1] != nullptr, picture);
        EXPECT_EQ(seen[2] != nullptr, picture);
    }
}

// The editor's Copy of a layer whose right half is transparent, its hidden colours a scatter of
// greys: the map keeps the transparency, so the hidden colours give no relief on a flat grey
// picture.
TEST_F(BumpMapInTheEditor, TheEditorsOwnClipboardKeepsItsTransparencyInTheMap)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    constexpr int kWidth = 24, kHeight = 12;
    OpenView(kWidth, kHeight, [](CDibImage& image) {
        if (!image.alpha) {
            ASSERT_TRUE(image.CreateAlpha(255));
        }
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                // An opaque frame keeps the copy at the whole picture's size.
                const bool hidden = x >= kWidth / 2 && x < kWidth - 1 && y > 0 && y < kHeight - 1;
                const auto grey = static_cast<std::uint8_t>(hidden ? (x * 53 + y * 97) % 256 : 0);
                image.SetPixelRGB(x, y, platform::RGB(grey, grey, grey));
                image.alpha[std::size_t(y) * kWidth + std::size_t(x)] = hidden ? 0 : 255;
            }
    });
    ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&Select", "Select &All\tCtrl+A" }));
    enginetest::ShowAndFocus(frame, doc);
    ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&Edit", "&Copy\tCtrl+C" }));
    OpenView(kWidth, kHeight, [](CDibImage& image) {
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                image.SetPixelRGB(x, y, platform::RGB(128, 128, 128));
    });
    bumpMapFromTheClipboard();
    ASSERT_EQ(doc->undoStepCount(), 1);
    const CDibImage* result = doc->GetActiveImage();
    platform::COLORREF first = 0, each = 0;
    ASSERT_TRUE(result->GetPixelRGB(kWidth / 2 + 2, 2, &first));
    for (int y = 2; y < kHeight - 2; ++y)
        for (int x = kWidth / 2 + 2; x < kWidth - 2; ++x) {
            ASSERT_TRUE(result->GetPixelRGB(x, y, &each));
            EXPECT_EQ(each, first) << x << "," << y;
        }
}

} // namespace
} // namespace engine
