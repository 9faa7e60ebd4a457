// The Frame dialog: Add Border and Add Frame on a larger canvas that the channels and the
// selection follow, the too-narrow refusal that keeps the dialog open, Bevel and its failure,
// undo, the document that closes or gains layers while the dialog is open, and the controls
// enabled by type.
#include "engine/dialogs/ui/CFrameDlg.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/DocumentCommands.h"
#include "engine/document/Sprite.h"
#include "engine/pixel/channel.h"
#include "tests/engine/dialogs/ui/effect_test_support.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace engine {
namespace {

using effects::CFrameDlg;
using effects::EffectDialogWindows;

class FrameDialog : public effecttest::EffectDialogFixture {
protected:
    CFrameDlg* open()
    {
        doc.OnFrame();
        return EffectDialogWindows::Instance().FrameWindow(doc);
    }
    static void type(CFrameDlg* dialog, int id, const QString& text)
    {
        auto* edit = control<QLineEdit>(*dialog, id);
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    static void ok(CFrameDlg* dialog) { QTest::mouseClick(control<QPushButton>(*dialog, 1), Qt::LeftButton); }
    static COLORREF pixel(const CDibImage* image, int x, int y)
    {
        COLORREF c = 0;
        image->GetPixel(x, y, &c);
        return c;
    }
};

TEST_F(FrameDialog, AddBorderGrowsTheCanvasInTheMatteColourAndEverythingFollows)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    CDibImage* image = patternedCanvas(100, 80);
    const auto before = testsupport::BlockBytes(image->dib);
    CChannel* saved = NewChannel(100, 80, "Saved", 50, nullptr, &doc);
    saved->CombineRect(kChannelAdd, 0, 0, 5, 5);
    doc.savedChannels.push_back(saved);
    doc.selection->CombineRect(kChannelAdd, 90, 70, 10, 10);
    CFrameDlg* dialog = open();
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(doc.OnUpdateFrame()) << "disabled while its dialog is open";
    control<QComboBox>(*dialog, 1019)->setCurrentIndex(kFrameAddBorder);
    // Outer and inner sizes that Add Frame would refuse do not matter to a border.
    type(dialog, 103, "6");
    ok(dialog);
    QApplication::processEvents();
    EXPECT_FALSE(EffectDialogWindows::Instance().FrameWindow(doc));
    EXPECT_TRUE(doc.OnUpdateFrame());
    image = doc.GetActiveImage();
    ASSERT_EQ(image->width, 112);
    ASSERT_EQ(image->height, 92);
    EXPECT_EQ(doc.canvasWidth, 112);
    EXPECT_EQ(doc.canvasHeight, 92);
    int wrong = 0;
    for (int y = 0; y < 92; ++y)
        for (int x = 0; x < 112; ++x)
            if ((x < 6 || y < 6 || x >= 106 || y >= 86) && pixel(image, x, y) != 0x808080)
                ++wrong;
    EXPECT_EQ(wrong, 0) << "every border pixel in the matte colour";
    EXPECT_EQ(pixel(image, 6, 6), platform::RGB(0, 0, 7));
    EXPECT_EQ(saved->Width(), 112);
    EXPECT_EQ(doc.selection->Width(), 112);
    EXPECT_EQ(doc.selection->Height(), 92);
    EXPECT_EQ(doc.undoStepCount(), 1);
    EXPECT_EQ(doc.GetUndoText(), "Border");
    doc.UndoSteps(true, true, nullptr);
    image = doc.GetActiveImage();
    EXPECT_EQ(image->width, 100);
    EXPECT_EQ(doc.canvasWidth, 100);
    EXPECT_EQ(doc.canvasHeight, 80);
    EXPECT_EQ(testsupport::BlockBytes(image->dib), before);
}

TEST_F(FrameDialog, AddFrameTooNarrowStaysOpenAndTheValuesStayWithTheDocument)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    patternedCanvas(60, 40);
    CFrameDlg* dialog = open();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(control<QLineEdit>(*dialog, 101)->text(), "6");
    EXPECT_EQ(control<QLineEdit>(*dialog, 103)->text(), "3");
    EXPECT_FALSE(control<QRadioButton>(*dialog, 1401)->isEnabled());
    type(dialog, 101, "5");
    ok(dialog);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], "The outer and inner of bevel can not be larger than the width of height of the frame.");
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(doc.undoStepCount(), 0);
    type(dialog, 101, "8");
    ok(dialog);
    QApplication::processEvents();
    EXPECT_EQ(doc.GetActiveImage()->width, 76);
    EXPECT_EQ(doc.GetUndoText(), "Frame");
    // The next opening starts with what this one left.
    dialog = open();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(control<QLineEdit>(*dialog, 101)->text(), "8");
    dialog->grab().save(QString(TESS_BUILD_DIR) + "/frame_dialog.png");
    dialog->reject();
}

TEST_F(FrameDialog, BevelKeepsTheSizeAndFailsWhenTooWide)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    CDibImage* image = patternedCanvas(20, 30);
    const auto before = testsupport::BlockBytes(image->dib);
    CFrameDlg* dialog = open();
    control<QComboBox>(*dialog, 1019)->setCurrentIndex(kFrameBevel);
    EXPECT_TRUE(control<QRadioButton>(*dialog, 1402)->isEnabled());
    EXPECT_FALSE(control<QLineEdit>(*dialog, 103)->isEnabled());
    ok(dialog);
    QApplication::processEvents();
    EXPECT_EQ(image->width, 20);
    EXPECT_NE(testsupport::BlockBytes(image->dib), before);
    EXPECT_EQ(doc.GetUndoText(), "Bevel");
    doc.UndoSteps(true, true, nullptr);
    EXPECT_EQ(testsupport::BlockBytes(image->dib), before);
    // Twice 10 reaches the width of 20.
    dialog = open();
    type(dialog, 101, "10");
    ok(dialog);
    QApplication::processEvents();
    ASSERT_FALSE(messages_.empty());
    EXPECT_EQ(messages_.back(), "Failed to bevel the image");
    EXPECT_EQ(testsupport::BlockBytes(image->dib), before);
    EXPECT_FALSE(doc.CanUndo());
}

// A failed Bevel leaves nothing to redo: "Redo Bevel" would change nothing and still mark the
// picture changed. The test redoes, so it keeps every step.
TEST_F(FrameDialog, AFailedBevelLeavesNothingToRedo)
{
    GetEngineSettings().undoMode = 0;
    CDibImage* image = patternedCanvas(20, 30);
    const auto before = testsupport::BlockBytes(image->dib);
    doc.SetModifiedFlag(false); // as saved
    CFrameDlg* dialog = open();
    control<QComboBox>(*dialog, 1019)->setCurrentIndex(kFrameBevel);
    type(dialog, 101, "10"); // twice 10 reaches the width of 20
    ok(dialog);
    QApplication::processEvents();
    ASSERT_FALSE(messages_.empty());
    ASSERT_EQ(messages_.back(), "Failed to bevel the image");
    EXPECT_FALSE(doc.CanRedo());
    EXPECT_EQ(doc.GetRedoText(), "");
    FindDocumentCommand(57644)->handler(doc); // Redo
    EXPECT_EQ(testsupport::BlockBytes(doc.GetActiveImage()->dib), before);
    EXPECT_FALSE(doc.IsModified());
}

TEST_F(FrameDialog, ASunkenBevelReopensAsSunkenAndOkMakesItSunkenAgain)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    CDibImage* image = patternedCanvas(30, 30);
    CFrameDlg* dialog = open();
    ASSERT_TRUE(dialog);
    control<QComboBox>(*dialog, 1019)->setCurrentIndex(kFrameBevel);
    QTest::mouseClick(control<QRadioButton>(*dialog, 1402), Qt::LeftButton);
    ok(dialog);
    QApplication::processEvents();
    const auto sunken = testsupport::BlockBytes(image->dib);
    doc.UndoSteps(true, true, nullptr);

    dialog = open();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(control<QComboBox>(*dialog, 1019)->currentIndex(), kFrameBevel);
    EXPECT_TRUE(control<QRadioButton>(*dialog, 1402)->isChecked());
    EXPECT_FALSE(control<QRadioButton>(*dialog, 1401)->isChecked());
    ok(dialog);
    QApplication::processEvents();
    EXPECT_EQ(testsupport::BlockBytes(image->dib), sunken);
}

TEST_F(FrameDialog, ClosingTheDocumentClosesItsDialogAndNewLayersAreAskedAbout)
{
    patternedCanvas(40, 30);
    QPointer<CFrameDlg> dialog = open();
    ASSERT_TRUE(dialog);
    // A layer arrives while the dialog is open: OK asks to flatten again; No changes nothing.
    CSprite* extra = CreateLayer(layertest::Patterned(40, 30, true), "Extra", 100, 0, &doc);
    doc.AddLayer(extra, -1);
    platform::SetMessageBoxHandler([this](const std::string& text, const std::string&, unsigned) {
        messages_.push_back(text);
        return platform::IDNO;
    });
    ok(dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(doc.layers.layers.size(), 2u);
    EXPECT_EQ(doc.GetActiveImage()->width, 40);
    doc.DeleteContents();
    EXPECT_TRUE(dialog.isNull()) << "the window went with the document's contents";
    EXPECT_FALSE(doc.OnUpdateFrame());
}

} // namespace
} // namespace engine
