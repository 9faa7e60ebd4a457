// The pictures of the adjustment dialogs: the curves graph and its bars, and the levels sliders,
// read back pixel by pixel and saved as PNG for a person to look at.
#include "engine/core/DibImage.h"
#include "engine/document/Levels.h"
#include "engine/document/Sprite.h"
#include "engine/pixel/curves.h"
#include "engine/ui/CurvesGraph.h"
#include "engine/ui/LevelsSliders.h"
#include "tests/engine/ui/ui_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPalette>

#include <string>

namespace engine {
namespace {

class AdjustmentPicturesTest : public enginetest::UiFixture {
protected:
    static void Save(const QImage& picture, const std::string& name)
    {
        picture.scaled(picture.size() * 2).save(QString::fromStdString(std::string(TESS_BUILD_DIR) + "/" + name + ".png"));
    }
    // Columns of the rows that hold something drawn in black.
    static std::vector<int> blackColumns(const QImage& p, int top, int bottom)
    {
        std::vector<int> columns;
        for (int x = 0; x < p.width(); ++x)
            for (int y = top; y < bottom; ++y)
                if (p.pixel(x, y) == qRgb(0, 0, 0)) {
                    columns.push_back(x);
                    break;
                }
        return columns;
    }
};

TEST_F(AdjustmentPicturesTest, CurvesGraphShowsTheCurveItsPointsAndThePickedValue)
{
    CurvesState state;
    CurvesStateInit(&state);
    state.points[0][8][0] = 128, state.points[0][8][1] = 200;
    CurvesCalculate(&state, 0);
    state.picked[0] = 60;
    const QFont font = QApplication::font();
    const QImage graph = CurvesGraphPicture(state, 0, font);
    Save(graph, "curves_graph");
    ASSERT_EQ(graph.size(), QSize(262, 262));
    const QPalette palette = QApplication::palette();
    const QRgb face = palette.color(QPalette::Button).rgb(), curve = palette.color(QPalette::Shadow).rgb();
    const QRgb grid = palette.color(QPalette::Dark).rgb();
    EXPECT_EQ(graph.pixel(30, 30), face);
    // The curve through (i + 3, 258 - curve[i]), away from the grid, the discs and the line.
    for (int i : { 20, 100, 170, 240 })
        EXPECT_EQ(graph.pixel(i + 3, 258 - state.curve[0][i]), curve) << i;
    EXPECT_GT(state.curve[0][100], 100) << "the point pulls the curve up";
    // A disc on each point, centred where the curve passes through it.
    for (QPoint centre : { QPoint(3, 258), QPoint(131, 58), QPoint(258, 3) })
        EXPECT_EQ(graph.pixel(centre), qRgb(0, 0, 0)) << centre.x();
    // The grid is dotted: part of each grid column, not all of it.
    int dots = 0;
    for (int y = 3; y <= 259; ++y)
        dots += graph.pixel(195, y) == grid;
    EXPECT_GT(dots, 60);
    EXPECT_LT(dots, 250);
    // The picked value's line, labelled to its right below 124.
    EXPECT_EQ(graph.pixel(63, 140), qRgb(0, 0, 0));
    const int labelTop = 256 - QFontMetrics(font).height();
    std::vector<int> label = blackColumns(graph, labelTop, 256);
    label.erase(std::remove_if(label.begin(), label.end(), [](int x) { return x <= 63 || x >= 255; }), label.end());
    ASSERT_FALSE(label.empty());
    EXPECT_GE(label.front(), 67);

    // From 124 on the label goes to the left of the line; a free channel shows no points.
    state.picked[0] = 200;
    state.curveType[0] = kCurveFree;
    const QImage free = CurvesGraphPicture(state, 0, font);
    Save(free, "curves_graph_free");
    EXPECT_NE(free.pixel(131, 58), qRgb(0, 0, 0));
    label = blackColumns(free, labelTop, 256);
    label.erase(std::remove_if(label.begin(), label.end(), [](int x) { return x <= 10 || x >= 203; }), label.end());
    ASSERT_FALSE(label.empty());
    EXPECT_LE(label.back(), 202);

    // The cursor's position is written in the corner while it lies on the graph.
    const QPoint inside(17, 240), outside(17, 300);
    const QImage written = CurvesGraphPicture(state, 0, font, &inside);
    Save(written, "curves_graph_cursor");
    EXPECT_GT(blackColumns(written, 10, 25).size(), blackColumns(free, 10, 25).size() + 10);
    EXPECT_EQ(CurvesGraphPicture(state, 0, font, &outside), free);
}

TEST_F(AdjustmentPicturesTest, CurvesBarsShowTheCurvesAndTheChannelsColour)
{
    CurvesState state;
    CurvesStateInit(&state);
    for (int i = 0; i < 256; ++i)
        state.curve[1][i] = static_cast<std::uint8_t>(255 - i), state.curve[3][i] = 40, state.curve[4][i] = 7;
    QImage bar;
    CurvesDrawLowerBar(&bar, state, 2, kCurvesUpdateXBarCurve | kCurvesUpdateXBarRamp);
    ASSERT_EQ(bar.size(), QSize(256, 16));
    EXPECT_EQ(bar.pixel(10, 0), qRgb(245, 10, 40)) << "the colour channels together";
    EXPECT_EQ(bar.pixel(10, 7), qRgb(245, 10, 40));
    EXPECT_EQ(bar.pixel(10, 8), qRgb(10, 10, 10)) << "the ramp";
    CurvesDrawLowerBar(&bar, state, 4, kCurvesUpdateXBarCurve);
    EXPECT_EQ(bar.pixel(10, 3), qRgb(7, 7, 7));
    EXPECT_EQ(bar.pixel(10, 15), qRgb(10, 10, 10)) << "rows not asked for are kept";
    Save(bar, "curves_lower_bar");

    struct Side {
        int channel;
        QRgb top, row200;
    };
    for (Side s : { Side { 0, qRgb(255, 255, 255), qRgb(55, 55, 55) }, Side { 1, qRgb(255, 0, 0), qRgb(55, 0, 0) },
             Side { 3, qRgb(0, 0, 255), qRgb(0, 0, 55) }, Side { 4, qRgb(255, 255, 255), qRgb(55, 55, 55) } }) {
        const QImage side = CurvesSideBarPicture(s.channel);
        ASSERT_EQ(side.size(), QSize(16, 256));
        EXPECT_EQ(side.pixel(5, 0), s.top) << s.channel;
        EXPECT_EQ(side.pixel(15, 200), s.row200) << s.channel;
    }

    struct Drawn {
        int channel;
        bool colour;
        int drawn;
    };
    for (Drawn d : { Drawn { 3, true, 3 }, Drawn { 2, false, 4 }, Drawn { 1, false, 0 }, Drawn { 3, false, 0 } }) {
        state.channel = d.channel;
        EXPECT_EQ(CurvesDrawnChannel(state, d.colour), d.drawn) << d.channel << d.colour;
    }
}

TEST_F(AdjustmentPicturesTest, LevelsSlidersShowTheBarsAndHandles)
{
    LevelsRecord r;
    r.inputBar = NewLayerImage(kLevelsBarWidth, kLevelsBarHeight, 24, false);
    r.outputBar = NewLayerImage(kLevelsBarWidth, kLevelsBarHeight, 24, false);
    r.values.lowInput[1] = 51, r.values.highInput[1] = 204, r.values.gamma[1] = 1.0;
    r.values.lowOutput[1] = 20, r.values.highOutput[1] = 230;
    r.channel = 1;
    LevelsRefresh(&r, kLevelsRefreshAll);
    const QImage input = LevelsSliderPicture(r, true);
    const QImage output = LevelsSliderPicture(r, false);
    Save(input, "levels_input_slider");
    Save(output, "levels_output_slider");
    ASSERT_EQ(input.size(), QSize(kLevelsSliderWidth, kLevelsSliderHeight));
    const QRgb face = QApplication::palette().color(QPalette::Button).rgb();

    // The bar: the input transfer on top, a ramp below; the output bar in the channel's red.
    for (int x : { 0, 100, 255 }) {
        platform::COLORREF c = 0;
        r.inputBar->GetPixelRGB(x, 2, &c);
        EXPECT_EQ(input.pixel(x, 2), qRgb(platform::GetRValue(c), platform::GetGValue(c), platform::GetBValue(c)));
        EXPECT_EQ(input.pixel(x, 12), qRgb(x, x, x));
        EXPECT_EQ(output.pixel(x, 7), qRgb(x, 0, 0));
    }
    // Handles at low, middle and high: black, grey and white inside a black outline.
    const int low = r.handles[kHandleLowInput], gamma = r.handles[kHandleGamma], high = r.handles[kHandleHighInput];
    EXPECT_EQ(low, 51);
    EXPECT_EQ(gamma, 128);
    EXPECT_EQ(high, 204);
    EXPECT_EQ(input.pixel(low, 21), qRgb(0, 0, 0));
    EXPECT_EQ(input.pixel(gamma, 21), qRgb(128, 128, 128));
    EXPECT_EQ(input.pixel(high, 21), qRgb(255, 255, 255));
    EXPECT_EQ(input.pixel(high, 15), qRgb(0, 0, 0)) << "the outline's tip";
    EXPECT_EQ(input.pixel(90, 20), face);
    EXPECT_EQ(output.pixel(r.handles[kHandleLowOutput], 21), qRgb(0, 0, 0));
    EXPECT_EQ(output.pixel(r.handles[kHandleHighOutput], 21), qRgb(255, 255, 255));
    EXPECT_EQ(output.pixel(gamma, 21), face) << "no gamma handle on the output slider";
}

} // namespace
} // namespace engine
