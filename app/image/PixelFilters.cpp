// Filter objects and the colour distance test.
#include "app/image/PixelFilters.h"

#include "app/image/CDibImage.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace app {

// Gives new pixel colours from a picture that is only read, and rates how close two pixels are.
// The default row method calls the virtual Apply for each x, so a derived filter needs only Apply.
// The 7 x 7 filter adds a row path that reads 24-bit pixels directly and otherwise falls back to
// that default. Its two paths must keep the same sums, skips, division and clamping, or a colour
// would depend on the route taken.
void CUserDefinedFilter::ApplyRow(CDibImage& image, std::uint8_t* bits, int y, COLORREF* out)
{
    for (int x = 0, w = image.GetSize().cx; x < w; ++x)
        out[x] = Apply(image, bits, x, y);
}

C7By7Filter::C7By7Filter()
{
    for (auto& column : m_kernel)
        for (auto& weight : column)
            weight = 0;
    // A lone centre weight leaves a visible pixel unchanged while the bias is 0.
    m_kernel[3][3] = 1;
}

namespace {

std::uint8_t clampByte(std::int64_t v)
{
    return static_cast<std::uint8_t>(std::clamp<std::int64_t>(v, 0, 255));
}

} // namespace

COLORREF C7By7Filter::Apply(CDibImage& image, std::uint8_t* bits, int x, int y)
{
    std::int64_t r = 0, g = 0, b = 0, weights = 0;
    for (int i = 0; i < 7; ++i)
        for (int j = 0; j < 7; ++j) {
            COLORREF c;
            const int px = x + i - 3, py = y + j - 3;
            // A skipped pixel adds to neither the sums nor the weights. With a 3 x 3 block of
            // ones, a corner pixel of an opaque picture has four usable taps, so its sums are
            // divided by 4, not 9.
            if (!image.GetPixelRGB(px, py, c, bits) || image.GetAlpha(px, py) == 0)
                continue;
            const std::int64_t w = m_kernel[i][j];
            r += w * platform::GetRValue(c);
            g += w * platform::GetGValue(c);
            b += w * platform::GetBValue(c);
            weights += w;
        }
    // Every weighted pixel was skipped or the weights cancelled out, so there is nothing to divide
    // by and the pixel keeps its own colour.
    if (weights == 0) {
        COLORREF self;
        return image.GetPixelRGB(x, y, self, bits) ? self : 0;
    }
    return platform::RGB(
        clampByte(r / weights + m_bias), clampByte(g / weights + m_bias), clampByte(b / weights + m_bias));
}

void C7By7Filter::ApplyRow(CDibImage& image, std::uint8_t* bits, int y, COLORREF* out)
{
    const int w = image.GetSize().cx, h = image.GetSize().cy;
    if (image.GetDepth() != 24 || !bits || y < 0 || y >= h) {
        CUserDefinedFilter::ApplyRow(image, bits, y, out);
        return;
    }
    // Zero weights add nothing to any sum, so only the others are visited.
    struct Tap {
        int dx, dy;
        std::int64_t weight;
    };
    std::vector<Tap> taps;
    for (int i = 0; i < 7; ++i)
        for (int j = 0; j < 7; ++j)
            if (m_kernel[i][j] != 0)
                taps.push_back({ i - 3, j - 3, m_kernel[i][j] });
    const std::uint8_t* rows[7] = {};
    const std::uint8_t* alphas[7] = {};
    // Rows above or below the picture stay null, which makes their taps drop out.
    for (int dy = -3; dy <= 3; ++dy)
        if (y + dy >= 0 && y + dy < h) {
            rows[dy + 3] = image.RowAddress(y + dy, bits);
            alphas[dy + 3] = image.GetAlphaPtr(0, y + dy);
        }
    for (int x = 0; x < w; ++x) {
        std::int64_t r = 0, g = 0, b = 0, weights = 0;
        for (const Tap& t : taps) {
            const int px = x + t.dx;
            const std::uint8_t* row = rows[t.dy + 3];
            if (!row || px < 0 || px >= w)
                continue;
            if (const std::uint8_t* a = alphas[t.dy + 3]; a && a[px] == 0)
                continue;
            const std::uint8_t* p = row + 3 * std::size_t(px);
            b += t.weight * p[0];
            g += t.weight * p[1];
            r += t.weight * p[2];
            weights += t.weight;
        }
        if (weights == 0) {
            // rows[3] is row y itself and was range-checked on entry.
            const std::uint8_t* p = rows[3] + 3 * std::size_t(x);
            out[x] = platform::RGB(p[2], p[1], p[0]);
        } else {
            out[x] = platform::RGB(
                clampByte(r / weights + m_bias), clampByte(g / weights + m_bias), clampByte(b / weights + m_bias));
        }
    }
}

int ColorDistanceMax(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t reference, int soft, int tolerance,
    int n, int useReference)
{
    if (useReference && reference == 0)
        return 0;
    int d = 0;
    for (int i = 0; i < n; ++i)
        d = std::max(d, std::abs(int(a[i]) - int(b[i])));
    // This reads byte n of a, so a needs n + 1 bytes while b needs only n.
    if (useReference)
        d = std::max(d, std::abs(int(a[n]) - int(reference)));
    // A soft test needs a tolerance to scale by; without one it is the hard test.
    if (!soft || tolerance <= 0)
        return d > tolerance ? 0 : 255;
    // With tolerance 10, d = 10 gives 0.5 and so 255, d = 12 gives 0.3 and so 153, and d = 15
    // gives 0.
    const float x = static_cast<float>(1.5 - double(d) / double(tolerance));
    if (x <= 0.0f)
        return 0;
    if (x < 0.5f)
        return static_cast<int>(x * 512.0f) & 0xFF;
    return 255;
}

} // namespace app
