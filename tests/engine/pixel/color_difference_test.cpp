// Every colour test of the engine answers alike: making a colour transparent, fuzzy select, the
// paint core's colour mask and marking a mask by colour, over one table of pixel pairs.
#include "engine/core/DibImage.h"
#include "engine/core/Services.h"
#include "engine/pixel/channel.h"
#include "engine/pixel/fills.h"
#include "engine/pixel/fuzzy_select.h"
#include "engine/pixel/paint_core.h"
#include "engine/pixel/paint_funcs.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace engine {
namespace {

struct PairCase {
    platform::COLORREF seed;
    platform::COLORREF pixel;
    int tolerance;
    int match;  // the plain test: 255 or 0
    int graded; // the soft test (antialias on)
};

// Green stays 255 in every pair so that the colour mask's strength can be read back from it.
// Largest differences: 0, 10, 11, 12, 14, 15 and 100 against tolerances 0, 1, 10 and 200.
const PairCase kPairs[] = {
    {platform::RGB(100, 255, 50), platform::RGB(100, 255, 50), 0, 255, 255},
    {platform::RGB(100, 255, 50), platform::RGB(101, 255, 50), 0, 0, 0},
    {platform::RGB(100, 255, 50), platform::RGB(100, 255, 51), 1, 255, 255},
    {platform::RGB(100, 255, 50), platform::RGB(110, 255, 45), 10, 255, 255},
    {platform::RGB(100, 255, 50), platform::RGB(100, 255, 61), 10, 0, 204},
    {platform::RGB(100, 255, 50), platform::RGB(88, 255, 50), 10, 0, 153},
    {platform::RGB(100, 255, 50), platform::RGB(114, 255, 40), 10, 0, 51},
    {platform::RGB(100, 255, 50), platform::RGB(115, 255, 50), 10, 0, 0},
    {platform::RGB(100, 255, 50), platform::RGB(0, 255, 50), 10, 0, 0},
    {platform::RGB(100, 255, 50), platform::RGB(0, 255, 50), 200, 255, 255},
    // 240 apart at tolerance 200: 1.5 - 1.2 leaves 0.3, trunc(0.3 x 512) = 153.
    {platform::RGB(250, 255, 10), platform::RGB(10, 255, 10), 200, 0, 153},
};

std::unique_ptr<CDibImage> pairImage(const PairCase& c)
{
    auto image = std::make_unique<CDibImage>();
    EXPECT_TRUE(image->Create(2, 1, 24));
    image->SetPixelRGB(0, 0, c.seed);
    image->SetPixelRGB(1, 0, c.pixel);
    return image;
}

int transparentColour(const PairCase& c)
{
    auto image = pairImage(c);
    image->MakeColorTransparent(0, c.seed, c.tolerance);
    return image->GetAlpha(1, 0) == 0 ? 255 : 0;
}

int fuzzy(const PairCase& c, bool antialias)
{
    auto image = pairImage(c);
    std::unique_ptr<CChannel> mask(FuzzySelect(nullptr, image.get(), antialias, c.tolerance, 0, 0, false));
    return mask ? mask->mask->GetPixelAddress(1, 0)[0] : -1;
}

// Strength of the quick-paint colour mask that paints only the colour: black painted over the
// pair, read back from the green byte that was 255.
int colourMask(const PairCase& c, bool antialias)
{
    PaintColorMask settings;
    settings.type = 2;
    settings.colour = c.seed;
    settings.tolerance = c.tolerance;
    settings.antialias = antialias ? 1 : 0;
    SetPaintColorMask(settings);
    auto image = pairImage(c);
    std::vector<std::uint8_t> colour(2 * 3, 0), alpha(2, 255);
    PixelRegion source;
    PixelRegionInitBuffer(&source, colour.data(), 0, 0, 2, 1, 3, false);
    source.alpha = alpha.data();
    ApplyRegionToImage(image.get(), nullptr, &source, false, 0, 255, kPaintNormal, 0, 0, nullptr, settings.type);
    SetPaintColorMask({});
    platform::COLORREF out = 0;
    image->GetPixelRGB(1, 0, &out);
    return 255 - platform::GetGValue(out);
}

int markSimilar(const PairCase& c, bool antialias)
{
    auto image = pairImage(c);
    const std::uint8_t bgr[3] = {platform::GetBValue(c.seed), platform::GetGValue(c.seed), platform::GetRValue(c.seed)};
    PixelRegion source;
    PixelRegionInit(&source, image.get(), 1, 0, 1, 1, false);
    std::uint8_t maskByte = 0;
    PixelRegion mask;
    PixelRegionInitBuffer(&mask, &maskByte, 0, 0, 1, 1, 1, false);
    MarkSimilarRegion(&source, &mask, bgr, 3, c.tolerance, antialias);
    return maskByte;
}

TEST(ColorDifferenceTest, EveryColourTestAgreesOnThePairs)
{
    for (const PairCase& c : kPairs) {
        const std::uint8_t seed[3] = {platform::GetBValue(c.seed), platform::GetGValue(c.seed), platform::GetRValue(c.seed)};
        const std::uint8_t pixel[3]
            = {platform::GetBValue(c.pixel), platform::GetGValue(c.pixel), platform::GetRValue(c.pixel)};
        SCOPED_TRACE(testing::Message() << "seed " << std::hex << c.seed << " pixel " << c.pixel << std::dec
                                        << " tolerance " << c.tolerance);
        EXPECT_EQ(PixelColorDifference(seed, pixel, 255, false, c.tolerance, 3, false), c.match);
        EXPECT_EQ(PixelColorDifference(seed, pixel, 255, true, c.tolerance, 3, false), c.graded);

        EXPECT_EQ(transparentColour(c), c.match);
        EXPECT_EQ(fuzzy(c, false), c.match);
        EXPECT_EQ(fuzzy(c, true), c.graded);
        // The colour mask and the mask marking are exact tests unless graded by a tolerance.
        const int exact = c.seed == c.pixel ? 255 : 0;
        EXPECT_NEAR(colourMask(c, true), c.tolerance ? c.graded : exact, 1);
        EXPECT_EQ(colourMask(c, false), exact);
        EXPECT_EQ(markSimilar(c, true), c.tolerance ? c.graded : exact);
        EXPECT_EQ(markSimilar(c, false), exact);
    }
}

} // namespace
} // namespace engine
