// The bump map: three rolling rows of map heights give each pixel an integer gradient, and the light's
// angle to that surface scales the pixel's colour.
#include "engine/pixel/bump_map.h"

#include "engine/core/DibImage.h"
#include "engine/pixel/regions.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <numbers>
#include <span>
#include <utility>

namespace engine {

// Both entry points, BumpMap and BumpMapRuns, end in bumpMapRows, which turns these shared
// settings into lookup tables with BumpMapSetup and then walks the target from top to bottom. Map
// rows pass through BumpMapConvertRow to become heights, and BumpMapShadeRow takes gradients from
// three neighbouring height rows to relight one target row. After each target row the three
// buffers rotate and one new map row is read. The settings are read again at several points of a
// run, so they must not change until it ends.
BumpMapValues BumpMapSettings;

namespace {

constexpr double kDegrees = 0.017453292519943295;

// value mod count, in 0..count-1 also for negative values.
int Wrap(long long value, int count)
{
    // The remainder takes the sign of the value: -1 % 10 is -1, which becomes 9. count must be
    // above 0.
    const long long r = value % count;
    return static_cast<int>(r < 0 ? r + count : r);
}

} // namespace

// Must run before any row is converted or shaded, since both steps read the tables filled here.
void BumpMapSetup(BumpMapParams* params)
{
    const BumpMapValues& v = BumpMapSettings;
    const double azimuth = v.azimuth * kDegrees;
    const double elevation = v.elevation * kDegrees;
    // A depth below 1 would divide by zero; the shallowest relief stands in for it.
    const int nz = 1530 / std::max(1, v.depth);
    // The light is a unit vector scaled to 255 and truncated. At azimuth 135 and elevation 45 it
    // is (-127, 127, 180).
    params->lightX = static_cast<std::int32_t>(std::cos(azimuth) * std::cos(elevation) * 255);
    params->lightY = static_cast<std::int32_t>(std::sin(azimuth) * std::cos(elevation) * 255);
    params->lightZ = static_cast<std::int32_t>(std::sin(elevation) * 255);
    params->nzSquared = nz * nz;
    params->nzLightZ = nz * params->lightZ;
    params->compensation = std::sin(elevation);
    // Cached shades depend on the light and the depth, so those of an earlier setup must go.
    std::fill(std::begin(params->knownShades), std::end(params->knownShades), BumpMapParams::kUnknownShade);
    for (int i = 0; i < 256; ++i) {
        const double n = i * (1.0 / 255);
        int height = i;
        // Both curves keep 0 at 0 and 255 at 255. At 128 the spherical one gives 221, steep at
        // first and flattening towards the top, while the sinusoidal one stays at 128.
        if (v.mapType == kBumpMapSpherical)
            height = static_cast<int>(std::sqrt(1 - (n - 1) * (n - 1)) * 255 + 0.5);
        else if (v.mapType == kBumpMapSinusoidal)
            height = static_cast<int>((std::sin(n * std::numbers::pi - std::numbers::pi / 2) + 1) * 127.5 + 0.5);
        // Inversion follows the curve, so it flips the curved height and not the input level.
        if (v.invert)
            height = 255 - height;
        params->heights[i] = static_cast<std::uint8_t>(height);
    }
    // Without a light above the plane there is no flat shade to divide by; colours are then scaled as
    // without compensation.
    const double flat = 255 * params->compensation;
    const bool compensate = v.compensate && flat >= 1;
    // Tabulating all 65536 pairs once leaves a single lookup per colour byte. At elevation 45 flat
    // is about 180.3, so byte 200 under shade 180 becomes 199 with compensation and 141 without.
    // Shades brighter than flat can pass 255 and are cut there.
    for (int shade = 0; shade < 256; ++shade)
        for (int c = 0; c < 256; ++c)
            params->shadedColour[shade * 256 + c] = static_cast<std::uint8_t>(
                compensate ? std::min(255.0, std::trunc(c * shade / flat)) : c * shade / 255);
}

// Works in place because height x is written at byte x, which is not beyond the start of pixel x,
// so no unread pixel is overwritten.
void BumpMapConvertRow(std::uint8_t* row, int width, int colourBytes, bool hasAlpha, const std::uint8_t* heights)
{
    // The water level is mixed in before the table lookup, so the curve and the inversion apply to
    // it too.
    const int waterLevel = BumpMapSettings.waterLevel;
    const std::uint8_t* in = row;
    const int step = colourBytes + (hasAlpha ? 1 : 0);
    // A pixel like the one before it (a map's flat and slowly changing parts) has its height.
    std::uint32_t lastPixel = 0;
    std::uint8_t lastHeight = 0;
    bool haveLast = false;
    for (int x = 0; x < width; ++x, in += step) {
        std::uint32_t pixel = 0;
        // The previous pixel is kept as a packed value because its bytes may already be
        // overwritten by heights. Alpha is packed as well, so equal colours with different alpha
        // don't match.
        for (int b = 0; b < step && b < 4; ++b)
            pixel |= static_cast<std::uint32_t>(in[b]) << (8 * b);
        if (haveLast && step <= 4 && pixel == lastPixel) {
            row[x] = lastHeight;
            continue;
        }
        int level = 0;
        if (colourBytes == 3) {
            // The bytes lie in the order blue, green, red. Red 200, green 100 and blue 0 give a
            // level of 119.
            level = static_cast<int>(0.30 * in[2] + 0.59 * in[1] + 0.11 * in[0] + 0.001 + 0.5);
            // Alpha pulls the level towards the water level: level 200, water 50 and alpha 128
            // give 125, and alpha 0 gives 50.
            if (hasAlpha)
                level = static_cast<int>((level - waterLevel) * in[3] * (1.0 / 255) + waterLevel);
        } else {
            level = in[0];
            if (hasAlpha)
                level = waterLevel + (level - waterLevel) * in[1] / 255;
        }
        // Only a water level outside 0..255 could lead outside the table.
        row[x] = heights[std::clamp(level, 0, 255)];
        lastPixel = pixel;
        lastHeight = row[x];
        haveLast = true;
    }
}

// source and destination start at the run's first pixel, while the three height rows are whole map
// rows indexed by map column.
void BumpMapShadeRow(const std::uint8_t* source, std::uint8_t* destination, int x1, int width, int colourBytes,
    bool hasAlpha, const std::uint8_t* above, const std::uint8_t* current, const std::uint8_t* below, int mapWidth,
    int xOffset, bool tiled, bool rowInMap, const BumpMapParams& params)
{
    // Widened first, so that a large offset can't overflow the sum.
    const long long x0 = static_cast<long long>(x1) + xOffset;
    int centre = Wrap(x0, mapWidth);
    // Neighbours wrap round the map's edges. In a map one column wide all three indices are 0 and
    // nx is 0.
    int left = (centre + mapWidth - 1) % mapWidth;
    int right = (centre + 1) % mapWidth;
    const double ambient = BumpMapSettings.ambient;
    const double compensation = params.compensation;
    // The shade is the dot product of the surface normal (nx, ny, nz) and the light, divided by
    // the normal's length. With depth 3 and the light (-127, 127, 180), nx = 100 and ny = 0 give
    // 79100 / 519.7 = 152, darker than the flat 180.
    const auto shadeOf = [&](int nx, int ny) {
        const long long ndotl
            = static_cast<long long>(nx) * params.lightX + static_cast<long long>(ny) * params.lightY + params.nzLightZ;
        // The surface faces away from the light, so only the ambient share is left.
        if (ndotl < 0)
            return static_cast<int>(ambient * compensation);
        const double length = std::sqrt(double(nx) * nx + double(ny) * ny + params.nzSquared);
        const int s = static_cast<int>(ndotl / length);
        // Ambient light lifts a shade part of the way to the flat level and leaves brighter ones
        // alone. At elevation 45 with ambient 51, a shade of 100 gains a fifth of 80.3 and becomes
        // 116.
        return ambient == 0 ? s : static_cast<int>(s + std::max(0.0, 255 * compensation - s) * ambient / 255);
    };
    constexpr int kKnown = BumpMapParams::kKnownGradient;
    // The cache holds shades for one ambient value only. It is written through a const reference,
    // so threads must not share one params object.
    if (params.knownAmbient != ambient) {
        std::fill(std::begin(params.knownShades), std::end(params.knownShades), BumpMapParams::kUnknownShade);
        params.knownAmbient = ambient;
    }
    const int step = colourBytes + (hasAlpha ? 1 : 0);
    for (int x = 0; x < width; ++x, source += step, destination += step) {
        // Flat spots, and pixels an untiled map doesn't reach, keep this shade.
        int shade = params.lightZ;
        if (tiled || (rowInMap && -x0 <= x && x <= mapWidth - x0)) {
            // nx is positive where heights fall towards the right, ny where they rise downwards.
            // Each lies within -765..765.
            const int nx = (above[left] + current[left] + below[left]) - (above[right] + current[right] + below[right]);
            const int ny = (below[left] + below[centre] + below[right]) - (above[left] + above[centre] + above[right]);
            if (nx != 0 || ny != 0) {
                // Small gradients index a square table of 63 by 63: nx = 2 and ny = -1 land at 30
                // * 63 + 33 = 1923. Larger ones are worked out every time.
                if (nx >= -kKnown && nx <= kKnown && ny >= -kKnown && ny <= kKnown) {
                    std::int32_t& known = params.knownShades[(ny + kKnown) * (2 * kKnown + 1) + nx + kKnown];
                    if (known == BumpMapParams::kUnknownShade)
                        known = shadeOf(nx, ny);
                    shade = known;
                } else {
                    shade = shadeOf(nx, ny);
                }
            }
        }
        const std::uint8_t* lit = params.shadedColour + std::clamp(shade, 0, 255) * 256;
        for (int b = 0; b < colourBytes; ++b)
            destination[b] = lit[source[b]];
        // Lighting changes colour only; alpha is carried over.
        if (hasAlpha)
            destination[colourBytes] = source[colourBytes];
        // All three indices step together and wrap by comparison, which avoids a division per
        // pixel.
        centre = centre + 1 == mapWidth ? 0 : centre + 1;
        left = left + 1 == mapWidth ? 0 : left + 1;
        right = right + 1 == mapWidth ? 0 : right + 1;
    }
}

namespace {

// Shades the rows [y1, y2) of the target in place by the map, in each row the columns `runsOf(y)`
// gives (a range of ColumnRun); of each map row only the columns `mapColumnsOf(row)` gives are
// read, or all of them where it gives nothing.
template <typename Runs, typename MapColumns>
void bumpMapRows(CDibImage* target, CDibImage* map, int x1, int y1, int x2, int y2, Runs runsOf, MapColumns mapColumnsOf)
{
    ImagePlanes targetPlanes, mapPlanes;
    if (!target || !GetImagePlanes(target, &targetPlanes))
        return;
    // The target is shaded in place; as its own map it is read from a snapshot taken before the first row
    // changes, since the map rows wrap round to rows already shaded.
    std::unique_ptr<CDibImage> snapshot;
    if (!map || map == target) {
        snapshot = std::make_unique<CDibImage>(*target, true);
        map = snapshot.get();
    }
    if (!GetImagePlanes(map, &mapPlanes))
        return;
    const int width = x2 - x1, height = y2 - y1;
    if (width <= 0 || height <= 0)
        return;

    const int mapWidth = mapPlanes.width, mapHeight = mapPlanes.height;
    const int colourBytes = targetPlanes.bytes;
    // Four rows of up to four bytes per map pixel: three for the rolling heights and one as
    // scratch for partial reads. A raw map row is read into its height buffer before being packed,
    // so each needs the full pixel size.
    auto mapRows = AllocPixelArray<std::uint8_t>(4LL * 4 * mapWidth);
    auto rows = AllocPixelArray<std::uint8_t>(2LL * 4 * width);
    std::unique_ptr<BumpMapParams> params(new (std::nothrow) BumpMapParams);
    if (!mapRows || !rows || !params)
        return;
    std::uint8_t* above = mapRows.get();
    std::uint8_t* current = above + 4 * mapWidth;
    std::uint8_t* below = current + 4 * mapWidth;
    std::uint8_t* part = below + 4 * mapWidth;
    std::uint8_t* source = rows.get();
    std::uint8_t* destination = source + 4 * width;

    PixelRegion targetRegion, mapRegion;
    PixelRegionInit(&targetRegion, target, x1, y1, width, height, true);
    PixelRegionInit(&mapRegion, map, 0, 0, mapWidth, mapHeight, false);
    const bool targetAlpha = PixelRegionHasAlpha(&targetRegion);
    const bool mapAlpha = PixelRegionHasAlpha(&mapRegion);

    // Has to come before the first readMapRow, which uses the height table.
    BumpMapSetup(params.get());
    const BumpMapValues& v = BumpMapSettings;
    auto readMapRow = [&](int row, std::uint8_t* into) {
        const auto columns = mapColumnsOf(row);
        if (columns.empty()) {
            PixelRegionGetRow(&mapRegion, 0, row, mapWidth, into, 1);
            BumpMapConvertRow(into, mapWidth, mapPlanes.bytes, mapAlpha, params->heights);
            return;
        }
        // Columns outside the runs keep heights of whatever row the buffer held before, so the
        // runs must name every column the shading will read.
        for (const ColumnRun& run : columns) {
            const int length = run.end - run.begin;
            PixelRegionGetRow(&mapRegion, run.begin, row, length, part, 1);
            BumpMapConvertRow(part, length, mapPlanes.bytes, mapAlpha, params->heights);
            std::copy_n(part, length, into + run.begin);
        }
    };
    // With y1 = 0, yOffset = -1 and a map 10 rows high, the rows read first are 8, 9 and 0.
    const int r = Wrap(static_cast<long long>(y1) + v.yOffset, mapHeight);
    readMapRow(Wrap(r - 1LL, mapHeight), above);
    readMapRow(r, current);
    int next = (r + 1) % mapHeight;
    readMapRow(next, below);

    for (int y = y1; y < y2; ++y) {
        // Map row 0 lies at image row -yOffset. Widening before the negation keeps the lowest int
        // from overflowing.
        const long long top = -static_cast<long long>(v.yOffset);
        const bool rowInMap = top <= y && y <= top + mapHeight;
        // The runs of a row must not overlap: each is read from the target after the one before it
        // was written back, so shared columns would be shaded twice.
        for (const ColumnRun& run : runsOf(y)) {
            // Cutting the run to x1..x2 also keeps it within the row buffers, which hold x2 - x1
            // pixels.
            const int from = std::max(run.begin, x1), to = std::min(run.end, x2);
            if (from >= to)
                continue;
            PixelRegionGetRow(&targetRegion, from, y, to - from, source, 1);
            BumpMapShadeRow(source, destination, from, to - from, colourBytes, targetAlpha, above, current, below,
                mapWidth, v.xOffset, v.tiled != 0, rowInMap, *params);
            PixelRegionSetRow(&targetRegion, from, y, to - from, destination);
        }
        // After both swaps the old current row is above, the old below row is current, and the
        // oldest buffer is free for the next map row.
        std::swap(above, current);
        std::swap(current, below);
        next = next + 1 == mapHeight ? 0 : next + 1;
        // This also runs after the last target row, so mapColumnsOf must accept any row of the
        // map.
        readMapRow(next, below);
    }
    target->InvalidateArea(x1, y1, width, height);
}

// The columns of each map row that shading the runs reads: around every run, one column more on
// each side, in the rows above, at and below it, round the edges as the shading wraps. Empty
// (read everything) unless the map lies over the target pixel for pixel.
std::vector<std::vector<ColumnRun>> mapColumnsRead(
    const CDibImage& target, const CDibImage* map, const std::vector<std::vector<ColumnRun>>& shaded)
{
    std::vector<std::vector<ColumnRun>> read;
    const BumpMapValues& v = BumpMapSettings;
    if (!map || map == &target || map->width != target.width || map->height != target.height || v.xOffset
        || v.yOffset)
        return read;
    const int w = target.width, h = target.height;
    std::vector<std::vector<ColumnRun>> wanted(static_cast<std::size_t>(h));
    // Lists beyond the image's last row are ignored, and rows without a list ask for nothing.
    const int rows = std::min<int>(h, static_cast<int>(shaded.size()));
    for (int y = 0; y < rows; ++y)
        for (const ColumnRun& run : shaded[std::size_t(y)]) {
            const int from = std::max(run.begin, 0), to = std::min(run.end, w);
            if (from >= to)
                continue;
            // Row 0 also asks for the last map row and the last row for row 0, as the rolling
            // buffers wrap.
            for (int dy = -1; dy <= 1; ++dy) {
                std::vector<ColumnRun>& row = wanted[std::size_t(Wrap(static_cast<long long>(y) + dy, h))];
                // In a map 100 wide, run 0..10 asks for 0..11 and, round the edge, for 99..100.
                row.push_back({ std::max(from - 1, 0), std::min(to + 1, w) });
                if (from == 0)
                    row.push_back({ w - 1, w });
                if (to == w)
                    row.push_back({ 0, 1 });
            }
        }
    read.resize(std::size_t(h));
    for (int y = 0; y < h; ++y) {
        std::vector<ColumnRun>& row = wanted[std::size_t(y)];
        // Sorting by start lets one pass merge the runs, since a run can then only touch the last
        // one kept.
        std::sort(row.begin(), row.end(), [](const ColumnRun& a, const ColumnRun& b) { return a.begin < b.begin; });
        for (const ColumnRun& run : row) {
            // Touching runs merge too: 0..11, 5..20 and 20..30 become 0..30, so no column is read
            // or converted twice.
            if (!read[std::size_t(y)].empty() && run.begin <= read[std::size_t(y)].back().end)
                read[std::size_t(y)].back().end = std::max(read[std::size_t(y)].back().end, run.end);
            else
                read[std::size_t(y)].push_back(run);
        }
        // A row no run reads still names a column: an empty list would stand for the whole row.
        if (read[std::size_t(y)].empty())
            read[std::size_t(y)].push_back({ 0, 1 });
    }
    return read;
}

} // namespace

void BumpMap(CDibImage* target, CImageDoc* document, CDibImage* map, int useSelection)
{
    if (!target || !target->PixelsAddressable())
        return;
    int x1 = 0, y1 = 0, x2 = target->width, y2 = target->height;
    // Only the selection's bounding rectangle limits the work; its shape is not applied here.
    if (useSelection)
        target->GetSelectionBounds(document, &x1, &y1, &x2, &y2);
    // One run serves every row. The empty map span passed below makes readMapRow read whole map
    // rows.
    const ColumnRun whole[1] { { x1, x2 } };
    bumpMapRows(
        target, map, x1, y1, x2, y2, [&](int) { return std::span<const ColumnRun>(whole); },
        [](int) { return std::span<const ColumnRun>(); });
}

void BumpMapRuns(CDibImage* target, CDibImage* map, const std::vector<std::vector<ColumnRun>>& shaded)
{
    if (!target || !target->PixelsAddressable())
        return;
    // Cutting the height to the number of lists keeps shaded[y] in range for each row walked.
    const int height = std::min<int>(target->height, static_cast<int>(shaded.size()));
    // Must outlive the bumpMapRows call, as the spans handed out below point into it.
    const std::vector<std::vector<ColumnRun>> read = mapColumnsRead(*target, map, shaded);
    bumpMapRows(
        target, map, 0, 0, target->width, height,
        [&](int y) { return std::span<const ColumnRun>(shaded[std::size_t(y)]); },
        [&](int row) {
            return read.empty() ? std::span<const ColumnRun>() : std::span<const ColumnRun>(read[std::size_t(row)]);
        });
}

} // namespace engine
