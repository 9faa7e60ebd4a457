// The tools' outline canvas on the editing view: inverted pixels over the picture that a second
// drawing takes off, what a person sees mid-drag of the crop tool.
#include "engine/document/TransformTools.h"
#include "engine/pixel/tools.h"
#include "engine/ui/CImageObjectView.h"
#include "tests/engine/ui/editing_view_fixture.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QImage>
#include <QTest>

#include <chrono>
#include <memory>

namespace engine {
namespace {

class ViewOutline : public enginetest::EditingViewFixture {
public:
    CImageObjectView& View()
    {
        view_ = std::make_unique<CImageObjectView>(document(200, 150));
        view_->resize(300, 200);
        view_->OnInitialUpdate();
        (void)view_->grab();
        return *view_;
    }
    // The view as painted: black where the outline inverts the white picture.
    static bool Dark(CImageObjectView& view, int x, int y)
    {
        const QImage shot = view.grab().toImage();
        return qGray(shot.pixel(x, y)) < 128;
    }
    std::unique_ptr<CImageObjectView> view_;
};

TEST_F(ViewOutline, LinesInvertThePictureWithoutTheirEndPointAndASecondDrawingTakesThemOff)
{
    CImageObjectView& view = View();
    std::unique_ptr<OutlineCanvas> canvas(NewOutlineCanvas(&view));
    ASSERT_NE(canvas, nullptr) << "the editing view supplies the tools' outline canvas";
    canvas->Line(10, 10, 20, 10);
    EXPECT_TRUE(Dark(view, 10, 10));
    EXPECT_TRUE(Dark(view, 19, 10));
    EXPECT_FALSE(Dark(view, 20, 10)) << "the end point is left out";
    EXPECT_FALSE(Dark(view, 15, 11));
    canvas->Line(10, 10, 20, 10);
    EXPECT_FALSE(Dark(view, 15, 10)) << "drawn twice, the line is gone";

    // A frame: its four edges meet without a corner inverted twice.
    canvas->FrameRect(40, 40, 60, 50);
    for (const QPoint p : { QPoint(40, 40), QPoint(59, 40), QPoint(59, 49), QPoint(40, 49), QPoint(50, 40) })
        EXPECT_TRUE(view.OutlineInverted(p.x(), p.y())) << p.x() << "," << p.y();
    EXPECT_FALSE(view.OutlineInverted(50, 45));
    canvas->FrameRect(40, 40, 60, 50);
    EXPECT_FALSE(view.OutlineInverted(40, 40));

    // A line between far points is cut to the client area: quick, and only what is shown.
    const auto start = std::chrono::steady_clock::now();
    canvas->Line(-1000000000, 5, 1000000000, 5);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_TRUE(view.OutlineInverted(0, 5));
    EXPECT_TRUE(view.OutlineInverted(299, 5));
    EXPECT_FALSE(view.OutlineInverted(150, 6));
}

TEST_F(ViewOutline, TheCropToolsFrameShowsMidDrag)
{
    CImageObjectView& view = View();
    ASSERT_TRUE(view.OnToolCommand(10879));
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mouseMove(&view, QPoint(50, 40));
    QTest::mouseMove(&view, QPoint(80, 60));
    int inverted = 0;
    for (int y = 0; y < view.height(); ++y)
        for (int x = 0; x < view.width(); ++x)
            inverted += view.OutlineInverted(x, y);
    EXPECT_GT(inverted, 100) << "the crop frame is drawn on the view";
    EXPECT_TRUE(Dark(view, 50, 20) || Dark(view, 50, 21) || Dark(view, 50, 19));
    view.grab().save(QStringLiteral(TESS_BUILD_DIR "/view_crop_outline.png"));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(80, 60));
}

// The rotate tool's frame marks the point it turns about with a small circle, the handle a
// press within ten pixels takes; the scale tool's frame has no such mark.
TEST_F(ViewOutline, TheRotateFrameShowsItsCentre)
{
    CImageObjectView& view = View();
    RegisterTransformTools();
    // Inverted points within six pixels of the centre of the 200 x 150 picture, off the two
    // guide lines through it.
    auto markedAroundCentre = [&view] {
        int marked = 0;
        for (int y = 75 - 6; y <= 75 + 6; ++y)
            for (int x = 100 - 6; x <= 100 + 6; ++x)
                marked += x != 100 && y != 75 && view.OutlineInverted(x, y);
        return marked;
    };
    view.ToolAction(43649)->trigger();
    ASSERT_EQ(view.m_nTool, 39);
    EXPECT_TRUE(view.OutlineInverted(0, 40)) << "the frame runs along the picture's left edge";
    EXPECT_GE(markedAroundCentre(), 12);
    EXPECT_FALSE(view.OutlineInverted(100 + 3, 75 + 1)) << "inside the circle nothing is drawn";
    view.grab().save(QStringLiteral(TESS_BUILD_DIR "/view_rotate_frame.png"));

    view.ToolAction(8661)->trigger();
    ASSERT_EQ(view.m_nTool, 40);
    EXPECT_EQ(markedAroundCentre(), 0);
}

} // namespace
} // namespace engine
