// Brushes: resource brushes, generated brushes and their file, and mask reduction.
#include "engine/pixel/brush.h"

#include "engine/pixel/brush_art.h"
#include "engine/pixel/brush_mask.h"
#include "platform/files.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

namespace engine {

// Makes brush masks in three ways: from the bytes of a brush resource, from a radial profile
// computed out of a few numbers, and by averaging an existing mask over another grid. A
// CGBrushGenerated holds a CGBrush whose mask and axes GenerateMask rebuilds after a setter
// changes a value or the last Thaw. A mask being replaced is reported to BrushMaskForgetSource
// before TempBufFree, while its pointer is still valid. Save and ReadGeneratedBrush share one line
// order, so a change to either must be made to both.
TESS_IMPLEMENT_SERIAL(CGBrush, CObject, 0)
TESS_IMPLEMENT_SERIAL(CGBrushGenerated, CObject, 0)

namespace {

// Five 32-bit fields make 20 bytes; version 2 adds the four magic bytes and a 32-bit spacing,
// giving 28.
constexpr std::size_t kHeaderV1 = 20;
constexpr std::size_t kHeaderV2 = 28;

std::uint32_t readBigEndian(const std::uint8_t* p)
{
    // Each byte is widened before its shift, so a top byte of 128 or more does not shift into the
    // sign of an int.
    return (std::uint32_t {p[0]} << 24) | (std::uint32_t {p[1]} << 16) | (std::uint32_t {p[2]} << 8) | p[3];
}

void appendBigEndian(std::string& out, std::uint32_t value)
{
    out.push_back(static_cast<char>(value >> 24));
    out.push_back(static_cast<char>(value >> 16));
    out.push_back(static_cast<char>(value >> 8));
    out.push_back(static_cast<char>(value));
}

// The source spans one destination cell covers along an axis: (index, weight in 1/256) lists,
// each cell taking `units` units and starting where the previous one ended.
struct Span {
    int index;
    int weight;
};
// Reducing 5 pixels to 2 cells gives 640 units each: the first cell gets (0,256), (1,256),
// (2,128), and the second takes the other 128 of pixel 2, then 3 and 4 whole. With 0 units every
// list stays empty.
std::vector<std::vector<Span>> axisSpans(int sourceLength, int count, int units)
{
    std::vector<std::vector<Span>> spans(static_cast<std::size_t>(count));
    int index = 0;
    int carry = 0; // what is left of `index` after the previous cell took its part
    for (auto& cell : spans) {
        int remaining = units;
        if (carry > 0) {
            const int take = std::min(carry, remaining);
            if (index < sourceLength)
                cell.push_back({index, take});
            remaining -= take;
            carry -= take;
            // Something left over means this cell took all its units, so `index` must stay where
            // it is.
            if (carry > 0)
                continue; // enlarging: the same source pixel feeds the next cell too
            ++index;
        }
        while (remaining >= 256) {
            if (index < sourceLength)
                cell.push_back({index, 256});
            ++index;
            remaining -= 256;
        }
        if (remaining > 0) {
            if (index < sourceLength)
                cell.push_back({index, remaining});
            // `index` is not advanced here: the next cell begins with the rest of this pixel.
            carry = 256 - remaining;
        }
    }
    return spans;
}

// Six decimals whatever the locale, so the file reads back anywhere. The largest float needs a
// sign, 39 digits, a point and 6 decimals, 47 characters, which fits the buffer.
std::string formatReal(double value)
{
    char text[64];
    auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
    return std::string(text, result.ptr);
}

// One "%f" value: blanks (line feeds included) skipped, then a number in C notation.
bool scanReal(std::string_view text, std::size_t* pos, float* value)
{
    std::size_t at = *pos;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    // from_chars takes no leading plus sign, though C notation allows one.
    if (at < text.size() && text[at] == '+')
        ++at;
    float parsed = 0.0f;
    auto result = std::from_chars(text.data() + at, text.data() + text.size(), parsed);
    if (result.ec == std::errc::result_out_of_range) {
        // Out of the float range: like scanf, the nearest infinity or zero, refused below.
        *pos = static_cast<std::size_t>(result.ptr - text.data());
        // The position has moved past the number, so the following value can still be read.
        return false;
    }
    // The position stays put when no number is found, so later calls on the same text stop at the
    // same place and fail as well.
    if (result.ec != std::errc())
        return false;
    *pos = static_cast<std::size_t>(result.ptr - text.data());
    // from_chars also accepts the words for infinity and NaN; they are consumed but not stored.
    if (!std::isfinite(parsed))
        return false;
    *value = parsed;
    return true;
}

// Returns the line without its line feed and moves the position behind it. At the end of the text
// it returns an empty line and the position stays there.
std::string_view nextLine(std::string_view text, std::size_t* pos)
{
    const std::size_t start = std::min(*pos, text.size());
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos)
        end = text.size();
    *pos = end < text.size() ? end + 1 : end;
    return text.substr(start, end - start);
}

} // namespace

CGBrush::~CGBrush()
{
    BrushMaskForgetSource(mask);
    TempBufFree(mask);
}

int CGBrush::LoadResource(const char* resourceName)
{
    const std::string* bytes = FindBrushResource(resourceName ? resourceName : "");
    if (!bytes)
        return 0;
    return LoadFromBytes(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
}

// Every check and the allocation come before the first member is changed, so a return of 0 leaves
// the brush as it was.
int CGBrush::LoadFromBytes(const std::uint8_t* data, std::size_t size)
{
    if (!data || size < kHeaderV1)
        return 0;
    const std::uint32_t headerSize = readBigEndian(data);
    const std::uint32_t version = readBigEndian(data + 4);
    const std::uint32_t width = readBigEndian(data + 8);
    const std::uint32_t height = readBigEndian(data + 12);
    const std::uint32_t bytesPerPixel = readBigEndian(data + 16);
    // In version 1 these bytes already belong to the name, so the magic is demanded of version 2
    // only.
    const bool magic = size >= 24 && std::memcmp(data + 20, "GIMP", 4) == 0;
    if (version == 0 || version > 2 || (!magic && version != 1))
        return 0;
    std::size_t headerLength = kHeaderV1;
    int newSpacing = 25;
    if (version != 1) {
        if (size < kHeaderV2)
            return 0;
        headerLength = kHeaderV2;
        const std::uint32_t stored = readBigEndian(data + 24);
        // Spacing is a percentage; a lying value is kept within what a dab distance can use.
        newSpacing = static_cast<int>(std::min<std::uint32_t>(stored, 1000));
    }
    // The stored header size must cover the fixed fields and lie within the data; the subtractions
    // for the mask and the name below rely on this not to wrap.
    if (headerSize < headerLength || headerSize > size)
        return 0;
    // The mask: width x height bytes after the header (the first plane when there are more).
    std::size_t maskSize = 0;
    if (width == 0 || height == 0 || bytesPerPixel == 0 || width > 65535 || height > 65535
        || !PixelBufferSize(width, height, 1, &maskSize) || maskSize > size - headerSize)
        return 0;
    TempBuf* newMask = TempBufNew(static_cast<int>(width), static_cast<int>(height), 1, 0, 0, nullptr, false);
    if (!newMask)
        return 0;
    std::memcpy(newMask->data, data + headerSize, maskSize);

    const char* nameStart = reinterpret_cast<const char*>(data + headerLength);
    const std::size_t nameLength = headerSize - headerLength;
    // The name ends at its first zero byte or at the header's end. A version 2 header of 34 bytes
    // leaves 6 for it: five letters and the terminator.
    name = nameLength == 0 ? std::string("Unnamed") : std::string(nameStart, strnlen(nameStart, nameLength));
    spacing = newSpacing;
    BrushMaskForgetSource(mask);
    TempBufFree(mask);
    mask = newMask;
    // Whole-number division: a width of 25 gives 12.
    xAxis[0] = width / 2;
    xAxis[1] = 0.0;
    yAxis[0] = 0.0;
    yAxis[1] = height / 2;
    return 1;
}

// Writes the layout LoadFromBytes reads. The header size includes the name and its zero byte, so a
// five-letter name in version 2 gives 28 + 5 + 1 = 34. Version 1 drops the spacing, and `mask`
// must hold width * height bytes.
std::string MakeBrushResourceBytes(
    const std::string& name, int width, int height, const std::uint8_t* mask, int version, int spacing)
{
    std::string out;
    const std::size_t header = version == 1 ? kHeaderV1 : kHeaderV2;
    appendBigEndian(out, static_cast<std::uint32_t>(header + name.size() + 1));
    appendBigEndian(out, static_cast<std::uint32_t>(version));
    appendBigEndian(out, static_cast<std::uint32_t>(width));
    appendBigEndian(out, static_cast<std::uint32_t>(height));
    appendBigEndian(out, 1);
    if (version != 1) {
        out += "GIMP";
        appendBigEndian(out, static_cast<std::uint32_t>(spacing));
    }
    out += name;
    out.push_back('\0');
    out.append(reinterpret_cast<const char*>(mask), static_cast<std::size_t>(width) * height);
    return out;
}

// Each result pixel is the area-weighted mean of the source pixels under it, taken from the first
// byte of each pixel. Returns a new buffer, or null for missing or empty input or without memory.
TempBuf* BrushScaleMask(const TempBuf* mask, int width, int height)
{
    if (!mask || !mask->data || width <= 0 || height <= 0 || mask->width <= 0 || mask->height <= 0)
        return nullptr;
    // Source pixels per result pixel in 1/256, rounded down: 5 to 2 gives 640. The cells together
    // therefore never reach past the source's end.
    const int fx0 = static_cast<int>(256LL * mask->width / width);
    const int fy0 = static_cast<int>(256LL * mask->height / height);
    const long long area = static_cast<long long>(fx0) * fy0;
    TempBuf* out = TempBufNew(width, height, 1, 0, 0, nullptr, false);
    if (!out)
        return nullptr;
    const auto columns = axisSpans(mask->width, width, fx0);
    const auto rows = axisSpans(mask->height, height, fy0);
    const int sourceStride = mask->width * mask->bytes;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* dest = out->data + static_cast<std::size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            long long value = 0;
            for (const Span& row : rows[static_cast<std::size_t>(y)]) {
                const std::uint8_t* src = mask->data + static_cast<std::size_t>(row.index) * sourceStride;
                long long rowSum = 0;
                for (const Span& column : columns[static_cast<std::size_t>(x)])
                    rowSum += static_cast<long long>(column.weight) * src[column.index * mask->bytes];
                value += rowSum * row.weight;
            }
            // The weights under a cell sum to `area`, so an even mask of 200 stays 200. The area
            // is 0 when a side grows more than 256 times, and the result is then 0.
            dest[x] = static_cast<std::uint8_t>(area > 0 ? std::min<long long>(255, value / area) : 0);
        }
    }
    return out;
}

// The values are stored without the setters' clamping and the mask is made once. The brush is
// returned even when no mask could be made.
CGBrushGenerated* CGBrushGenerated::New(float radius, float hardness, float angle, float aspectRatio)
{
    auto* brush = new CGBrushGenerated;
    brush->brush.name = "Untitled";
    brush->brush.spacing = 20;
    brush->radius = radius;
    brush->hardness = hardness;
    brush->angle = angle;
    brush->aspectRatio = aspectRatio;
    brush->GenerateMask();
    return brush;
}

// Freezes nest. While frozen the setters still store their values, but GenerateMask returns at
// once.
void CGBrushGenerated::Freeze()
{
    ++freezeCount;
}

void CGBrushGenerated::Thaw()
{
    if (freezeCount > 0)
        --freezeCount;
    // The mask is rebuilt here even if no value changed since the freeze.
    if (freezeCount == 0)
        GenerateMask();
}

namespace {
// Returns the value now stored, which may differ from the one the caller asked for because the
// setters limit it first.
float storeValue(CGBrushGenerated* brush, float* field, float value)
{
    if (value != *field) {
        *field = value;
        brush->GenerateMask();
    }
    return *field;
}
} // namespace

float CGBrushGenerated::SetRadius(float value)
{
    return storeValue(this, &radius, std::clamp(value, 0.0f, 32767.0f));
}

float CGBrushGenerated::SetHardness(float value)
{
    return storeValue(this, &hardness, std::clamp(value, 0.0f, 1.0f));
}

float CGBrushGenerated::SetAngle(float value)
{
    // Above 180 the angle wraps: 270 becomes 90 and 360 becomes 0, while 180 itself stays.
    if (value > 180.0f)
        value = std::fmod(value, 180.0f);
    else if (value < 0.0f)
        value = -std::fmod(value, 180.0f);
    return storeValue(this, &angle, value);
}

float CGBrushGenerated::SetAspectRatio(float value)
{
    return storeValue(this, &aspectRatio, std::clamp(value, 1.0f, 1000.0f));
}

void CGBrushGenerated::GenerateMask()
{
    if (freezeCount > 0)
        return;
    // The old mask goes before anything can fail, so each early return below leaves the brush with
    // a null mask, not an outdated one. `generations` counts these attempts too.
    BrushMaskForgetSource(brush.mask);
    TempBufFree(brush.mask);
    brush.mask = nullptr;
    ++generations;

    const double r = radius;
    const double aspect = aspectRatio;
    // New() stores its values unclamped; values no setter would give make no mask.
    if (!(r >= 0.0 && r <= 32767.0) || !(aspect > 0.0 && aspect <= 1000.0) || !std::isfinite(angle)
        || !std::isfinite(hardness))
        return;
    const double radians = angle * 0.017453292519943295;
    const double S = std::sin(radians);
    const double C = std::cos(radians);
    const double R = std::ceil(r);
    // Half the extent of a rotated rectangle with half sides R and R / aspect, which encloses the
    // ellipse.
    const double tx = std::max(std::fabs(C * R - S * R / aspect), std::fabs(C * R + S * R / aspect));
    const double ty = std::max(std::fabs(S * R + C * R / aspect), std::fabs(S * R - C * R / aspect));
    // The ellipse never reaches beyond its radius, so R caps the extent. Radius 10, aspect 2 and
    // angle 0 give w = 10 and h = 5, a mask of 21 by 11.
    const int w = static_cast<int>(r > tx ? std::ceil(tx) : R);
    const int h = static_cast<int>(r > ty ? std::ceil(ty) : R);

    brush.xAxis[0] = C * r;
    brush.xAxis[1] = -S * r;
    brush.yAxis[0] = S * r / aspect;
    brush.yAxis[1] = C * r / aspect;

    // Odd sides give the mask a centre pixel, which the mirrored fill below needs.
    const long long maskWidth = 2LL * w + 1;
    const long long maskHeight = 2LL * h + 1;
    // A huge radius (a file may give 32767) would need gigabytes and minutes; such a brush stays
    // without a mask and paints nothing.
    if (maskWidth * maskHeight > kGeneratedBrushMaxPixels)
        return;
    TempBuf* mask = TempBufNew(static_cast<int>(maskWidth), static_cast<int>(maskHeight), 1, 0, 0, nullptr, false);
    if (!mask)
        return;
    std::memset(mask->data, 0, static_cast<std::size_t>(maskWidth * maskHeight));

    const double oneMinusHard = 1.0 - hardness;
    // Hardness 0 gives exponent 1 and 0.5 gives 2, which keeps the profile high for longer before
    // it falls. The cap avoids a division by zero at hardness 1, where the profile is practically
    // full up to the radius.
    const double exponent = oneMinusHard < 0.000001 ? 1000000.0 : 1.0 / oneMinusHard;
    // Falls smoothly from 1 at the centre through 0.5 at halfway to 0 at the edge; the two
    // parabolas meet at 0.5.
    auto shape = [](double f) {
        if (f >= 0.5)
            return 2.0 * (1.0 - f) * (1.0 - f);
        if (f >= -0.5)
            return 1.0 - 2.0 * f * f;
        return 2.0 * (-1.0 - f) * (-1.0 - f);
    };
    auto sample = [&](double d) {
        if (d > r)
            return 0.0;
        // A zero radius leaves only the centre: (0 / 0) counts as the centre of the profile.
        return shape(r > 0.0 ? std::pow(d / r, exponent) : 0.0);
    };

    const double outer = std::ceil(r + 1.0);
    // Five entries per pixel of distance, long enough for the diagonal of a square with side
    // `outer`.
    const std::size_t tableLength = static_cast<std::size_t>(std::ceil(std::sqrt(2.0 * outer * outer) + 1.0) * 5.0);
    std::vector<std::uint8_t> table(tableLength, 0);
    double window[5];
    double sum = 0.0;
    double d = 0.0;
    // The window starts with distances 0.4, 0.2, 0, 0.2, 0.4, one pixel's width around the centre,
    // and leaves d at 0.4 for the loop below.
    for (int x = 0; x < 5; ++x) {
        d = std::fabs((x + 0.5) * 0.2 - 0.5);
        window[x] = sample(d);
        sum += window[x];
    }
    // Entry i covers the profile around distance i * 0.2: each step replaces the oldest of the
    // five samples with the next one outwards. The loop runs on past the radius until the window
    // has emptied; the entries after that stay 0.
    for (std::size_t i = 0; i < tableLength && (d < r || sum > 0.00001); ++i, d += 0.2) {
        sum -= window[i % 5];
        window[i % 5] = sample(d);
        sum += window[i % 5];
        // Five full samples sum to 5, and 5 * 51 = 255.
        table[i] = static_cast<std::uint8_t>(std::clamp(std::floor(sum * 51.0 + 0.5), 0.0, 255.0));
    }

    std::uint8_t* origin = mask->data + static_cast<std::size_t>(h) * maskWidth + w;
    // The ellipse is symmetric about its centre, so the lower half is computed and each value is
    // also written to the opposite pixel.
    for (int y = 0; y <= h; ++y) {
        for (int x = -w; x <= w; ++x) {
            // Turns the pixel offset into the brush's own axes and stretches the short one by the
            // aspect, so that the ellipse becomes a circle of radius r.
            const double rx = C * x - S * y;
            const double ry = (C * y + S * x) * aspect;
            const double dist = std::sqrt(rx * rx + ry * ry);
            std::uint8_t value = 0;
            if (dist < r + 1.0) {
                // Nearest fifth of a pixel: a distance of 3.13 uses entry 16.
                const auto index = static_cast<std::size_t>(std::floor(dist * 5.0 + 0.5));
                value = index < tableLength ? table[index] : 0;
            }
            origin[static_cast<std::ptrdiff_t>(y) * maskWidth + x] = value;
            origin[-static_cast<std::ptrdiff_t>(y) * maskWidth - x] = value;
        }
    }
    brush.mask = mask;
}

bool CGBrushGenerated::Save(const std::string& path) const
{
    std::string text = "Quill-VER\n5.0\n";
    // The reader cuts the name to the same 255 bytes.
    text += brush.name.substr(0, 255);
    text += '\n';
    for (double value : {static_cast<double>(brush.spacing), double {radius}, double {hardness}, double {aspectRatio},
             double {angle}}) {
        text += formatReal(value);
        text += '\n';
    }
    return platform::WriteFileReplacing(path, text);
}

// Returns null only for a wrong tag or a version that is unreadable or below 5; bad values after
// that do not reject the brush.
CGBrushGenerated* ReadGeneratedBrush(std::string_view text, const std::string& path)
{
    std::size_t pos = 0;
    const std::string_view first = nextLine(text, &pos).substr(0, 254);
    if (first.substr(0, 9) != "Quill-VER")
        return nullptr;
    float version = 0.0f;
    std::size_t versionPos = 0;
    const std::string_view versionLine = nextLine(text, &pos);
    if (!scanReal(versionLine, &versionPos, &version) || version < 5.0f)
        return nullptr;

    auto* generated = new CGBrushGenerated;
    generated->brush.fileName = path;
    // Held frozen while the values go in, so the mask is generated once at the Thaw instead of
    // after each setter.
    generated->Freeze();
    generated->brush.name = std::string(nextLine(text, &pos).substr(0, 255));
    float values[5] = {};
    bool present[5] = {};
    for (int i = 0; i < 5; ++i)
        present[i] = scanReal(text, &pos, &values[i]);
    // A value that is missing or not a finite number leaves the brush's default.
    if (present[0])
        generated->brush.spacing = static_cast<std::int32_t>(std::clamp(values[0], -1.0e6f, 1.0e6f));
    // The setters bring values from the file into range before they reach GenerateMask.
    if (present[1])
        generated->SetRadius(values[1]);
    if (present[2])
        generated->SetHardness(values[2]);
    if (present[3])
        generated->SetAspectRatio(values[3]);
    if (present[4])
        generated->SetAngle(values[4]);
    generated->Thaw();
    generated->saved = 1;
    return generated;
}

// Null means either that the file could not be read or that its text was refused.
CGBrushGenerated* LoadGeneratedBrush(const std::string& path)
{
    auto bytes = platform::ReadFileBytes(path);
    if (!bytes)
        return nullptr;
    return ReadGeneratedBrush(*bytes, path);
}

} // namespace engine
