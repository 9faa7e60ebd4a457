// Levels: tables, the preview-and-commit map, automatic levels, picked colours, the dialog's
// strip arithmetic and the ".lev" file.
#include "app/document/CImageDoc.h"
#include "app/document/Levels.h"
#include "app/image/CChannel.h"

#include "../../platform/tempdir.h"
#include "../../support/command_output.h"
#include "platform/msgbox.h"

#include "darkroom_support.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

using namespace app;
using darkroomtest::dibBytes;
using darkroomtest::MessageRecorder;

namespace {

// The three colours run in different directions, so swapped channels, rows or columns change the
// bytes. The casts let larger sizes wrap around at 256. A failed ASSERT here leaves just this
// helper, and the calling test goes on.
void paintGradient(CDibImage& image, int width, int height)
{
    ASSERT_EQ(image.Create(width, height, 24), 1);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.SetPixel(x, y, platform::RGB(std::uint8_t(x * 7 + y), std::uint8_t(200 - x), std::uint8_t(y * 9)));
}

// A Lut without tables does not count as identity; otherwise one that was never set up would pass.
bool isIdentity(const Lut& lut)
{
    for (const auto& table : lut.tables)
        for (int j = 0; j < 256; ++j)
            if (table[j] != j)
                return false;
    return !lut.tables.empty();
}

// One line for each channel, 0 to 4: low input, high input, low output, high output and gamma. The
// defaults of a new LevelsState write the same text.
const char* kIdentityFile = "[LEVEL]\n"
                            "0 255 0 255 1.000000\n0 255 0 255 1.000000\n0 255 0 255 1.000000\n"
                            "0 255 0 255 1.000000\n0 255 0 255 1.000000\n";

} // namespace

TEST(LevelsTables, DefaultsAndAnIdentityFileGiveIdentityTables)
{
    LevelsState state;
    // The same Lut is set up again with a growing number of bytes per pixel, so each call has to
    // replace the tables and n left by the one before.
    for (int n = 1; n <= 4; ++n) {
        LevelsLutSetup(state.lut, state.values, n);
        EXPECT_EQ(state.lut->n, n);
        EXPECT_TRUE(isIdentity(*state.lut)) << n;
    }
    // Spoils two values first: the tables below can be the identity only if the file really
    // replaced them.
    state.values.highInput[2] = 100;
    state.values.gamma[0] = 2;
    ASSERT_TRUE(LevelsFileLoadOrSave(true, std::string(TESS_TEST_DATA) + "/levels/identity.lev", &state));
    LevelsLutSetup(state.lut, state.values, 3);
    EXPECT_TRUE(isIdentity(*state.lut));
}

// Tables are numbered by stored byte and values by channel, so tables[0] belongs to channel 1.
// Colour bytes pass their own channel and then channel 0, while the alpha byte passes channel 4
// alone.
TEST(LevelsTables, ColourBytesGoThroughTheirChannelThenTheValueChannel)
{
    LevelsValues v;
    v.lowInput[1] = 50; // first stored byte (blue)
    v.highInput[1] = 150;
    v.highOutput[0] = 127; // value channel halves everything
    v.lowInput[4] = 255; // alpha's own channel
    v.highInput[4] = 255;
    Lut lut;
    LevelsLutSetup(&lut, v, 4);
    // Blue 100: (100 - 50) / 100 = 0.5 -> 127.5, then x 127/255 -> 63.5 + 0.5.
    EXPECT_EQ(lut.tables[0][100], 64);
    // 40 lies below the low input 50, so it is held at 0 instead of going negative.
    EXPECT_EQ(lut.tables[0][40], 0);
    EXPECT_EQ(lut.tables[1][255], 127); // green only through the value channel
    // Alpha: equal points give 255x - 255, so only 255 stays off zero; the value channel is skipped.
    EXPECT_EQ(lut.tables[3][255], 0);
    EXPECT_EQ(lut.tables[3][128], 0);
}

TEST(ImageMap, ApplyTwiceThenAbortRestoresTheExactBytesAndCommitIsOneUndoStep)
{
    CImageDoc doc;
    CDibImage* image = doc.GetImage();
    paintGradient(*image, 21, 13);
    // Alpha is 200 all over but for a single pixel, so a restore that merely refilled the plane
    // would be noticed at 3,4.
    ASSERT_EQ(image->CreateAlpha(200), 1);
    image->SetAlphaAt(3, 4, 17);
    const auto before = dibBytes(*image);
    // The alpha plane is compared on its own: one byte for each pixel, 21 x 13 in all, with no row
    // padding.
    const std::vector<std::uint8_t> alphaBefore(image->GetAlphaBuffer(), image->GetAlphaBuffer() + 21 * 13);

    Lut invert, darken;
    // LutSetup hands the function each byte scaled to 0..1 and expects the same scale back; the 4
    // asks for tables for three colours and alpha.
    LutSetup(&invert, [](void*, int, int, double x) { return 1 - x; }, nullptr, 4);
    LutSetup(&darken, [](void*, int, int, double x) { return x / 2; }, nullptr, 4);

    // The last argument asks for an undo step at the commit; a test below passes false and gets
    // none.
    ImageMap* map = ImageMapNew(&doc, image, 1075, true);
    ImageMapApplyLut(map, &invert);
    ImageMapApplyLut(map, &darken);
    // The second application starts from the saved pixels, not from the inverted ones.
    platform::COLORREF c;
    image->GetPixelRGB(5, 6, c);
    EXPECT_EQ(platform::GetRValue(c), 21); // (5 x 7 + 6) / 2 + 0.5, truncated
    // 17 / 2 + 0.5 = 9. Had the map gone on from the inverted alpha, 255 - 17 = 238 would have
    // given 119.
    EXPECT_EQ(image->GetAlpha(3, 4), 9);
    // An abort puts back colour and alpha and ends the map, so the next adjustment needs a new
    // one.
    ImageMapAbort(map);
    EXPECT_EQ(dibBytes(*image), before);
    EXPECT_EQ(std::vector<std::uint8_t>(image->GetAlphaBuffer(), image->GetAlphaBuffer() + 21 * 13), alphaBefore);
    EXPECT_TRUE(doc.UndoList().empty());

    // Nothing else is recorded while a map lives; its commit is one step "Level".
    map = ImageMapNew(&doc, image, 1075, true);
    // This would normally add a step of its own; the list still has a single entry after the
    // commit, so it was not recorded.
    image->PushUndo(1025, 1, { 0, 0, 0, 0 });
    ImageMapApplyLut(map, &invert);
    // Inverting twice would restore the original if the map worked on its own result. As each
    // application starts from the saved pixels, the picture stays inverted.
    ImageMapApplyLut(map, &invert);
    const auto inverted = dibBytes(*image);
    EXPECT_NE(inverted, before);
    ImageMapCommit(map);
    ASSERT_EQ(doc.UndoList().size(), 1u);
    EXPECT_EQ(doc.GetUndoName(), "Level");
    // Undo and redo have to work after the map is gone, from what the commit recorded, down to the
    // exact bytes.
    doc.UndoSteps(1, 1, nullptr);
    EXPECT_EQ(dibBytes(*image), before);
    doc.Redo();
    EXPECT_EQ(dibBytes(*image), inverted);
}

// Automatic levels run while a slider's adjustment is pending leave the document's recording as
// that adjustment needs it: off until it ends, so that no Undo can reach under the preview.
TEST(ImageMap, AMapEndedWhileAnotherIsPendingLeavesRecordingOffUntilThatOneEnds)
{
    CImageDoc doc;
    CDibImage* image = doc.GetImage();
    paintGradient(*image, 12, 8);
    // Gives the document one step before any map lives, so CanUndo turning false below comes from
    // the pending adjustment and not from an empty list.
    image->PushUndo(1025, 1, { 0, 0, 0, 0 });
    LevelsState* pending = LevelsInit(image, true);
    // Setting the gamma shows the preview, and from here on its map is the pending one.
    LevelsSetGamma(2.0, pending);
    ASSERT_FALSE(doc.CanUndo());
    // Starts and ends a map of its own inside the pending one. Ending it must not switch the
    // recording back on, or Undo could change pixels that the outer map still has saved.
    ASSERT_TRUE(AutoLevels(image, nullptr, nullptr));
    EXPECT_FALSE(doc.CanUndo());
    LevelsCommit(pending);
    EXPECT_TRUE(doc.CanUndo());
    // One step is the one pushed at the start; the levels add one more.
    EXPECT_EQ(doc.UndoList().size(), 2u);
}

// The selection limits the map pixel by pixel: everything outside it has to keep its colour.
TEST(ImageMap, WorksOnlyInsideTheSelection)
{
    CImageDoc doc;
    CDibImage* image = doc.GetImage();
    paintGradient(*image, 20, 10);
    CChannel* selection = CreateSelectionChannel(20, 10, &doc);
    for (int y = 2; y < 5; ++y)
        for (int x = 3; x < 8; ++x)
            selection->GetMask()->SetPixel(x, y, 255);
    // The hole lies within the bounding box 3..7 by 2..4, so a map that looked at the box and not
    // at the mask would whiten it.
    selection->GetMask()->SetPixel(4, 3, 0); // a hole inside the box
    // The mask was painted directly, behind the channel's back, so its bounds have to be worked
    // out anew before the selection is used.
    selection->InvalidateBounds();
    doc.SetSelectionChannel(selection);
    platform::COLORREF before[20][10];
    for (int x = 0; x < 20; ++x)
        for (int y = 0; y < 10; ++y)
            image->GetPixelRGB(x, y, before[x][y]);
    // Turns every byte to 255, so one colour tells whether a pixel was reached.
    Lut white;
    LutSetup(&white, [](void*, int, int, double) { return 1.0; }, nullptr, 3);
    ImageMap* map = ImageMapNew(&doc, image, 1075, false);
    ImageMapApplyLut(map, &white);
    for (int x = 0; x < 20; ++x)
        for (int y = 0; y < 10; ++y) {
            platform::COLORREF c;
            image->GetPixelRGB(x, y, c);
            const bool inside = x >= 3 && x < 8 && y >= 2 && y < 5 && !(x == 4 && y == 3);
            EXPECT_EQ(c, inside ? platform::RGB(255, 255, 255) : before[x][y]) << x << "," << y;
        }
    ImageMapCommit(map); // no undo was asked for
    EXPECT_TRUE(doc.UndoList().empty());
}

TEST(AutoLevels, FlatGreyPhotoStaysAsItIs)
{
    CImageDoc doc;
    CDibImage* image = doc.GetImage();
    ASSERT_EQ(image->Create(16, 9, 24), 1);
    image->FillColor(nullptr, platform::RGB(128, 128, 128));
    const auto before = dibBytes(*image);
    LevelsState state;
    HistogramOfImage(state.histogram, image);
    for (int c = 1; c <= 3; ++c) {
        LevelsAutoChannel(&state, state.histogram, c);
        // Points that would meet at 128 send every pixel to 0; the channel is left alone.
        EXPECT_EQ(state.values.lowInput[c], 0);
        EXPECT_EQ(state.values.highInput[c], 255);
    }
    // The first null means that no colour was picked, so the points come from the histogram.
    ASSERT_TRUE(AutoLevels(image, nullptr, nullptr));
    EXPECT_EQ(dibBytes(*image), before);
    // Nothing changed, so there is nothing to undo and nothing to save.
    EXPECT_FALSE(doc.CanUndo());
    EXPECT_FALSE(doc.IsModified());

    // An empty histogram gives points 0 and 0.
    Histogram empty;
    LevelsAutoChannel(&state, &empty, 2);
    EXPECT_EQ(state.values.lowInput[2], 0);
    EXPECT_EQ(state.values.highInput[2], 0);
}

TEST(AutoLevels, PhotoMatchesAnIndependentComputationOfTheCut)
{
    const std::string rose = std::string(TESS_TEST_DATA) + "/levels/rose.ppm";
    // The expected numbers come from a separate Python program, so the test is skipped, not
    // failed, where there is no python3.
    if (std::system("python3 -c 'pass' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 is not installed";
    // Each channel's histogram; f(k) = |share of pixels below k - 0.6 %| for k = 1..256: the
    // black point is the last k where f is least (none when that is 256); g(j) = |share of
    // pixels at j or above - 0.6 %| for j = 0..255: the white point is one below the first j
    // where g is least (none when that is 0). Then every pixel through (v - low) / (high - low).
    const std::string script = R"(
import sys
d = open(sys.argv[1], 'rb').read()
parts = d.split(None, 4)
w, h = int(parts[1]), int(parts[2])
px = parts[4][:w * h * 3]
n = w * h
cut = []
for ch in range(3):
    hist = [0] * 256
    for v in px[ch::3]: hist[v] += 1
    below = [sum(hist[:k]) for k in range(257)]
    f = {k: abs(below[k] / n - 0.006) for k in range(1, 257)}
    low = max(k for k in f if f[k] == min(f.values()))
    low = 0 if low == 256 else low
    above = [sum(hist[j:]) for j in range(256)]
    g = {j: abs(above[j] / n - 0.006) for j in range(256)}
    first = min(j for j in g if g[j] == min(g.values()))
    high = 255 if first == 0 else first - 1
    cut.append((low, high) if low < high else (0, 255))
print(*[x for c in cut for x in c])
out = []
for i in range(n):
    for ch in range(3):
        lo, hi = cut[ch]
        y = (px[i * 3 + ch] - lo) / (hi - lo) * 255 + 0.5
        out.append(min(255, int(y)) if y >= 0 else 0)
print(*out)
)";
    // The shell receives the script between double quotes, so the script itself must stay free of
    // double quotes, dollar signs, backquotes and backslashes; its own strings use single quotes
    // for that reason.
    std::istringstream result(
        testsupport::CommandOutput("python3 -c \"" + script + "\" '" + rose + "'"));
    // The script prints low and high for red, green and blue first and all the pixel bytes after
    // them. The stream is read in that order, so these six have to be taken before the loop below.
    int cuts[6];
    for (int& v : cuts)
        ASSERT_TRUE(result >> v);

    std::ifstream file(rose, std::ios::binary);
    std::string magic;
    int width = 0, height = 0, maxval = 0;
    file >> magic >> width >> height >> maxval;
    // Exactly one whitespace byte stands between the header and the pixels. Skipping more would
    // swallow pixel bytes that happen to look like blanks.
    file.get();
    std::vector<unsigned char> rgb(std::size_t(width) * height * 3);
    // The rows of a P6 file follow each other without padding, so one read of width x height x 3
    // bytes takes them all.
    file.read(reinterpret_cast<char*>(rgb.data()), std::streamsize(rgb.size()));
    ASSERT_EQ(magic, "P6");

    CImageDoc doc;
    CDibImage* image = doc.GetImage();
    ASSERT_EQ(image->Create(width, height, 24), 1);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const unsigned char* p = &rgb[(std::size_t(y) * width + x) * 3];
            image->SetPixel(x, y, platform::RGB(p[0], p[1], p[2]));
        }
    LevelsState state;
    HistogramOfImage(state.histogram, image);
    for (int c = 1; c <= 3; ++c)
        LevelsAutoChannel(&state, state.histogram, c);
    // Channels 1..3 are the stored bytes blue, green, red; the script's order is red, green, blue.
    for (int c = 1; c <= 3; ++c) {
        // Blue, channel 1, reads cuts[4] and cuts[5]; red, channel 3, reads cuts[0] and cuts[1].
        EXPECT_EQ(state.values.lowInput[c], cuts[(3 - c) * 2]) << c;
        EXPECT_EQ(state.values.highInput[c], cuts[(3 - c) * 2 + 1]) << c;
    }
    // The state above served to check the points and has not touched the picture; this call counts
    // and maps the picture by itself.
    ASSERT_TRUE(AutoLevels(image, nullptr, nullptr));
    int off = 0;
    // Has to run row by row from the top with red, green, blue inside, the order in which the
    // script printed its bytes.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            platform::COLORREF c;
            image->GetPixelRGB(x, y, c);
            int expected[3];
            for (int& e : expected)
                ASSERT_TRUE(result >> e);
            const int got[3] = { platform::GetRValue(c), platform::GetGValue(c), platform::GetBValue(c) };
            // A difference of 1 is allowed for rounding. Misses are counted, so a wrong table
            // gives one failure and not one for each byte.
            for (int k = 0; k < 3; ++k)
                if (std::abs(got[k] - expected[k]) > 1)
                    ++off;
        }
    EXPECT_EQ(off, 0);
}

TEST(LevelsByColour, GammaFromThePickedColour)
{
    LevelsState state;
    // A picked colour is ordered red, green, blue, while channels follow the stored bytes. Channel
    // 1 therefore reads 180, channel 3 reads 60, and channel 0 takes the largest of the three.
    const std::uint8_t colour[4] = { 60, 120, 180, 255 };
    EXPECT_EQ(ChannelValueOfColour(1, colour), 180);
    EXPECT_EQ(ChannelValueOfColour(0, colour), 180);
    EXPECT_EQ(ChannelValueOfColour(3, colour), 60);
    // Chooses the gamma that takes the channel's own value to the luminance: here ln(180 / 255) /
    // ln(108 / 255), about 0.405, so 180 comes out as 108.
    LevelsAdjustByColour(&state, 1, colour);
    // L = 0.30 x 60 + 0.59 x 120 + 0.11 x 180 + 0.001 = 108.6, truncated to 108.
    EXPECT_DOUBLE_EQ(state.values.gamma[1], std::log(180.0 / 255) / std::log(108.0 / 255));

    // A luminance equal to the range (log 1) and a value on the black point (log 0) give no
    // gamma: the channel keeps the one it had.
    state.values.gamma[1] = 1.5;
    state.values.highInput[1] = 108; // range 108 = L
    LevelsAdjustByColour(&state, 1, colour);
    EXPECT_EQ(state.values.gamma[1], 1.5);
    state.values.highInput[1] = 255;
    state.values.lowInput[1] = 180; // value on the black point
    LevelsAdjustByColour(&state, 1, colour);
    EXPECT_EQ(state.values.gamma[1], 1.5);
}

// A pick as the views make it: the pixel's colour reference. The picked pixel comes out grey
// at its own luminance, and a grey pick leaves the photo as it was.
TEST(LevelsByColour, PickedPixelTurnsGreyAtItsLuminance)
{
    struct Case {
        int red, green, blue;
    };
    // The colours let each channel in turn be the largest; the two greys cover the case where
    // nothing may change.
    const Case cases[] = { { 200, 150, 100 }, { 90, 140, 210 }, { 60, 120, 180 }, { 180, 60, 120 },
        { 30, 200, 90 }, { 128, 128, 128 }, { 37, 37, 37 } };
    for (const Case& c : cases) {
        CImageDoc doc;
        CDibImage* image = doc.GetImage();
        paintGradient(*image, 12, 8);
        image->SetPixel(3, 2, platform::RGB(c.red, c.green, c.blue));
        const auto before = dibBytes(*image);
        platform::DWORD value = 0;
        ASSERT_TRUE(image->GetPixel(3, 2, value));
        // Taking the colour reference apart gives red, green, blue, the order a picked colour
        // needs; the fourth byte is left 0.
        const std::uint8_t picked[4]
            = { platform::GetRValue(value), platform::GetGValue(value), platform::GetBValue(value), 0 };
        ASSERT_TRUE(AutoLevels(image, picked, nullptr));
        // The weights add up to 1, so the luminance of a grey is the grey itself and each channel
        // keeps a gamma of 1.
        if (c.red == c.green && c.green == c.blue) {
            EXPECT_EQ(dibBytes(*image), before) << c.red;
            continue;
        }
        // For 200, 150, 100 this is 60 + 88.5 + 11 + 0.001, truncated to 159. The 0.001 keeps a
        // sum that falls just short of a whole number from losing one.
        const int luminance = int(0.30 * c.red + 0.59 * c.green + 0.11 * c.blue + 0.001);
        image->GetPixel(3, 2, value);
        // The tables hold whole bytes, so the rounding may put a channel one off.
        for (int got : { platform::GetRValue(value), platform::GetGValue(value), platform::GetBValue(value) })
            EXPECT_NEAR(got, luminance, 1) << c.red << " " << c.green << " " << c.blue;
        EXPECT_NE(dibBytes(*image), before);
    }
}

TEST(LevelsDialogLogic, GammaSliderRunsFromTenToOneTenth)
{
    LevelsState state;
    // Works out the slider positions from the values. They run from 0 to 256, and a gamma of 1
    // stands halfway between low and high, at 128.
    LevelsRedraw(&state, kRedrawAll);
    EXPECT_EQ(state.sliderPositions[kSliderLowInput], 0);
    EXPECT_EQ(state.sliderPositions[kSliderGamma], 128);
    EXPECT_EQ(state.sliderPositions[kSliderHighInput], 256);
    state.activeSlider = kSliderGamma;
    // Event 3 is a move of the active slider and 4 a press that chooses one. With m the middle,
    // the gamma is 1 / 10^((x - m) / m): x = 0 gives 10 and x = 256 gives 0.1.
    LevelsInputStripEvent(&state, 3, 0);
    EXPECT_DOUBLE_EQ(state.values.gamma[0], 10.0);
    EXPECT_EQ(state.sliderPositions[kSliderGamma], 0);
    LevelsInputStripEvent(&state, 3, 256);
    EXPECT_DOUBLE_EQ(state.values.gamma[0], 0.1);
    LevelsInputStripEvent(&state, 3, 300); // kept to the high slider
    EXPECT_DOUBLE_EQ(state.values.gamma[0], 0.1);
    LevelsInputStripEvent(&state, 3, 96);
    EXPECT_DOUBLE_EQ(state.values.gamma[0], 1.78); // 1 / 10^-0.25 = 1.778, two decimals

    // Press picks the nearest slider; low never passes high.
    LevelsInputStripEvent(&state, 4, 250);
    EXPECT_EQ(state.activeSlider, kSliderHighInput);
    // A high slider stands one position past its value, so 100 means 99, just as 256 means 255.
    LevelsInputStripEvent(&state, 3, 100);
    EXPECT_EQ(state.values.highInput[0], 99);
    state.activeSlider = kSliderLowInput;
    // Held at the high input: 200 becomes 99 and the two points meet, which sets up the gamma case
    // that follows.
    LevelsInputStripEvent(&state, 3, 200);
    EXPECT_EQ(state.values.lowInput[0], 99);

    // Low and high on one spot leave the gamma as it was (no division by a zero range).
    state.activeSlider = kSliderGamma;
    const double gamma = state.values.gamma[0];
    LevelsInputStripEvent(&state, 3, 99);
    EXPECT_EQ(state.values.gamma[0], gamma);
    EXPECT_FALSE(std::isnan(state.values.gamma[0]));

    // Output sliders are not ordered.
    LevelsOutputStripEvent(&state, 4, 250);
    LevelsOutputStripEvent(&state, 3, 10);
    EXPECT_EQ(state.values.highOutput[0], 9);
    EXPECT_EQ(state.values.lowOutput[0], 0);
}

TEST(LevelsFile, WrittenUnderAGermanLocaleReadsBack)
{
    // A null return means that the locale is missing, and the test is skipped. The locale holds
    // for the whole process, so it is set back to "C" before other tests run.
    const char* german = std::setlocale(LC_ALL, "de_DE.UTF-8");
    if (!german)
        GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed (scripts/deps makes it)";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%f", 1.0);
    // Without this check the test would pass for no reason if the locale still used a decimal
    // point.
    EXPECT_STREQ(probe, "1,000000"); // the locale is in force
    LevelsState state;
    state.values.gamma[2] = 0.25;
    state.values.lowInput[3] = 12;
    state.values.highOutput[4] = 200;
    // Written while the comma is in force: the text must have points all the same, or the file
    // could not be read elsewhere.
    const std::string text = LevelsFileWrite(state);
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(text,
        "[LEVEL]\n0 255 0 255 1.000000\n0 255 0 255 1.000000\n0 255 0 255 0.250000\n12 255 0 255 1.000000\n"
        "0 255 0 200 1.000000\n");

    TempDir dir;
    const std::string path = (dir.path / "curve.lev").string();
    // Saving and loading both run under the comma locale. Number reading that followed it would
    // stop at the point and take 0.250000 for 0.
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    ASSERT_TRUE(LevelsFileLoadOrSave(false, path, &state));
    // A new state has the defaults, so the three odd values checked below can come from the file
    // alone.
    LevelsState loaded;
    ASSERT_TRUE(LevelsFileLoadOrSave(true, path, &loaded));
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(loaded.values.gamma[2], 0.25);
    EXPECT_EQ(loaded.values.lowInput[3], 12);
    EXPECT_EQ(loaded.values.highOutput[4], 200);
}

TEST(LevelsFile, RefusesWhatIsNotALevelsFile)
{
    // Four good lines, to which most cases add a fifth that is wrong. The fault is met after
    // channels 0 to 3 have been read, the moment at which a careless reader would already have
    // changed the state.
    const std::string lines = "0 255 0 255 1.000000\n0 255 0 255 1.000000\n0 255 0 255 1.000000\n"
                              "0 255 0 255 1.000000\n";
    struct Case {
        const char* name;
        std::string text;
        bool ok;
    } cases[] = {
        { "identity", kIdentityFile, true },
        { "CR LF line ends", "[LEVEL]\r\n0 255 0 255 1.0\r\n0 255 0 255 1.0\r\n0 255 0 255 1.0\r\n0 255 0 255 1.0\r\n"
                              "0 255 0 255 1.0\r\n",
            true },
        { "header [LEVELS]", "[LEVELS]\n" + lines + "0 255 0 255 1.000000\n", false },
        { "header with a blank", "[LEVEL] \n" + lines + "0 255 0 255 1.000000\n", false },
        { "four lines only", "[LEVEL]\n" + lines, false },
        { "three integers", "[LEVEL]\n" + lines + "0 255 0\n", false },
        { "gamma not a number", "[LEVEL]\n" + lines + "0 255 0 255 x\n", false },
        { "gamma out of range", "[LEVEL]\n" + lines + "0 255 0 255 1e999\n", false },
        { "gamma NaN", "[LEVEL]\n" + lines + "0 255 0 255 nan\n", false },
        { "gamma 0", "[LEVEL]\n" + lines + "0 255 0 255 0\n", false },
        { "level above 255", "[LEVEL]\n" + lines + "0 256 0 255 1.0\n", false },
        { "negative level", "[LEVEL]\n" + lines + "0 255 -1 255 1.0\n", false },
        { "integer overflow", "[LEVEL]\n" + lines + "0 99999999999 0 255 1.0\n", false },
        { "empty", "", false },
    };
    for (const Case& c : cases) {
        LevelsState state;
        // A mark in channel 1, for which the files hold 1.0: if it survives a refusal, nothing
        // from the text was taken over.
        state.values.gamma[1] = 2.5;
        EXPECT_EQ(LevelsFileRead(c.text, &state), c.ok) << c.name;
        if (!c.ok) {
            EXPECT_EQ(state.values.gamma[1], 2.5) << c.name << ": the state is unchanged";
        }
    }

    TempDir dir;
    const std::string path = (dir.path / "wrong.lev").string();
    // The unnamed stream is destroyed at the end of the statement, which writes out and closes the
    // file before it is loaded.
    std::ofstream(path) << "[LEVELS]\n" << lines << "0 255 0 255 1.000000\n";
    // Catches the boxes that the file function shows; LevelsFileRead above reports through its
    // return value alone.
    MessageRecorder boxes;
    LevelsState state;
    EXPECT_FALSE(LevelsFileLoadOrSave(true, path, &state));
    EXPECT_FALSE(LevelsFileLoadOrSave(true, (dir.path / "missing.lev").string(), &state));
    // Saving fails as well, since the folder in the path does not exist.
    EXPECT_FALSE(LevelsFileLoadOrSave(false, (dir.path / "no folder" / "x.lev").string(), &state));
    // One box for each failure. A file that opens but has wrong contents gets the reading error,
    // while the other two fail at opening, whether for loading or for saving.
    ASSERT_EQ(boxes.texts.size(), 3u);
    EXPECT_EQ(boxes.texts[0], "Error in reading file " + path);
    EXPECT_EQ(boxes.texts[1], "Unable to open file " + (dir.path / "missing.lev").string());
    EXPECT_EQ(boxes.texts[2], "Unable to open file " + (dir.path / "no folder" / "x.lev").string());
}

TEST(LevelsWizard, GammaPreviewThenFreeRestoresAndCommitRecordsLevel)
{
    CImageDoc doc;
    CDibImage* image = doc.GetImage();
    paintGradient(*image, 12, 8);
    const auto before = dibBytes(*image);
    // LevelsInit prepares the state without touching the picture, and setting a gamma shows the
    // preview. The state then ends either by FreeLevelsPreview, which takes the preview back, or
    // by LevelsCommit, which keeps it.
    LevelsState* state = LevelsInit(image, true);
    LevelsSetGamma(2.0, state);
    EXPECT_NE(dibBytes(*image), before);
    FreeLevelsPreview(state);
    EXPECT_EQ(dibBytes(*image), before);
    EXPECT_TRUE(doc.UndoList().empty());

    // The freed state must not be used again, so the second round starts with a new one.
    state = LevelsInit(image, true);
    const double gammas[3] = { 0.8, 1.0, 1.2 };
    // The three numbers go to channels 1 to 3 in order, gammas[2] to gamma[3], and the value
    // channel keeps its 1.0.
    LevelsSetGammas(gammas, state);
    EXPECT_EQ(state->values.gamma[0], 1.0);
    EXPECT_EQ(state->values.gamma[3], 1.2);
    LevelsCommit(state);
    // The commit ends the map and clears the pointer to it, but the state itself can still be read
    // here.
    EXPECT_EQ(state->imageMap, nullptr);
    ASSERT_EQ(doc.UndoList().size(), 1u);
    EXPECT_EQ(doc.GetUndoName(), "Level");
}
