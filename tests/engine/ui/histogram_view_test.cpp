// The histogram widget's bars, its dragged range and the Histogram dialog's figures, the figures
// checked against numpy over the same values.
#include "engine/pixel/histogram.h"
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

class HistogramViewTest : public enginetest::UiFixture {};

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

} // namespace
} // namespace engine
