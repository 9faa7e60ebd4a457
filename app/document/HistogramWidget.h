// The histogram display: logarithmic bars of one channel with a highlighted range, drawn into
// a canvas picture that a window shows, and the histogram tool that keeps one on screen.
#pragma once

#include "app/document/Histogram.h"
#include "app/image/CDibImage.h"
#include "platform/gdi.h"

namespace app {

struct HistogramWidget;

// The window that shows a widget's canvas; told when the canvas changed.
class HistogramWidgetWindow {
public:
    virtual void CanvasChanged(const HistogramWidget& widget) = 0;

protected:
    ~HistogramWidgetWindow() = default;
};

// HistogramWidgetDraw flags.
constexpr int kHistogramBars = 1;
constexpr int kHistogramRange = 2;

struct HistogramWidget {
    int reserved[2] = { 0, 0 };
    int width = 0; // the drawing's width + 2
    int height = 0; // the drawing's height + 2
    CDibImage canvas; // 24-bit, width by height: what the window shows
    HistogramWidgetWindow* window = nullptr;
    int channel = 0;
    const Histogram* histogram = nullptr;
    int rangeStart = 0; // negative: no range shown
    int rangeEnd = 255;
    void* user = nullptr;
    platform::COLORREF face = platform::RGB(240, 240, 240); // the dialog face behind the bars
};

HistogramWidget* HistogramWidgetNew(int width, int height, HistogramWidgetWindow* window, void* user);
void HistogramWidgetFree(HistogramWidget* widget);
// Bit 1: the bars of the channel; bit 2: the range, inverted.
void HistogramWidgetDraw(HistogramWidget* widget, int flags);
void HistogramWidgetSetChannel(HistogramWidget* widget, int channel);
void HistogramWidgetSetRange(HistogramWidget* widget, int start, int end);
// Shows the histogram (channel 0 when the shown channel is not below its last channel).
void HistogramWidgetUpdate(HistogramWidget* widget, const Histogram* histogram);
// Channels 1..3 together, each in its own colour plane, so that overlapping bars mix.
void HistogramWidgetDrawColour(HistogramWidget* widget);
// The window was exposed (event kind 2): everything is drawn again.
void HistogramWidgetExpose(HistogramWidget* widget, int eventKind);

// The histogram tool's window: shows and hides itself and holds the widget.
class HistogramToolWindow {
public:
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual HistogramWidget* Widget() = 0;

protected:
    ~HistogramToolWindow() = default;
};

// The histogram tool (type 1): its window, the picture, its histogram and the channel shown.
struct HistogramToolState {
    HistogramToolWindow* window = nullptr;
    CDibImage* image = nullptr;
    Histogram histogram;
    int channel = 0;
};

HistogramToolState* HistogramToolGetState();
// Shows the window (the first call's window serves for the program) with the whole picture's
// histogram, range 0..255.
void HistogramToolShow(CDibImage* image, HistogramToolWindow* window);
void HistogramToolSetChannel(int channel);
void HistogramToolHide();

} // namespace app
