// The image-map view's off-screen copy, laid over from an image by its alpha with the checkerboard
// under what stays clear, and the optimize view's palette-reduced preview.
#include "engine/core/Dib.h"
#include "engine/core/DibImage.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/OptimizeSettings.h"
#include "engine/ui/COffScreenDIBViewIndex.h"
#include "engine/ui/COffScreenMapDIBView.h"
#include "tests/engine/document/layer_test_util.h"
#include "tests/engine/engine_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <memory>

namespace engine {
namespace {

int g_argc = 1;
char g_name[] = "test";
char* g_argv[] = { g_name, nullptr };

const COLORREF kClearShows = platform::RGB(255, 255, 255); // the checker cell at (2, 2)

class OffScreenViewsTest : public enginetest::EngineFixture {
public:
    void SetUp() override
    {
        EngineFixture::SetUp();
        saved_ = GetEngineSettings();
        app_ = std::make_unique<QApplication>(g_argc, g_argv);
        EngineSettings& s = GetEngineSettings();
        s.newDocumentSource = 2;
        s.backgroundColor = platform::RGB(30, 60, 90);
        s.newCanvasWidth = 30, s.newCanvasHeight = 20;
        ASSERT_TRUE(doc_.OnNewDocument());
    }
    void TearDown() override
    {
        app_.reset();
        GetEngineSettings() = saved_;
        EngineFixture::TearDown();
    }
    static COLORREF at(const CDibImage& image, int x, int y)
    {
        COLORREF c = 0;
        image.GetPixelRGB(x, y, &c);
        return c;
    }
    EngineSettings saved_;
    std::unique_ptr<QApplication> app_;
    CImageDoc doc_;
};

// The image-map view makes its own off-screen image; the test stands in for it.
class MapView : public COffScreenMapDIBView {
public:
    using COffScreenMapDIBView::COffScreenMapDIBView;
    void Give(std::unique_ptr<CDibImage> image) { m_pOffScreen = std::move(image); }
};

std::unique_ptr<CDibImage> Filled(int w, int h, COLORREF colour, int alpha)
{
    auto image = std::make_unique<CDibImage>();
    EXPECT_TRUE(image->Create(w, h, 24));
    image->FillColor(colour);
    if (alpha >= 0)
        EXPECT_TRUE(image->CreateAlpha(static_cast<std::uint8_t>(alpha)));
    return image;
}

TEST_F(OffScreenViewsTest, MapViewLaysTheImageOverByItsAlpha)
{
    const COLORREF old = platform::RGB(200, 10, 10), laid = platform::RGB(10, 200, 10);
    MapView view(doc_);
    view.OnInitialUpdate();
    EXPECT_EQ(view.GetTotalSize(), QSize(100, 100));
    std::unique_ptr<CDibImage> image = Filled(30, 20, laid, 255);
    view.UpdateOffScreen(image.get(), 0, nullptr); // no off-screen image yet: nothing to do
    EXPECT_EQ(view.offScreen(), nullptr);

    // A clear canvas copy; the image is opaque on its left, half clear in the middle, clear right.
    view.Give(Filled(30, 20, old, 0));
    for (int y = 0; y < 20; ++y)
        for (int x = 10; x < 30; ++x)
            image->SetAlpha(x, y, x < 20 ? 128 : 0);
    const RECT empty { 5, 5, 5, 15 };
    view.UpdateOffScreen(image.get(), 0, &empty);
    EXPECT_EQ(at(*view.offScreen(), 2, 2), old) << "an empty rectangle changes nothing";
    const RECT top { 0, 0, 40, 10 };
    view.UpdateOffScreen(image.get(), 0, &top);
    const CDibImage& copy = *view.offScreen();
    EXPECT_EQ(at(copy, 2, 2), laid);
    EXPECT_EQ(at(copy, 22, 2), kClearShows) << "the checkerboard under what stays clear";
    EXPECT_NE(at(copy, 12, 2), laid);
    EXPECT_NE(at(copy, 12, 2), kClearShows);
    EXPECT_EQ(at(copy, 2, 12), old) << "outside the rectangle";
    view.OnInitialUpdate();
    EXPECT_EQ(view.GetTotalSize(), QSize(100, 100)) << "the view's own size is left alone";

    // What the view draws is its copy.
    QImage drawn(30, 20, QImage::Format_RGB32);
    drawn.fill(Qt::black);
    {
        QPainter painter(&drawn);
        view.DrawOffScreen(&painter, RECT { 0, 0, 30, 20 }, nullptr);
    }
    EXPECT_EQ(drawn.pixelColor(2, 2), QColor(10, 200, 10));
    EXPECT_EQ(drawn.pixelColor(22, 2), QColor(255, 255, 255));
}

// A palette output reduces the preview to the master palette of the settings' type, at 8 bits;
// with alpha the preview is drawn from a 24-bit copy with the checkerboard under it.
TEST_F(OffScreenViewsTest, PalettePreviewTakesTheMasterPalette)
{
    doc_.optimize->format = kOptimizeGif;
    doc_.optimize->paletteType = kPaletteUniform;
    doc_.optimize->colorCount = 16;
    doc_.optimize->bitDepth = 4;
    doc_.optimize->dithering = 0;
    COffScreenDIBViewIndex view(doc_);
    std::unique_ptr<CDibImage> picture(layertest::ReadNetpbm("composite/bottom.ppm"));
    ASSERT_TRUE(view.ConvertPreview(*picture));
    ASSERT_TRUE(view.preview() && view.preview()->dib);
    EXPECT_EQ(view.preview()->bitsPerPixel, 8);
    EXPECT_EQ(view.preview24(), nullptr);
    const platform::LOGPALETTE& master = GetEngineSettings().masterPalette;
    ASSERT_EQ(master.palNumEntries, 16);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            const COLORREF c = at(*view.preview(), x, y);
            bool listed = false;
            for (int i = 0; i < 16; ++i)
                listed = listed
                    || c == platform::RGB(master.palPalEntry[i].peRed, master.palPalEntry[i].peGreen,
                        master.palPalEntry[i].peBlue);
            ASSERT_TRUE(listed) << x << "," << y;
        }

    picture->CreateAlpha(255);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 10; ++x)
            picture->SetAlpha(x, y, 0);
    ASSERT_TRUE(view.ConvertPreview(*picture));
    ASSERT_NE(view.preview24(), nullptr);
    EXPECT_EQ(at(*view.preview24(), 2, 2), kClearShows);
    EXPECT_EQ(at(*view.preview24(), 2, 12), platform::RGB(192, 192, 192));

    // A palette that cannot be made leaves no preview to show.
    doc_.optimize->paletteType = kPaletteFromFile;
    doc_.optimize->paletteFile.clear();
    EXPECT_FALSE(view.ConvertPreview(*picture));
    EXPECT_EQ(messages_, std::vector<std::string> { "Failed to create palette" });
}

} // namespace
} // namespace engine
