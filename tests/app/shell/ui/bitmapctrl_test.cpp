// The picture view: scroll bars for large pictures, centring of small ones, dragging, and
// replacing a picture in place.
#include "app/shell/ui/CBitmapCtrl.h"

#include "tests/support/coordinate_picture.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace app;

namespace {

using testsupport::coordinatePicture;

// Each window test of this binary owns the application object while it runs.
struct AppScope {
    int argc = 1;
    char name[16] = "bitmapctrl";
    char* argv[2] = { name, nullptr };
    std::unique_ptr<QApplication> app;
    AppScope()
    {
        if (!QApplication::instance())
            app = std::make_unique<QApplication>(argc, argv);
    }
};

QImage shown(CBitmapCtrl& control)
{
    return control.grab().toImage();
}

} // namespace

TEST(CBitmapCtrl, LargePictureScrollsAndDrags)
{
    AppScope scope;
    QWidget parent;
    parent.resize(300, 300);
    CBitmapCtrl control;
    ASSERT_TRUE(control.Create(QRect(10, 10, 120, 90), &parent));
    parent.show();
    control.ShowImage(coordinatePicture(250, 200));
    EXPECT_TRUE(control.HorizontalBar()->isVisibleTo(&parent));
    EXPECT_TRUE(control.VerticalBar()->isVisibleTo(&parent));
    const QRect view = control.ViewRect();
    EXPECT_LT(view.width(), 120);
    EXPECT_LT(view.height(), 90);
    EXPECT_EQ(control.HorizontalBar()->maximum(), 250 - view.width());
    EXPECT_EQ(shown(control).pixel(5, 7), qRgb(5, 7, 60));

    // Dragging left and up by (30, 20) shows the picture from (30, 20).
    QTest::mousePress(&control, Qt::LeftButton, {}, QPoint(60, 50));
    QTest::mouseMove(&control, QPoint(30, 30));
    QTest::mouseRelease(&control, Qt::LeftButton, {}, QPoint(30, 30));
    EXPECT_EQ(control.Offset(), QPoint(30, 20));
    EXPECT_EQ(control.HorizontalBar()->value(), 30);
    EXPECT_EQ(shown(control).pixel(0, 0), qRgb(30, 20, 60));

    // Line steps move one pixel, page steps twenty, and the end is a clamp.
    control.VerticalBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(control.Offset().y(), 21);
    control.VerticalBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(control.Offset().y(), 41);
    control.HorizontalBar()->setValue(100000);
    EXPECT_EQ(control.Offset().x(), 250 - view.width());

    // A same-sized picture replaces this one where it is.
    const QPoint before = control.Offset();
    QPixmap other = coordinatePicture(250, 200);
    other.fill(QColor(10, 200, 30));
    control.ReplaceBitmap(other);
    EXPECT_EQ(control.Offset(), before);
    EXPECT_EQ(shown(control).pixel(3, 3), qRgb(10, 200, 30));
    shown(control).save(QString::fromStdString(std::string(TESS_BUILD_DIR) + "/bitmapctrl_large.png"));
}

TEST(CBitmapCtrl, SmallPictureCentredOnGrey)
{
    AppScope scope;
    QWidget parent;
    CBitmapCtrl control;
    ASSERT_TRUE(control.Create(QRect(0, 0, 100, 80), &parent));
    control.SetCentered(true);
    control.ShowImage(coordinatePicture(40, 20));
    EXPECT_FALSE(control.HorizontalBar()->isVisibleTo(&parent));
    EXPECT_FALSE(control.VerticalBar()->isVisibleTo(&parent));
    EXPECT_EQ(control.Offset(), QPoint(-30, -30));
    const QImage image = shown(control);
    EXPECT_EQ(image.pixel(30, 30), qRgb(0, 0, 60));
    EXPECT_EQ(image.pixel(69, 49), qRgb(39, 19, 60));
    EXPECT_EQ(image.pixel(5, 5), qRgb(128, 128, 128));
    image.save(QString::fromStdString(std::string(TESS_BUILD_DIR) + "/bitmapctrl_small.png"));

    // No picture: grey.
    control.ShowImage(QPixmap());
    EXPECT_EQ(shown(control).pixel(50, 40), qRgb(128, 128, 128));
}
