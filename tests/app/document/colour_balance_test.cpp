// Colour balance: neutral settings, pushes in each tone range, kept lightness, and the undo step
// or the untouched picture an adjustment leaves behind.
#include "app/document/ColorBalance.h"

#include "app/document/CImageDoc.h"
#include "app/image/ColorModels.h"

#include "darkroom_support.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace app;
using darkroomtest::dibBytes;

namespace {

// Drives colour balance on small painted pictures through the cycle its state goes through: begin
// on an image, choose a tone range, set values that preview at once, then commit or cancel.
// Results are read back as pixels, whole-image bytes and undo entries. The state lives on after a
// commit or cancel, so tests that switch preserveLuminosity off turn it on again before they end.
// The last test reaches the same state through the active tool and a fake window.
platform::COLORREF colourAt(const CDibImage& image, int x, int y)
{
    platform::COLORREF colour = 0;
    image.GetPixelRGB(x, y, colour);
    return colour;
}

int lightnessOf(platform::COLORREF c)
{
    return RgbLightness(platform::GetRValue(c), platform::GetGValue(c), platform::GetBValue(c));
}

// Every grey from black to white, left to right.
void paintGreyRamp(CImageDoc& document)
{
    CDibImage& image = *document.GetImage();
    // The column number equals the grey level, so reading column 127 later gives the pixel that
    // began as 127. A failed ASSERT leaves only this helper, which must return void for it to
    // compile.
    ASSERT_EQ(image.Create(256, 1, 24), 1);
    for (int x = 0; x < 256; ++x)
        image.SetPixel(x, 0, platform::RGB(x, x, x));
}

// Saturated and muted colours at every lightness.
void paintColours(CImageDoc& document)
{
    CDibImage& image = *document.GetImage();
    ASSERT_EQ(image.Create(16, 16, 24), 1);
    // Red climbs from 0 to 255 across, green falls from 255 to 15 downwards, and blue wraps around
    // at 256, which mixes the hues.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            image.SetPixel(x, y, platform::RGB(17 * x, 255 - 16 * y, (37 * x + 53 * y) % 256));
}

struct FakeWindow : ColorBalanceWindow {
    bool shown = false;
    void Show() override { shown = true; }
    void Hide() override { shown = false; }
};

TEST(ColorBalance, NeutralSettingsLeaveThePictureAsItWas)
{
    for (const bool preserve : { true, false }) {
        CImageDoc document;
        paintColours(document);
        const auto original = dibBytes(*document.GetImage());
        ColorBalanceState* state = ColorBalanceBegin(document.GetImage());
        ASSERT_NE(state, nullptr);
        state->preserveLuminosity = preserve;
        // With the preview off, the commit alone has to bring the picture to its final state.
        ColorBalanceSetPreview(state, false);
        ColorBalanceCommit(state);
        // Byte equality is demanded with preserve on as well, where a trip through whole
        // hue-lightness-saturation levels could otherwise shift a pixel by rounding.
        EXPECT_EQ(dibBytes(*document.GetImage()), original) << preserve;
        for (int i = 0; i < 256; ++i)
            ASSERT_TRUE(state->red[i] == i && state->green[i] == i && state->blue[i] == i) << i;
        state->preserveLuminosity = true;
    }
}

TEST(ColorBalance, APushInEachRangeMovesItsOwnTonesMost)
{
    // Shadows are pushed up and highlights down in the cases below, so the tone expected to move
    // most has room before it reaches 0 or 255.
    const int dark = 30, middle = 127, bright = 225;
    const struct Case {
        const char* name;
        int range;
        bool cyanRed; // else yellow-blue
        int value;
        int most; // the tone that moves furthest
    } cases[] = {
        { "shadows toward red", kColorBalanceShadows, true, 60, dark },
        { "shadows toward blue", kColorBalanceShadows, false, 60, dark },
        { "midtones toward yellow", kColorBalanceMidtones, false, -60, middle },
        { "midtones toward red", kColorBalanceMidtones, true, 60, middle },
        { "highlights toward cyan", kColorBalanceHighlights, true, -60, bright },
        { "highlights toward yellow", kColorBalanceHighlights, false, -60, bright },
    };
    for (const Case& c : cases) {
        CImageDoc document;
        paintGreyRamp(document);
        ColorBalanceState* state = ColorBalanceBegin(document.GetImage());
        // Holding the lightness would also alter the channels that were not pushed, and the checks
        // below need those to stay equal to the tone.
        state->preserveLuminosity = false;
        ColorBalanceSetRange(c.range, state);
        if (c.cyanRed)
            ColorBalanceSetCyanRed(c.value, state);
        else
            ColorBalanceSetYellowBlue(c.value, state);
        const CDibImage& image = *document.GetImage();
        int moved[256] = {};
        for (const int tone : { dark, middle, bright }) {
            const platform::COLORREF colour = colourAt(image, tone, 0);
            const int channel = c.cyanRed ? platform::GetRValue(colour) : platform::GetBValue(colour);
            // The pixel began as a grey of this tone, so the difference is the push itself: a red
            // of 190 at tone 225 gives -35.
            moved[tone] = channel - tone;
            EXPECT_EQ(platform::GetGValue(colour), tone) << c.name; // magenta-green stays
            EXPECT_EQ(c.cyanRed ? platform::GetBValue(colour) : platform::GetRValue(colour), tone) << c.name;
            // A tone outside the range may stay put, but if it moves it must go the way of the
            // slider.
            EXPECT_TRUE(moved[tone] == 0 || (moved[tone] > 0) == (c.value > 0)) << c.name << " " << tone;
        }
        for (const int tone : { dark, middle, bright }) {
            if (tone != c.most) {
                EXPECT_GT(std::abs(moved[c.most]), std::abs(moved[tone])) << c.name << " " << tone;
            }
        }
        // Guards against shifts that are ordered correctly but too small to matter: a setting of
        // 60 must move its main tone by at least 35.
        EXPECT_GE(std::abs(moved[c.most]), 35) << c.name;
        ColorBalanceCancel(state);
        state->preserveLuminosity = true;
    }
}

TEST(ColorBalance, PreserveLuminosityKeepsEachPixelsLightness)
{
    // Indexed by the preserve flag: 0 counts drifting pixels with it off, 1 with it on.
    int changedLightness[2] = { 0, 0 };
    for (const bool preserve : { true, false }) {
        CImageDoc document;
        paintColours(document);
        // The preview writes into the document's own image, so the comparison needs a copy taken
        // before the first push.
        CDibImage before(*document.GetImage(), 1);
        ColorBalanceState* state = ColorBalanceBegin(document.GetImage());
        state->preserveLuminosity = preserve;
        // Changing the range keeps the values set for the previous one, so the three pushes add up
        // across shadows, midtones and highlights.
        ColorBalanceSetRange(kColorBalanceShadows, state);
        ColorBalanceSetCyanRed(50, state);
        ColorBalanceSetRange(kColorBalanceMidtones, state);
        ColorBalanceSetYellowBlue(-40, state);
        ColorBalanceSetRange(kColorBalanceHighlights, state);
        ColorBalanceSetCyanRed(-30, state);
        int recoloured = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const platform::COLORREF was = colourAt(before, x, y), now = colourAt(*document.GetImage(), x, y);
                recoloured += was != now;
                const int drift = std::abs(lightnessOf(now) - lightnessOf(was));
                changedLightness[preserve] += drift > 1;
                if (preserve) {
                    EXPECT_LE(drift, 1) << x << "," << y; // hue-lightness-saturation levels are whole
                }
            }
        // More than 200 of the 256 pixels must change in both modes, or an adjustment that did
        // nothing would pass the lightness check.
        EXPECT_GT(recoloured, 200) << preserve;
        ColorBalanceCommit(state);
        state->preserveLuminosity = true;
    }
    EXPECT_EQ(changedLightness[1], 0);
    // Shows that the pushes do disturb lightness when nothing holds it, which gives the zero above
    // its meaning.
    EXPECT_GT(changedLightness[0], 100);
}

TEST(ColorBalance, CommitIsOneUndoStepAndCancelPutsThePictureBack)
{
    CImageDoc document;
    paintColours(document);
    CDibImage& image = *document.GetImage();
    const auto original = dibBytes(image);

    ColorBalanceState* state = ColorBalanceBegin(&image);
    ColorBalanceSetCyanRed(30, state);
    const auto pushed = dibBytes(image);
    EXPECT_NE(pushed, original);
    // The same value again shows nothing new: a pixel changed behind its back stays changed.
    image.SetPixel(0, 0, platform::RGB(1, 2, 3));
    ColorBalanceSetCyanRed(30, state);
    EXPECT_EQ(colourAt(image, 0, 0), platform::RGB(1, 2, 3));
    ColorBalanceSetCyanRed(31, state);
    EXPECT_NE(colourAt(image, 0, 0), platform::RGB(1, 2, 3));
    ColorBalanceSetCyanRed(30, state);
    // Going 30, 31, 30 returns to exactly the same bytes, so each preview is worked out from the
    // original pixels and not from the last preview. The stray pixel is gone for the same reason.
    EXPECT_EQ(dibBytes(image), pushed);
    ColorBalanceCommit(state);
    EXPECT_EQ(state->imageMap, nullptr);
    EXPECT_FALSE(state->preview);
    // Four slider calls came before the commit, yet they leave a single undo step.
    ASSERT_EQ(document.UndoList().size(), 1u);
    EXPECT_EQ(document.GetUndoName(), "Color Balance");
    document.OnUndo();
    EXPECT_EQ(dibBytes(image), original);
    document.OnRedo();
    EXPECT_EQ(dibBytes(image), pushed);
    // Leaves the original picture and one redo entry, which the cancel checks below both rely on.
    document.OnUndo();

    state = ColorBalanceBegin(&image);
    ColorBalanceSetYellowBlue(-50, state);
    EXPECT_NE(dibBytes(image), original);
    ColorBalanceCancel(state);
    EXPECT_EQ(dibBytes(image), original);
    EXPECT_TRUE(document.UndoList().empty());
    EXPECT_TRUE(document.CanRedo()); // recording is on again
}

TEST(ColorBalance, TheToolShowsItsWindowAndAHaltCancels)
{
    CImageDoc document;
    paintColours(document);
    CDibImage& image = *document.GetImage();
    const auto original = dibBytes(image);
    FakeWindow window;
    // The window has to be known before ActiveToolInit, which shows it.
    ColorBalanceToolSetWindow(&window);

    ActiveToolNew(kToolColorBalance);
    ToolRecord* tool = ActiveTool();
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->type, kToolColorBalance);
    EXPECT_TRUE(tool->scrollLock);
    EXPECT_FALSE(tool->preserve);
    ActiveToolInit(kToolColorBalance, &image);
    // The record fetched before the init is the one that gets filled in, so the pointer stays
    // usable until ActiveToolFree.
    EXPECT_EQ(tool->drawable, &image);
    EXPECT_TRUE(window.shown);
    ColorBalanceState* state = ColorBalanceToolState();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->windowless, 0);
    ColorBalanceSetCyanRed(40, state);
    EXPECT_NE(dibBytes(image), original);
    EXPECT_FALSE(tool->preserve); // set only while the preview is applied

    // A halt acts like a cancel: the pixels return, the window hides and no undo step appears.
    ActiveToolControl(kToolHalt, nullptr);
    EXPECT_EQ(dibBytes(image), original);
    EXPECT_FALSE(window.shown);
    EXPECT_TRUE(document.UndoList().empty());
    ActiveToolFree();
    EXPECT_EQ(ActiveTool(), nullptr);
    // The window is a local object, so the tool must forget it before the test returns.
    ColorBalanceToolSetWindow(nullptr);
}

} // namespace
