// The Save Image dialog's picture: the depth and palette the format needs, the matte put under
// transparent pixels (white for none) and transparency kept only when asked for.
#include "engine/core/DibImage.h"
#include "engine/core/EngineSettings.h"
#include "engine/dialogs/document/SaveImagePreview.h"
#include "engine/document/CImageDoc.h"
#include "engine/res/resource.h"
#include "platform/saveformats.h"
#include "tests/engine/document/canvas_fixture.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

using SaveImagePreviewTest = layertest::CanvasFixture;

// A 24-bit picture of many colours whose pixel (1, 0) is clear and pixel (2, 0) is red.
std::unique_ptr<CDibImage> picture(bool withAlpha)
{
    auto image = std::make_unique<CDibImage>();
    EXPECT_TRUE(image->Create(20, 20, 24));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            image->SetPixel(x, y, platform::RGB(x * 12, y * 12, (x * y) % 256));
    image->SetPixel(2, 0, platform::RGB(255, 0, 0));
    if (withAlpha) {
        image->CreateAlpha(255);
        image->SetAlpha(1, 0, 0);
    }
    return image;
}

// The colour at a pixel, through the colour table at 8 bits or fewer.
COLORREF colourAt(const CDibImage& image, int x, int y)
{
    COLORREF colour = 0;
    if (image.GetBitCount() > 8) {
        image.GetPixel(x, y, &colour);
        return colour;
    }
    const void* header = platform::GlobalLock(image.dib);
    colour = DibTableColor(header, static_cast<unsigned>(image.GetPixelValue(x, y)));
    platform::GlobalUnlock(image.dib);
    return colour;
}

bool paletteHolds(const CDibImage& image, COLORREF colour)
{
    const auto* header = static_cast<const std::uint8_t*>(platform::GlobalLock(image.dib));
    bool found = false;
    for (unsigned i = 0; i < 256 && !found; ++i)
        found = DibTableColor(header, i) == colour && i < (1u << image.GetBitCount());
    platform::GlobalUnlock(image.dib);
    return found;
}

TEST_F(SaveImagePreviewTest, DepthMatteAndTransparencyByFormat)
{
    newCanvas(20, 20, platform::RGB(255, 255, 255));
    const COLORREF green = platform::RGB(0, 200, 0), red = platform::RGB(255, 0, 0), white = 0xFFFFFF;
    struct Case {
        const char* name;
        int format; // the save's, which decides whether the alpha outlives the preview
        int documentDepth;
        bool palette, transparency, alpha;
        COLORREF matte;
        int depth; // of the picture written
        COLORREF clear; // the colour written at the clear pixel
        bool keepsAlpha;
    };
    const Case cases[] = {
        // A GIF of a true-colour picture is 8 bits, its palette holding the matte.
        { "gif", platform::kSaveGif, 24, true, true, true, green, 8, green, true },
        // A deeper document still gets 8 bits for a palette format.
        { "gif of 32 bits", platform::kSaveGif, 32, true, true, true, green, 8, green, true },
        // JPEG flattens onto the matte, or white without one, and keeps no alpha.
        { "jpeg", platform::kSaveJpeg, 24, false, false, true, green, 24, green, false },
        { "jpeg no matte", platform::kSaveJpeg, 24, false, false, true, static_cast<COLORREF>(-1), 24, white, false },
        // Transparency on a picture without alpha clears the matte colour's pixels.
        { "png by colour", platform::kSavePng, 24, false, true, false, red, 24, platform::RGB(12, 0, 0), true },
        // A palette TIFF keeps no transparency: the picture is matted once (on the adaptive
        // palette's entry nearest the matte), the alpha goes and the picture is shown as written.
        { "palette tiff", platform::kSaveTiff, 8, false, true, true, green, 8, platform::RGB(0, 199, 0), false },
    };
    const int savedFormat = GetEngineSettings().saveFormat;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GetEngineSettings().saveFormat = c.format;
        doc.bitsPerPixel = c.documentDepth;
        const auto source = picture(c.alpha);
        SaveImagePreview preview;
        ASSERT_EQ(BuildSaveImagePreview(doc, *source, c.palette, c.transparency, c.matte, preview), 0u);
        const CDibImage& written = *preview.working;
        EXPECT_EQ(written.GetBitCount(), c.depth);
        EXPECT_EQ(colourAt(written, 1, 0), c.clear);
        EXPECT_EQ(written.alpha != nullptr, c.keepsAlpha);
        EXPECT_EQ(preview.shown != nullptr, c.keepsAlpha) << "the grid shows under kept transparency";
        if (c.palette)
            EXPECT_TRUE(paletteHolds(written, c.matte));
        if (!c.alpha && c.transparency)
            EXPECT_EQ(written.GetAlpha(2, 0), 0) << "the matte colour's pixel is clear";
    }
    GetEngineSettings().saveFormat = savedFormat;
}

} // namespace
} // namespace engine
