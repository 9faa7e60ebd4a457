// Inverted outlines drawn over a widget: what is shown, and that drawing twice restores it.
#include "app/document/ui/OutlineOverlay.h"

#include "../../shell/ui/qt_application.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace app;

namespace {

class Backdrop : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(10, 100, 200));
        painter.fillRect(QRect(0, 0, width() / 2, height()), QColor(250, 240, 30));
    }
};

struct Outline {
    OutlineOverlay* overlay;
    platform::RECT rect;
};

void drawFrame(void* data)
{
    auto* outline = static_cast<Outline*>(data);
    outline->overlay->GetOutlineCanvas()->InvertFrame(outline->rect);
}

QImage shot(QWidget& widget)
{
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

TEST(OutlineOverlay, InvertsUnderTheOutlineAndRestoresWhenDrawnAgain)
{
    testsupport::TestApplication application;
    Backdrop view;
    view.resize(40, 30);
    OutlineOverlay overlay(&view);
    const QImage before = shot(view);

    Outline outline { &overlay, { 5, 4, 30, 20 } };
    DrawCore* core = DrawCoreNew(drawFrame);
    DrawCoreStart(core, &overlay, &outline);
    const QImage shown = shot(view);
    if (const char* folder = std::getenv("TESS_SCREENSHOTS"))
        view.grab().scaled(320, 240).save(QString(folder) + "/outline_overlay.png");
    for (const QPoint p : { QPoint(5, 4), QPoint(29, 4), QPoint(5, 19), QPoint(29, 19), QPoint(17, 4), QPoint(5, 12) })
        EXPECT_EQ(shown.pixel(p), before.pixel(p) ^ 0x00ffffffu) << p.x() << "," << p.y();
    for (const QPoint p : { QPoint(6, 5), QPoint(4, 4), QPoint(30, 20), QPoint(17, 12) })
        EXPECT_EQ(shown.pixel(p), before.pixel(p)) << p.x() << "," << p.y();

    DrawCorePause(core, &outline);
    EXPECT_EQ(shot(view), before);
    DrawCoreResume(core, &outline);
    EXPECT_EQ(shot(view), shown);
    DrawCoreStop(core, &outline);
    EXPECT_EQ(shot(view), before);
    EXPECT_EQ(overlay.ShapeCount(), 0);
    DrawCoreFree(core);

    // The layer follows its widget's size.
    view.show();
    view.resize(60, 50);
    EXPECT_EQ(overlay.geometry(), view.rect());
}
