// The Emboss and Bump Map dialog: each mode's profile section and defaults, the map choice
// that starts on "Same image" every time, the clipboard's picture as the map (odd sizes and
// depths too) or the image itself without one, and the shared window position.
#include "engine/dialogs/ui/CEmbossDlg.h"
#include "engine/document/CImageDoc.h"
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

TEST_F(EmbossDialog, TheClipboardPictureIsTheMapAndTheChoiceIsNotRemembered)
{
    CDibImage* image = patternedCanvas(40, 30);
    const auto before = testsupport::BlockBytes(image->dib);
    // A 1 x 1 map, a 1-bit map and one larger than the image, each through the real bump map.
    QImage oneBit(90, 70, QImage::Format_Mono);
    oneBit.fill(1);
    for (const QImage& picture : { QImage(1, 1, QImage::Format_RGB32), oneBit, QImage(300, 200, QImage::Format_ARGB32) }) {
        QApplication::clipboard()->setImage(picture);
        ASSERT_TRUE(drive<CFilterPreviewDlg>([&] { doc.OnBumpMap(); }, [&](CFilterPreviewDlg& dialog) {
            auto* map = control<QComboBox>(dialog, 1019);
            EXPECT_EQ(map->currentIndex(), 0) << "always starts on the image itself";
            EXPECT_EQ(map->itemText(0), "Same image");
            map->setCurrentIndex(1);
            ok(dialog);
        }));
        EXPECT_EQ(doc.undoStepCount(), 1);
        doc.UndoSteps(true, true, nullptr);
        EXPECT_EQ(testsupport::BlockBytes(image->dib), before);
    }
    // Without a picture on the clipboard the image is its own map.
    QApplication::clipboard()->clear();
    std::vector<const CDibImage*> seen;
    const FilterCallHook watching = SetFilterCallHook([&](const FilterCall& call, CDibImage&) {
        seen.push_back(call.map);
        return true;
    });
    drive<CFilterPreviewDlg>([&] { doc.OnBumpMap(); }, [&](CFilterPreviewDlg& dialog) {
        control<QComboBox>(dialog, 1019)->setCurrentIndex(1);
        ok(dialog);
    });
    SetFilterCallHook(watching);
    ASSERT_GE(seen.size(), 2u);
    for (const CDibImage* map : seen)
        EXPECT_EQ(map, nullptr);
    // With one, both the preview and OK take it as the map.
    QApplication::clipboard()->setImage(QImage(5, 5, QImage::Format_RGB32));
    seen.clear();
    const FilterCallHook again = SetFilterCallHook([&](const FilterCall& call, CDibImage&) {
        seen.push_back(call.map);
        return true;
    });
    drive<CFilterPreviewDlg>([&] { doc.OnBumpMap(); }, [&](CFilterPreviewDlg& dialog) {
        control<QComboBox>(dialog, 1019)->setCurrentIndex(1);
        ok(dialog);
    });
    SetFilterCallHook(again);
    ASSERT_EQ(seen.size(), 3u); // opening, the choice, OK
    EXPECT_EQ(seen[0], nullptr);
    EXPECT_NE(seen[1], nullptr);
    EXPECT_NE(seen[2], nullptr);
}

TEST_F(EmbossDialog, StoredValuesOutOfRangeAreBroughtIntoRange)
{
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

} // namespace
} // namespace engine
