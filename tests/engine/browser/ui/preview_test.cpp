// The engine's bitmap preview: when scroll bars show, how far they scroll, the missing picture.
#include "engine/ui/CBitmapPreviewWnd.h"

#include "tests/support/coordinate_picture.h"

#include "widget_test.h"

#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QTest>

using namespace engine;

namespace {

using testsupport::coordinatePicture;

// Shows pictures of chosen sizes in one preview window and checks its scroll bars, its offset and
// the pixels of its off-screen image. SetUp creates the preview inside a shown parent, then
// measures the area inside the frame and the thickness of a scroll bar; the tests derive their
// sizes from these two, so they hold under different widget styles. The test pictures carry their
// own coordinates in their colours, so a single pixel tells which part is in view.
class Preview : public enginetest::WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        parent.resize(240, 200);
        ASSERT_TRUE(preview.Create(QRect(10, 10, 164, 124), &parent));
        parent.show();
        client = preview.contentsRect().size();
        bar = preview.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &preview);
    }

    // Comes before preview so that it is destroyed after it: a QWidget deletes the children it
    // still has, and preview is a member, not a heap object.
    QWidget parent;
    CBitmapPreviewWnd preview;
    QSize client;
    int bar = 0;
};

} // namespace

// A bar that appears takes its thickness from the other direction and can force the second bar. A
// picture of w by h + 1 needs the vertical bar, which leaves w - bar columns for w, so both show.
// All cases share one preview, so bars shown for one case must also go away again for a later one.
TEST_F(Preview, ScrollBarsShowExactlyWhenThePictureDoesNotFit)
{
    EXPECT_GT(preview.frameWidth(), 0); // a sunken frame around it
    EXPECT_EQ(preview.OffScreen().pixel(5, 5), qRgb(128, 128, 128));
    const int w = client.width(), h = client.height();
    struct Case {
        int width, height;
        bool horizontal, vertical;
        QSize view;
    } cases[] = {
        { w, h, false, false, { w, h } },
        { w + 1, h - bar, true, false, { w, h - bar } },
        { w + 1, h - bar + 1, true, true, { w - bar, h - bar } },
        { w - bar, h + 1, false, true, { w - bar, h } },
        { w - bar + 1, h + 1, true, true, { w - bar, h - bar } },
        { w, h + 1, true, true, { w - bar, h - bar } },
        { 10, 10, false, false, { w, h } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        preview.ShowBitmap(coordinatePicture(c.width, c.height));
        EXPECT_EQ(preview.HorizontalBar()->isVisibleTo(&parent), c.horizontal);
        EXPECT_EQ(preview.VerticalBar()->isVisibleTo(&parent), c.vertical);
        EXPECT_EQ(preview.ViewRect().size(), c.view);
        if (c.horizontal) {
            // At this position the last column of the picture stands at the right edge of the
            // view.
            EXPECT_EQ(preview.HorizontalBar()->maximum(), c.width - c.view.width());
            EXPECT_EQ(preview.HorizontalBar()->pageStep(), c.view.width());
        }
        EXPECT_EQ(preview.Offset(), QPoint(0, 0));
        // Red holds the column and green the row, so this is the picture's pixel (3, 4), drawn
        // without shift.
        EXPECT_EQ(preview.OffScreen().pixel(3, 4), qRgb(3, 4, 60));
    }
    // Around a small picture: the workspace colour.
    EXPECT_EQ(preview.OffScreen().pixel(50, 50), preview.palette().color(QPalette::Dark).rgb());
}

// An arrow moves 1 pixel and a page 20, although pageStep is the view's width; the offsets run 1,
// 2, 22, 21.
TEST_F(Preview, PagingStopsAtTheLastFullView)
{
    preview.ShowBitmap(coordinatePicture(300, 90));
    QScrollBar* across = preview.HorizontalBar();
    ASSERT_TRUE(across->isVisibleTo(&parent));
    const int end = 300 - preview.ViewRect().width();
    across->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(preview.Offset().x(), 1);
    across->triggerAction(QAbstractSlider::SliderToMaximum); // one pixel, like the arrows
    EXPECT_EQ(preview.Offset().x(), 2);
    across->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(preview.Offset().x(), 22);
    across->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(preview.Offset().x(), 21);
    // Twenty pages ask for 400 pixels, more than the picture's whole width of 300, so the offset
    // must stop at the end.
    for (int i = 0; i < 20; ++i)
        across->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(preview.Offset().x(), end);
    EXPECT_EQ(preview.OffScreen().pixel(0, 0), qRgb(end % 256, 0, 60));
    across->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(preview.Offset().x(), end);
    for (int i = 0; i < 20; ++i)
        across->triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_EQ(preview.Offset().x(), 0);

    // Dragging does not scroll this preview.
    across->setValue(40);
    // A preview that followed the mouse would move by 40 across and 20 down here.
    QTest::mousePress(preview.viewport(), Qt::LeftButton, {}, QPoint(60, 50));
    QTest::mouseMove(preview.viewport(), QPoint(20, 30));
    QTest::mouseRelease(preview.viewport(), Qt::LeftButton, {}, QPoint(20, 30));
    EXPECT_EQ(preview.Offset(), QPoint(40, 0));
    save(preview, "engine-preview.png");
}

TEST_F(Preview, NoPictureSaysFileNotFound)
{
    // A picture too large both ways comes first, so that there are bars to hide and old pixels to
    // clear.
    preview.ShowBitmap(coordinatePicture(400, 300));
    ASSERT_TRUE(preview.HorizontalBar()->isVisibleTo(&parent));
    preview.ShowBitmap(QPixmap());
    EXPECT_FALSE(preview.HorizontalBar()->isVisibleTo(&parent));
    EXPECT_FALSE(preview.VerticalBar()->isVisibleTo(&parent));
    EXPECT_EQ(preview.ViewRect().size(), client);

    // The text sits at the top left on the workspace colour; nothing of the old picture is left.
    const QImage shown = preview.OffScreen();
    // Going through rgb() gives an opaque colour of 8 bits a channel, which compares equal to what
    // pixelColor reads from the image.
    const QColor dark = QColor::fromRgb(preview.palette().color(QPalette::Dark).rgb());
    int textPixels = 0, otherPixels = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QColor colour = shown.pixelColor(x, y);
            if (colour == dark)
                continue;
            // Darker than the background is enough, since smoothed letter edges are blends of both
            // colours. Other differing pixels, such as leftovers of the old picture, count against
            // the test.
            if (y < 20 && x < 120 && colour.lightness() < dark.lightness())
                ++textPixels;
            else
                ++otherPixels;
        }
    EXPECT_GT(textPixels, 30);
    EXPECT_EQ(otherPixels, 0);
    save(preview, "engine-preview-missing.png");
}
