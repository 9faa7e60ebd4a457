// Filters that move pixels: twirl, wave, pinch, spread, and the linear, radial and zoom blurs.
#include "engine/core/DibImage.h"
#include "engine/core/EngineSettings.h"
#include "engine/core/PixelFilters.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <new>
#include <vector>

namespace engine {

namespace {

// Pi cut to six decimals, 3.141592 / 180, so results fall a hair below the exact angle. Truncation
// can show this: 10 * sin(30 degrees) comes out just under 5 and becomes 4.
constexpr double kRadians = 0.01745328888888889;

// Splits a colour into the byte order of a pixel in memory, blue first, so the result can be
// blended with or copied over pixel bytes directly.
void fillBytes(COLORREF colour, std::uint8_t out[3])
{
    out[0] = platform::GetBValue(colour);
    out[1] = platform::GetGValue(colour);
    out[2] = platform::GetRValue(colour);
}

// Maps every pixel inside the effect's area to a source position in a copy and samples it
// there; map returns false for pixels that keep their value.
template <typename Map>
int remapFilter(CDibImage& image, COLORREF fill, platform::MessageTarget* progress, Map map)
{
    // Samples are read from the copy while results go to the image; reading the image itself would
    // mix in pixels that this pass has already moved.
    FilterWorkCopy work(image);
    if (!work)
        return 0;
    CDibImage* copy = &work.copy();
    const FilterLock& source = work.source();
    const FilterLock& target = work.target();
    std::uint8_t fillColour[3];
    fillBytes(fill, fillColour);
    const int channels = FilterChannels(image);
    // A locked alpha buffer stays as it is, so only the colours move.
    const bool alpha = image.alpha && !image.alphaLocked;
    ProgressRange(progress, image.height);
    for (int y = 0; y < image.height; ++y) {
        std::uint8_t* out = target.row(y);
        for (int x = 0; x < image.width; ++x) {
            double sx = 0, sy = 0;
            // Skipping is enough to keep the pixel, because the target still holds its original
            // bytes.
            if (!map(x, y, sx, sy))
                continue;
            // Room for three channels, so the channel count must not exceed 3.
            std::uint8_t sample[3];
            copy->SampleBilinear(sx, sy, fillColour, sample, source.bits());
            std::copy(sample, sample + channels, out + static_cast<std::size_t>(x) * channels);
            // Alpha is indexed from the top row down without row padding, unlike the pixel rows.
            // Positions outside the image count as fully opaque (255), so the fill colour shows.
            if (alpha)
                image.alpha[static_cast<std::size_t>(y) * image.width + x]
                    = static_cast<std::uint8_t>(copy->SampleAlphaBilinear(sx, sy, 255));
        }
        ProgressPosition(progress, y + 1);
    }
    return 1;
}

// The averaging of the motion blurs: sums of blue, green, red and alpha over the samples.
struct SampleSum {
    long long b = 0, g = 0, r = 0, a = 0, count = 0;
    void add(const std::uint8_t* p, const std::uint8_t* alpha)
    {
        b += p[0], g += p[1], r += p[2];
        a += alpha ? *alpha : 0;
        ++count;
    }
    // Divides by the sample count and drops the fraction, so at least one sample must have been
    // added. The linear blur guarantees this by its first sample; the radial and zoom blurs test
    // the count first.
    void store(std::uint8_t* p, std::uint8_t* alpha) const
    {
        p[0] = static_cast<std::uint8_t>(b / count);
        p[1] = static_cast<std::uint8_t>(g / count);
        p[2] = static_cast<std::uint8_t>(r / count);
        if (alpha)
            *alpha = static_cast<std::uint8_t>(a / count);
    }
};

} // namespace

// ---- sampling ----

void CDibImage::SampleBilinear(double x, double y, const std::uint8_t fill[3], std::uint8_t out[3], std::uint8_t* bits) const
{
    // The half-pixel shift makes a whole position fall between pixels: x = 3, y = 3 gives p = q =
    // 3.5 and so the plain average of pixels (3,3), (4,3), (3,4) and (4,4). Pixel 3 alone is hit
    // at x = 2.5.
    const double p = x + 0.5, q = y + 0.5;
    // Set before the checks, so that every early return still leaves a defined colour in out.
    std::copy(fill, fill + 3, out);
    // Written so that a position that is not a number also counts as outside.
    if (!(p >= -1 && p < width && q >= -1 && q < height) || !FilterableDepth(*this))
        return;
    // Declared outside the branch so that a lock taken here lasts until the method returns. Loops
    // over many pixels should pass bits and avoid a lock for each sample.
    std::unique_ptr<FilterLock> lock;
    if (!bits) {
        lock = std::make_unique<FilterLock>(*this);
        if (!*lock)
            return;
        bits = lock->bits();
    }
    const int channels = FilterChannels(*this);
    auto pixel = [&](double px, double py) {
        int ix = std::clamp(static_cast<int>(px), 0, width - 1);
        int iy = std::clamp(static_cast<int>(py), 0, height - 1);
        // Rows are stored bottom up: in an image 10 high, y = 0 is the tenth stored row.
        return bits + static_cast<std::size_t>(stride) * (height - 1 - iy) + static_cast<std::size_t>(ix) * channels;
    };
    // Each of the four corners is checked separately, so the border fades into the fill colour.
    // With width 100 and x = 99, p is 99.5, and both right-hand corners are fill with half the
    // weight.
    const std::uint8_t* c00 = p >= 0 && q >= 0 ? pixel(p, q) : fill;
    const std::uint8_t* c10 = p + 1 < width && q >= 0 ? pixel(p + 1, q) : fill;
    const std::uint8_t* c01 = p >= 0 && q + 1 < height ? pixel(p, q + 1) : fill;
    const std::uint8_t* c11 = p + 1 < width && q + 1 < height ? pixel(p + 1, q + 1) : fill;
    // floor rather than a cast, because p may lie between -1 and 0: p = -0.25 must give the
    // fraction 0.75, the weight of column 0.
    const double fx = p - std::floor(p), fy = q - std::floor(q);
    for (int c = 0; c < channels; ++c) {
        double v = (1 - fy) * ((1 - fx) * c00[c] + fx * c10[c]) + fy * ((1 - fx) * c01[c] + fx * c11[c]);
        // Adding 0.5 before the cast rounds to nearest; a weighted mean of bytes cannot go past
        // 255.
        out[c] = static_cast<std::uint8_t>(v + 0.5);
    }
}

// The same positions and weights as SampleBilinear, applied to the alpha buffer. Without a buffer,
// positions inside count as 255, while those outside still give fill.
int CDibImage::SampleAlphaBilinear(double x, double y, int fill) const
{
    const double p = x + 0.5, q = y + 0.5;
    if (!(p >= -1 && p < width && q >= -1 && q < height))
        return fill;
    auto value = [&](double px, double py) -> double {
        if (!alpha)
            return 255;
        int ix = std::clamp(static_cast<int>(px), 0, width - 1);
        int iy = std::clamp(static_cast<int>(py), 0, height - 1);
        return alpha[static_cast<std::size_t>(iy) * width + ix];
    };
    const double a00 = p >= 0 && q >= 0 ? value(p, q) : fill;
    const double a10 = p + 1 < width && q >= 0 ? value(p + 1, q) : fill;
    const double a01 = p >= 0 && q + 1 < height ? value(p, q + 1) : fill;
    const double a11 = p + 1 < width && q + 1 < height ? value(p + 1, q + 1) : fill;
    const double fx = p - std::floor(p), fy = q - std::floor(q);
    return static_cast<int>((1 - fy) * ((1 - fx) * a00 + fx * a10) + fy * ((1 - fx) * a01 + fx * a11) + 0.5);
}

// ---- distortions ----

int CDibImage::Twirl(double angle, COLORREF fill, Progress progress)
{
    if (!dib || width <= 0 || height <= 0 || !FilterableDepth(*this))
        return 0;
    // Angle 0 does not mean "no effect"; it selects a default of 60 degrees.
    if (angle == 0)
        angle = 60;
    // The effect fills the ellipse that touches all four sides. The shorter axis is stretched
    // until the ellipse becomes a circle: at 200 x 100, sy is 2 and the radius 100, so dy also
    // runs from -100 to 100.
    const double cx = width / 2.0, cy = height / 2.0, radius = std::max(cx, cy);
    double sx = 1, sy = 1;
    if (height < width)
        sy = static_cast<double>(width) / height;
    else if (width < height)
        sx = static_cast<double>(height) / width;
    return remapFilter(*this, fill, progress, [&](int x, int y, double& srcX, double& srcY) {
        const double dx = (x - cx) * sx, dy = (y - cy) * sy, d2 = dx * dx + dy * dy;
        if (d2 >= radius * radius)
            return false;
        // The turn fades with the square of the distance from the rim: the full angle at the
        // centre, a quarter of it halfway out (60 becomes 15 degrees) and none at the rim, so no
        // seam appears against the untouched pixels.
        const double a = 1 - std::sqrt(d2) / radius;
        const double theta = a * a * angle * kRadians;
        // Rotates in the stretched coordinates, then divides by the scale to return to image
        // coordinates.
        srcX = (dx * std::cos(theta) - dy * std::sin(theta)) / sx + cx;
        srcY = (dx * std::sin(theta) + dy * std::cos(theta)) / sy + cy;
        return true;
    });
}

int CDibImage::Wave(double amplitude, double waveLength, COLORREF fill, Progress progress)
{
    // A wave length of 0 has no sine to follow.
    if (!dib || width <= 0 || height <= 0 || waveLength == 0 || !FilterableDepth(*this))
        return 0;
    // The shift depends on the column alone, so it is worked out once per column. Adding the
    // absolute amplitude keeps it between 0 and twice that, so columns only move down. With
    // amplitude 5 and wave length 40, column 10 shifts by 10 and row 25 reads row 15.
    std::vector<double> offset(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x)
        offset[static_cast<std::size_t>(x)] = amplitude * std::sin(x * 6.283184 / waveLength) + std::abs(amplitude);
    return remapFilter(*this, fill, progress, [&](int x, int y, double& srcX, double& srcY) {
        srcX = x;
        // Whole rows only. Rows above the shifted column lie outside the image and take the fill
        // colour.
        srcY = std::trunc(y - offset[static_cast<std::size_t>(x)]);
        return true;
    });
}

int CDibImage::Pinch(double factor, COLORREF fill, Progress progress)
{
    if (!dib || width <= 0 || height <= 0 || !FilterableDepth(*this))
        return 0;
    // The same ellipse as in Twirl: the shorter axis is stretched to the half length of the longer
    // one.
    const double cx = width / 2.0, cy = height / 2.0;
    double sx = 1, sy = 1, radius = cx;
    if (height < width) {
        sy = static_cast<double>(width) / height;
    } else if (width < height) {
        radius = cy;
        sx = static_cast<double>(height) / width;
    }
    // The two signs scale differently: factor 50 gives strength 0.5, and factor -5 already gives
    // -0.5.
    double strength = factor * 0.1;
    if (strength >= 0)
        strength *= 0.1;
    return remapFilter(*this, fill, progress, [&](int x, int y, double& srcX, double& srcY) {
        const double dx = (x - cx) * sx, dy = (y - cy) * sy, d2 = dx * dx + dy * dy;
        if (d2 >= radius * radius)
            return false;
        // f multiplies the distance from the centre. Halfway out the sine is about 0.707, so
        // strength 0.5 gives f = 1.19, reading farther out and shrinking the content, while -0.5
        // gives 0.84 and enlarges it. At the rim f is 1. The centre is handled apart because a
        // zero sine with a negative exponent has no finite result.
        const double f = d2 > 0 ? std::pow(std::sin(std::sqrt(d2) * 1.570796 / radius), -strength) : 1;
        srcX = f * dx / sx + cx;
        srcY = f * dy / sy + cy;
        return true;
    });
}

// Replaces each pixel with a randomly chosen one nearby. Nothing is blended, and the alpha buffer
// is left alone.
int CDibImage::Watercolor(unsigned size, Progress progress)
{
    if (!dib || width <= 2 || height <= 2 || !FilterableDepth(*this))
        return 0;
    FilterWorkCopy work(*this);
    if (!work)
        return 0;
    const FilterLock& source = work.source();
    const FilterLock& target = work.target();
    // Counted wide so that the largest size cannot wrap the window to nothing.
    const long long a = static_cast<long long>(size) + 1, half = a / 2;
    const int channels = FilterChannels(*this);
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    ProgressRange(progress, height);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* out = target.row(y);
        for (int x = 0; x < width; ++x) {
            // A non-negative random number gives offsets centred on the pixel: size 4 makes a = 5
            // and half = 2, so dx and dy run from -2 to 2.
            const long long dx = Rand15() % a - half;
            const long long dy = Rand15() % a - half;
            // k is used as an angle in radians. Sine and cosine only shrink the offsets, so the
            // source stays within the window.
            const int k = Rand15() % 6 - 3;
            const long long mx = static_cast<long long>(std::floor(std::sin(k) * static_cast<double>(dx)));
            const long long my = static_cast<long long>(std::floor(std::cos(k) * static_cast<double>(dy)));
            long long fromX = x + mx, fromY = y + my;
            // A source outside the image is replaced by the pixel itself instead of being clamped,
            // which would repeat border pixels.
            if (fromX < 0 || fromY < 0 || fromX >= width || fromY >= height)
                fromX = x, fromY = y;
            const std::uint8_t* p = source.row(static_cast<int>(fromY)) + static_cast<std::size_t>(fromX) * channels;
            std::copy(p, p + channels, out + static_cast<std::size_t>(x) * channels);
        }
        ProgressPosition(progress, y + 1);
    }
    return 1;
}

// ---- motion blurs ----

int CDibImage::MotionBlurLinear(int angle, int distance, int)
{
    if (!dib || width <= 0 || height <= 0 || bitsPerPixel != 24 || !PixelsAddressable())
        return 0;
    const double theta = angle * kRadians;
    const int dx = static_cast<int>(distance * std::cos(theta));
    const int dy = static_cast<int>(distance * std::sin(theta));
    // Below one sample, or a line without direction, nothing moves.
    if (distance < 1 || (dx == 0 && dy == 0))
        return 1;
    FilterLock lock(*this);
    if (!lock)
        return 0;
    const int stepX = dx > 0 ? 1 : (dx < 0 ? -1 : 0), stepY = dy > 0 ? 1 : (dy < 0 ? -1 : 0);
    const bool yMajor = std::abs(dx) < std::abs(dy);
    const int major = yMajor ? std::abs(dy) : std::abs(dx), minor = yMajor ? std::abs(dx) : std::abs(dy);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            SampleSum sum;
            // One step along the longer axis per sample, with a side step whenever the error
            // reaches 0. Angle 30 and distance 10 give dx = 8, dy = 4: the error starts at 0 and
            // the line moves one row for every two columns.
            int px = x, py = y, error = 2 * minor - major;
            for (int taken = 0; taken < distance; ++taken) {
                sum.add(lock.row(py) + static_cast<std::size_t>(px) * 3,
                    alpha ? alpha + static_cast<std::size_t>(py) * width + px : nullptr);
                if (yMajor)
                    py += stepY;
                else
                    px += stepX;
                // Ends because major is above 0 here: the return above has ruled out dx and dy
                // both being 0.
                while (error >= 0) {
                    if (yMajor)
                        px += stepX;
                    else
                        py += stepY;
                    error -= 2 * major;
                }
                error += 2 * minor;
                // The line stops at the border, so pixels near it average fewer samples.
                if (px < 0 || py < 0 || px >= width || py >= height)
                    break;
            }
            sum.store(lock.row(y) + static_cast<std::size_t>(x) * 3,
                alpha ? alpha + static_cast<std::size_t>(y) * width + x : nullptr);
        }
    return 1;
}

// Averages samples along an arc around the centre, from half the angle on one side to half on the
// other. The sines and cosines are tabulated once, as every pixel uses the same set of angles.
int CDibImage::MotionBlurRadial(int angle, int, int)
{
    if (!dib || width <= 0 || height <= 0 || bitsPerPixel != 24 || !PixelsAddressable())
        return 0;
    // A whole-pixel centre, so that samples at angle 0 land on the pixel itself.
    const double cx = (width - 1) / 2, cy = (height - 1) / 2;
    const double l = std::max(width - cx, cx), o = std::max(height - cy, cy);
    const double to = std::trunc(o), tl = std::trunc(l);
    // The distance from the centre to the farthest corner, which sets how many angles are needed.
    // At 101 x 101 it is 72, and 10 degrees then give n = 7.
    const long long rMax = static_cast<long long>(std::sqrt(to * to + tl * tl));
    const double theta = angle * kRadians;
    // At least the two ends of the arc; a count past any use fails like a failed allocation.
    const double count = std::trunc(std::sqrt(static_cast<double>(rMax)) * 4 * theta + 2);
    if (count > (1 << 24))
        return 0;
    const int n = std::max(2, static_cast<int>(count));
    std::vector<float> cosines, sines;
    try {
        cosines.resize(static_cast<std::size_t>(n));
        sines.resize(static_cast<std::size_t>(n));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    for (int k = 0; k < n; ++k) {
        // Spreads the angles evenly from -theta/2 to +theta/2, both included; n of at least 2
        // keeps the divisor above 0.
        double phi = k * theta / (n - 1) - theta / 2;
        cosines[static_cast<std::size_t>(k)] = static_cast<float>(std::cos(phi));
        sines[static_cast<std::size_t>(k)] = static_cast<float>(std::sin(phi));
    }
    FilterLock lock(*this);
    if (!lock)
        return 0;
    std::uint8_t background[3];
    fillBytes(GetEngineSettings().backgroundColor, background);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double dx = std::trunc(x - cx), dy = std::trunc(y - cy);
            const long long r = static_cast<long long>(std::sqrt(dx * dx + dy * dy));
            // Hides the image's stride member inside this loop. Arcs nearer the centre are shorter
            // and skip angles: with rMax = 72 and n = 7, radius 20 gives 3 and uses k = 0, 3, 6.
            // The cap at n - 1 keeps both ends of the arc.
            long long stride = 1;
            if (r > 0 && rMax / r >= 1)
                stride = std::min<long long>(rMax / r, n - 1);
            SampleSum sum;
            for (long long k = 0; k < n; k += stride) {
                const double sx = dx * cosines[static_cast<std::size_t>(k)] - dy * sines[static_cast<std::size_t>(k)] + cx;
                const double sy = dx * sines[static_cast<std::size_t>(k)] + dy * cosines[static_cast<std::size_t>(k)] + cy;
                if (sx >= 0 && sx < width && sy >= 0 && sy < height) {
                    int ix = static_cast<int>(sx), iy = static_cast<int>(sy);
                    sum.add(lock.row(iy) + static_cast<std::size_t>(ix) * 3,
                        alpha ? alpha + static_cast<std::size_t>(iy) * width + ix : nullptr);
                }
            }
            std::uint8_t* out = lock.row(y) + static_cast<std::size_t>(x) * 3;
            // When the arc's samples all fall outside the image, the pixel takes the engine's
            // background colour and its alpha stays.
            if (sum.count > 0)
                sum.store(out, alpha ? alpha + static_cast<std::size_t>(y) * width + x : nullptr);
            else
                std::copy(background, background + 3, out);
        }
    return 1;
}

// Averages samples on the ray from the centre through the pixel, each 2% of the pixel's distance
// farther out. With distance 10, a pixel 50 columns from the centre averages out to about column
// 59.
int CDibImage::MotionBlurZoom(int, int distance, int)
{
    if (!dib || width <= 0 || height <= 0 || bitsPerPixel != 24 || !PixelsAddressable())
        return 0;
    if (distance <= 0)
        return 1;
    FilterLock lock(*this);
    if (!lock)
        return 0;
    const double cx = (width - 1) / 2, cy = (height - 1) / 2;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double dx = x - cx, dy = y - cy;
            // The centre itself is every one of its samples.
            if (dx == 0 && dy == 0)
                continue;
            SampleSum sum;
            for (int k = 0; k < distance; ++k) {
                const double s = 1 + static_cast<double>(0.02f * static_cast<float>(k));
                const double sx = std::trunc(s * dx + cx), sy = std::trunc(s * dy + cy);
                // Later samples lie farther out still, so the first one outside ends the ray.
                if (sx < 0 || sy < 0 || sx >= width || sy >= height)
                    break;
                int ix = static_cast<int>(sx), iy = static_cast<int>(sy);
                sum.add(lock.row(iy) + static_cast<std::size_t>(ix) * 3,
                    alpha ? alpha + static_cast<std::size_t>(iy) * width + ix : nullptr);
            }
            if (sum.count > 0)
                sum.store(lock.row(y) + static_cast<std::size_t>(x) * 3,
                    alpha ? alpha + static_cast<std::size_t>(y) * width + x : nullptr);
        }
    return 1;
}

} // namespace engine
