// The histogram display and the histogram tool.
#include "app/document/HistogramWidget.h"

#include "app/document/DarkroomTools.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace app {

namespace {

// Bars and range are kept inside this part of the canvas.
constexpr platform::RECT kClip { 2, 2, 254, 98 };

// Drawing view over the locked 24-bit canvas, three bytes a pixel in blue, green, red order. It
// borrows both the picture and the bits, so it may be used only between LockBits and UnlockBits.
struct Canvas {
    CDibImage& image;
    std::uint8_t* bits;
    platform::RECT clip;

    // The clip and the picture's real size are both tested, because the clip is a fixed rectangle
    // and a smaller canvas would end before it.
    bool inside(int x, int y) const
    {
        return x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom && x < image.GetSize().cx
            && y < image.GetSize().cy && x >= 0 && y >= 0;
    }
    // Does no bounds check of its own; set and invert call inside first.
    std::uint8_t* at(int x, int y) const { return image.RowAddress(y, bits) + std::size_t(x) * 3; }
    void set(int x, int y, platform::COLORREF c) const
    {
        if (!inside(x, y))
            return;
        std::uint8_t* p = at(x, y);
        p[0] = platform::GetBValue(c);
        p[1] = platform::GetGValue(c);
        p[2] = platform::GetRValue(c);
    }
    // Complementing a pixel twice gives back its old bytes, which is how a highlighted range is
    // removed without redrawing the bars.
    void invert(int x, int y) const
    {
        if (!inside(x, y))
            return;
        std::uint8_t* p = at(x, y);
        p[0] = std::uint8_t(~p[0]);
        p[1] = std::uint8_t(~p[1]);
        p[2] = std::uint8_t(~p[2]);
    }
};

// Logarithmic bar height of a count: ln(count) x h / ln(largest count), 0 for an empty bin.
// A largest count of 1 or less has no usable logarithm (ln 1 = 0); its bars are drawn full.
int barHeight(double count, double scale, int h)
{
    if (count <= 0)
        return 0;
    if (scale <= 0)
        return count >= 1 ? h : 0;
    // With h = 100 and a largest count of 1000, a count of 10 gives 2.303 x 100 / 6.908 = 33.3, so
    // 33 rows. A count of 1 gives 0, and a masked count below 1 has a negative logarithm, which
    // the next line turns into 0.
    const double height = std::log(count) * h / scale;
    return height > 0 ? int(std::min(height, double(h))) : 0;
}

double scaleOf(const Histogram* histogram, int channel)
{
    const double largest = HistogramGetMaximum(histogram, channel);
    return largest == 0 ? 1 : std::log(largest);
}

void changed(HistogramWidget* widget)
{
    if (widget->window)
        widget->window->CanvasChanged(*widget);
}

void invertRange(HistogramWidget* widget, Canvas& canvas)
{
    if (widget->rangeStart < 0)
        return;
    const int w = widget->width - 2, h = widget->height - 2;
    // Uses the same column formula as the bars, and min and max accept the ends in either order.
    // The right edge is exclusive: with w = 256, range 10..10 gives left 11 and right 12, the one
    // column of bin 10.
    const int left = w * std::min(widget->rangeStart, widget->rangeEnd) / 256 + 1;
    const int right = w * std::max(widget->rangeStart, widget->rangeEnd) / 256 + 2;
    for (int y = 1; y < h + 1; ++y)
        for (int x = left; x < right; ++x)
            canvas.invert(x, y);
}

} // namespace

HistogramWidget* HistogramWidgetNew(int width, int height, HistogramWidgetWindow* window, void* user)
{
    // The unique_ptr frees the widget on the failure return; after release the caller owns it and
    // ends it with HistogramWidgetFree.
    auto widget = std::make_unique<HistogramWidget>();
    widget->width = width + 2;
    widget->height = height + 2;
    widget->window = window;
    widget->user = user;
    if (width <= 0 || height <= 0 || !widget->canvas.Create(widget->width, widget->height, 24))
        return nullptr;
    widget->canvas.FillColor(nullptr, widget->face);
    return widget.release();
}

void HistogramWidgetFree(HistogramWidget* widget)
{
    delete widget;
}

// The bars must come before the range: they repaint the background and would wipe out an inversion
// made earlier. With the range flag alone, the call toggles the highlight on what is already
// drawn.
void HistogramWidgetDraw(HistogramWidget* widget, int flags)
{
    if (!widget)
        return;
    std::uint8_t* bits = widget->canvas.LockBits();
    if (!bits)
        return;
    Canvas canvas { widget->canvas, bits, kClip };
    const int w = widget->width - 2, h = widget->height - 2;
    if (flags & kHistogramBars) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                canvas.set(x, y, widget->face);
        for (int x = 1; x < w; ++x)
            canvas.set(x, h + 1, 0);
        const double scale = scaleOf(widget->histogram, widget->channel);
        for (int i = 0; i < 256; ++i) {
            const int bar = barHeight(HistogramGetValue(widget->histogram, widget->channel, i), scale, h);
            // When w is below 256 several bins share a column: with w = 128, bins 0 and 1 both
            // fall on column 1. Black is only added, so the tallest of them shows.
            const int x = w * i / 256 + 1;
            for (int y = h + 1; y > h + 1 - bar; --y)
                canvas.set(x, y, 0);
        }
    }
    if (flags & kHistogramRange)
        invertRange(widget, canvas);
    // Unlocked before the window is told, so that it never reads the canvas while this function
    // still holds the lock.
    widget->canvas.UnlockBits();
    changed(widget);
}

void HistogramWidgetSetChannel(HistogramWidget* widget, int channel)
{
    if (!widget)
        return;
    widget->channel = channel;
    // 15 includes both the bars and the range bit, so the canvas is rebuilt whole.
    HistogramWidgetDraw(widget, 15);
}

void HistogramWidgetSetRange(HistogramWidget* widget, int start, int end)
{
    if (!widget)
        return;
    // The range is drawn inverted, so drawing it again takes it away.
    HistogramWidgetDraw(widget, kHistogramRange);
    widget->rangeStart = start;
    widget->rangeEnd = end;
    HistogramWidgetDraw(widget, kHistogramRange);
}

void HistogramWidgetUpdate(HistogramWidget* widget, const Histogram* histogram)
{
    if (!widget)
        return;
    // Only the pointer is kept, so the histogram must outlive its use by the widget.
    widget->histogram = histogram;
    if (widget->channel >= HistogramLastChannel(histogram)) {
        widget->channel = 0;
        HistogramWidgetDraw(widget, 15);
    }
}

void HistogramWidgetDrawColour(HistogramWidget* widget)
{
    if (!widget)
        return;
    const int w = widget->width - 2, h = widget->height - 2;
    std::uint8_t* bits = widget->canvas.LockBits();
    if (!bits)
        return;
    Canvas canvas { widget->canvas, bits, kClip };
    // The bars are gathered in a black buffer first, because mixing needs an OR with the planes
    // already there: blue over red gives magenta, all three give white.
    std::vector<platform::COLORREF> planes(std::size_t(w) * h, 0);
    for (int c = 1; c <= 3; ++c) {
        // Each channel is scaled by its own maximum, so heights compare bins within a colour, not
        // counts between colours.
        const double scale = scaleOf(widget->histogram, c);
        // Channel c is stored byte c - 1 (blue, green, red) and is shown in that colour.
        const platform::COLORREF plane = platform::COLORREF(0xFF) << (8 * (3 - c));
        for (int i = 0; i < 256; ++i) {
            const int bar = barHeight(HistogramGetValue(widget->histogram, c, i), scale, h);
            const int x = w * i / 256;
            // Rows run upwards from the bottom one, h - 1; a full bar of h rows ends at row 0.
            for (int y = h - 1; y > h - 1 - bar && y >= 0; --y)
                planes[std::size_t(y) * w + x] |= plane;
        }
    }
    // The w by h picture sits inside the 1-pixel margin.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            canvas.set(x + 1, y + 1, planes[std::size_t(y) * w + x]);
    widget->canvas.UnlockBits();
    changed(widget);
}

void HistogramWidgetExpose(HistogramWidget* widget, int eventKind)
{
    if (eventKind == 2)
        HistogramWidgetDraw(widget, 15);
}

HistogramToolState* HistogramToolGetState()
{
    // Lives until the program ends, so the widget's pointer to the histogram inside it stays valid
    // between calls.
    static HistogramToolState state;
    return &state;
}

void HistogramToolShow(CDibImage* image, HistogramToolWindow* window)
{
    HistogramToolState* state = HistogramToolGetState();
    if (!state->window)
        state->window = window;
    if (!state->window)
        return;
    state->window->Show();
    state->image = image;
    // Recalculates in place, in the same Histogram object each time.
    HistogramOfImage(&state->histogram, image);
    HistogramWidget* widget = state->window->Widget();
    HistogramWidgetSetRange(widget, 0, 255);
    HistogramWidgetUpdate(widget, &state->histogram);
}

void HistogramToolSetChannel(int channel)
{
    HistogramToolState* state = HistogramToolGetState();
    // Remembered even when there is no window yet to show it.
    state->channel = channel;
    if (state->window)
        HistogramWidgetSetChannel(state->window->Widget(), channel);
}

void HistogramToolHide()
{
    HistogramToolState* state = HistogramToolGetState();
    if (state->window)
        state->window->Hide();
    // Done with or without a window; the active tool, if there is one, drops its view and drawable
    // pointers. The state keeps its window, so a later HistogramToolShow can reuse it.
    if (ToolRecord* tool = ActiveTool()) {
        tool->view = nullptr;
        tool->drawable = nullptr;
    }
}

} // namespace app
