// Polygon scan conversion into selection masks.
#include "engine/pixel/scan_convert.h"

#include "engine/pixel/channel.h"
#include "engine/pixel/regions.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace engine {

namespace {

// Collects the places where polygon edges cross each supersampled row and turns them into a mask
// by filling between pairs of crossings. ScanConverterNew sizes the rows, ScanConverterAddPoints
// feeds runs of points whose edges ScanConvertSegment rasterizes, and ScanConverterToChannel
// closes the outline, fills the spans and averages them down to mask pixels. The converter carries
// the first and last point between runs, so runs must arrive in outline order. The fill takes
// crossings two at a time from the left, so a row's list has to stay sorted.
void insertCrossing(std::vector<std::int32_t>& row, std::int32_t x)
{
    row.insert(std::upper_bound(row.begin(), row.end(), x), x);
}

// One edge in supersampled integers; the end row gets no crossing, so two edges meeting at a
// vertex count it once.
void ScanConvertSegment(ScanConverter* c, std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2)
{
    const std::int64_t columns = std::int64_t(c->width) * c->antialias;
    const std::int64_t rowCount = std::int64_t(c->height) * c->antialias;
    // A point on the far border or outside falls onto an outermost subpixel, so the row index
    // below is valid: with height 10 and antialias 4, y = 44 becomes 39.
    x1 = std::clamp<std::int64_t>(x1, 0, columns - 1);
    x2 = std::clamp<std::int64_t>(x2, 0, columns - 1);
    y1 = std::clamp<std::int64_t>(y1, 0, rowCount - 1);
    y2 = std::clamp<std::int64_t>(y2, 0, rowCount - 1);
    if (y1 > y2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    // A level edge adds both ends, so the row's count of crossings keeps its parity, and the
    // division by y2 - y1 below never meets zero.
    if (y1 == y2) {
        insertCrossing(c->rows[std::size_t(y1)], std::int32_t(x1));
        insertCrossing(c->rows[std::size_t(y1)], std::int32_t(x2));
        return;
    }
    const float xinc = float(x2 - x1) / float(y2 - y1);
    // Starts half a step in, so each row is sampled at its middle: from (0, 0) to (8, 4) the
    // crossings are 1, 3, 5 and 7 in rows 0 to 3.
    float x = float(x1) + 0.5f * xinc;
    for (std::int64_t y = y1; y < y2; ++y) {
        insertCrossing(c->rows[std::size_t(y)], std::int32_t(std::lround(x)));
        x += xinc;
    }
}

// A coordinate made safe for truncation: NaN gives false, anything else is limited to
// -1 .. limit + 1, which lies outside a mask of `limit` pixels on either side.
bool clampCoordinate(double value, int limit, double* clamped)
{
    if (std::isnan(value))
        return false;
    *clamped = std::clamp(value, -1.0, double(limit) + 1.0);
    return true;
}

// Truncation comes before scaling, so vertices sit on whole pixels and antialiasing smooths only
// the slopes between them: 2.7 at antialias 4 gives 8, not 10.
std::int64_t gridCoordinate(double value, int antialias)
{
    return static_cast<std::int64_t>(std::trunc(value)) * antialias;
}

void addEdge(ScanConverter* c, const ScanConvertPoint& from, const ScanConvertPoint& to)
{
    const int a = c->antialias;
    ScanConvertSegment(c, gridCoordinate(from.x, a), gridCoordinate(from.y, a), gridCoordinate(to.x, a),
        gridCoordinate(to.y, a));
}

} // namespace

// The caller owns the result and releases it with ScanConverterFree.
ScanConverter* ScanConverterNew(int width, int height, int antialias)
{
    if (width <= 0 || height <= 0 || antialias <= 0)
        return nullptr;
    constexpr std::int64_t most = std::numeric_limits<std::int32_t>::max();
    // Crossings and column counts are int32, so the products are tested in 64 bits before any int
    // multiplication relies on them.
    if (std::int64_t(width) * antialias > most || std::int64_t(height) * antialias > most)
        return nullptr;
    auto converter = std::make_unique<ScanConverter>();
    converter->width = width;
    converter->height = height;
    converter->antialias = antialias;
    converter->rows.resize(std::size_t(height) * std::size_t(antialias));
    return converter.release();
}

void ScanConverterAddPoints(ScanConverter* converter, int count, const ScanConvertPoint* points)
{
    if (!converter || !points || count <= 0)
        return;
    std::vector<ScanConvertPoint> run;
    run.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        ScanConvertPoint p;
        if (clampCoordinate(points[i].x, converter->width, &p.x) && clampCoordinate(points[i].y, converter->height, &p.y))
            run.push_back(p);
    }
    // A run of nothing but NaN points leaves first and last as they were, so the next run still
    // joins the previous one.
    if (run.empty())
        return;
    if (!converter->hasFirst) {
        converter->first = run.front();
        converter->hasFirst = 1;
    }
    if (converter->hasLast)
        addEdge(converter, converter->last, run.front());
    for (std::size_t i = 0; i + 1 < run.size(); ++i)
        addEdge(converter, run[i], run[i + 1]);
    converter->last = run.back();
    converter->hasLast = 1;
}

CChannel* ScanConverterToChannel(ScanConverter* converter, CImageDoc* document)
{
    if (!converter)
        return nullptr;
    if (converter->hasFirst && converter->hasLast
        && (converter->first.x != converter->last.x || converter->first.y != converter->last.y)) {
        addEdge(converter, converter->last, converter->first);
        // Closed now: a second rendering must not add the closing edge again.
        converter->last = converter->first;
    }
    const int width = converter->width;
    const int a = converter->antialias;
    const std::int32_t columns = width * a;
    std::unique_ptr<CChannel> channel(NewSelectionMask(width, converter->height, document));
    std::vector<std::uint8_t> buffer(std::size_t(width), 0);
    std::vector<std::int32_t> accumulator(a == 1 ? 0 : std::size_t(columns), 0);
    PixelRegion region;
    PixelRegionInit(&region, channel->mask, 0, 0, width, converter->height, true);
    const std::size_t rowCount = converter->rows.size();
    for (std::size_t i = 0; i < rowCount; ++i) {
        if (a != 1 && i % std::size_t(a) == 0)
            std::fill(accumulator.begin(), accumulator.end(), 0);
        const std::vector<std::int32_t>& row = converter->rows[i];
        // Even-odd rule: the inside runs from each even-indexed crossing to the next, end
        // excluded; an unpaired last crossing is ignored.
        for (std::size_t k = 0; k + 1 < row.size(); k += 2) {
            // ScanConverterAddCrossing stores x unchecked, so this limit keeps the accumulator
            // index in range.
            const std::int32_t x = std::clamp(row[k], 0, columns);
            const std::int32_t x2 = std::clamp(row[k + 1], 0, columns);
            if (x2 <= x)
                continue;
            if (a == 1)
                channel->AddSegment(x, int(i), x2 - x, 255);
            else
                for (std::int32_t s = x; s < x2; ++s)
                    accumulator[std::size_t(s)] += 255;
        }
        if (a != 1 && (i + 1) % std::size_t(a) == 0) {
            // Each of the a x a subpixels adds 255 when covered, so dividing by their number gives
            // the coverage: at antialias 4, 8 covered subpixels give 2040 / 16 = 127.
            const std::int64_t cells = std::int64_t(a) * a;
            for (int k = 0; k < width; ++k) {
                std::int64_t sum = 0;
                for (int s = 0; s < a; ++s)
                    sum += accumulator[std::size_t(k) * std::size_t(a) + std::size_t(s)];
                buffer[std::size_t(k)] = static_cast<std::uint8_t>(sum / cells);
            }
            PixelRegionSetRow(&region, 0, int(i / std::size_t(a)), width, buffer.data());
        }
    }
    // The fresh channel's cached bounds say "empty"; they must be found again from the pixels.
    channel->InvalidateBounds();
    return channel.release();
}

void ScanConverterFree(ScanConverter* converter)
{
    delete converter;
}

void ScanConverterAddCrossing(ScanConverter* converter, std::int64_t row, std::int32_t x)
{
    if (converter && row >= 0 && row < std::int64_t(converter->rows.size()))
        insertCrossing(converter->rows[std::size_t(row)], x);
}

} // namespace engine
