// A heap DIB drawn on a painter comes out upright, clipped to the picture.
#include "app/shell/ui/DibDraw.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <memory>

using namespace app;

TEST(DibDraw, UprightAndClipped)
{
    int argc = 1;
    char name[] = "dibdraw";
    char* argv[] = { name, nullptr };
    std::unique_ptr<QGuiApplication> app;
    if (!QCoreApplication::instance())
        app = std::make_unique<QGuiApplication>(argc, argv);
    CDIB dib;
    ASSERT_EQ(dib.Create(4, 3, 8), 1);
    // The value strip: row y holds palette index y.
    std::uint8_t palette[256 * 3] = {};
    palette[0] = 255; // index 0 red
    palette[4] = 255; // index 1 green
    palette[8] = 255; // index 2 blue
    dib.SetPalette(palette);
    for (int y = 0; y < 3; ++y)
        std::fill(dib.GetRow(y), dib.GetRow(y) + 4, std::uint8_t(y));

    QImage canvas(6, 5, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        EXPECT_EQ(DrawDib(painter, dib, 1, 1, 4, 3, 0, 0), 3);
    }
    EXPECT_EQ(canvas.pixel(1, 1), qRgb(255, 0, 0));
    EXPECT_EQ(canvas.pixel(4, 2), qRgb(0, 255, 0));
    EXPECT_EQ(canvas.pixel(2, 3), qRgb(0, 0, 255));
    EXPECT_EQ(canvas.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(canvas.pixel(5, 4), qRgb(255, 255, 255));

    // A source rectangle reaching past the picture draws only what is there.
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        EXPECT_EQ(DrawDib(painter, dib, 0, 0, 4, 4, 2, 1), 2);
    }
    EXPECT_EQ(canvas.pixel(0, 0), qRgb(0, 255, 0));
    EXPECT_EQ(canvas.pixel(1, 1), qRgb(0, 0, 255));
    EXPECT_EQ(canvas.pixel(2, 0), qRgb(255, 255, 255));
    EXPECT_EQ(canvas.pixel(0, 2), qRgb(255, 255, 255));
}
