// The Text dialog typed into offscreen: live rendering into one text layer as one undo step,
// the layer deleted with its text, OK and Close, the stored font read defensively, and the
// editor's openings and the text panel reaching the open dialog.
#include "engine/core/EngineSettings.h"
#include "engine/core/TextEngine.h"
#include "engine/core/Utilities.h"
#include "engine/dialogs/ui/CTextDlg.h"
#include "engine/dialogs/ui/CTextOptions.h"
#include "engine/dialogs/ui/CToolOptionsWnd.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/DocumentCommands.h"
#include "engine/document/Sprite.h"
#include "engine/document/TextLayers.h"
#include "platform/profile.h"
#include "tests/engine/dialogs/ui/effect_test_support.h"

#include <QCheckBox>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextCursor>

#include <cstring>
#include <functional>
#include <vector>

namespace engine {
namespace {

using effecttest::EffectDialogFixture;

class TextDialog : public EffectDialogFixture {
protected:
    void SetUp() override
    {
        EffectDialogFixture::SetUp();
        newCanvas(120, 60, platform::RGB(255, 255, 255));
    }
    int textLayers() const
    {
        int count = 0;
        for (const CSprite* layer : doc.layers.layers)
            count += layer->kind == kLayerText;
        return count;
    }
    static QPlainTextEdit* edit(CTextDlg& dialog) { return control<QPlainTextEdit>(dialog, IDC_TEXT_ENTRY); }
    static void erase(CTextDlg& dialog)
    {
        edit(dialog)->selectAll();
        QTest::keyClick(edit(dialog), Qt::Key_Delete);
    }
    static void storeFont(const std::vector<std::uint8_t>& bytes)
    {
        RegistryKey key;
        ASSERT_TRUE(key.Create(HKEY_CURRENT_USER, "type", KEY_WRITE));
        ASSERT_TRUE(key.WriteBinary("LogFont", bytes.data(), bytes.size()));
    }
};

TEST_F(TextDialog, AWordTypedLetterByLetterIsOneLayerAndOneStep)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    CTextDlg dialog(nullptr, doc, 7, 9);
    dialog.Open(false, 7, 9, nullptr, {});
    EXPECT_EQ(dialog.windowTitle(), "Text");
    const std::size_t layers = doc.layers.layers.size();
    QTest::keyClicks(edit(dialog), "Word");
    ASSERT_EQ(doc.layers.layers.size(), layers + 1);
    ASSERT_EQ(doc.activeLayer, dialog.layer);
    EXPECT_EQ(doc.activeLayer->kind, kLayerText);
    EXPECT_EQ(doc.activeLayer->GetText(), "Word");
    EXPECT_EQ(doc.activeLayer->anchorX, 7);
    EXPECT_EQ(doc.activeLayer->anchorY, 9);
    EXPECT_EQ(doc.FillHistoryList().size(), 1u);
    dialog.grab().save(QString(TESS_BUILD_DIR) + "/text_dialog.png");
    dialog.reject();
    EXPECT_TRUE(doc.recording) << "Close turns undo recording back on";
    EXPECT_EQ(doc.activeLayer->GetText(), "Word") << "Close keeps the text rendered so far";
    doc.UndoSteps(true, true, nullptr);
    EXPECT_EQ(textLayers(), 0) << "undo takes the whole word away";

    // A second line ends as text layers keep their lines.
    dialog.Open(false, 7, 9, nullptr, {});
    QTest::keyClicks(edit(dialog), "a");
    QTest::keyClick(edit(dialog), Qt::Key_Return);
    QTest::keyClicks(edit(dialog), "b");
    EXPECT_TRUE(dialog.isVisible()) << "Enter makes a new line, not OK";
    EXPECT_EQ(doc.activeLayer->GetText(), "a\r\nb");
}

// The typing after the first letter joins the first letter's step: undoing that step reaches
// the picture saved before it again. Typing that joins a step the save stood on, or above, leaves
// that saved picture behind for good, even when a step was made beside the dialog meanwhile. The
// test undoes, so it keeps every step.
TEST_F(TextDialog, TypingUndoneReachesThePictureSavedBeforeIt)
{
    GetEngineSettings().undoMode = 0;
    const auto undo = [this] { FindDocumentCommand(57643)->handler(doc); };
    struct Row {
        const char* name;
        std::function<void(CTextDlg&)> walk; // from the picture saved with no text
        bool changed;
    };
    const Row rows[] = {
        { "a word typed, undone",
            [&](CTextDlg& dialog) {
                QTest::keyClicks(edit(dialog), "Word");
                EXPECT_TRUE(doc.IsModified());
                undo();
                EXPECT_EQ(textLayers(), 0);
            },
            false },
        { "saved after a letter, typed on, the step beside undone",
            [&](CTextDlg& dialog) {
                QTest::keyClicks(edit(dialog), "a");
                doc.SetModifiedFlag(false); // saved with the text "a"
                doc.OnRenameLayer("beside");
                QTest::keyClicks(edit(dialog), "b");
                undo();
                EXPECT_EQ(doc.activeLayer->GetText(), "ab");
            },
            true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        newCanvas(120, 60, platform::RGB(255, 255, 255));
        doc.SetModifiedFlag(false);
        CTextDlg dialog(nullptr, doc, 7, 9);
        dialog.Open(false, 7, 9, nullptr, {});
        row.walk(dialog);
        EXPECT_EQ(doc.IsModified(), row.changed);
        dialog.reject();
    }
}

TEST_F(TextDialog, EmptyingTheTextDeletesTheLayerAndUndoStaysTrue)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    CTextDlg dialog(nullptr, doc, 10, 10);
    dialog.Open(false, 10, 10, nullptr, {});
    QTest::keyClicks(edit(dialog), "ab");
    ASSERT_EQ(textLayers(), 1);
    erase(dialog);
    EXPECT_EQ(textLayers(), 0);
    EXPECT_FALSE(dialog.hasLayer);
    QTest::keyClicks(edit(dialog), "c");
    ASSERT_EQ(textLayers(), 1);
    EXPECT_EQ(doc.activeLayer->anchorX, 10) << "typed again at the same place";
    EXPECT_EQ(doc.activeLayer->GetText(), "c");
    dialog.reject();
    // Every step undone leaves no text; every step redone gives back the one layer shown.
    while (doc.CanUndo())
        doc.UndoSteps(true, true, nullptr);
    EXPECT_EQ(textLayers(), 0);
    while (doc.CanRedo())
        doc.Redo();
    EXPECT_EQ(textLayers(), 1);
}

TEST_F(TextDialog, OkRefusesAnEmptyTextAndStoresTheText)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    CTextDlg dialog(nullptr, doc, 4, 4);
    dialog.Open(false, 4, 4, nullptr, {});
    QTest::mouseClick(control<QPushButton>(dialog, 1), Qt::LeftButton);
    ASSERT_FALSE(messages_.empty());
    EXPECT_EQ(messages_.back(), "Please enter the text");
    EXPECT_TRUE(dialog.isVisible());
    QTest::keyClicks(edit(dialog), "Hi");
    QTest::keyClicks(edit(dialog), "!");
    EXPECT_EQ(doc.FillHistoryList().size(), 1u) << "later changes join the first step";
    EXPECT_TRUE(doc.recording) << "only the typing is kept out of the history";
    doc.activeLayer->SetText("stale");
    QTest::mouseClick(control<QPushButton>(dialog, 1), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(doc.recording);
    EXPECT_EQ(doc.activeLayer->GetText(), "Hi!");
}

TEST_F(TextDialog, AStoredFontOfTheWrongShapeGivesTheDefaultFont)
{
    LogFont chosen = DefaultTextFont();
    chosen.height = -30;
    std::memcpy(chosen.faceName, "DejaVu Sans", 12);
    std::vector<std::uint8_t> good(sizeof(LogFont));
    LogFontToBytes(chosen, good.data());
    std::vector<std::uint8_t> unterminated = good;
    std::memset(unterminated.data() + offsetof(LogFont, faceName), 'A', sizeof chosen.faceName);
    const std::vector<std::uint8_t> tooShort(good.begin(), good.end() - 1);
    std::vector<std::uint8_t> tooLong = good;
    tooLong.push_back(0);
    const struct {
        const char* name;
        const std::vector<std::uint8_t>& stored;
        bool kept;
    } cases[] = {
        { "a whole record", good, true },
        { "a face name without its end", unterminated, false },
        { "one byte short", tooShort, false },
        { "one byte over", tooLong, false },
    };
    std::uint8_t defaultBytes[sizeof(LogFont)];
    LogFontToBytes(DefaultTextFont(), defaultBytes);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        storeFont(c.stored);
        CTextDlg dialog(nullptr, doc, 3, 3);
        dialog.Open(false, 3, 3, nullptr, {});
        QTest::keyClicks(edit(dialog), "F");
        ASSERT_TRUE(dialog.hasLayer);
        const std::uint8_t* expected = c.kept ? good.data() : defaultBytes;
        EXPECT_EQ(std::memcmp(dialog.layer->logFont.data(), expected, sizeof(LogFont)), 0);
        dialog.reject();
    }
}

TEST_F(TextDialog, TheEditorOpensAndClosesItAndThePanelRendersThroughIt)
{
    TextLayerEditor* editor = GetTextLayerEditor();
    ASSERT_NE(editor, nullptr);
    editor->StartNewText(doc, 12, 14);
    CTextDlg* dialog = TextDialogOf(doc);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(editor->IsTextDialogOpen(doc));
    EXPECT_EQ(dialog->x, 12);
    EXPECT_EQ(dialog->y, 14);
    platform::WriteProfileInt("type", "color", static_cast<int>(platform::RGB(0, 0, 255)));
    QTest::keyClicks(edit(*dialog), "Go");
    ASSERT_TRUE(dialog->hasLayer);
    EXPECT_EQ(dialog->layer->textColour, platform::RGB(0, 0, 255));

    // The panel's change goes to the open dialog, which renders its own text again.
    std::unique_ptr<CToolPanel> made = MakeToolPanel(IDD_TEXT_OPTIONS);
    auto* panel = dynamic_cast<CTextOptions*>(made.get());
    ASSERT_NE(panel, nullptr);
    panel->OnInitDialog();
    platform::WriteProfileInt("type", "color", static_cast<int>(platform::RGB(255, 0, 0)));
    dialog->text = "Gone";
    panel->ApplyToDocument(doc);
    EXPECT_EQ(dialog->layer->textColour, platform::RGB(255, 0, 0));
    EXPECT_EQ(dialog->layer->GetText(), "Gone");

    const std::size_t steps = doc.FillHistoryList().size();
    QTest::keyClicks(edit(*dialog), "!");
    EXPECT_EQ(doc.FillHistoryList().size(), steps) << "the typing joins the step before";
    editor->CloseTextDialog(doc);
    EXPECT_FALSE(editor->IsTextDialogOpen(doc));
    EXPECT_TRUE(doc.recording) << "closing by another tool turns recording back on";
    // Edit Text without the text panel in the tool options window does nothing.
    editor->EditTextLayer(doc, *doc.activeLayer);
    EXPECT_FALSE(editor->IsTextDialogOpen(doc));
}

TEST_F(TextDialog, ThePanelShowsTheAntialiasingAlignmentAndColourTheTextIsRenderedWith)
{
    GetEngineSettings().foregroundColor = platform::RGB(0, 128, 0);
    QMainWindow frame;
    CToolOptionsWnd* window = EnsureToolOptionsWindow(&frame);
    ASSERT_TRUE(window);
    window->ShowPanel(IDD_TEXT_OPTIONS);
    frame.show();
    window->show();
    CTextOptions* panel = TextPanel();
    ASSERT_TRUE(panel);
    auto* antialias = panel->Control<QCheckBox>(IDC_TEXT_ANTIALIAS);
    ASSERT_TRUE(antialias);
    // A fresh profile: the panel shows the colour new text comes out in.
    EXPECT_EQ(panel->Colour(), platform::RGB(0, 128, 0));
    EXPECT_TRUE(antialias->isChecked());

    // Antialiasing unticked and Center chosen in the panel: the next text has both.
    TextLayerEditor* editor = GetTextLayerEditor();
    ASSERT_NE(editor, nullptr);
    QTest::mouseClick(antialias, Qt::LeftButton);
    ASSERT_FALSE(antialias->isChecked());
    QTest::mouseClick(panel->Control<QRadioButton>(IDC_ALIGN_CENTER), Qt::LeftButton);
    editor->StartNewText(doc, 30, 10);
    CTextDlg* dialog = TextDialogOf(doc);
    ASSERT_NE(dialog, nullptr);
    QTest::keyClicks(edit(*dialog), "Mid");
    ASSERT_TRUE(dialog->hasLayer);
    CSprite* centred = dialog->layer;
    EXPECT_EQ(centred->antialias, 0);
    EXPECT_EQ(centred->alignment, 1);
    EXPECT_EQ(centred->textColour, panel->Colour());
    dialog->accept();

    // The panel set for other text (left, antialiased, red); Edit Text of the centred layer
    // shows the layer's values, and typing keeps them.
    QTest::mouseClick(panel->Control<QRadioButton>(IDC_ALIGN_LEFT), Qt::LeftButton);
    QTest::mouseClick(antialias, Qt::LeftButton);
    panel->OnShowColorInfo(platform::RGB(255, 0, 0));
    editor->EditTextLayer(doc, *centred);
    ASSERT_TRUE(editor->IsTextDialogOpen(doc));
    EXPECT_FALSE(antialias->isChecked());
    EXPECT_TRUE(panel->Control<QRadioButton>(IDC_ALIGN_CENTER)->isChecked());
    EXPECT_EQ(panel->Colour(), platform::RGB(0, 128, 0));
    edit(*dialog)->moveCursor(QTextCursor::End);
    QTest::keyClicks(edit(*dialog), "!");
    EXPECT_EQ(centred->GetText(), "Mid!");
    EXPECT_EQ(centred->antialias, 0);
    EXPECT_EQ(centred->alignment, 1);
    EXPECT_EQ(centred->textColour, platform::RGB(0, 128, 0));

    // Ticked again, the box is what the next keystroke renders with.
    QTest::mouseClick(antialias, Qt::LeftButton);
    QTest::keyClicks(edit(*dialog), "?");
    EXPECT_EQ(centred->antialias, 1);
    dialog->reject();
}

} // namespace
} // namespace engine
