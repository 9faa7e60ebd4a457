// The photo document's commands: what each does to the picture, what it records for undo, and
// what a failure leaves behind.
#include "app/document/CImageDoc.h"

#include "app/document/ColorAdjust.h"
#include "app/document/ColorBalance.h"
#include "app/document/Lut.h"
#include "app/image/CChannel.h"
#include "app/image/ImageUndo.h"
#include "app/res/resource.h"

#include "darkroom_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

using namespace app;
using darkroomtest::dibBytes;
using darkroomtest::MessageRecorder;

namespace {

// Runs the photo document's editing commands on small pictures and compares the results byte by
// byte or pixel by pixel. Most tests paint a picture with paintPhoto, some load a bitmap, and a
// second document often supplies the untouched or independently made picture to compare with.
// Around each command they check the undo and redo lists, the step names, the modified flag and
// the messages shown. A command that fails or changes nothing must leave all of these as they
// were, including a step waiting to be redone.
constexpr std::uint16_t kBitmapType = 201;

std::string dataFile(const std::string& name)
{
    return std::string(TESS_TEST_DATA) + "/commands/" + name;
}

// A 24-bit picture of many tones, of an odd width.
void paintPhoto(CImageDoc& document, int bitCount = 24)
{
    CDibImage& image = *document.GetImage();
    // At 24 bits a row takes 39 bytes and is padded to 40, so code that ignores row padding shows
    // up. A failed assertion here leaves just this helper, not the calling test.
    ASSERT_EQ(image.Create(13, 9, bitCount), 1);
    // The colours stay in range without wrapping: red reaches 240, green 200, and blue runs from
    // 200 down to 40. In 8 bits the index x * 19 + y differs for each of the 117 pixels and ends
    // at 236.
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 13; ++x)
            image.SetPixel(
                x, y, bitCount == 24 ? platform::RGB(20 * x, 25 * y, 200 - 10 * x - 5 * y) : (x * 19 + y) % 256);
}

// Selects the rectangle (right and bottom exclusive).
void select(CImageDoc& document, int left, int top, int right, int bottom)
{
    const platform::SIZE size = document.GetImage()->GetSize();
    CChannel* selection = CreateSelectionChannel(size.cx, size.cy, &document);
    // The end values are left out, so select(document, 3, 2, 10, 7) marks 7 by 5 pixels, the last
    // at 9,6.
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            selection->GetMask()->SetPixel(x, y, 255);
    // The mask was written directly, behind the channel's back, so its bounds have to be worked
    // out afresh.
    selection->InvalidateBounds();
    document.SetSelectionChannel(selection);
}

DWORD pixel(const CDibImage& image, int x, int y)
{
    // For a palette picture the value is an index, for a 24-bit one a colour; it stays 0 if
    // GetPixel stores nothing.
    DWORD value = 0;
    image.GetPixel(x, y, value);
    return value;
}

} // namespace

TEST(PhotoCommands, NegativeMatchesAnIndependentNegateAndUndoRestoresTheBytes)
{
    CImageDoc document, reference;
    ASSERT_EQ(document.GetImage()->LoadFile(dataFile("photo.bmp"), kBitmapType, 0), 1);
    // The expected negative comes from a file of its own, so the command is not checked against
    // its own arithmetic.
    ASSERT_EQ(reference.GetImage()->LoadFile(dataFile("photo_negate.bmp"), kBitmapType, 0), 1);
    const auto original = dibBytes(*document.GetImage());

    document.OnNegative();
    EXPECT_EQ(dibBytes(*document.GetImage()), dibBytes(*reference.GetImage()));
    ASSERT_EQ(document.UndoList().size(), 1u);
    EXPECT_EQ(document.GetUndoName(), "Invert Image");
    EXPECT_EQ(document.CommandMenuText(res::ID_EDIT_UNDO_PHOTO), "&Undo Invert Image\tCtrl+Z");
    EXPECT_TRUE(document.IsModified());

    document.OnUndo();
    EXPECT_EQ(dibBytes(*document.GetImage()), original);
    EXPECT_EQ(document.CommandMenuText(res::ID_EDIT_REDO_PHOTO), "&Redo Invert Image\tCtrl+A");
    // Taking back the sole step also returns the document to its unmodified state.
    EXPECT_FALSE(document.IsModified());
    document.OnRedo();
    EXPECT_EQ(dibBytes(*document.GetImage()), dibBytes(*reference.GetImage()));
}

TEST(PhotoCommands, FiltersNameTheirStepsForTheWholePictureAndTheSelection)
{
    struct Case {
        const char* name;
        void (CImageDoc::*command)();
        const char* whole;
        const char* selected;
    };
    // Blur is the one row whose step name depends on the selection: "Blur" for the whole picture,
    // "Filter" for a part.
    const Case cases[] = {
        { "negative", &CImageDoc::OnNegative, "Invert Image", "Invert Image" },
        { "black and white", &CImageDoc::OnBlackAndWhite, "Black and White", "Black and White" },
        { "reduce noise", &CImageDoc::OnReduceNoise, "Reduce Noise", "Reduce Noise" },
        { "blur", &CImageDoc::OnBlur, "Blur", "Filter" },
        { "auto contrast", &CImageDoc::OnAutoContrast, "Adjust Contrast Automatically",
            "Adjust Contrast Automatically" },
        { "desaturate", &CImageDoc::Desaturate, "Desaturate", "Desaturate" },
    };
    for (const Case& c : cases) {
        CImageDoc whole;
        paintPhoto(whole);
        (whole.*c.command)();
        ASSERT_EQ(whole.UndoList().size(), 1u) << c.name;
        EXPECT_EQ(whole.GetUndoName(), c.whole) << c.name;

        CImageDoc part;
        paintPhoto(part);
        const auto before = dibBytes(*part.GetImage());
        select(part, 3, 2, 10, 7);
        (part.*c.command)();
        ASSERT_EQ(part.UndoList().size(), 1u) << c.name;
        EXPECT_EQ(part.GetUndoName(), c.selected) << c.name;
        // The newest step is at the back of the list. Its rectangle leaves out right and bottom,
        // just as select does, so the four numbers must match exactly.
        const auto* record = static_cast<const ImageUndoData*>(part.UndoList().back().data);
        EXPECT_EQ(record->rect.left, 3) << c.name;
        EXPECT_EQ(record->rect.top, 2) << c.name;
        EXPECT_EQ(record->rect.right, 10) << c.name;
        EXPECT_EQ(record->rect.bottom, 7) << c.name;
        // Outside the selection nothing moves.
        CImageDoc untouched;
        paintPhoto(untouched);
        // Four of the points touch the selection from outside: 2,4 on the left, 10,4 on the right,
        // 6,1 above and 6,7 below. They catch a rectangle that is one pixel too large on any side;
        // the other two are corners of the picture.
        for (const auto& [x, y] : { std::pair { 0, 0 }, { 2, 4 }, { 10, 4 }, { 6, 1 }, { 6, 7 }, { 12, 8 } })
            EXPECT_EQ(pixel(*part.GetImage(), x, y), pixel(*untouched.GetImage(), x, y))
                << c.name << " " << x << "," << y;
        part.OnUndo();
        EXPECT_EQ(dibBytes(*part.GetImage()), before) << c.name;
    }
}

TEST(PhotoCommands, NegativeOfASelectionInvertsExactlyTheSelectedPixels)
{
    CImageDoc document, plain;
    paintPhoto(document);
    paintPhoto(plain);
    select(document, 3, 2, 10, 7);
    document.OnNegative();
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 13; ++x) {
            const bool inside = x >= 3 && x < 10 && y >= 2 && y < 7;
            // Flipping all 24 bits turns each colour byte v into 255 - v. The selected pixel 3,2
            // goes from 60, 50, 160 to 195, 205, 95.
            const DWORD expected = pixel(*plain.GetImage(), x, y) ^ (inside ? 0xffffffu : 0u);
            EXPECT_EQ(pixel(*document.GetImage(), x, y), expected) << x << "," << y;
        }
}

TEST(PhotoCommands, AFailedOrImpossibleFilterLeavesPictureAndHistoryAsTheyWere)
{
    struct Case {
        const char* name;
        int bitCount;
        bool selection;
        void (CImageDoc::*command)();
        std::vector<std::string> messages;
    };
    // Two ways to get no result: a picture of a single tone gives automatic contrast nothing to
    // spread and brings a message, while a selection on an 8-bit picture ends silently.
    const Case cases[] = {
        { "one tone, whole picture", 24, false, &CImageDoc::OnAutoContrast,
            { "Failed to adjust contrast automatically" } },
        { "one tone, selection", 24, true, &CImageDoc::OnAutoContrast, { "Failed to adjust contrast automatically" } },
        // A selected area of a palette picture is not put back, so nothing changes.
        { "8-bit, selection", 8, true, &CImageDoc::OnBlur, {} },
        { "8-bit, selection, negative", 8, true, &CImageDoc::OnNegative, {} },
    };
    for (const Case& c : cases) {
        CImageDoc document;
        CDibImage& image = *document.GetImage();
        if (c.bitCount == 8) {
            paintPhoto(document, 8);
        } else {
            ASSERT_EQ(image.Create(13, 9, 24), 1);
            for (int y = 0; y < 9; ++y)
                for (int x = 0; x < 13; ++x)
                    image.SetPixel(x, y, platform::RGB(90, 90, 90));
        }
        // A step taken back waits to be redone, and stays so.
        document.OnNegative();
        document.OnUndo();
        ASSERT_EQ(document.GetRedoName(), "Invert Image") << c.name;
        if (c.selection)
            select(document, 2, 2, 6, 6);
        // Taken after the negative was undone, so the command alone can account for a difference.
        const auto before = dibBytes(image);
        // Made just before the command, so it gathers no messages from the preparation.
        MessageRecorder messages;
        (document.*c.command)();
        EXPECT_EQ(dibBytes(image), before) << c.name;
        EXPECT_TRUE(document.UndoList().empty()) << c.name;
        // Clearing the redo list before knowing that the filter succeeded would fail here.
        EXPECT_EQ(document.GetRedoName(), "Invert Image") << c.name;
        EXPECT_EQ(document.RedoList().size(), 1u) << c.name;
        EXPECT_FALSE(document.IsModified()) << c.name;
        EXPECT_EQ(messages.texts, c.messages) << c.name;
    }
}

// A GIF or 8-bit photo (as a framed GIF reopens for its fixes) is filtered like the same photo in
// true colour, and one Undo gives the palette picture back.
TEST(PhotoCommands, APalettePhotoIsFilteredInTrueColourAndUndoGivesItBack)
{
    // Compares colours and not raw values, because the filtered document may no longer have the
    // depth it started with. Palette indexes are looked up first; 24-bit values are used as they
    // are.
    auto colourAt = [](const CDibImage& image, int x, int y) {
        const DWORD value = pixel(image, x, y);
        if (image.GetDepth() == 24)
            return value;
        platform::PALETTEENTRY entry {};
        platform::GetPaletteEntries(image.GetPalette(), value, 1, &entry);
        return DWORD(platform::RGB(entry.peRed, entry.peGreen, entry.peBlue));
    };
    struct Case {
        const char* name;
        void (CImageDoc::*command)();
    } cases[] = {
        { "negative", &CImageDoc::OnNegative },
        { "black and white", &CImageDoc::OnBlackAndWhite },
        { "blur", &CImageDoc::OnBlur },
        { "reduce noise", &CImageDoc::OnReduceNoise },
        { "sharpen", &CImageDoc::OnSmartSharpen },
        { "auto contrast", &CImageDoc::OnAutoContrast },
    };
    for (const Case& c : cases) {
        CImageDoc document, trueColour;
        paintPhoto(document, 8);
        CDibImage& image = *document.GetImage();
        trueColour.GetImage()->CopyFrom(image);
        // The filters run through trueColour, so its copied image is tied to that document.
        trueColour.GetImage()->SetDocument(&trueColour);
        ASSERT_EQ(trueColour.GetImage()->ConvertTo24Bit(), 1);
        const auto original = dibBytes(image);

        MessageRecorder messages;
        (document.*c.command)();
        (trueColour.*c.command)();
        EXPECT_TRUE(messages.texts.empty()) << c.name;
        // One flag for the whole picture gives a single failure per filter instead of up to 117.
        bool same = true;
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 13; ++x)
                same = same && colourAt(image, x, y) == colourAt(*trueColour.GetImage(), x, y);
        EXPECT_TRUE(same) << c.name;
        // Without this a filter that did nothing to either document would pass the comparison
        // above.
        EXPECT_NE(dibBytes(image), original) << c.name;
        EXPECT_EQ(document.UndoList().size(), 1u) << c.name;
        EXPECT_TRUE(document.IsModified()) << c.name;

        document.OnUndo();
        // Undo has to restore the depth along with the pixels, not just colours that look the
        // same.
        EXPECT_EQ(image.GetDepth(), 8) << c.name;
        EXPECT_EQ(dibBytes(image), original) << c.name;
    }
}

TEST(PhotoCommands, FlipAndMirrorTurnThePictureAndCanBeUndone)
{
    CImageDoc document, plain;
    paintPhoto(document);
    paintPhoto(plain);
    const auto original = dibBytes(*document.GetImage());
    // A step of a rectangle recorded before the turn must not be put back into the turned picture.
    select(document, 0, 0, 4, 3);
    document.OnNegative();
    // With the selection gone, the turns that follow apply to the whole picture.
    document.SetSelectionChannel(nullptr);
    const auto negated = dibBytes(*document.GetImage());

    document.OnFlip();
    EXPECT_EQ(document.GetUndoName(), "Flip");
    document.OnMirror();
    EXPECT_EQ(document.GetUndoName(), "Mirror");
    // After both turns the pixel at x,y comes from 12 - x, 8 - y. The top left therefore shows the
    // old 12,8, which lay outside the negated rectangle, and the bottom right shows the old 0,0,
    // which lay inside it and is inverted.
    EXPECT_EQ(pixel(*document.GetImage(), 0, 0), pixel(*plain.GetImage(), 12, 8));
    EXPECT_EQ(pixel(*document.GetImage(), 12, 8), pixel(*plain.GetImage(), 0, 0) ^ 0xffffffu);

    document.OnUndo();
    // With the mirror taken back just the flip remains, so the top left shows the old 0,8, below
    // the negated rows 0 to 2.
    EXPECT_EQ(pixel(*document.GetImage(), 0, 0), pixel(*plain.GetImage(), 0, 8));
    document.OnUndo();
    EXPECT_EQ(dibBytes(*document.GetImage()), negated);
    // The rectangle step is undone last, when the picture is upright again and its coordinates
    // fit.
    document.OnUndo();
    EXPECT_EQ(dibBytes(*document.GetImage()), original);
}

// After Undo, a new edit starts afresh: Redo must not put the undone picture (or an undone
// rectangle of it) back over the new one.
TEST(PhotoCommands, AnEditAfterUndoLeavesNothingToRedo)
{
    struct Case {
        const char* name;
        bool selectFirst;
        void (CImageDoc::*second)();
        const char* secondName;
    };
    const Case cases[] = {
        { "area negated, then flipped", true, &CImageDoc::OnFlip, "Flip" },
        { "picture negated, then mirrored", false, &CImageDoc::OnMirror, "Mirror" },
    };
    for (const Case& c : cases) {
        CImageDoc document;
        paintPhoto(document);
        if (c.selectFirst)
            select(document, 0, 0, 4, 3);
        document.OnNegative();
        // Clears the selection so the second command turns the whole picture, while the undone
        // step of the first row still covers a 4 by 3 area.
        document.SetSelectionChannel(nullptr);
        document.OnUndo();
        ASSERT_TRUE(document.CanRedo()) << c.name;

        (document.*c.second)();
        const auto edited = dibBytes(*document.GetImage());
        EXPECT_FALSE(document.CanRedo()) << c.name;
        // Redo is called although it is not available; it must leave the picture and the history
        // alone.
        document.OnRedo();
        EXPECT_EQ(dibBytes(*document.GetImage()), edited) << c.name;
        EXPECT_EQ(document.GetUndoName(), c.secondName) << c.name;
        EXPECT_EQ(document.UndoList().size(), 1u) << c.name;
    }
}

TEST(PhotoCommands, RotationsTurnAQuarterAndRecordTheirStep)
{
    CImageDoc document, plain;
    paintPhoto(document);
    paintPhoto(plain);
    document.OnRotateRight();
    // The 13 by 9 picture becomes 9 wide, so width and height have changed places.
    EXPECT_EQ(document.GetImage()->GetSize().cx, 9);
    EXPECT_EQ(document.GetUndoName(), "Rotate Right");
    // Clockwise: the bottom-left corner comes to the top left.
    EXPECT_EQ(pixel(*document.GetImage(), 0, 0), pixel(*plain.GetImage(), 0, 8));
    document.OnRotateLeft();
    // Turning back gives the very same bytes, yet the history keeps both turns as separate steps
    // and does not cancel them out.
    EXPECT_EQ(dibBytes(*document.GetImage()), dibBytes(*plain.GetImage()));
    EXPECT_EQ(document.UndoList().size(), 2u);
}

TEST(PhotoCommands, RevertReloadsTheFileAndForgetsTheHistory)
{
    CImageDoc document;
    EXPECT_FALSE(document.IsCommandEnabled(res::ID_FILE_REVERT));
    // Called despite the disabled command: with no file behind the document it has to return
    // without harm.
    document.OnRevert(); // nothing to reload

    ASSERT_EQ(document.GetImage()->LoadFile(dataFile("photo.bmp"), kBitmapType, 0), 1);
    const auto original = dibBytes(*document.GetImage());
    // The image was loaded directly, not through the document, so the path and type that Revert
    // works from are set by hand.
    document.SetPathName(dataFile("photo.bmp"));
    document.m_fileType = kBitmapType;
    document.OnNegative();
    document.OnBlur();
    EXPECT_TRUE(document.IsCommandEnabled(res::ID_FILE_REVERT));
    document.OnRevert();
    EXPECT_EQ(dibBytes(*document.GetImage()), original);
    EXPECT_TRUE(document.UndoList().empty());
    EXPECT_FALSE(document.IsCommandEnabled(res::ID_EDIT_UNDO_PHOTO));
    // The test selects nothing itself, so the channel found after Revert comes from the document,
    // with a mask as wide as the reloaded photo.
    ASSERT_NE(document.GetSelectionChannel(), nullptr);
    EXPECT_EQ(document.GetSelectionChannel()->GetMask()->GetSize().cx, 13);
}

TEST(PhotoCommands, RevertOfAFileThatNoLongerReadsKeepsThePhotoAndItsSteps)
{
    const std::string path = ::testing::TempDir() + "revert_gone.bmp";
    // Works on a copy because the test spoils and then deletes the file; overwriting allows for a
    // copy left by an earlier run.
    std::filesystem::copy_file(dataFile("photo.bmp"), path, std::filesystem::copy_options::overwrite_existing);
    CImageDoc document;
    ASSERT_EQ(document.GetImage()->LoadFile(path, kBitmapType, 0), 1);
    document.SetPathName(path);
    document.m_fileType = kBitmapType;
    document.SetSelectionChannel(CreateSelectionChannel(13, 9, &document));
    document.OnNegative();
    const auto edited = dibBytes(*document.GetImage());
    // Blur followed by Undo leaves one step on each list, so the failed reload can be checked
    // against both undo and redo.
    document.OnBlur();
    document.OnUndo();
    const bool modified = document.IsModified();

    // The order matters: the file is first overwritten with text, then removed. The second round
    // also starts from whatever the first failure left, so damage would add up.
    for (const bool removed : { false, true }) {
        SCOPED_TRACE(removed ? "file removed" : "file no longer a picture");
        // The temporary stream in the other branch closes at the end of its statement, so the text
        // is on disk before Revert reads it.
        if (removed)
            std::filesystem::remove(path);
        else
            std::ofstream(path, std::ios::binary | std::ios::trunc) << "not a picture";
        MessageRecorder messages;
        document.OnRevert();
        EXPECT_EQ(dibBytes(*document.GetImage()), edited);
        ASSERT_EQ(document.UndoList().size(), 1u);
        EXPECT_EQ(document.GetUndoName(), "Invert Image");
        EXPECT_EQ(document.GetRedoName(), "Blur");
        EXPECT_EQ(document.IsModified(), modified);
        EXPECT_NE(document.GetSelectionChannel(), nullptr);
        // Each failure brings exactly one message, and it names the file.
        ASSERT_EQ(messages.texts.size(), 1u);
        EXPECT_EQ(
            messages.texts[0], path + " could not be read again. The photo and its undo steps are kept as they were.");
    }
    // The steps still work after the failed reload.
    document.OnUndo();
    // Undo takes back the negative, so the picture must differ from the edited one.
    EXPECT_NE(dibBytes(*document.GetImage()), edited);
}

TEST(PhotoCommands, SmartSharpenRecordsItsStepAndOnlyTheUnsharpMaskTitleRuns)
{
    CImageDoc document;
    paintPhoto(document);
    const auto before = dibBytes(*document.GetImage());
    // Settings with a title the command does not accept end without a step, even though the
    // numbers are usable.
    document.SharpenWithDialogValues(SharpenSettings { "Other", 50.0, 3, 3 });
    EXPECT_TRUE(document.UndoList().empty());

    document.OnSmartSharpen();
    EXPECT_NE(dibBytes(*document.GetImage()), before);
    // One step: a single Undo brings the photo back and leaves nothing more to undo.
    ASSERT_EQ(document.UndoList().size(), 1u);
    EXPECT_EQ(document.UndoList().front().name, "Sharpen");
    EXPECT_TRUE(document.IsModified());
    document.OnUndo();
    EXPECT_EQ(dibBytes(*document.GetImage()), before);
    EXPECT_FALSE(document.CanUndo());
    EXPECT_FALSE(document.IsModified());
}

TEST(PhotoCommands, RedEyeChangesOnlyMaskedRedAndRecordsOneStep)
{
    CImageDoc document;
    paintPhoto(document);
    const platform::SIZE size = document.GetImage()->GetSize();
    // The mask goes to the command as an argument and is not made the document's selection, so the
    // test keeps ownership and frees it.
    std::unique_ptr<CChannel> mask(CreateSelectionChannel(size.cx, size.cy, &document));
    const auto before = dibBytes(*document.GetImage());
    // A mask that selects nothing changes nothing, and leaves no step to undo.
    document.RemoveRedEyeAt(mask.get());
    EXPECT_FALSE(document.CanUndo());
    EXPECT_FALSE(document.IsModified());
    EXPECT_EQ(dibBytes(*document.GetImage()), before);

    mask->GetMask()->SetPixel(4, 3, 255);
    // The empty mask has already been used once, so bounds kept from that call would hide the
    // pixel just marked.
    mask->InvalidateBounds();
    const DWORD old = pixel(*document.GetImage(), 4, 3);
    document.RemoveRedEyeAt(mask.get());
    const DWORD now = pixel(*document.GetImage(), 4, 3);
    // Read back as red, green, blue from the low byte up.
    const unsigned green = (old >> 8) & 0xff, blue = (old >> 16) & 0xff;
    // Red becomes the mean of green and blue, which stay as they are. The painted pixel 4,3 is 80,
    // 75, 145, so its red goes to (75 + 145) / 2 = 110.
    EXPECT_EQ(now, (old & 0xffff00u) | ((green + blue) / 2));
    CImageDoc plain;
    paintPhoto(plain);
    // The neighbour on the right is not in the mask and must keep its painted colour.
    EXPECT_EQ(pixel(*document.GetImage(), 5, 3), pixel(*plain.GetImage(), 5, 3));
    EXPECT_EQ(document.UndoList().size(), 1u);
    EXPECT_EQ(document.GetUndoName(), "Red Eye");
}

TEST(PhotoCommands, AutoLevelsRecordsOneLevelStep)
{
    CImageDoc document;
    paintPhoto(document);
    // The painted photo leaves room for a change: red runs from 0 to 240, green from 0 to 200 and
    // blue from 40 to 200.
    const auto before = dibBytes(*document.GetImage());
    document.OnAutoLevels();
    EXPECT_EQ(document.GetUndoName(), "Level");
    EXPECT_NE(dibBytes(*document.GetImage()), before);
}

TEST(PhotoCommands, OldPhotoComposesDesaturateBrightnessContrastAndAWarmShadowPushInOneStep)
{
    CImageDoc document;
    paintPhoto(document);
    CDibImage& image = *document.GetImage();
    const auto original = dibBytes(image);

    // What the recipe is made of, applied one after the other to a copy.
    CDibImage expected(image, 1);
    // Desaturating comes first so that the colour push at the end acts on neutral greys; in the
    // other order it would wipe out the warm tint.
    DesaturatePixels(&expected);
    PixelRegion all;
    // The region covers all 13 by 9 pixels of the copy and serves below as both source and
    // destination, so each stage works on the result of the one before.
    PixelRegionInit(&all, &expected, 0, 0, 13, 9, 1);
    Lut tables;
    BrightnessContrastLutSetup(&tables, -20 / 255.0, -40 / 127.0, 3);
    LutProcess(&tables, &all, &all);
    ColorBalanceState shadows;
    // Each colour axis has three neighbouring entries, one per tonal range, hence the axis times 3
    // plus the range. Plus 30 pushes the shadows towards red, minus 30 on the other axis towards
    // yellow.
    shadows.values[kColorBalanceCyanRed * 3 + kColorBalanceShadows] = 30;
    shadows.values[kColorBalanceYellowBlue * 3 + kColorBalanceShadows] = -30;
    // The lookup is built from the values, so it has to come after they are set and before the
    // region is processed.
    ColorBalanceBuildLookup(&shadows);
    ColorBalanceApplyRegion(&all, &all, &shadows);

    document.OnOldPhoto();
    EXPECT_EQ(dibBytes(image), dibBytes(expected));
    // Greys turned warm: more red than green, more green than blue.
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 13; ++x) {
            platform::COLORREF c = 0;
            image.GetPixelRGB(x, y, c);
            // Both comparisons are strict, so a single pixel left neutral grey fails.
            EXPECT_GT(platform::GetRValue(c), platform::GetGValue(c)) << x << "," << y;
            EXPECT_GT(platform::GetGValue(c), platform::GetBValue(c)) << x << "," << y;
        }
    EXPECT_EQ(document.GetUndoName(), "Old Photo");
    EXPECT_EQ(document.CommandMenuText(res::ID_EDIT_UNDO_PHOTO), "&Undo Old Photo\tCtrl+Z");

    document.OnUndo();
    EXPECT_EQ(dibBytes(image), original);
    // Several adjustments went into the effect, yet one Undo empties the history, so no stage
    // recorded a step of its own.
    EXPECT_FALSE(document.CanUndo());
    document.OnRedo();
    EXPECT_EQ(dibBytes(image), dibBytes(expected));
}

// A fix that finds nothing to change leaves no step, and the Redo waiting before it still puts
// back what the person undid. The test undoes and redoes, so it keeps every step (the document
// keeps them unless the level limit says otherwise). Each row is a fix of the command table run
// by its command id on a flat grey photo, which none of them changes.
TEST(PhotoCommands, AFixThatChangesNothingLeavesTheRedoWaiting)
{
    const std::pair<unsigned, const char*> fixes[] = {
        { res::ID_BLACK_AND_WHITE, "black and white" },
        { res::ID_BLUR, "blur" },
        { res::ID_REDUCE_NOISE, "reduce noise" },
        { res::ID_SMART_SHARPEN, "smart sharpen" },
    };
    // On a flat picture neighbouring pixels are equal, so smoothing and sharpening find no
    // difference to work on, and a grey is already without colour.
    for (const auto& [id, name] : fixes) {
        SCOPED_TRACE(name);
        CImageDoc document;
        CDibImage& image = *document.GetImage();
        ASSERT_EQ(image.Create(13, 9, 24), 1);
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 13; ++x)
                image.SetPixel(x, y, platform::RGB(90, 90, 90));
        const auto grey = dibBytes(image);
        // The picture was built directly in the image, so the flag is cleared to give the later
        // checks a known start.
        document.SetModifiedFlag(false);
        // The negative turns 90 into 165, which gives Redo a result that cannot be mistaken for
        // the grey photo.
        ASSERT_TRUE(document.OnCmdMsg(res::ID_NEGATIVE));
        const auto negated = dibBytes(image);
        ASSERT_TRUE(document.OnCmdMsg(res::ID_EDIT_UNDO_PHOTO));
        ASSERT_EQ(dibBytes(image), grey);
        // The command counts as handled even though it finds nothing to do.
        ASSERT_TRUE(document.OnCmdMsg(id));
        // Asserted because the checks below mean something only if the fix really left the photo
        // alone.
        ASSERT_EQ(dibBytes(image), grey) << "the fix changed nothing";
        EXPECT_FALSE(document.IsModified());
        EXPECT_TRUE(document.IsCommandEnabled(res::ID_EDIT_REDO_PHOTO));
        EXPECT_EQ(document.GetRedoName(), "Invert Image");
        ASSERT_TRUE(document.OnCmdMsg(res::ID_EDIT_REDO_PHOTO));
        EXPECT_EQ(dibBytes(image), negated) << "Redo puts the negative back";
        // Redo brings back the modified state together with the pixels.
        EXPECT_TRUE(document.IsModified());
    }
}
