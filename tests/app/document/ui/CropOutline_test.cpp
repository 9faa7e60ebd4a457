// The crop tool's rectangle as a person sees it over a photo: guide lines and corner handles
// inverted on the picture, and the picture untouched once the tool stops.
#include "app/document/CImageDoc.h"
#include "app/document/CropTool.h"
#include "app/document/ui/OutlineOverlay.h"
#include "platform/profile.h"

#include "../../shell/ui/qt_application.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace app;

namespace {

// Shows the document's picture at its actual size and lends the tool its overlay.
class PhotoView : public QWidget, public ToolView {
public:
    explicit PhotoView(CImageDoc* document)
        : m_document(document)
        , m_overlay(this)
    {
        const platform::SIZE size = document->GetImage()->GetSize();
        resize(size.cx, size.cy);
    }
    CImageDoc* GetToolDocument() override { return m_document; }
    // View and image coordinates are the same here, because the view takes the picture's size and
    // paints it from 0,0 without scaling or scrolling.
    platform::POINT ViewToImage(platform::POINT p) override { return p; }
    platform::POINT ImageToView(platform::POINT p) override { return p; }
    void CaptureMouse() override { }
    void ReleaseMouse() override { }
    void ToolStopped() override { }
    OutlineWindow* GetOutlineWindow() override { return &m_overlay; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const CDibImage& image = *m_document->GetImage();
        QImage picture(image.GetSize().cx, image.GetSize().cy, QImage::Format_RGB32);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                platform::COLORREF c = 0;
                image.GetPixelRGB(x, y, c);
                // COLORREF keeps red in its low byte and QRgb keeps it above green and blue, so
                // the value is rebuilt channel by channel.
                picture.setPixel(x, y, qRgb(platform::GetRValue(c), platform::GetGValue(c), platform::GetBValue(c)));
            }
        QPainter(this).drawImage(0, 0, picture);
    }

private:
    CImageDoc* m_document;
    OutlineOverlay m_overlay;
};

QImage shot(QWidget& widget)
{
    // A fixed format makes shots comparable pixel by pixel; RGB32 reads back with alpha 255, which
    // the inversion mask below leaves alone.
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

TEST(CropOutline, GuideLinesAndHandlesInvertThePhotoUntilTheToolStops)
{
    testsupport::TestApplication application;
    // Set before the tool starts, because the expected height of the rectangle depends on this
    // type.
    platform::WriteProfileInt("crop", "type", kCropType4x6);
    CImageDoc document;
    CDibImage& image = *document.GetImage();
    ASSERT_EQ(image.Create(200, 150, 24), 1);
    // Inverting turns a channel value v into 255 - v, which is never v itself, so an inverted
    // pixel differs from the photo at every point of this gradient.
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x)
            image.SetPixel(x, y, platform::RGB(60 + x / 2, 90 + y / 2, 140 - y / 3));
    PhotoView view(&document);
    const QImage before = shot(view);

    ActiveToolNew(kToolCrop);
    ToolRecord* tool = ActiveTool();
    ToolEvent press, motion;
    press.x = 40;
    press.y = 30;
    motion.x = 160;
    motion.y = 80;
    tool->buttonPress(tool, &press, &view);
    tool->motion(tool, &motion, &view);
    tool->buttonRelease(tool, &motion, &view);
    const CropState* state = CropStateOf(tool);
    // The pointer moved down only 50 rows, to 80. A bottom edge at 30 + 120 * 4 / 6 = 110 shows
    // that the height came from the width, and the points below rely on it.
    ASSERT_EQ(state->y2, 110); // 120 wide lying 4 x 6: 80 high

    const QImage shown = shot(view);
    if (const char* folder = std::getenv("TESS_SCREENSHOTS"))
        view.grab().scaled(400, 300).save(QString(folder) + "/crop_outline.png");
    // Handle corners and the guide lines far from the rectangle are inverted; inside is not.
    for (const QPoint p : { QPoint(40, 30), QPoint(49, 39), QPoint(159, 109), QPoint(150, 35), QPoint(45, 109),
             QPoint(199, 30), QPoint(40, 149), QPoint(5, 110), QPoint(160, 5) })
        EXPECT_EQ(shown.pixel(p), before.pixel(p) ^ 0x00ffffffu) << p.x() << "," << p.y();
    // These points keep clear of columns 40 and 160 and rows 30 and 110, where the guides run. The
    // second lies inside the rectangle, just below the corner handle that still covers 49,39.
    for (const QPoint p : { QPoint(100, 70), QPoint(45, 45), QPoint(10, 10), QPoint(190, 140) })
        EXPECT_EQ(shown.pixel(p), before.pixel(p)) << p.x() << "," << p.y();

    CropToolStop(tool);
    // The whole picture is compared, so a guide or handle left anywhere fails the test.
    EXPECT_EQ(shot(view), before);
    ActiveToolFree();
}
