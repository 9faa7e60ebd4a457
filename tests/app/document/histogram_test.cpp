// Histogram counting, the histogram display's canvas, the histogram tool, and the levels
// dialog's life through its tool.
#include "app/document/CImageDoc.h"
#include "app/document/DarkroomTools.h"
#include "app/document/HistogramWidget.h"
#include "app/document/Levels.h"

#include "darkroom_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace app;
using darkroomtest::dibBytes;

namespace {

// Works in canvas coordinates, where the bar of value v stands in column v + 1: the canvas is 258
// wide for 256 values, one column of edge on each side.
platform::COLORREF canvasAt(HistogramWidget& widget, int x, int y)
{
    platform::COLORREF c = 0;
    widget.canvas.GetPixelRGB(x, y, c);
    return c;
}

// Top of the black bar in column x (the first black pixel from the top), or -1.
int barTop(HistogramWidget& widget, int x)
{
    // Bars are exactly black, so this search needs a background of another colour; it fits
    // HistogramWidgetDraw but not the colour drawing, whose background is black.
    for (int y = 0; y < widget.height; ++y)
        if (canvasAt(widget, x, y) == 0)
            return y;
    return -1;
}

// Owns its widget and is also the window that widget reports to, so both end together and the
// widget's pointer back does not dangle.
struct FakeWindow : HistogramToolWindow, HistogramWidgetWindow {
    std::unique_ptr<HistogramWidget> widget { HistogramWidgetNew(256, 100, this, nullptr) };
    bool shown = false;
    int repaints = 0;
    void Show() override { shown = true; }
    void Hide() override { shown = false; }
    HistogramWidget* Widget() override { return widget.get(); }
    void CanvasChanged(const HistogramWidget&) override { ++repaints; }
};

// Stands in for the dialog's controls and records what it was told; the histogram display is the
// one owned by its inner window.
struct FakeLevelsDialog : LevelsDialogView {
    FakeWindow window;
    bool closed = false, alpha = false;
    int strips = 0;
    void ShowEditValues(const LevelsState&, int) override { }
    void DrawStrips(const LevelsState&, int) override { ++strips; }
    void RefreshPreview() override { }
    void FillChannels(bool withAlpha) override { alpha = withAlpha; }
    void Close() override { closed = true; }
    HistogramWidget* Widget() override { return window.Widget(); }
};

} // namespace

TEST(HistogramCounting, ChannelsByPixelSizeAndMaskWeights)
{
    CDibImage image;
    ASSERT_EQ(image.Create(4, 2, 24), 1);
    // Channels 1 to 3 count the stored bytes, blue first, so the red 30 is found in channel 3 and
    // the blue 10 in channel 1.
    image.FillColor(nullptr, platform::RGB(30, 20, 10)); // stored 10, 20, 30
    // One of the 4 x 2 = 8 pixels differs, which leaves 7 for the fill colour. Its largest byte is
    // 250, so that is where channel 0 counts it.
    image.SetPixel(3, 1, platform::RGB(5, 250, 7));
    Histogram h;
    HistogramOfImage(&h, &image);
    EXPECT_EQ(HistogramLastChannel(&h), 3);
    EXPECT_EQ(HistogramGetValue(&h, 1, 10), 7);
    EXPECT_EQ(HistogramGetValue(&h, 3, 30), 7);
    EXPECT_EQ(HistogramGetValue(&h, 0, 30), 7); // the value: largest byte
    EXPECT_EQ(HistogramGetValue(&h, 0, 250), 1);
    EXPECT_EQ(HistogramGetCount(&h, 0, 255), 8);
    EXPECT_EQ(HistogramGetMaximum(&h, 2), 7);
    // A channel or value outside the histogram reads as 0 and is no error.
    EXPECT_EQ(HistogramGetValue(&h, 4, 0), 0); // no such channel
    EXPECT_EQ(HistogramGetValue(&h, 1, 256), 0);

    ASSERT_EQ(image.CreateAlpha(128), 1);
    CDibImage mask;
    ASSERT_EQ(mask.CreateGray8(4, 2), 1);
    // A mask byte counts its pixel by byte / 255: 255 gives 1 and 51 gives 0.2, so the total is
    // 1.2. The six pixels with mask 0 add nothing.
    mask.SetPixel(0, 0, 255);
    mask.SetPixel(1, 0, 51);
    PixelRegion region, maskRegion;
    PixelRegionInit(&region, &image, 0, 0, 4, 2, 0);
    PixelRegionInit(&maskRegion, &mask, 0, 0, 4, 2, 0);
    HistogramCalculate(&h, &region, &maskRegion);
    EXPECT_EQ(HistogramLastChannel(&h), 4);
    EXPECT_DOUBLE_EQ(HistogramGetValue(&h, 4, 128), 1.2);
    EXPECT_DOUBLE_EQ(HistogramGetCount(&h, 0, 255), 1.2);
}

TEST(HistogramDisplay, LogarithmicBarsRangeAndColourPlanes)
{
    FakeWindow window;
    HistogramWidget& widget = *window.Widget();
    EXPECT_EQ(widget.width, 258);
    EXPECT_EQ(widget.height, 102);
    Histogram h;
    h.channels.assign(4, {});
    h.channels[0][0] = 1; // ln 1 = 0: no bar
    h.channels[0][50] = std::exp(2.0);
    h.channels[0][100] = std::exp(4.0); // the largest: full height
    HistogramWidgetUpdate(&widget, &h);
    // A range on show inverts columns of the canvas, which would upset the search for black pixels
    // below.
    widget.rangeStart = widget.rangeEnd = -1; // no range on show
    HistogramWidgetDraw(&widget, kHistogramBars | kHistogramRange);
    // Bars rise from row 101 by ln(count) x 100 / ln(largest); only rows 2..97 are drawn.
    EXPECT_EQ(barTop(widget, 50 + 1), 101 - 50 + 1);
    // The largest count gets the full 100 rows: 101 - 100 + 1 = 2. For value 50 it is half, as ln
    // gives 2 against 4.
    EXPECT_EQ(barTop(widget, 100 + 1), 2);
    EXPECT_EQ(barTop(widget, 1), -1);
    EXPECT_EQ(canvasAt(widget, 150, 50), widget.face);

    const platform::COLORREF before = canvasAt(widget, 31, 40);
    // The ends may come in falling order: value 30 in column 31 is inverted, while column 29 lies
    // outside the range.
    HistogramWidgetSetRange(&widget, 40, 30);
    EXPECT_EQ(canvasAt(widget, 31, 40), before ^ 0xFFFFFF);
    EXPECT_EQ(canvasAt(widget, 29, 40), before);
    // The range is drawn by inversion, so taking it away must bring back the very colour read
    // before.
    HistogramWidgetSetRange(&widget, -1, -1); // erased, nothing new shown
    EXPECT_EQ(canvasAt(widget, 31, 40), before);

    // A largest count of 1 has no logarithm to scale by: full bars, never a NaN height.
    Histogram ones;
    ones.channels.assign(4, {});
    ones.channels[0][7] = 1;
    // The logarithm of 0.5 is negative, so this value gets no bar, while the 1 beside it gets a
    // full one.
    ones.channels[0][8] = 0.5;
    HistogramWidgetUpdate(&widget, &ones);
    HistogramWidgetDraw(&widget, kHistogramBars);
    EXPECT_EQ(barTop(widget, 8), 2);
    EXPECT_EQ(barTop(widget, 9), -1);

    // Channel 3 of a histogram without it falls back to 0.
    widget.channel = 3;
    // Table 3 is present here but all its counts are 0; the update moves the display to channel 0.
    HistogramWidgetUpdate(&widget, &ones);
    EXPECT_EQ(widget.channel, 0);

    Histogram colours;
    colours.channels.assign(4, {});
    colours.channels[1][10] = 100; // the blue bytes
    colours.channels[2][10] = 100; // green
    colours.channels[3][20] = 100; // red
    HistogramWidgetUpdate(&widget, &colours);
    // Each channel adds its own primary: blue and green share value 10 and give cyan in column 11,
    // red alone stands in column 21, and a column with no count stays black.
    HistogramWidgetDrawColour(&widget);
    EXPECT_EQ(canvasAt(widget, 10 + 1, 50), platform::RGB(0, 255, 255));
    EXPECT_EQ(canvasAt(widget, 20 + 1, 50), platform::RGB(255, 0, 0));
    EXPECT_EQ(canvasAt(widget, 30 + 1, 50), 0u);
    EXPECT_GT(window.repaints, 5);
}

TEST(HistogramTool, ShowsThePictureAndHidesWhenHalted)
{
    CDibImage image;
    ASSERT_EQ(image.Create(8, 8, 24), 1);
    FakeWindow window;
    ActiveToolNew(kToolHistogram);
    ASSERT_NE(ActiveTool(), nullptr);
    EXPECT_EQ(ActiveTool()->type, kToolHistogram);
    // Counts the picture, hands the result to the window's widget and shows the window. A new 8 x
    // 8 picture is all black here, so value 0 holds 64 pixels.
    HistogramToolShow(&image, &window);
    EXPECT_TRUE(window.shown);
    EXPECT_EQ(HistogramGetValue(&HistogramToolGetState()->histogram, 0, 0), 64);
    // The tool starts with the whole range 0..255 selected.
    EXPECT_EQ(window.widget->rangeStart, 0);
    EXPECT_EQ(window.widget->rangeEnd, 255);
    HistogramToolSetChannel(2);
    EXPECT_EQ(window.widget->channel, 2);
    // The histogram tool hides its window on a halt and needs no view for it, hence the null.
    ActiveToolControl(kToolHalt, nullptr);
    EXPECT_FALSE(window.shown);
    ActiveToolFree();
    // The tool's state can still be reached after ActiveToolFree, while the window is local to
    // this test; its pointer has to go before the window does.
    HistogramToolGetState()->window = nullptr;
}

TEST(LevelsDialogLife, OkKeepsOneStepCancelAndTheToolsHaltPutThePictureBack)
{
    CImageDoc doc;
    CDibImage* image = doc.GetImage();
    ASSERT_EQ(image->Create(6, 4, 24), 1);
    for (int x = 0; x < 6; ++x)
        image->SetPixel(x, 1, platform::RGB(x * 40, 100, 200));
    const auto before = dibBytes(*image);

    FakeLevelsDialog dialog;
    // OK and Cancel below take no argument: they act on the dialog opened last, so each open has
    // to be ended before the next. The state is fetched anew at every open.
    LevelsState* state = LevelsDialogOpen(image, &dialog);
    EXPECT_FALSE(dialog.alpha);
    // In the levels dialog the display shows no selected range; -1 turns it off.
    EXPECT_EQ(dialog.window.widget->rangeStart, -1);
    EXPECT_NE(state->inputRamp, nullptr);
    LevelsEditChanged(state, 1315, 2.0); // gamma of the value channel, previewed
    EXPECT_NE(dibBytes(*image), before);
    // The preview has changed the picture itself, so Cancel has to put the saved bytes back, and
    // it leaves no undo step.
    LevelsDialogCancel();
    EXPECT_TRUE(dialog.closed);
    EXPECT_EQ(dibBytes(*image), before);
    EXPECT_TRUE(doc.UndoList().empty());

    dialog.closed = false;
    state = LevelsDialogOpen(image, &dialog);
    // The adjustment is previewed in the picture first; OK then keeps it as a single undo step.
    LevelsAuto(state);
    LevelsDialogOK();
    EXPECT_TRUE(dialog.closed);
    ASSERT_EQ(doc.UndoList().size(), 1u);
    EXPECT_EQ(doc.GetUndoName(), "Level");
    const auto adjusted = dibBytes(*image);
    EXPECT_NE(adjusted, before);

    // The levels tool cancels a running dialog when it is halted.
    ActiveToolNew(kToolLevels);
    state = LevelsDialogOpen(image, &dialog);
    LevelsChannelChanged(state, 3);
    EXPECT_EQ(dialog.window.widget->channel, 3);
    // The number goes to the channel chosen just before, so it lands in lowInput[3], the red
    // bytes.
    LevelsEditChanged(state, 1561, 100);
    EXPECT_EQ(state->values.lowInput[3], 100);
    EXPECT_NE(dibBytes(*image), adjusted);
    // Goes back to the picture as it was when this dialog opened, which includes the adjustment
    // kept earlier, and leaves that one's undo step alone.
    ActiveToolControl(kToolHalt, nullptr);
    EXPECT_EQ(dibBytes(*image), adjusted);
    EXPECT_EQ(doc.UndoList().size(), 1u);
    ActiveToolFree();
}
