// The gradient map, edge snapping and least-cost search of the intelligent scissors.
#include "engine/pixel/scissors.h"

#include "engine/pixel/scale.h"
#include "engine/core/DibImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine {

namespace {

// Finds paths along strong image edges for a selection outline. ensureMap builds the gradient map
// on first use and keeps it in the tool; ScissorsSnapToEdge and, through ScissorsLinkCost, the
// path search both read it by way of mapAt. ScissorsComputeCurve lays a search box around two
// seeds, ScissorsFindPath fills it with costs and links from the start seed, and ScissorsTracePath
// walks the links back from the end. An existing map is reused whichever image is passed, so
// ScissorsFreeSearch has to run before the tool turns to other pixels.
constexpr int kSnapReach = 16; // pixels on each side of the point
constexpr int kSnapWindow = 2 * kSnapReach;
// The largest gradient is taken as 127 * sqrt(2), about 179.6, which maps to 255; a component of
// -128 can go slightly above it, hence the limit where this is used.
constexpr double kMagnitudeScale = 255 * 0.005567742725744129; // 255 over the largest gradient
constexpr double kDirectionScale = 80.8507110906828359; // 254 / pi
constexpr double kWeakEdge = 63; // gradients up to this have no direction
constexpr double kPi = 3.14159265358979323846;
constexpr std::uint32_t kSeedLink = 9;

// Neighbour offsets by link index; 8 is unused and 9 marks the start seed.
constexpr int kMoveX[8] = { 1, 0, -1, 1, -1, 0, 1, -1 };
// Links k and k + 4 are opposite steps, and k % 4 names the line they share: 0 level, 1 upright, 2
// and 3 the diagonals. The cost table and the link reversal depend on this order.
constexpr int kMoveY[8] = { 0, 1, 1, 1, 0, -1, -1, -1 };

struct Tables {
    int diag[256];
    int dirCost[256][4];
    double weight[kSnapWindow][kSnapWindow];
};
Tables g_tables;
bool g_tablesReady = false;

const Tables& tables()
{
    ScissorsComputeTables();
    return g_tables;
}

// Magnitude and direction of the map at (x, y); outside the map 0 and no direction.
void mapAt(const ScissorsTool* tool, int x, int y, int* magnitude, int* direction)
{
    if (!tool->gradientMap || x < 0 || y < 0 || x >= tool->mapWidth || y >= tool->mapHeight) {
        *magnitude = 0;
        *direction = kScissorsNoDirection;
        return;
    }
    const std::uint8_t* p = tool->gradientMap.get() + (static_cast<std::size_t>(y) * tool->mapWidth + x) * 2;
    *magnitude = p[0];
    *direction = p[1];
}

bool ensureMap(ScissorsTool* tool, CDibImage* image)
{
    if (tool->gradientMap)
        return true;
    if (!image || image->width <= 0 || image->height <= 0)
        return false;
    tool->gradientMap = ScissorsGradientMap(image, 0, 0, image->width, image->height);
    if (!tool->gradientMap)
        return false;
    tool->image = image;
    tool->mapWidth = image->width;
    tool->mapHeight = image->height;
    return true;
}

// The cost of stepping from (x, y) by the offset of link k: weak edges and directions across the
// step cost more.
int ScissorsLinkCost(const ScissorsTool* tool, int x, int y, int k)
{
    const Tables& t = tables();
    const int kind = k % 4;
    int g1 = 0, d1 = 0, g2 = 0, d2 = 0;
    mapAt(tool, x, y, &g1, &d1);
    mapAt(tool, x + kMoveX[k], y + kMoveY[k], &g2, &d2);
    // Strong edges are cheap: magnitude 255 costs 0 here. Only the magnitude at (x, y) counts,
    // while the directions at both ends do.
    int gc = 255 - g1;
    // A diagonal step is longer, so its magnitude cost grows by sqrt(2): 255 becomes 360.
    if (kind >= 2)
        gc = t.diag[gc];
    // With no gradient at either end, a level step costs 510 * 0.2 + 204 = 306 and a diagonal one
    // 102 + 288 = 390.
    return static_cast<int>((t.dirCost[d1][kind] + t.dirCost[d2][kind]) * 0.2 + static_cast<int>(gc * 0.8));
}

// A view of the tool's cost buffer in image coordinates. Each cell holds the path cost in its
// upper 24 bits and, in the low 8, the link to the next cell towards the start seed.
struct SearchBox {
    int x1 = 0, y1 = 0, width = 0, height = 0;
    std::uint32_t* cells = nullptr;
    std::uint32_t& at(int x, int y) const
    {
        return cells[static_cast<std::size_t>(y - y1) * width + (x - x1)];
    }
    bool inside(int x, int y) const { return x >= x1 && y >= y1 && x < x1 + width && y < y1 + height; }
};

// Dynamic programming outward from the start seed at a corner of the box: each cell takes the
// cheapest of its already visited neighbours, and a neighbour that would be cheaper through this
// cell is turned to it.
void ScissorsFindPath(const ScissorsTool* tool, const SearchBox& box, int xs, int ys)
{
    std::fill(box.cells, box.cells + static_cast<std::size_t>(box.width) * box.height, 0u);
    // Rows and columns are walked away from the seed, so the neighbours behind a cell are visited
    // first. This works only with the seed in a corner, which ScissorsComputeCurve sees to.
    const int dirx = xs == box.x1 ? 1 : -1;
    const int diry = ys == box.y1 ? 1 : -1;
    const int linkdir = dirx * diry;
    const int w = box.width, h = box.height;
    for (int i = 0; i < h; ++i) {
        const int y = ys + i * diry;
        for (int j = 0; j < w; ++j) {
            const int x = xs + j * dirx;
            int links[4], ox[4], oy[4], n = 0;
            auto candidate = [&](int link, int dx, int dy) {
                links[n] = link, ox[n] = dx, oy[n] = dy, ++n;
            };
            if (j > 0)
                candidate(dirx == 1 ? 4 : 0, -dirx, 0);
            if (i > 0)
                candidate(diry == 1 ? 5 : 1, 0, -diry);
            // The two walking directions together decide the diagonal: for a walk right and down,
            // the cell behind is link 7, offset (-1, -1), and the one above and ahead is link 6,
            // offset (1, -1).
            if (i > 0 && j > 0)
                candidate((linkdir == 1 ? 3 : 2) + (diry == 1 ? 4 : 0), -dirx, -diry);
            if (i > 0 && j < w - 1)
                candidate((linkdir == 1 ? 2 : 3) + (diry == 1 ? 4 : 0), dirx, -diry);
            std::uint32_t& cell = box.at(x, y);
            // Only the first cell has no neighbour yet; its value 9 reads as cost 0 with link 9.
            if (n == 0) {
                cell = kSeedLink;
                continue;
            }
            int linkCost[4];
            int best = -1;
            long long bestTotal = 0;
            for (int c = 0; c < n; ++c) {
                linkCost[c] = ScissorsLinkCost(tool, x, y, links[c]);
                const long long total = linkCost[c] + static_cast<long long>(box.at(x + ox[c], y + oy[c]) >> 8);
                if (best < 0 || total < bestTotal)
                    best = c, bestTotal = total;
            }
            // Costs are kept below 2^24 so that the link index fits beside them.
            const std::uint32_t total = static_cast<std::uint32_t>(std::min(bestTotal, 0xFFFFFFLL));
            cell = (total << 8) | static_cast<std::uint32_t>(links[best]);
            for (int c = 0; c < n; ++c) {
                if (c == best)
                    continue;
                std::uint32_t& other = box.at(x + ox[c], y + oy[c]);
                const std::uint32_t through = std::min<std::uint32_t>(linkCost[c] + total, 0xFFFFFF);
                // The seed has cost 0 and so can never be turned. The cost of the reverse step is
                // taken as the one already computed from this cell.
                if ((other >> 8) > through) {
                    const int k = links[c];
                    // Reverses the link, since the neighbour now points here: 5 (up) becomes 1
                    // (down).
                    other = (through << 8) | static_cast<std::uint32_t>(k < 4 ? k + 4 : k - 4);
                }
            }
        }
    }
}

// Follows the links back from the end seed to the start seed.
void ScissorsTracePath(const SearchBox& box, int xe, int ye, std::vector<ScissorsPoint>* points)
{
    points->clear();
    int x = xe, y = ye;
    // A path never visits a cell twice; the bound only keeps a broken box from looping.
    const long long limit = static_cast<long long>(box.width) * box.height;
    for (long long step = 0; step < limit && box.inside(x, y); ++step) {
        points->push_back({ x, y });
        const std::uint32_t link = box.at(x, y) & 0xFF;
        if (link >= 8)
            return;
        x += kMoveX[link];
        y += kMoveY[link];
    }
}

} // namespace

void ScissorsComputeTables()
{
    if (g_tablesReady)
        return;
    for (int g = 0; g < 256; ++g)
        g_tables.diag[g] = static_cast<int>(g * 1.4142135623730951);
    // A direction byte is the gradient's angle, which is at right angles to the edge. For an
    // upright edge, d = 127, a level step costs 254 and an upright one 0.
    for (int d = 0; d < 256; ++d) {
        g_tables.dirCost[d][0] = (127 - std::abs(127 - d)) * 2;
        g_tables.dirCost[d][1] = std::abs(127 - d) * 2;
        g_tables.dirCost[d][2] = std::abs(191 - d) * 2;
        g_tables.dirCost[d][3] = std::abs(63 - d) * 2;
    }
    // Has to follow the loop above, which also fills the row for 255 by formula, giving for
    // example -2 for a level step.
    for (int k = 0; k < 4; ++k)
        g_tables.dirCost[kScissorsNoDirection][k] = 255;
    // Falls from 1 at the centre to 1/17, about 0.06, at 16 pixels straight to the left.
    for (int row = 0; row < kSnapWindow; ++row)
        for (int col = 0; col < kSnapWindow; ++col)
            g_tables.weight[row][col]
                = 1.0 / (std::sqrt(static_cast<double>((row - 16) * (row - 16) + (col - 16) * (col - 16))) + 1);
    g_tablesReady = true;
}

// Copies the rectangle into packed channels, blurs it, runs two crossed gradient kernels over it
// and reduces each pixel to one magnitude and one direction. The intermediate buffers free
// themselves on every return; the caller gets the map alone.
PixelArray<std::uint8_t> ScissorsGradientMap(CDibImage* image, int x, int y, int width, int height)
{
    ImagePlanes planes;
    if (!GetImagePlanes(image, &planes) || width <= 0 || height <= 0 || x < 0 || y < 0 || x + width > planes.width
        || y + height > planes.height)
        return nullptr;
    // An 8-bit image's grey byte stands for all three colour bytes; three equal channels give
    // what one does, so it is read once.
    const int colours = planes.bytes == 1 ? 1 : 3;
    const int channels = colours + (planes.alpha ? 1 : 0);
    const long long cells = static_cast<long long>(width) * height;
    auto source = AllocPixelArray<std::uint8_t>(cells * channels);
    auto blurred = AllocPixelArray<std::uint8_t>(cells * channels);
    auto across = AllocPixelArray<std::uint8_t>(cells * channels);
    auto down = AllocPixelArray<std::uint8_t>(cells * channels);
    auto map = AllocPixelArray<std::uint8_t>(cells * 2);
    if (!source || !blurred || !across || !down || !map)
        return nullptr;
    for (int r = 0; r < height; ++r) {
        const std::uint8_t* row = planes.topRow + (y + r) * planes.rowStep + static_cast<std::ptrdiff_t>(x) * planes.bytes;
        const std::uint8_t* alpha = planes.alpha ? planes.alpha + static_cast<std::size_t>(y + r) * planes.width + x : nullptr;
        std::uint8_t* out = source.get() + static_cast<std::size_t>(r) * width * channels;
        for (int c = 0; c < width; ++c) {
            for (int k = 0; k < colours; ++k)
                out[c * channels + k] = row[c * planes.bytes + k];
            if (alpha)
                out[c * channels + colours] = alpha[c];
        }
    }
    static const int kBlur[9] = { 1, 1, 1, 1, 24, 1, 1, 1, 1 };
    // These weights and those of kDown cancel out, so a flat area gives 0, stored as 128 by
    // kConvolveNegative and taken off again below.
    static const int kAcross[9] = { 1, 0, -1, 2, 0, -2, 1, 0, -1 };
    static const int kDown[9] = { 1, 2, 1, 0, 0, 0, -1, -2, -1 };
    PixelRegion src, blur, h, v;
    PixelRegionInitBuffer(&src, source.get(), 0, 0, width, height, channels, false);
    PixelRegionInitBuffer(&blur, blurred.get(), 0, 0, width, height, channels, true);
    PixelRegionInitBuffer(&h, across.get(), 0, 0, width, height, channels, true);
    PixelRegionInitBuffer(&v, down.get(), 0, 0, width, height, channels, true);
    if (!ConvolveRegion(&src, &blur, kBlur, 3, 32, kConvolveNormal)
        || !ConvolveRegion(&blur, &h, kAcross, 3, 1, kConvolveNegative)
        || !ConvolveRegion(&blur, &v, kDown, 3, 1, kConvolveNegative))
        return nullptr;
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c) {
            std::uint8_t* out = map.get() + (static_cast<std::size_t>(r) * width + c) * 2;
            if (r == 0 || c == 0 || r == height - 1 || c == width - 1) {
                out[0] = 0;
                out[1] = kScissorsNoDirection;
                continue;
            }
            const std::size_t at = (static_cast<std::size_t>(r) * width + c) * channels;
            int hv = 0, vv = 0;
            for (int k = 0; k < channels; ++k) {
                const int a = across[at + k] - 128, b = down[at + k] - 128;
                // The channel with the strongest change wins, separately for the two components,
                // so an edge visible in one colour only still counts.
                if (std::abs(a) > std::abs(hv))
                    hv = a;
                if (std::abs(b) > std::abs(vv))
                    vv = b;
            }
            const double length = std::sqrt(static_cast<double>(hv * hv + vv * vv));
            out[0] = static_cast<std::uint8_t>(std::min(255.0, length * kMagnitudeScale));
            if (length > kWeakEdge) {
                // hv = 60 and vv = 60 have length 84.9, magnitude 120 and angle pi / 4, stored as
                // 190. The arctangent ignores which side is brighter; with hv 0 the division is
                // avoided.
                const double angle = hv == 0 ? (vv > 0 ? kPi / 2 : -kPi / 2) : std::atan(static_cast<double>(vv) / hv);
                out[1] = static_cast<std::uint8_t>((angle + kPi / 2) * kDirectionScale);
            } else {
                out[1] = kScissorsNoDirection;
            }
        }
    }
    return map;
}

void ScissorsSnapToEdge(ScissorsTool* tool, CDibImage* image, int* x, int* y)
{
    if (!ensureMap(tool, image))
        return;
    const Tables& t = tables();
    const int width = tool->mapWidth, height = tool->mapHeight;
    // A point beyond the image is pulled to its border first; cx may equal width, a column the
    // loops below leave out.
    const int cx = std::clamp(*x, 0, width), cy = std::clamp(*y, 0, height);
    const int left = std::clamp(cx - kSnapReach, 0, width), right = std::clamp(cx + kSnapReach, 0, width);
    const int top = std::clamp(cy - kSnapReach, 0, height), bottom = std::clamp(cy + kSnapReach, 0, height);
    int bestX = cx, bestY = cy;
    double best = 0;
    // The weights are centred on the point itself, also where the window is cut by the image's
    // edge: weighting from the cut corner would pull points near the edge up to 16 pixels away.
    const int weightLeft = cx - kSnapReach, weightTop = cy - kSnapReach;
    for (int row = top; row < bottom; ++row)
        for (int col = left; col < right; ++col) {
            int g = 0, d = 0;
            mapAt(tool, col, row, &g, &d);
            // Nearness counts against strength: magnitude 200 five pixels away gives 33.3 and
            // loses to 40 on the point itself.
            const double value = g * t.weight[row - weightTop][col - weightLeft];
            if (value > best)
                best = value, bestX = col, bestY = row;
        }
    *x = bestX;
    *y = bestY;
}

void ScissorsComputeCurve(ScissorsTool* tool, ScissorsCurve* curve)
{
    curve->points.clear();
    // Without a map this builds one from tool->image, so that must have been set. When the build
    // fails no map size is known, and the fallback uses the seeds unlimited.
    if (!ensureMap(tool, tool->image) || tool->mapWidth <= 0 || tool->mapHeight <= 0) {
        curve->points.push_back({ curve->x2, curve->y2 });
        curve->points.push_back({ curve->x1, curve->y1 });
        return;
    }
    const int width = tool->mapWidth, height = tool->mapHeight;
    // Seeds are placed inside the image; both are limited so that the box always holds them.
    const int xs = std::clamp(curve->x1, 0, width - 1), ys = std::clamp(curve->y1, 0, height - 1);
    const int xe = std::clamp(curve->x2, 0, width - 1), ye = std::clamp(curve->y2, 0, height - 1);
    int x1 = std::min(xs, xe), x2 = std::max(xs, xe) + 1;
    int y1 = std::min(ys, ye), y2 = std::max(ys, ye) + 1;
    // The box gains a fifth of its size plus 5 past the end seed, so the path can swing out: seeds
    // at x 10 and 109 give a width of 100 and a margin of 25.
    const int ex = static_cast<int>((x2 - x1) * 0.2 + 5), ey = static_cast<int>((y2 - y1) * 0.2 + 5);
    // Only the end's side grows, which keeps the start seed in a corner of the box as
    // ScissorsFindPath needs.
    if (xe < xs)
        x1 = std::max(0, x1 - ex);
    else
        x2 = std::min(width, x2 + ex);
    if (ye < ys)
        y1 = std::max(0, y1 - ey);
    else
        y2 = std::min(height, y2 + ey);
    TempBuf* resized = TempBufResize(tool->costBuffer, 4, x1, y1, x2 - x1, y2 - y1, true);
    if (!resized) {
        curve->points.push_back({ xe, ye });
        curve->points.push_back({ xs, ys });
        return;
    }
    tool->costBuffer = resized;
    SearchBox box;
    box.x1 = x1, box.y1 = y1, box.width = x2 - x1, box.height = y2 - y1;
    box.cells = reinterpret_cast<std::uint32_t*>(TempBufData(resized));
    ScissorsFindPath(tool, box, xs, ys);
    ScissorsTracePath(box, xe, ye, &curve->points);
}

// Leaves the tool ready for another image; the cleared pointers make a second call harmless.
void ScissorsFreeSearch(ScissorsTool* tool)
{
    tool->gradientMap.reset();
    tool->mapWidth = tool->mapHeight = 0;
    tool->image = nullptr;
    if (tool->costBuffer)
        TempBufFree(tool->costBuffer);
    tool->costBuffer = nullptr;
}

} // namespace engine
