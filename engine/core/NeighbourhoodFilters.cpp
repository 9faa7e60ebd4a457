// Filters that decide each pixel from the distribution of its neighbours, and the Sobel edge image.
#include "engine/core/DibImage.h"
#include "engine/core/PixelFilters.h"
#include "engine/core/Services.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace engine {

namespace {

// ---- despeckle hull passes ----

// One hull pass over the interior cells of a bordered plane; step is the neighbour's offset.
// Levels never leave 0..255 (a cell only rises towards a higher neighbour and only falls
// towards a lower one), so bytes hold them, and the rules are written without branches so
// that the rows vectorise. The second half of the pass for row y needs the first half's rows
// y - 1 to y + 1, so the halves run one row apart in a single sweep.
void hullPass(std::vector<std::uint8_t>& plane, std::vector<std::uint8_t>& temp, int width, int height, long step,
    bool up)
{
    const long stride = width + 2;
    std::uint8_t* p = plane.data();
    std::uint8_t* t = temp.data();
    auto first = [&](int y) {
        const long start = y * stride + 1;
        std::uint8_t* tr = t + start;
        const std::uint8_t* pr = p + start;
        const std::uint8_t* nr = p + start + step;
        if (up)
            for (int i = 0; i < width; ++i)
                tr[i] = static_cast<std::uint8_t>(pr[i] + (nr[i] > pr[i]));
        else
            for (int i = 0; i < width; ++i)
                tr[i] = static_cast<std::uint8_t>(pr[i] - (pr[i] > nr[i] + 1));
    };
    auto second = [&](int y) {
        const long start = y * stride + 1;
        std::uint8_t* pr = p + start;
        const std::uint8_t* tr = t + start;
        const std::uint8_t* before = t + start - step;
        const std::uint8_t* after = t + start + step;
        if (up)
            for (int i = 0; i < width; ++i)
                pr[i] = static_cast<std::uint8_t>(tr[i] + ((before[i] >= tr[i]) & (after[i] > tr[i])));
        else
            for (int i = 0; i < width; ++i)
                pr[i] = static_cast<std::uint8_t>(tr[i] - ((before[i] + 1 < tr[i]) & (after[i] < tr[i])));
    };
    first(1);
    for (int y = 1; y <= height; ++y) {
        if (y < height)
            first(y + 1);
        second(y);
    }
}

// ---- window statistics ----

// The rule of noise peak elimination over sorted values: the median, unless it equals an end
// of the range, in which case the nearest value that differs from that end.
std::uint8_t peakEliminated(const std::uint8_t* v, int count)
{
    std::uint8_t median = v[count / 2];
    if (median == v[0]) {
        for (int j = 1; j <= count - 2; ++j)
            if (v[j] != v[0])
                return v[j];
        return v[count - 1];
    }
    if (median == v[count - 1]) {
        for (int j = count - 2; j >= 1; --j)
            if (v[j] != v[count - 1])
                return v[j];
        return v[0];
    }
    return median;
}

std::uint8_t medianOf(std::uint8_t* v, int count)
{
    std::nth_element(v, v + count / 2, v + count);
    return v[count / 2];
}

// Smooth and Median share the window walk; how a channel's values become one value differs.
template <typename Pick>
int windowFilter(CDibImage& image, unsigned n, bool filterAlpha, platform::MessageTarget* progress, Pick pick)
{
    if (!image.dib || image.width <= 0 || image.height <= 0 || !FilterableDepth(image))
        return 0;
    FilterWorkCopy work(image);
    if (!work)
        return 0;
    CDibImage* copy = &work.copy();
    const FilterLock& source = work.source();
    const FilterLock& target = work.target();
    const int w = image.width, h = image.height, channels = FilterChannels(image);
    // A window larger than the picture shrinks to the picture.
    const long long side = static_cast<long long>(n) + 1;
    const int half = static_cast<int>(std::min<long long>(side / 2, std::max(w, h)));
    const int sw = static_cast<int>(std::min<long long>(side, w));
    const int sh = static_cast<int>(std::min<long long>(side, h));
    const int count = sw * sh;
    std::vector<std::uint8_t> values(static_cast<std::size_t>(count));
    filterAlpha = filterAlpha && image.alpha && copy->alpha;

    ProgressRange(progress, h);
    for (int y = 0; y < h; ++y) {
        const int top = std::clamp(y - half, 0, h - sh);
        std::uint8_t* out = target.row(y);
        for (int x = 0; x < w; ++x) {
            const int left = std::clamp(x - half, 0, w - sw);
            for (int c = 0; c < channels; ++c) {
                std::uint8_t* v = values.data();
                for (int r = top; r < top + sh; ++r) {
                    const std::uint8_t* p = source.row(r) + static_cast<std::size_t>(left) * channels + c;
                    for (int i = 0; i < sw; ++i, p += channels)
                        *v++ = *p;
                }
                out[static_cast<std::size_t>(x) * channels + c] = pick(values.data(), count);
            }
            if (filterAlpha) {
                std::uint8_t* v = values.data();
                for (int r = top; r < top + sh; ++r) {
                    const std::uint8_t* a = copy->alpha + static_cast<std::size_t>(r) * w + left;
                    v = std::copy(a, a + sw, v);
                }
                image.alpha[static_cast<std::size_t>(y) * w + x] = pick(values.data(), count);
            }
        }
        ProgressPosition(progress, y + 1);
    }
    return 1;
}

} // namespace

int CDibImage::Despeckle()
{
    if (!dib || !FilterableDepth(*this))
        return 0;
    FilterLock lock(*this);
    if (!lock)
        return 0;
    const long stride = width + 2;
    const std::size_t cells = static_cast<std::size_t>(stride) * (height + 2);
    std::vector<std::uint8_t> plane, temp;
    try {
        plane.assign(cells, 0);
        temp.assign(cells, 0);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    const int channels = FilterChannels(*this);
    // Red, green, blue in that order; the DIB holds them blue first.
    for (int k = 0; k < channels; ++k) {
        const int c = channels == 3 ? 2 - k : 0;
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* row = lock.row(y);
            std::uint8_t* p = &plane[static_cast<std::size_t>(y + 1) * stride + 1];
            for (int x = 0; x < width; ++x)
                p[x] = row[static_cast<std::size_t>(x) * channels + c];
        }
        static constexpr int directions[4][2] = { { 0, 1 }, { 1, 0 }, { 1, 1 }, { -1, 1 } };
        for (const auto& d : directions) {
            const long step = d[0] + d[1] * stride;
            hullPass(plane, temp, width, height, step, true);
            hullPass(plane, temp, width, height, -step, true);
            hullPass(plane, temp, width, height, -step, false);
            hullPass(plane, temp, width, height, step, false);
        }
        for (int y = 0; y < height; ++y) {
            std::uint8_t* row = lock.row(y);
            const std::uint8_t* p = &plane[static_cast<std::size_t>(y + 1) * stride + 1];
            for (int x = 0; x < width; ++x)
                row[static_cast<std::size_t>(x) * channels + c] = p[x];
        }
    }
    return 1;
}

int CDibImage::ReduceNoise()
{
    if (!dib || width <= 0 || height <= 0)
        return 0;
    if (bitsPerPixel != 24 || width < 5 || height < 5)
        return 1;
    FilterWorkCopy work(*this);
    if (!work)
        return 0;
    const FilterLock& source = work.source();
    const FilterLock& target = work.target();
    static constexpr int weights[5][5] = { { 5, 8, 10, 8, 5 }, { 8, 20, 40, 20, 8 }, { 10, 40, 80, 40, 10 },
        { 8, 20, 40, 20, 8 }, { 5, 8, 10, 8, 5 } };
    for (int y = 0; y < height; ++y) {
        const int top = std::clamp(y - 2, 0, height - 5);
        const std::uint8_t* rows[5];
        for (int r = 0; r < 5; ++r)
            rows[r] = source.row(top + r);
        std::uint8_t* out = target.row(y);
        for (int x = 2; x <= width - 3; ++x) {
            const std::uint8_t* centre = rows[2] + static_cast<std::size_t>(x) * 3;
            long sumW = 0, sumB = 0, sumG = 0, sumR = 0;
            for (int r = 0; r < 5; ++r) {
                const std::uint8_t* p = rows[r] + static_cast<std::size_t>(x - 2) * 3;
                for (int i = 0; i < 5; ++i, p += 3) {
                    if (!(r == 2 && i == 2)) {
                        int dR = p[2] - centre[2], dG = p[1] - centre[1], dB = p[0] - centre[0];
                        int meanRed = (p[2] + centre[2]) / 2;
                        double distance = (512.0 + meanRed) * dR * dR / 256 + 4.0 * dG * dG
                            + (767.0 - meanRed) * dB * dB / 256;
                        if (!(distance < 2500))
                            continue;
                    }
                    int wgt = weights[r][i];
                    sumW += wgt;
                    sumB += wgt * p[0];
                    sumG += wgt * p[1];
                    sumR += wgt * p[2];
                }
            }
            std::uint8_t* o = out + static_cast<std::size_t>(x) * 3;
            o[0] = static_cast<std::uint8_t>((sumB + sumW / 2 - 1) / sumW);
            o[1] = static_cast<std::uint8_t>((sumG + sumW / 2 - 1) / sumW);
            o[2] = static_cast<std::uint8_t>((sumR + sumW / 2 - 1) / sumW);
        }
    }
    return 1;
}

int CDibImage::Smooth(unsigned n, Progress progress)
{
    return windowFilter(*this, n, true, progress, [](std::uint8_t* v, int count) {
        std::sort(v, v + count);
        return peakEliminated(v, count);
    });
}

int CDibImage::MedianFilter(unsigned n, Progress progress)
{
    return windowFilter(*this, n, !alphaLocked, progress, medianOf);
}

int CDibImage::OilPaint(int radius, Progress progress)
{
    // A negative radius would reach rows and columns before the first.
    if (!dib || width <= 0 || height <= 0 || radius < 0 || !FilterableDepth(*this))
        return 0;
    FilterWorkCopy work(*this);
    if (!work)
        return 0;
    const FilterLock& source = work.source();
    const FilterLock& target = work.target();
    const int channels = FilterChannels(*this);
    const int r = radius;
    int bins[256];
    ProgressRange(progress, height);
    int processed = 0;
    for (int y = r; y <= height - r - 2; ++y) {
        std::uint8_t* out = target.row(y);
        for (int x = r; x <= width - r - 1; ++x) {
            std::fill(std::begin(bins), std::end(bins), 0);
            int best = 0;
            std::uint8_t* o = out + static_cast<std::size_t>(x) * channels;
            auto visit = [&](const std::uint8_t* row, int from, int to) {
                const std::uint8_t* p = row + static_cast<std::size_t>(from) * channels;
                for (int i = from; i <= to; ++i, p += channels) {
                    int level = channels == 3 ? static_cast<int>(Luma(p)) : *p;
                    if (++bins[level] > best) {
                        best = bins[level];
                        std::memcpy(o, p, static_cast<std::size_t>(channels));
                    }
                }
            };
            for (int k = 0; k < r; ++k) {
                visit(source.row(y - r + k), x - 1 - k, x - 1 + k);
                visit(source.row(y + r - k), x - 1 - k, x - 1 + k);
            }
            visit(source.row(y), x - r, x + r);
        }
        ProgressPosition(progress, ++processed);
    }
    return 1;
}

int CDibImage::Emboss3D(int keepColour, double direction, double elevation, double depth, Progress progress)
{
    if (!dib || width <= 0 || height <= 0)
        return 0;
    if (bitsPerPixel != 24)
        return 1;
    FilterWorkCopy work(*this);
    if (!work)
        return 0;
    const FilterLock& source = work.source();
    const FilterLock& target = work.target();
    constexpr double kRadians = 0.01745328888888889;
    const double azimuth = direction * kRadians, lift = elevation * kRadians;
    const double lx = std::cos(lift) * std::cos(azimuth) * 255;
    const double ly = std::cos(lift) * std::sin(azimuth) * 255;
    const double lz = std::sin(lift) * 255;
    const double nz = 5100 / (depth + 1);

    // Lumas of three source rows; pictures under three rows or two columns reuse their edge.
    const int w = width, h = height;
    std::vector<double> luma(static_cast<std::size_t>(w) * 3);
    ProgressRange(progress, h);
    for (int y = 0; y < h; ++y) {
        int rowsOf[3];
        if (h >= 3) {
            int t = std::clamp(y - 1, 0, h - 3);
            rowsOf[0] = t, rowsOf[1] = t + 1, rowsOf[2] = t + 2;
        } else {
            rowsOf[0] = std::max(y - 1, 0), rowsOf[1] = y, rowsOf[2] = std::min(y + 1, h - 1);
        }
        for (int k = 0; k < 3; ++k) {
            const std::uint8_t* p = source.row(rowsOf[k]);
            for (int x = 0; x < w; ++x, p += 3)
                luma[static_cast<std::size_t>(k) * w + x] = Luma(p);
        }
        const std::uint8_t* centreRow = source.row(rowsOf[1]);
        std::uint8_t* out = target.row(y);
        const double* n = luma.data();
        const double* m = n + w;
        const double* s = m + w;
        for (int x = 0; x < w; ++x) {
            int left = x > 0 ? x - 1 : std::min(x + 1, w - 1);
            int right = x < w - 1 ? x + 1 : std::max(x - 1, 0);
            double gx = (n[left] + m[left] + s[left]) - (n[right] + m[right] + s[right]);
            double gy = (s[left] + s[x] + s[right]) - (n[left] + n[x] + n[right]);
            double shade;
            if (gx == 0 && gy == 0) {
                shade = lz;
            } else {
                double dot = gx * lx + gy * ly + nz * lz;
                double squares = gx * gx + gy * gy + nz * nz;
                shade = dot <= 0 || squares <= 0.0000001 ? 0 : dot / std::sqrt(squares);
            }
            const std::uint8_t* c = centreRow + static_cast<std::size_t>(x) * 3;
            std::uint8_t* o = out + static_cast<std::size_t>(x) * 3;
            for (int k = 0; k < 3; ++k)
                o[k] = static_cast<std::uint8_t>(keepColour ? shade * c[k] / 256 : shade);
        }
        ProgressPosition(progress, y + 1);
    }
    return 1;
}

// ---- selection bounds and the edge image ----

bool CDibImage::GetSelectionBounds(CImageDoc* doc, int* left, int* top, int* right, int* bottom) const
{
    RECT box { 0, 0, width, height };
    DocumentServices* services = GetDocumentServices();
    bool found = doc && services && services->SelectionBox(doc, this, &box);
    if (found) {
        box.left = std::clamp(box.left - offsetX, 0, width);
        box.right = std::clamp(box.right - offsetX, 0, width);
        box.top = std::clamp(box.top - offsetY, 0, height);
        box.bottom = std::clamp(box.bottom - offsetY, 0, height);
    } else {
        box = RECT { 0, 0, width, height };
    }
    *left = box.left, *top = box.top, *right = box.right, *bottom = box.bottom;
    return found;
}

unsigned RoundedSqrt(unsigned value)
{
    // The double root is within one of the integer one; settle it exactly, then round up when
    // value lies past (root + 1/2)^2, that is beyond root * root + root.
    auto v = static_cast<std::uint64_t>(value);
    auto root = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(value)));
    while (root * root > v)
        --root;
    while ((root + 1) * (root + 1) <= v)
        ++root;
    return static_cast<unsigned>(v - root * root > root ? root + 1 : root);
}

int FetchPixelBytes(CDibImage* image, int x, int y, unsigned char* bytes, int borderMode)
{
    if (!image || !FilterableDepth(*image) || image->width <= 0 || image->height <= 0)
        return 0;
    const int channels = FilterChannels(*image);
    const int w = image->width, h = image->height;
    if (x < 0 || y < 0 || x >= w || y >= h) {
        if (borderMode == 0) {
            x = (x % w + w) % w;
            y = (y % h + h) % h;
        } else if (borderMode == 1) {
            x = std::clamp(x, 0, w - 1);
            y = std::clamp(y, 0, h - 1);
        } else {
            std::memset(bytes, 0, static_cast<std::size_t>(channels));
            return channels;
        }
    }
    const std::uint8_t* p = image->GetPixelAddress(x, y);
    if (!p)
        return 0;
    std::memcpy(bytes, p, static_cast<std::size_t>(channels));
    return channels;
}

void DetectEdgesSobel(CImageDoc* doc, CDibImage* image, double divisor, int borderMode, int selectionOnly)
{
    if (!image || !image->dib || !FilterableDepth(*image) || image->width <= 0 || image->height <= 0)
        return;
    divisor = std::max(divisor, 1.0);
    const std::uint64_t scale = static_cast<std::uint64_t>(655360.0 / divisor);
    int left = 0, top = 0, right = image->width, bottom = image->height;
    if (selectionOnly)
        image->GetSelectionBounds(doc, &left, &top, &right, &bottom);
    if (left >= right || top >= bottom)
        return;
    // Most gradients of a photo, and all of a flat area, are small: their roots come from a table
    // made once rather than a square root each.
    static constexpr unsigned kSmallRoots = 1u << 16;
    static const std::unique_ptr<std::uint16_t[]> smallRoots = [] {
        auto roots = std::make_unique<std::uint16_t[]>(kSmallRoots);
        for (unsigned v = 0; v < kSmallRoots; ++v)
            roots[v] = static_cast<std::uint16_t>(RoundedSqrt(v));
        return roots;
    }();
    // Every row is taken into the three-row window before its result is written, and the row
    // below is read before that, so the results can go straight back into the picture. Only
    // wrapping at the picture's edges reads rows already written (the first rows, for the last);
    // then the results go into a copy.
    std::unique_ptr<CDibImage> copy;
    if (borderMode == 0) {
        copy.reset(new (std::nothrow) CDibImage(*image, true));
        if (!copy || !copy->dib)
            return;
    }
    {
        FilterLock source(*image), target(copy ? *copy : *image);
        if (!source || !target)
            return;
        const int w = image->width, h = image->height, channels = FilterChannels(*image);
        const std::size_t padded = (static_cast<std::size_t>(w) + 2) * channels;
        // Rows y - 1, y, y + 1 with one pixel more on each side, the outside filled by the
        // border mode, so every neighbour read is a plain array read.
        // Each row also notes whether it is grey (every pixel's three colour bytes alike): between
        // three grey rows the three channels give the same edge, worked out once.
        std::vector<std::uint8_t> rows(padded * 3);
        std::uint8_t* slot[3] = { rows.data(), rows.data() + padded, rows.data() + 2 * padded };
        bool grey[3] = {};
        auto fill = [&](int k, int sy) {
            std::uint8_t* dst = slot[k];
            if (sy >= 0 && sy < h) {
                std::memcpy(dst + channels, source.row(sy), static_cast<std::size_t>(w) * channels);
            } else {
                for (int x = 0; x < w; ++x)
                    FetchPixelBytes(image, x, sy, dst + static_cast<std::size_t>(x + 1) * channels, borderMode);
            }
            FetchPixelBytes(image, -1, sy, dst, borderMode);
            FetchPixelBytes(image, w, sy, dst + static_cast<std::size_t>(w + 1) * channels, borderMode);
            bool alike = channels == 3;
            for (std::size_t i = 0; alike && i < padded; i += 3)
                alike = dst[i] == dst[i + 1] && dst[i] == dst[i + 2];
            grey[k] = alike;
        };
        for (int y = top; y < bottom; ++y) {
            // The rows move up by one: only the new lowest row is read.
            if (y == top) {
                for (int k = 0; k < 3; ++k)
                    fill(k, y - 1 + k);
            } else {
                std::rotate(slot, slot + 1, slot + 3);
                std::rotate(grey, grey + 1, grey + 3);
                fill(2, y + 1);
            }
            const std::uint8_t* n = slot[0];
            const std::uint8_t* m = slot[1];
            const std::uint8_t* s = slot[2];
            std::uint8_t* out = target.row(y);
            const int c3 = channels;
            const int worked = grey[0] && grey[1] && grey[2] ? 1 : channels;
            // Where the three rows hold one value across a stretch every gradient is zero: the
            // stretch round the middle of the row is written as zeros without working out each
            // pixel (a blurred frame is flat over most of the picture).
            int flatFrom = right, flatTo = right;
            if (worked == 1) {
                auto flat = [&](int column, std::uint8_t value) {
                    const std::size_t i = static_cast<std::size_t>(column) * channels;
                    return n[i] == value && m[i] == value && s[i] == value;
                };
                // Padded column j holds the picture's column j - 1; pixel x reads columns x to x + 2.
                const int middle = left + (right - left) / 2 + 1;
                const std::uint8_t value = m[static_cast<std::size_t>(middle) * channels];
                if (flat(middle, value)) {
                    int from = middle, to = middle + 1;
                    while (from > left && flat(from - 1, value))
                        --from;
                    while (to < right + 2 && flat(to, value))
                        ++to;
                    if (to - 2 > from)
                        flatFrom = from, flatTo = to - 2;
                }
            }
            for (int x = left; x < right; ++x) {
                if (x == flatFrom) {
                    std::memset(out + static_cast<std::size_t>(x) * channels, 0,
                        static_cast<std::size_t>(flatTo - flatFrom) * channels);
                    x = flatTo - 1;
                    continue;
                }
                // Byte i of the padded rows is byte i - channels of the picture's row.
                for (int c = 0; c < worked; ++c) {
                    const std::size_t centre = static_cast<std::size_t>(x + 1) * channels + c;
                    int nw = n[centre - c3], nn = n[centre], ne = n[centre + c3];
                    int we = m[centre - c3], ea = m[centre + c3];
                    int sw = s[centre - c3], ss = s[centre], se = s[centre + c3];
                    int gx = 2 * (ea - we) + ne + se - nw - sw;
                    int gy = 2 * (ss - nn) + sw + se - nw - ne;
                    const unsigned squares = static_cast<unsigned>(gx * gx + gy * gy);
                    std::uint64_t value
                        = (squares < kSmallRoots ? smallRoots[squares] : RoundedSqrt(squares)) * scale;
                    out[static_cast<std::size_t>(x) * channels + c]
                        = value < (1u << 24) ? static_cast<std::uint8_t>(value >> 16) : 255;
                }
                if (worked == 1)
                    for (int c = 1; c < channels; ++c)
                        out[static_cast<std::size_t>(x) * channels + c] = out[static_cast<std::size_t>(x) * channels];
            }
        }
    }
    if (copy)
        image->ReplaceDibHandle(copy->Detach());
    if (selectionOnly) {
        RECT region { left, top, right, bottom };
        image->InvalidateArea(&region);
    }
}

} // namespace engine
