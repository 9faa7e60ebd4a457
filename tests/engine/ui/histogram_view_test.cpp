// The histogram widget's bars, its dragged range and the Histogram dialog's figures, the figures
// checked against numpy over the same values.
#include "engine/core/DibImage.h"
#include "engine/document/Sprite.h"
#include "engine/pixel/histogram.h"
#include "engine/pixel/paint_core.h"
#include "engine/pixel/tools.h"
#include "engine/document/AdjustmentTools.h"
#include "engine/ui/HistogramView.h"
#include "tests/engine/ui/ui_fixture.h"

#include <gtest/gtest.h>

#include <QColor>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace engine {
namespace {

using HistogramPtr = std::unique_ptr<Histogram, void (*)(Histogram*)>;

// A colour histogram whose every channel counts the same grey values.
HistogramPtr greyHistogram(const std::vector<int>& values)
{
    HistogramPtr h(HistogramNew(), HistogramFree);
    EXPECT_TRUE(HistogramAlloc(h.get(), 3));
    for (int c = 0; c < h->channels; ++c)
        for (int i = 0; i < 256; ++i)
            h->values[c][i] = 0;
    for (int v : values)
        for (int c = 0; c < h->channels; ++c)
            h->values[c][v] += 1;
    return h;
}

// Rows of the column above the base line that are not the background.
int barHeight(const QImage& picture, int x)
{
    const QRgb background = picture.pixel(0, 0);
    int n = 0;
    for (int y = 0; y <= picture.height() - 2; ++y)
        if (picture.pixel(x, y) != background)
            ++n;
    return n;
}

// The record's own dialog is tested here, not the dialogs' windows that a linked dialog layer
// installs for the tools.
class HistogramViewTest : public enginetest::UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        installed_ = SetAdjustmentDialogHost(nullptr);
    }
    void TearDown() override
    {
        SetAdjustmentDialogHost(installed_);
        UiFixture::TearDown();
    }
    AdjustmentDialogHost* installed_ = nullptr;
};

TEST_F(HistogramViewTest, BarsAreLogarithmicAndTheTallestReachesTheTop)
{
    // Bin 10 holds one pixel (log 0: no bar), bin 100 the most, bin 200 fewer.
    std::vector<int> values { 10 };
    values.insert(values.end(), 1000, 100);
    values.insert(values.end(), 31, 200);
    HistogramPtr h = greyHistogram(values);
    std::unique_ptr<HistogramView, void (*)(HistogramView*)> view(
        HistogramViewNew(256, 150, kHistogramOwnerLevels), HistogramViewFree);
    view->rangeStart = -1;
    HistogramViewSetHistogram(view.get(), h.get());
    const QImage& p = view->picture;
    ASSERT_EQ(p.width(), 258);
    const int w = 256;
    EXPECT_EQ(barHeight(p, 10 * w / 256 + 1), 0) << "a bin of one draws no bar";
    EXPECT_EQ(barHeight(p, 100 * w / 256 + 1), 150) << "the tallest reaches the top";
    EXPECT_NE(p.pixel(100 * w / 256 + 1, 1), p.pixel(0, 0));
    const int expected200 = static_cast<int>(std::log(31.0) * 150 / std::log(1000.0));
    EXPECT_EQ(barHeight(p, 200 * w / 256 + 1), expected200);
    EXPECT_EQ(barHeight(p, 50 * w / 256 + 1), 0) << "an empty bin shows only the base line";
    EXPECT_NE(p.pixel(50, p.height() - 1), p.pixel(0, 0)) << "the base line";

    // A one-count histogram still draws: its scale does not collapse to 0.
    HistogramPtr single = greyHistogram({ 7 });
    HistogramViewSetHistogram(view.get(), single.get());
    EXPECT_EQ(barHeight(view->picture, 7 * w / 256 + 1), 0);
}

// A picture drawn again for another channel, with a range shown, is the picture a new view
// draws for that channel: nothing of the last channel's bars or range stays, the bar of level
// 255 and the range's bottom row included.
TEST_F(HistogramViewTest, RedrawingForAnotherChannelLeavesNothingOfTheLast)
{
    HistogramPtr h = greyHistogram({ 0, 0, 128, 255, 255, 255 });
    for (int i = 0; i < 256; ++i)
        h->values[2][i] = i == 40 ? 9 : 0; // a channel with neither end used
    using ViewPtr = std::unique_ptr<HistogramView, void (*)(HistogramView*)>;
    ViewPtr drawnAgain(HistogramViewNew(256, 150, kHistogramOwnerDialog), HistogramViewFree);
    drawnAgain->rangeStart = 0;
    drawnAgain->rangeEnd = 255;
    HistogramViewSetHistogram(drawnAgain.get(), h.get());
    HistogramViewSetChannel(drawnAgain.get(), 0);
    for (int channel : { 2, 3, 1 }) {
        SCOPED_TRACE(channel);
        HistogramViewSetChannel(drawnAgain.get(), channel);
        ViewPtr fresh(HistogramViewNew(256, 150, kHistogramOwnerDialog), HistogramViewFree);
        fresh->rangeStart = 0;
        fresh->rangeEnd = 255;
        fresh->channel = channel;
        HistogramViewSetHistogram(fresh.get(), h.get());
        EXPECT_EQ(drawnAgain->picture, fresh->picture);
    }
}

TEST_F(HistogramViewTest, DraggedRangeIsReportedLowerEndFirstAndShownInverted)
{
    HistogramPtr h = greyHistogram({ 5, 60, 60, 120, 200, 200, 200 });
    std::unique_ptr<HistogramView, void (*)(HistogramView*)> view(
        HistogramViewNew(256, 150, kHistogramOwnerDialog), HistogramViewFree);
    std::vector<std::pair<int, int>> told;
    view->rangeChanged = [&](int s, int e) { told.emplace_back(s, e); };
    view->rangeStart = -1;
    HistogramViewSetHistogram(view.get(), h.get());
    const QImage plain = view->picture;
    told.clear();

    // Right to left: from bin 150 to bin 40, told once on release as 40..150.
    HistogramViewEvent(view.get(), { kWidgetPress, 151, 50 });
    HistogramViewEvent(view.get(), { kWidgetDrag, 90, 50 });
    HistogramViewEvent(view.get(), { kWidgetDrag, 41, 50 });
    EXPECT_TRUE(told.empty());
    HistogramViewEvent(view.get(), { kWidgetRelease, 41, 50 });
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], std::make_pair(40, 150));
    EXPECT_EQ(view->picture.pixel(100, 20), ~plain.pixel(100, 20) | 0xFF000000u) << "inside the range is inverted";
    EXPECT_EQ(view->picture.pixel(200, 20), plain.pixel(200, 20));
    view->picture.save(QString::fromStdString(std::string(TESS_BUILD_DIR) + "/histogram_view.png"));

    // Setting the same range again erases the old one first: the picture is as it was plus it.
    HistogramViewSetRange(view.get(), -1, -1);
    EXPECT_EQ(view->picture, plain) << "drawing the range twice takes it away";

    // Press and release at one place: a one-bin range, told once.
    told.clear();
    HistogramViewEvent(view.get(), { kWidgetPress, 61, 10 });
    HistogramViewEvent(view.get(), { kWidgetRelease, 61, 10 });
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], std::make_pair(60, 60));
}

TEST_F(HistogramViewTest, FiguresAgreeWithNumpy)
{
    if (std::system("/usr/bin/python3 -c 'import numpy' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "numpy is not installed";
    std::vector<int> values;
    unsigned seed = 99;
    for (int i = 0; i < 4001; ++i) {
        seed = seed * 1103515245u + 12345u;
        values.push_back(static_cast<int>((seed >> 16) % 97 + (seed >> 8) % 131));
    }
    HistogramPtr h = greyHistogram(values);
    const std::string dir = TESS_BUILD_DIR;
    {
        std::ofstream out(dir + "/histogram_values.txt");
        for (int v : values)
            out << v << '\n';
    }
    struct Range {
        int start, end;
    };
    for (Range r : { Range { 0, 255 }, Range { 30, 140 }, Range { 100, 100 } }) {
        HistogramFigures f;
        ASSERT_TRUE(HistogramFiguresOf(h.get(), 1, r.start, r.end, &f));
        const std::string cmd = "/usr/bin/python3 -c \"import numpy as n; a=n.loadtxt('" + dir +
            "/histogram_values.txt'); s=a[(a>=" + std::to_string(r.start) + ")&(a<=" + std::to_string(r.end) +
            ")]; print(s.mean(), s.std(), n.sort(s)[len(s)//2] if len(s) else -1, len(a), len(s), len(s)/len(a))\"";
        FILE* pipe = popen(cmd.c_str(), "r");
        ASSERT_TRUE(pipe);
        char line[512] = {};
        ASSERT_TRUE(std::fgets(line, sizeof line, pipe));
        pclose(pipe);
        std::istringstream in(line);
        double mean, sd, median, total, count, pct;
        in >> mean >> sd >> median >> total >> count >> pct;
        EXPECT_NEAR(f.mean, mean, 1e-9) << r.start;
        EXPECT_NEAR(f.standardDeviation, sd, 1e-9) << r.start;
        EXPECT_EQ(f.median, median) << r.start;
        EXPECT_EQ(f.totalPixels, total);
        EXPECT_EQ(f.count, count);
        EXPECT_NEAR(f.percentile, pct, 1e-12);
    }
    HistogramPtr empty(HistogramNew(), HistogramFree);
    HistogramFigures f;
    EXPECT_FALSE(HistogramFiguresOf(empty.get(), 0, 0, 255, &f));
}

struct RecordingHistogramDialog : HistogramDialogWindow {
    void Show() override { ++shown; }
    void Hide() override { ++hidden; }
    void ShowValues(const HistogramDialogTexts& texts) override { values.push_back(texts); }
    int shown = 0, hidden = 0;
    std::vector<HistogramDialogTexts> values;
};

TEST_F(HistogramViewTest, DialogRecordShowsTheFiguresOfTheDraggedRange)
{
    // 8 x 5 pixels: red 10 * x, green 200, blue 3 in the first row and 250 in the others.
    const auto layer = NewLayerImage(8, 5, 24, false);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 8; ++x)
            layer->SetPixelRGB(x, y, platform::RGB(10 * x, 200, y == 0 ? 3 : 250));
    platform::WriteProfileInt("histogram", "channel", 3);
    RecordingHistogramDialog dialog;
    HistogramRecord* r = HistogramRecordNew();
    EXPECT_EQ(HistogramRecordNew(), r) << "one record for the process";
    r->dialog = &dialog;
    r->channel = 0;
    HistogramToolInit(nullptr, layer.get());
    EXPECT_EQ(dialog.shown, 1);
    EXPECT_EQ(r->channelNames, (std::vector<std::string> { "RGB", "Red", "Green", "Blue" }));
    EXPECT_EQ(r->listSelection, 3);

    // The whole range: every pixel counted, the percentile 100.
    ASSERT_EQ(dialog.values.size(), 1u);
    const HistogramDialogTexts& whole = dialog.values.back();
    EXPECT_EQ(whole.range, "0..255");
    EXPECT_EQ(whole.totalPixels, "      40");
    EXPECT_EQ(whole.count, whole.totalPixels);
    EXPECT_EQ(whole.percentile, "100.00");
    // The value of each pixel is its largest component: 200 but under the 250s of blue.
    EXPECT_EQ(whole.mean, std::to_string((8 * 200 + 32 * 250) / 40) + ".0");

    // Blue, dragged from right to left over the 250s: reported lower end first.
    r->channel = 3;
    HistogramSetChannel(r);
    HistogramViewEvent(r->widget, { kWidgetPress, 257, 5 });
    HistogramViewEvent(r->widget, { kWidgetDrag, 200, 5 });
    HistogramViewEvent(r->widget, { kWidgetDrag, 241, 5 });
    HistogramViewEvent(r->widget, { kWidgetRelease, 241, 5 });
    const HistogramDialogTexts& high = dialog.values.back();
    EXPECT_EQ(high.range, "240..255");
    EXPECT_EQ(high.mean, "250.0");
    EXPECT_EQ(high.standardDeviation, "0.0");
    EXPECT_EQ(high.median, "250.0");
    EXPECT_EQ(high.count, "      32");
    EXPECT_EQ(high.percentile, "80.00");

    // Without a dialog the figures are kept but nothing is shown.
    const std::size_t shownValues = dialog.values.size();
    r->dialog = nullptr;
    HistogramDialogUpdate(0, 255);
    EXPECT_EQ(dialog.values.size(), shownValues);
    EXPECT_EQ(r->figures.count, 40);
    r->dialog = &dialog;
    HistogramDialogHide();
    EXPECT_EQ(dialog.hidden, 1);

    // As a tool: opened on the view's active image, hidden when halted and when freed.
    struct ActiveLayer : PaintCoreServices {
        CDibImage* ActiveImage(CImageObjectView*) override { return image; }
        CDibImage* image = nullptr;
    } services;
    const auto other = NewLayerImage(3, 3, 24, false);
    services.image = other.get();
    PaintCoreServices* before = &GetPaintCoreServices();
    SetPaintCoreServices(&services);
    RegisterHistogramTool();
    ToolRecord* tool = ActiveToolNew(kToolHistogram);
    EXPECT_EQ(tool->flag1, 1);
    ActiveToolInit(kToolHistogram, nullptr, other.get());
    EXPECT_EQ(r->layer, other.get());
    EXPECT_EQ(dialog.values.back().totalPixels, "       9");
    ActiveToolControl(kToolHalt, nullptr);
    EXPECT_EQ(dialog.hidden, 2);
    ActiveToolFree();
    EXPECT_EQ(dialog.hidden, 3);
    SetPaintCoreServices(before);
    r->dialog = nullptr;
}

} // namespace
} // namespace engine
