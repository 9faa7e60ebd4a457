// The bump map: shades an image as if its surface had the relief of a height map lit from one direction.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <iterator>
#include <vector>

namespace engine {

class CDibImage;
class CImageDoc;

enum BumpMapType : std::int32_t {
    kBumpMapLinear = 0,
    kBumpMapSpherical = 1,
    kBumpMapSinusoidal = 2, // any other value acts as linear
};

// The process-wide settings: callers write the fields they need before a run; they keep their values
// between runs.
struct BumpMapValues {
    double azimuth = 135.0; // degrees, direction of the light in the image plane
    double elevation = 45.0; // degrees above the image plane, above 0 up to 90
    std::int32_t depth = 3; // relief depth, at least 1
    std::int32_t xOffset = 0; // map column under image column 0 (the map is shifted by minus this)
    std::int32_t yOffset = 0;
    std::int32_t waterLevel = 0; // height of fully transparent map pixels, 0..255
    std::int32_t ambient = 0; // ambient light share, 0..255
    std::int32_t compensate = 1; // divide out the darkening of a flat surface
    std::int32_t invert = 0; // invert the heights
    std::int32_t mapType = kBumpMapLinear;
    std::uint8_t tiled = 0; // repeat the map over the whole region
};
extern BumpMapValues BumpMapSettings;

// The lighting terms and height table of one run.
struct BumpMapParams {
    std::int32_t lightX = 0;
    std::int32_t lightY = 0;
    std::int32_t nzSquared = 0;
    std::int32_t nzLightZ = 0;
    std::int32_t lightZ = 0; // also the shade of a flat spot
    double compensation = 0;
    std::uint8_t heights[256] {};
    // Colour byte v lit with shade s (entry s * 256 + v), compensated when the settings ask for it.
    std::uint8_t shadedColour[256 * 256] {};
    // The shades of the small gradients a smooth map is made of, each worked out the first time a
    // row meets it (kUnknownShade until then), for the ambient light they were worked out with.
    static constexpr int kKnownGradient = 31;
    static constexpr std::int32_t kUnknownShade = INT32_MIN;
    mutable std::int32_t knownShades[(2 * kKnownGradient + 1) * (2 * kKnownGradient + 1)];
    mutable double knownAmbient = 0;
    BumpMapParams() { std::fill(std::begin(knownShades), std::end(knownShades), kUnknownShade); }
};

// Shades the target in place (within the selection's bounding rectangle when useSelection is set) by
// the map, or by the target itself when the map is null. Records no undo step. Works on 8- and 24-bit
// images; a null target, or one without pixels, is left alone.
void BumpMap(CDibImage* target, CImageDoc* document, CDibImage* map, int useSelection);

// Columns [begin, end) of a row.
struct ColumnRun {
    int begin = 0;
    int end = 0;
};
// As BumpMap over the whole target, shading in each row y only the columns of shaded[y]: a
// caller that uses no other pixel of the result is spared their work. Each pixel shaded is the
// same as BumpMap makes it.
void BumpMapRuns(CDibImage* target, CDibImage* map, const std::vector<std::vector<ColumnRun>>& shaded);

void BumpMapSetup(BumpMapParams* params);

// Turns `width` map pixels of colourBytes (1 or 3) and an optional alpha byte each into `width` height
// bytes at the front of the same buffer.
void BumpMapConvertRow(std::uint8_t* row, int width, int colourBytes, bool hasAlpha, const std::uint8_t* heights);

// Shades one row of `width` pixels whose first lies in image column x1; above, current and below are
// height rows of the map, mapWidth wide.
void BumpMapShadeRow(const std::uint8_t* source, std::uint8_t* destination, int x1, int width, int colourBytes,
    bool hasAlpha, const std::uint8_t* above, const std::uint8_t* current, const std::uint8_t* below, int mapWidth,
    int xOffset, bool tiled, bool rowInMap, const BumpMapParams& params);

} // namespace engine
