// Reshaping 1-byte masks in place: grow, shrink and border with an elliptical radius, the Gaussian blur of
// a mask and the distance map of the shape-burst gradients.
#include "engine/pixel/morphology.h"

#include "engine/pixel/blur_iir.h"
#include "engine/pixel/paint_funcs.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

namespace engine {

namespace {

// The mask value of pixel x in a colour row: the last colour byte.
inline std::uint8_t& MaskByte(std::uint8_t* row, int x, int bytes)
{
    return row[static_cast<std::ptrdiff_t>(x) * bytes + bytes - 1];
}

} // namespace

std::vector<std::int16_t> ComputeEllipseHeights(int rx, int ry)
{
    std::vector<std::int16_t> heights;
    if (rx < 1)
        return heights;
    heights.resize(2 * static_cast<std::size_t>(rx) + 1);
    for (int i = -rx; i <= rx; ++i) {
        const double t = i == 0 ? 0.0 : std::abs(i) - 0.5;
        heights[i + rx] = static_cast<std::int16_t>(
            std::floor(static_cast<double>(ry) / rx * std::sqrt(static_cast<double>(rx) * rx - t * t) + 0.5));
    }
    return heights;
}

// --- Gaussian blur --------------------------------------------------------------------------------------

namespace {

// One line of mask values blurred with a clamped edge, using run lengths so flat stretches cost one step.
void BlurLine(std::uint8_t* v, int n, const long long* sum, int L, long long total, int* runLength)
{
    // sum is indexed -L..L: sum[k] holds the curve weights of offsets -L..k-1.
    runLength[n - 1] = 1;
    for (int p = n - 2; p >= 0; --p)
        runLength[p] = v[p] == v[p + 1] ? runLength[p + 1] + 1 : 1;
    const int top = v[0];
    const int bottom = v[n - 1];
    // Results go to a second buffer so later positions still read the input values.
    std::uint8_t* out = reinterpret_cast<std::uint8_t*>(runLength + n);
    for (int r = 0; r < n; ++r) {
        const int start = r < L ? -r : -L;
        const int end = n <= r + L ? n - r - 1 : L;
        long long val = 0;
        if (start != -L)
            val += top * (sum[start] - sum[-L]);
        int i = start;
        while (i < end) {
            const int value = v[r + i];
            const int next = std::min(i + runLength[r + i], end);
            val += value * (sum[next] - sum[i]);
            i = next;
        }
        if (end != L)
            val += bottom * (sum[L] - sum[end]);
        out[r] = static_cast<std::uint8_t>(val / total);
    }
    std::memcpy(v, out, n);
}

bool BlurPass(const PixelRegion* region, double radius, bool vertical)
{
    const double sigma = GaussianSigmaForRadius(radius);
    const double s2 = 2 * sigma * sigma;
    const double l = std::sqrt(-s2 * std::log(1.0 / 255));
    long long length = 2 * static_cast<long long>(std::ceil(l));
    if (length % 2 == 0)
        ++length;
    const long long halfLong = length / 2;
    const int lineLength = vertical ? region->height : region->width;
    const int lines = vertical ? region->width : region->height;
    if (lineLength <= 0 || lines <= 0)
        return true;
    // Offsets beyond the line only ever meet the clamped ends; their weights are summed all the same.
    if (halfLong > (1LL << 26))
        return false;
    const int L = static_cast<int>(halfLong);
    auto sumStore = AllocPixelArray<long long>(2LL * L + 1);
    // Run lengths, then room for the blurred line behind them.
    auto runs = AllocPixelArray<int>(
        static_cast<long long>(lineLength) + lineLength / static_cast<long long>(sizeof(int)) + 1);
    // The line copies live in the compositing library's scratch buffer, one for the process: a
    // feather on the window's thread and a border effect on the engine's thread take turns.
    static std::mutex scratchInUse;
    const std::lock_guard<std::mutex> scratchLock(scratchInUse);
    std::uint8_t* line = PaintFuncsGetBuffer(static_cast<std::size_t>(lineLength));
    if (!sumStore || !line || !runs)
        return false;
    long long* sum = sumStore.get() + L;
    sum[-L] = 0;
    for (int k = -L + 1; k <= L; ++k) {
        const int offset = k - 1;
        const long long weight
            = offset == 0 ? 255 : static_cast<long long>(std::exp(-(double(offset) * offset) / s2) * 255);
        sum[k] = sum[k - 1] + weight;
    }
    const long long total = sum[L] - sum[-L];
    if (total <= 0)
        return true;

    const RegionAccess access(*region);
    const int bytes = region->bytes;
    // A column comes as whole pixels (and their alpha); only a plain mask is read straight into the line.
    const int pixelBytes = bytes + (access.hasAlpha() ? 1 : 0);
    PixelArray<std::uint8_t> pixels;
    if (vertical && pixelBytes > 1) {
        pixels = AllocPixelArray<std::uint8_t>(static_cast<long long>(lineLength) * pixelBytes);
        if (!pixels)
            return false;
    }
    std::uint8_t* column = pixelBytes > 1 ? pixels.get() : line;
    for (int j = 0; j < lines; ++j) {
        if (vertical) {
            PixelRegionGetColumn(region, region->x + j, region->y, lineLength, column, 1);
            if (column != line)
                for (int r = 0; r < lineLength; ++r)
                    line[r] = column[static_cast<std::size_t>(r) * pixelBytes + bytes - 1];
        } else {
            std::uint8_t* row = access.color(region->x, region->y + j);
            if (!row)
                continue;
            for (int r = 0; r < lineLength; ++r)
                line[r] = MaskByte(row, r, bytes);
        }
        BlurLine(line, lineLength, sum, L, total, runs.get());
        if (vertical) {
            if (column != line)
                for (int r = 0; r < lineLength; ++r)
                    column[static_cast<std::size_t>(r) * pixelBytes + bytes - 1] = line[r];
            PixelRegionSetColumn(region, region->x + j, region->y, lineLength, column);
        } else {
            std::uint8_t* row = access.color(region->x, region->y + j);
            for (int r = 0; r < lineLength; ++r)
                MaskByte(row, r, bytes) = line[r];
        }
    }
    return true;
}

} // namespace

bool GaussianBlurRegion(const PixelRegion* region, double radiusX, double radiusY)
{
    if (region->bytes < 1 || (radiusX == 0 && radiusY == 0))
        return true;
    if (radiusY != 0 && !BlurPass(region, radiusY, true))
        return false;
    if (radiusX != 0 && !BlurPass(region, radiusX, false))
        return false;
    return true;
}

// --- Grow and shrink ------------------------------------------------------------------------------------

namespace {

// Maximum (grow) or minimum (shrink) filter over the ellipse. `outside` is the value of pixels beyond the
// region: 0 for grow and for shrink without edge lock; 255 for an edge-locked shrink, where the edge rows
// and columns repeat and so never lower a minimum.
template <bool Grow> bool MorphRegion(const PixelRegion* region, int rx, int ry, std::uint8_t outside)
{
    const int w = region->width, h = region->height;
    if (w <= 0 || h <= 0)
        return true;
    const std::vector<std::int16_t> heights = ComputeEllipseHeights(rx, ry);
    const std::int16_t* height = heights.data() + rx;
    const long long columns = static_cast<long long>(w) + 2LL * rx;
    auto window = AllocPixelArray<std::uint8_t>((static_cast<long long>(ry) + 1) * w);
    auto extremes = AllocPixelArray<std::uint8_t>(columns * (ry + 1));
    auto out = AllocPixelArray<std::uint8_t>(w);
    if (!window || !extremes || !out)
        return false;
    const RegionAccess access(*region);
    const int bytes = region->bytes;
    auto ext = [](int a, int b) { return Grow ? std::max(a, b) : std::min(a, b); };

    // Row r of the region as mask values; rows beyond it are all `outside`.
    auto loadRow = [&](int r, std::uint8_t* into) {
        std::uint8_t* row = (r >= 0 && r < h) ? access.color(region->x, region->y + r) : nullptr;
        if (!row) {
            std::memset(into, outside, w);
            return;
        }
        for (int x = 0; x < w; ++x)
            into[x] = MaskByte(row, x, bytes);
    };
    std::uint8_t* rows[1024];
    std::vector<std::uint8_t*> rowPointers;
    std::uint8_t** buf = rows;
    if (ry + 1 > 1024) {
        rowPointers.resize(static_cast<std::size_t>(ry) + 1);
        buf = rowPointers.data();
    }
    for (int k = 0; k <= ry; ++k)
        buf[k] = window.get() + static_cast<std::ptrdiff_t>(k) * w;
    // col(x, k): extreme of column x over rows y - k .. y + k; the rx columns either side hold `outside`.
    auto col = [&](long long x, int k) -> std::uint8_t& { return extremes[(x + rx) * (ry + 1) + k]; };
    std::memset(extremes.get(), outside, static_cast<std::size_t>(columns * (ry + 1)));

    // State before row 0: the window holds rows -1 .. ry - 1 and col(x, k) covers rows -1 - k .. k - 1.
    for (int k = 0; k <= ry; ++k)
        loadRow(k - 1, buf[k]);
    for (int x = 0; x < w; ++x) {
        col(x, 0) = buf[0][x];
        for (int k = 1; k <= ry; ++k)
            col(x, k) = static_cast<std::uint8_t>(ext(ext(col(x, k - 1), outside), buf[k][x]));
    }

    for (int y = 0; y < h; ++y) {
        std::rotate(buf, buf + 1, buf + ry + 1);
        loadRow(y + ry, buf[ry]);
        for (int x = 0; x < w; ++x) {
            for (int k = ry; k >= 1; --k)
                col(x, k) = static_cast<std::uint8_t>(ext(col(x, k - 1), ext(buf[k - 1][x], buf[k][x])));
            col(x, 0) = buf[0][x];
        }
        // Render the row; the last extreme is reused while its column stays inside the ellipse.
        const int best = Grow ? 255 : 0;
        int last = Grow ? col(0, height[-1]) : 255;
        int index = Grow ? 1 : 0;
        for (int x = 0; x < w; ++x) {
            --index;
            if (index >= 0 && last == best) {
                out[x] = static_cast<std::uint8_t>(last);
                continue;
            }
            // Scan from the right; the first extreme found wins ties, so it stays in reach longest.
            const int low = index >= 0 ? 0 : -rx;
            last = col(x + rx, height[rx]);
            index = rx;
            for (int i = rx - 1; i >= low; --i) {
                const int v = col(x + i, height[i]);
                if (Grow ? v > last : v < last) {
                    last = v;
                    index = i;
                }
            }
            out[x] = static_cast<std::uint8_t>(last);
        }
        std::uint8_t* row = access.color(region->x, region->y + y);
        if (row)
            for (int x = 0; x < w; ++x)
                MaskByte(row, x, bytes) = out[x];
    }
    return true;
}

// Per column, the rows of the nearest marked pixel at or above the current row and below it within
// `reach` rows, kept up to date row by row. The look-ahead scans of a column cover disjoint stretches,
// so a whole pass reads each column once.
class ColumnNearest {
public:
    static constexpr int kFar = 1 << 30;

    ColumnNearest(int* lastAbove, int* nextBelow, int w, int h, int reach)
        : lastAbove_(lastAbove)
        , nextBelow_(nextBelow)
        , w_(w)
        , h_(h)
        , reach_(reach)
    {
    }

    template <typename Marked> void Start(Marked marked)
    {
        for (int x = 0; x < w_; ++x) {
            lastAbove_[x] = -kFar;
            nextBelow_[x] = findBelow(marked, x, 0);
        }
    }

    // The vertical distance from (x, y) to the nearest marked pixel of column x; rows are visited
    // from the top, every column of a row before the next row.
    template <typename Marked> long long Step(Marked marked, int x, int y)
    {
        if (marked(x, y))
            lastAbove_[x] = y;
        if (nextBelow_[x] <= y)
            nextBelow_[x] = findBelow(marked, x, y + 1);
        else if (nextBelow_[x] == kFar && static_cast<long long>(y) + reach_ < h_ && marked(x, y + reach_))
            nextBelow_[x] = y + reach_;
        return std::min(static_cast<long long>(y) - lastAbove_[x], static_cast<long long>(nextBelow_[x]) - y);
    }

private:
    template <typename Marked> int findBelow(Marked marked, int x, int from) const
    {
        for (int r = from; r <= std::min<long long>(from + static_cast<long long>(reach_) - 1, h_ - 1); ++r)
            if (marked(x, r))
                return r;
        return kFar;
    }

    int* lastAbove_;
    int* nextBelow_;
    int w_, h_, reach_;
};

// Grow of a mask that holds only 0 and 255, in time linear in the region whatever the radii. A pixel
// (x + i, y) is set when some column x holds a set pixel within height[i] rows of y, so each column
// needs only its vertical distance to the nearest set pixel, and that distance reaches a run of
// columns either side. The region is unchanged when the mask is not two-valued or memory fails.
enum class TwoValued { kDone, kNotTwoValued, kNoMemory };
TwoValued GrowTwoValued(const PixelRegion* region, int rx, int ry)
{
    const int w = region->width, h = region->height;
    const RegionAccess access(*region);
    const int bytes = region->bytes;
    auto mask = AllocPixelArray<std::uint8_t>(static_cast<long long>(w) * h);
    auto lastAbove = AllocPixelArray<int>(w);
    auto nextBelow = AllocPixelArray<int>(w);
    auto cover = AllocPixelArray<int>(static_cast<long long>(w) + 1);
    // reach[d]: how many columns either side a set pixel d rows away still reaches.
    const int maxDistance = std::min(ry, h);
    auto reach = AllocPixelArray<int>(static_cast<long long>(maxDistance) + 1);
    if (!mask || !lastAbove || !nextBelow || !cover || !reach)
        return TwoValued::kNoMemory;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = access.color(region->x, region->y + y);
        for (int x = 0; x < w; ++x) {
            const std::uint8_t v = row ? MaskByte(const_cast<std::uint8_t*>(row), x, bytes) : 0;
            if (v != 0 && v != 255)
                return TwoValued::kNotTwoValued;
            mask[static_cast<std::ptrdiff_t>(y) * w + x] = v;
        }
    }
    // The ellipse's heights as ComputeEllipseHeights gives them (without its 16-bit limit), falling with
    // the column offset.
    auto height = [&](int i) {
        const double t = i == 0 ? 0.0 : i - 0.5;
        return static_cast<long long>(
            std::floor(static_cast<double>(ry) / rx * std::sqrt(static_cast<double>(rx) * rx - t * t) + 0.5));
    };
    for (int d = 0; d <= maxDistance; ++d) {
        int low = 0, high = rx; // height(low) >= d holds throughout
        while (low < high) {
            const int mid = low + (high - low + 1) / 2;
            if (height(mid) >= d)
                low = mid;
            else
                high = mid - 1;
        }
        reach[d] = low;
    }
    auto set = [&](int x, int y) { return mask[static_cast<std::ptrdiff_t>(y) * w + x] != 0; };
    ColumnNearest nearest(lastAbove.get(), nextBelow.get(), w, h, ry);
    nearest.Start(set);
    for (int y = 0; y < h; ++y) {
        std::fill(cover.get(), cover.get() + w + 1, 0);
        for (int x = 0; x < w; ++x) {
            const long long d = nearest.Step(set, x, y);
            if (d > maxDistance)
                continue;
            const long long r = reach[d];
            ++cover[std::max<long long>(x - r, 0)];
            --cover[std::min<long long>(x + r + 1, w)];
        }
        std::uint8_t* row = access.color(region->x, region->y + y);
        int covered = 0;
        for (int x = 0; x < w; ++x) {
            covered += cover[x];
            if (row)
                MaskByte(row, x, bytes) = covered > 0 ? 255 : 0;
        }
    }
    return TwoValued::kDone;
}

} // namespace

bool GrowRegion(const PixelRegion* region, int rx, int ry)
{
    if (rx < 1 || ry < 1)
        return true;
    if (region->width <= 0 || region->height <= 0)
        return true;
    switch (GrowTwoValued(region, rx, ry)) {
    case TwoValued::kDone:
        return true;
    case TwoValued::kNoMemory:
        return false;
    case TwoValued::kNotTwoValued:
        break;
    }
    return MorphRegion<true>(region, rx, ry, 0);
}

bool ShrinkRegion(const PixelRegion* region, int rx, int ry, bool edgeLock)
{
    if (rx < 1 || ry < 1)
        return true;
    return MorphRegion<false>(region, rx, ry, edgeLock ? 255 : 0);
}

// --- Border ---------------------------------------------------------------------------------------------

namespace {

// 255 for a set pixel with an unset neighbour among the eight around it (only neighbours that exist
// count at the ends of the row), else 0.
void ComputeTransition(
    std::uint8_t* out, const std::uint8_t* above, const std::uint8_t* row, const std::uint8_t* below, int w)
{
    auto unset = [](std::uint8_t v) { return v < 128; };
    for (int x = 0; x < w; ++x) {
        out[x] = 0;
        if (unset(row[x]))
            continue;
        bool edge = unset(above[x]) || unset(below[x]);
        if (x > 0)
            edge = edge || unset(above[x - 1]) || unset(row[x - 1]) || unset(below[x - 1]);
        if (x + 1 < w)
            edge = edge || unset(above[x + 1]) || unset(row[x + 1]) || unset(below[x + 1]);
        out[x] = edge ? 255 : 0;
    }
}

} // namespace

bool BorderRegion(const PixelRegion* region, int rx, int ry)
{
    if (rx < 0 || ry < 0)
        return true;
    const int w = region->width, h = region->height;
    if (w <= 0 || h <= 0)
        return true;
    const RegionAccess access(*region);
    const int bytes = region->bytes;
    if (rx == 0 || ry == 0) {
        for (int y = 0; y < h; ++y)
            if (std::uint8_t* row = access.color(region->x, region->y + y))
                for (int x = 0; x < w; ++x)
                    MaskByte(row, x, bytes) = 0;
        return true;
    }
    auto mask = AllocPixelArray<std::uint8_t>(static_cast<long long>(w) * h);
    auto transitions = AllocPixelArray<std::uint8_t>(static_cast<long long>(w) * h);
    if (!mask || !transitions)
        return false;
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = access.color(region->x, region->y + y);
        for (int x = 0; x < w; ++x)
            mask[static_cast<std::ptrdiff_t>(y) * w + x] = row ? MaskByte(row, x, bytes) : 0;
    }
    auto maskRow = [&](int y) { return mask.get() + static_cast<std::ptrdiff_t>(std::clamp(y, 0, h - 1)) * w; };
    auto transition = [&](int y) { return transitions.get() + static_cast<std::ptrdiff_t>(y) * w; };
    for (int y = 0; y < h; ++y)
        ComputeTransition(transition(y), maskRow(y - 1), maskRow(y), maskRow(y + 1), w);

    auto writeRow = [&](int y, const std::uint8_t* values) {
        if (std::uint8_t* row = access.color(region->x, region->y + y))
            for (int x = 0; x < w; ++x)
                MaskByte(row, x, bytes) = values[x];
    };
    if (rx == 1 && ry == 1) {
        for (int y = 0; y < h; ++y)
            writeRow(y, transition(y));
        return true;
    }

    // The falloff at (i, j) from an outline pixel is 255 (1 - sqrt(d)) with d = tj^2 / ry^2 + ti^2 / rx^2,
    // ti = |i| - 0.5 and tj = |j| - 0.5 (0 on the axes), so the brightest outline pixel is the one of the
    // least d. Each column gives only its vertically nearest outline pixel; along the row the least d is
    // the lower envelope of one curve per column, each of which, once a column to its right beats it,
    // stays beaten further right. So the row costs its width, whatever the radii.
    auto nearest = AllocPixelArray<int>(w); // distance to the nearest transition in the column, or kFar
    auto previousNearest = AllocPixelArray<int>(w); // nearest of the row before, whose output `out` holds
    auto lastAbove = AllocPixelArray<int>(w);
    auto nextBelow = AllocPixelArray<int>(w);
    auto hull = AllocPixelArray<int>(w); // the columns of the envelope, left to right
    auto from = AllocPixelArray<int>(w); // where each of them starts to be the least
    auto out = AllocPixelArray<std::uint8_t>(w);
    if (!nearest || !previousNearest || !lastAbove || !nextBelow || !hull || !from || !out)
        return false;
    const double rx2 = double(rx) * rx, ry2 = double(ry) * ry;
    auto offset = [](long long k) { return k == 0 ? 0.0 : static_cast<double>(k < 0 ? -k : k) - 0.5; };
    // d of column q's outline pixel seen from column x.
    auto falloff = [&](int q, int x) {
        const double ti = offset(static_cast<long long>(x) - q), tj = offset(nearest[q]);
        return tj * tj / ry2 + ti * ti / rx2;
    };
    // The first column in [low, w) where q (right of p) is at least as near as p; w when none.
    auto overtakes = [&](int p, int q, int low) {
        // Columns as near vertically meet halfway; the guess is checked, so only its cost depends
        // on it. Beside a horizontal edge that is every column of the row.
        if (nearest[p] == nearest[q]) {
            const int guess = std::clamp(p + (q - p + 1) / 2, low, w);
            if ((guess == w || falloff(q, guess) <= falloff(p, guess))
                && (guess == low || falloff(q, guess - 1) > falloff(p, guess - 1)))
                return guess;
        }
        int high = w;
        while (low < high) {
            const int mid = low + (high - low) / 2;
            if (falloff(q, mid) <= falloff(p, mid))
                high = mid;
            else
                low = mid + 1;
        }
        return low;
    };
    constexpr int kFar = ColumnNearest::kFar;
    auto marked = [&](int x, int y) { return transition(y)[x] != 0; };
    ColumnNearest column(lastAbove.get(), nextBelow.get(), w, h, ry);
    column.Start(marked);
    const std::size_t rowBytes = sizeof(int) * static_cast<std::size_t>(w);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const long long d = column.Step(marked, x, y);
            nearest[x] = d <= ry ? static_cast<int>(d) : kFar;
        }
        // A row's output depends only on its column distances, and long runs of rows share them
        // (every row beside a straight vertical edge): those rows write the output already made.
        if (y > 0 && std::memcmp(nearest.get(), previousNearest.get(), rowBytes) == 0) {
            writeRow(y, out.get());
            continue;
        }
        std::memcpy(previousNearest.get(), nearest.get(), rowBytes);
        int top = -1;
        for (int x = 0; x < w; ++x) {
            if (nearest[x] == kFar)
                continue;
            int start = 0;
            while (top >= 0) {
                start = overtakes(hull[top], x, from[top]);
                if (start > from[top])
                    break;
                --top; // never the least: the new column is at least as near from where that one starts
                start = 0;
            }
            if (start >= w)
                continue;
            hull[++top] = x;
            from[top] = start;
        }
        for (int x = 0, k = 0; x < w; ++x) {
            if (top < 0) {
                out[x] = 0;
                continue;
            }
            while (k < top && from[k + 1] <= x)
                ++k;
            const double d = falloff(hull[k], x);
            out[x] = d < 1 ? static_cast<std::uint8_t>(255 * (1 - std::sqrt(d))) : 0;
        }
        writeRow(y, out.get());
    }
    return true;
}

// --- Distance map ---------------------------------------------------------------------------------------

float ShapeburstRegion(const PixelRegion* mask, const PixelRegion* distance)
{
    if (!mask->data || !distance->data || distance->bytes != static_cast<int>(sizeof(float)) || mask->bytes < 1)
        return -1;
    const int w = mask->width, h = mask->height;
    if (w <= 0 || h <= 0)
        return 0;
    auto rows = AllocPixelArray<float>(2 * (static_cast<long long>(w) + 1));
    if (!rows)
        return -1;
    std::fill(rows.get(), rows.get() + 2 * (static_cast<std::ptrdiff_t>(w) + 1), 0.0f);
    // One leading element each, so that index j - 1 of the first column reads 0.
    float* previous = rows.get() + 1;
    float* current = rows.get() + w + 2;
    const RegionAccess access(*mask);
    const RegionAccess out(*distance);
    auto value = [&](int x, int y) -> int { return access.color(mask->x + x, mask->y + y)[mask->bytes - 1]; };
    float largest = 0;
    for (int i = 0; i < h; ++i) {
        for (int j = 0; j < w; ++j) {
            const float prev = std::min(current[j - 1], previous[j]);
            const int edge = std::min(w - j - 1, h - i - 1);
            int m = static_cast<int>(std::min(static_cast<float>(edge), prev));
            int fraction = 255;
            int lastRead = 0;
            bool stopped = false;
            for (int k = m > 0 ? m - 1 : 0; k <= m && !stopped; ++k) {
                // The anti-diagonal from (j, i + k) up and to the right, k + 1 pixels long.
                for (int t = 0; t <= k; ++t) {
                    lastRead = value(j + t, i + k - t);
                    if (lastRead == 0) {
                        m = k;
                        stopped = true;
                        break;
                    }
                    fraction = std::min(fraction, lastRead);
                }
            }
            if (lastRead != 0) {
                if (edge != m) {
                    int part = static_cast<int>(255 * (prev - m));
                    if (part == 255)
                        part = 0;
                    fraction = std::min(fraction, part);
                }
                m += 1;
            }
            current[j] = static_cast<float>(m) + fraction / 256.0f;
            largest = std::max(largest, current[j]);
        }
        if (std::uint8_t* row = out.color(distance->x, distance->y + i))
            std::memcpy(row, current, sizeof(float) * static_cast<std::size_t>(w));
        std::swap(previous, current);
    }
    return largest;
}

} // namespace engine
