// The layer and document dialogs as their commands reach them: Layer Location moving the layer
// while it runs, New Layer through the New Image dialog, and Image Information keeping the
// comment that a JPEG saved afterwards carries.
#include "engine/core/DibImage.h"
#include "engine/core/Utilities.h"
#include "engine/res/resource.h"
#include "engine/dialogs/ui/CImageInfoDlg.h"
#include "engine/dialogs/ui/CLayerLocationDlg.h"
#include "engine/dialogs/ui/CNewImageDlg.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/DocumentCommands.h"
#include "engine/document/ImageComment.h"
#include "engine/document/LayerDialogCommands.h"
#include "engine/document/Sprite.h"
#include "platform/saveformats.h"
#include "tests/engine/dialogs/ui/effect_test_support.h"
#include "tests/support/command_output.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <filesystem>

namespace engine {
namespace {

using effecttest::EffectDialogFixture;

// Reaches a dialog through its command: `run` starts the handler from the document's command
// table, and `drive` hands the dialog to a lambda while that handler is still running. Checks
// inside the lambda see the document with the dialog open; checks after `drive` see what closing
// it left behind.
class LayerDialogs : public EffectDialogFixture {
protected:
    // The looked-up command is used without a null check, so the id must be one the command table
    // holds.
    void run(unsigned id) { FindDocumentCommand(id)->handler(doc); }
    // Asks the command's own update with a fresh `CCmdUI`, so nothing carries over from an earlier
    // query.
    bool enabled(unsigned id)
    {
        CCmdUI ui;
        ui.id = id;
        FindDocumentCommand(id)->update(doc, ui);
        return ui.enabled;
    }
    static void type(QLineEdit* edit, const QString& value)
    {
        // Selecting first makes the keys replace the old text; otherwise typing 20 into a field
        // that holds 5 would leave both numbers in it.
        edit->selectAll();
        QTest::keyClicks(edit, value);
    }
    // Finds the button by its id. In these dialogs 1 is OK or Apply and 2 is Cancel.
    static void click(QWidget& dialog, int id) { QTest::mouseClick(control<QPushButton>(dialog, id), Qt::LeftButton); }
    static platform::POINT at(const CSprite* layer) { return layer->GetPosition(); }
};

// Under the settings a person starts with, which keep no undo step.
TEST_F(LayerDialogs, LayerLocationAppliesUntilCancelTakesEveryMoveBack)
{
    newCanvas(60, 40, platform::RGB(255, 255, 255));
    CSprite* layer = CreateLayer(layertest::Patterned(10, 8, true), "moved", 100, 0, &doc);
    doc.AddLayer(layer, 0);
    layer->SetPosition(5, 6);
    // Comes after the setup calls, so the `CanUndo` check at the end speaks only of what the
    // dialog did.
    doc.ClearHistory();
    doc.SetModifiedFlag(false); // as saved
    const std::string picture = layertest::Snapshot(doc);
    // Counted up front so that the refused entry below can be shown to add exactly one message.
    const std::size_t before = messages_.size();
    ASSERT_TRUE(drive<CLayerLocationDlg>([&] { run(43750); }, [&](CLayerLocationDlg& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Layer Location");
        EXPECT_EQ(control<QLineEdit>(dialog, IDC_LOCATION_X)->text(), "5");
        EXPECT_EQ(control<QLineEdit>(dialog, IDC_LOCATION_Y)->text(), "6");
        EXPECT_FALSE(enabled(43750)) << "a second Layer Location waits for this one";
        dialog.grab().save(QString(TESS_BUILD_DIR) + "/layer_location.png");
        // 40000 lies above the upper limit of 32767, so Apply must report it and leave the layer
        // at 5.
        type(control<QLineEdit>(dialog, IDC_LOCATION_X), "40000");
        click(dialog, 1);
        ASSERT_EQ(messages_.size(), before + 1);
        EXPECT_EQ(messages_.back(), "Please enter an integer between -32767 and 32767.");
        EXPECT_EQ(at(layer).x, 5) << "a refused place moves nothing";
        // The typed place is absolute, not an offset: after 20, applying -3 puts the layer at -3
        // and not at 17. Negative places are valid too.
        for (const char* x : { "20", "-3", "31" }) {
            type(control<QLineEdit>(dialog, IDC_LOCATION_X), x);
            type(control<QLineEdit>(dialog, IDC_LOCATION_Y), "12");
            click(dialog, 1);
            EXPECT_EQ(at(layer).x, std::atoi(x));
            EXPECT_TRUE(dialog.isVisible()) << "Apply keeps the dialog open";
        }
        // Three moves have been applied by now. Cancel must go back to the place the dialog opened
        // with, 5 and 6, not to -3, the place before the last Apply.
        click(dialog, 2);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << "Cancel ends as OK does";
    }));
    EXPECT_TRUE(enabled(43750));
    EXPECT_EQ(at(layer).x, 5);
    EXPECT_EQ(at(layer).y, 6);
    // Compares the whole document with the snapshot, so a change other than the layer's position
    // would show as well.
    EXPECT_EQ(layertest::Snapshot(doc), picture);
    EXPECT_FALSE(doc.IsModified()) << "the picture reads as it did before the dialog";
    EXPECT_FALSE(doc.CanUndo());
    // The person gave the moves up: Redo has nothing to bring back.
    EXPECT_FALSE(enabled(57644));
    // Runs the handler although its update reports it disabled: the handler itself must also leave
    // the layer at 5.
    run(57644);
    EXPECT_EQ(at(layer).x, 5);
}

// The later Applies join the first one's step: undoing it takes every move back, and the picture
// reads as saved again. The test undoes, so it keeps every step.
TEST_F(LayerDialogs, LayerLocationMovesUndoneReachTheSavedPictureAgain)
{
    GetEngineSettings().undoMode = 0;
    newCanvas(60, 40, platform::RGB(255, 255, 255));
    CSprite* layer = CreateLayer(layertest::Patterned(10, 8, true), "moved", 100, 0, &doc);
    doc.AddLayer(layer, 0);
    layer->SetPosition(5, 6);
    // Has to follow the layer's setup, since this is the state that a single Undo must later be
    // recognised as reaching again.
    doc.SetModifiedFlag(false); // as saved
    ASSERT_TRUE(drive<CLayerLocationDlg>([&] { run(43750); }, [&](CLayerLocationDlg& dialog) {
        // Two Applies, to 20 and then 31. One Undo must land on 5; landing on 20 would mean that
        // they were kept as separate steps.
        for (const char* x : { "20", "31" }) {
            type(control<QLineEdit>(dialog, IDC_LOCATION_X), x);
            click(dialog, 1);
        }
        click(dialog, IDC_LOCATION_CLOSE);
    }));
    EXPECT_EQ(at(layer).x, 31);
    EXPECT_TRUE(doc.IsModified());
    run(57643); // Undo
    EXPECT_EQ(at(layer).x, 5);
    EXPECT_FALSE(doc.IsModified()) << "back where the file stands";
    run(57644); // Redo
    EXPECT_TRUE(doc.IsModified());
}

TEST_F(LayerDialogs, LayerLocationCloseKeepsTheMovesAsOneStep)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    newCanvas(60, 40, platform::RGB(255, 255, 255));
    // The canvas's own layer, which starts at y 0; the undo at the end is measured against that.
    CSprite* layer = doc.activeLayer;
    ASSERT_TRUE(drive<CLayerLocationDlg>([&] { run(43750); }, [&](CLayerLocationDlg& dialog) {
        for (const char* y : { "7", "9" }) {
            type(control<QLineEdit>(dialog, IDC_LOCATION_Y), y);
            click(dialog, 1);
        }
        // A refused text does not hold the dialog open once it is closed.
        type(control<QLineEdit>(dialog, IDC_LOCATION_Y), "abc");
        click(dialog, IDC_LOCATION_CLOSE);
        EXPECT_FALSE(dialog.isVisible());
    }));
    // The last accepted place stands: "abc" neither moved the layer nor undid the 9.
    EXPECT_EQ(at(layer).y, 9);
    // Recording must be on again once the dialog is gone, or later edits would leave no undo
    // steps.
    EXPECT_TRUE(doc.recording);
    ASSERT_EQ(doc.FillHistoryList().size(), 1u);
    // Undoing the one entry takes y from 9 to 0, passing over the 7 in between.
    doc.UndoSteps(true, true, nullptr);
    EXPECT_EQ(at(layer).y, 0);
}

TEST_F(LayerDialogs, NewLayerAsksTheNewImageDialogInLayerMode)
{
    enginetest::UseUnlimitedUndo(); // the test looks at or takes back its undo steps
    newCanvas(30, 20, platform::RGB(255, 255, 255));
    EXPECT_TRUE(enabled(43734));
    // `contents` picks the radio button, while `colour` and `alpha` are what the new layer's
    // pixels must hold. The transparent case still expects white: its pixels keep a colour and
    // only their alpha is 0.
    struct Case {
        int contents;
        platform::COLORREF colour;
        int alpha;
    };
    // The background already there: every new layer gets an alpha plane, 0 for Transparent.
    for (const Case& c : { Case { kContentsForeground, platform::RGB(10, 20, 30), 255 },
             Case { kContentsTransparent, platform::RGB(255, 255, 255), 0 } }) {
        SCOPED_TRACE(c.contents);
        // Taken anew in each round because the layers of earlier rounds stay: the count goes from
        // 1 to 2, then from 2 to 3.
        const std::size_t layers = doc.layers.layers.size();
        ASSERT_TRUE(drive<CNewImageDlg>([&] { run(43734); }, [&](CNewImageDlg& dialog) {
            EXPECT_EQ(dialog.windowTitle(), "New Layer");
            // The width is offered from the 30 x 20 canvas and left alone, while the height is
            // changed to 12. The layer must come out as 30 x 12, so it need not match the canvas.
            EXPECT_EQ(control<QLineEdit>(dialog, IDC_NEW_WIDTH)->text(), "30");
            type(control<QLineEdit>(dialog, IDC_NEW_NAME), "Sky");
            type(control<QLineEdit>(dialog, IDC_NEW_HEIGHT), "12");
            control<QRadioButton>(dialog, c.contents == kContentsForeground ? IDC_NEW_FOREGROUND : IDC_NEW_TRANSPARENT)
                ->click();
            // Set here: the editor frame, made once the loop runs, reads its own colours.
            GetEngineSettings().foregroundColor = platform::RGB(10, 20, 30);
            click(dialog, 1);
        }));
        ASSERT_EQ(doc.layers.layers.size(), layers + 1);
        const CSprite* made = doc.activeLayer;
        EXPECT_EQ(made->name, "Sky");
        // Stops here if the image or its alpha plane is absent, since the lines below read through
        // both.
        ASSERT_TRUE(made->image && made->image->alpha);
        EXPECT_EQ(made->image->width, 30);
        EXPECT_EQ(made->image->height, 12);
        // Alpha lives in a plane of its own, so the colour data stays at 24 bits per pixel.
        EXPECT_EQ(made->image->bitsPerPixel, 24);
        platform::COLORREF pixel = 0;
        ASSERT_TRUE(made->image->GetPixelRGB(3, 3, &pixel));
        EXPECT_EQ(pixel, c.colour);
        EXPECT_EQ(made->image->alpha[0], c.alpha);
    }
    // One undo after two new layers: the count drops from 3 to 2, not back to 1.
    doc.UndoSteps(true, true, nullptr);
    EXPECT_EQ(doc.layers.layers.size(), 2u) << "each new layer is one undo step";

    // Cancel makes nothing.
    const std::size_t layers = doc.layers.layers.size();
    EXPECT_TRUE(drive<CNewImageDlg>([&] { run(43734); }, [&](CNewImageDlg& dialog) { click(dialog, 2); }));
    EXPECT_EQ(doc.layers.layers.size(), layers);
}

TEST_F(LayerDialogs, NewLayerTooLargeForMemorySaysSoAndMakesNothing)
{
    newCanvas(30, 20, platform::RGB(255, 255, 255));
    const std::size_t layers = doc.layers.layers.size();
    // Calls the function behind the command directly, without the dialog. 60000 x 50000 is
    // 3,000,000,000 pixels, more than a signed 32-bit integer holds and about 9 GB at 24 bits per
    // pixel.
    EXPECT_EQ(AddNewLayer(doc, NewImageChoice { 60000, 50000, 0, "huge", 96 }), nullptr);
    // A failed attempt must not leave a half-made layer in the list.
    EXPECT_EQ(doc.layers.layers.size(), layers);
    ASSERT_FALSE(messages_.empty());
    EXPECT_EQ(messages_.back(), LoadResCString(res::IDS_MEMORY_LOW));
}

TEST_F(LayerDialogs, ImageInformationOkKeepsTheCommentThatAJpegThenCarries)
{
    newCanvas(800, 600, platform::RGB(200, 100, 50));
    // The sizes in the dialog's text depend on this resolution: 800 / 96 is 8.333 inches, or
    // 21.167 cm, and 600 / 96 is 6.250 inches, or 15.875 cm.
    GetEngineSettings().screenResolution = GetEngineSettings().screenResolutionY = 96;
    ASSERT_TRUE(drive<CImageInfoDlg>([&] { run(8762); }, [&](CImageInfoDlg& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Image Information and Comment");
        EXPECT_EQ(control<QLabel>(dialog, IDC_INFO_DIMENSIONS)->text(),
            "800 x 600 pixels  8.333 x 6.250 inches\n21.167 x 15.875 cm");
        EXPECT_FALSE(control<QLabel>(dialog, IDC_INFO_BUFFER)->isVisible());
        dialog.grab().save(QString(TESS_BUILD_DIR) + "/image_information.png");
        auto* comment = control<QPlainTextEdit>(dialog, IDC_INFO_COMMENT);
        comment->setPlainText("first light");
        dialog.reject();
    }));
    EXPECT_NE(std::string(reinterpret_cast<const char*>(doc.FindDataBlock("comment"))), "first light")
        << "Cancel keeps the comment";
    // As after a save: only a comment that OK changes is unsaved work.
    doc.SetModifiedFlag(false);
    // OK with the comment left as it was; the flag must stay clear.
    ASSERT_TRUE(drive<CImageInfoDlg>([&] { run(8762); }, [&](CImageInfoDlg& dialog) { click(dialog, 1); }));
    EXPECT_FALSE(doc.IsModified());
    ASSERT_TRUE(drive<CImageInfoDlg>([&] { run(8762); }, [&](CImageInfoDlg& dialog) {
        control<QPlainTextEdit>(dialog, IDC_INFO_COMMENT)->setPlainText("first light");
        click(dialog, 1);
    }));
    EXPECT_TRUE(doc.IsModified()) << "closing must ask before the new comment is lost";
    int size = 0;
    const std::uint8_t* bytes = doc.FindDataBlock("comment", &size);
    ASSERT_NE(bytes, nullptr);
    // The stored size counts the closing NUL: 11 characters and one more byte make 12.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size)),
        std::string("first light") + '\0');

    const std::string path = (std::filesystem::path(platform::ProfileFilePath()).parent_path() / "info.jpg").string();
    // The call passes only a path and a format, yet the comment held by the document must still
    // reach the file.
    ASSERT_EQ(doc.activeLayer->image->SaveFile(path, platform::kSaveJpeg), 1);
    // `rdjpgcom` prints a JPEG's comment followed by a line break, and must be installed where the
    // test runs. It would print a NUL as an escape, so this also shows that the closing NUL stays
    // out of the file.
    EXPECT_EQ(testsupport::CommandOutput("rdjpgcom '" + path + "'"), "first light\n");
}

// OK on a comment the person did not touch keeps it byte for byte, also where the edit shows it
// otherwise (Windows line ends, bytes that are no UTF-8), and marks nothing to save.
TEST_F(LayerDialogs, ImageInformationOkKeepsAnUntouchedCommentByteForByte)
{
    newCanvas(40, 30, platform::RGB(200, 100, 50));
    // Texts that a trip through the edit would alter: Qt's plain text has only LF line ends, and
    // bytes that do not decode become replacement characters. The last case holds the first two
    // bytes of a three-byte character.
    const struct {
        const char* name;
        std::string comment;
    } cases[] = {
        { "CR LF line ends", "first line\r\nsecond line\r\n" },
        { "a lone CR", "before\rafter" },
        { "Latin-1 bytes", "caf\xe9 cr\xe8me \xff" },
        { "a cut UTF-8 character", "end \xe2\x82" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StoreImageComment(doc, c.comment);
        doc.SetModifiedFlag(false); // as saved
        int size = 0;
        const std::uint8_t* bytes = doc.FindDataBlock("comment", &size);
        ASSERT_NE(bytes, nullptr);
        // Copied out before the dialog runs, because OK might replace the block that `bytes`
        // points into.
        const std::string stored(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size));
        ASSERT_TRUE(drive<CImageInfoDlg>([&] { run(8762); }, [&](CImageInfoDlg& dialog) { click(dialog, 1); }));
        // Looked up again rather than reusing the pointer from before the dialog.
        bytes = doc.FindDataBlock("comment", &size);
        ASSERT_NE(bytes, nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size)), stored);
        EXPECT_FALSE(doc.IsModified());
    }
}

} // namespace
} // namespace engine
