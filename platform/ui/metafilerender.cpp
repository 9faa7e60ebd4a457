// Enhanced metafiles through libemf2svg and Qt's SVG renderer.
#include "platform/ui/metafilerender.h"

#include "platform/codecdib.h"
#include "platform/files.h"

#include <emf2svg.h>

#include <dlfcn.h>

#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace platform {

namespace {

// The header record: type 1, its size, bounds (device pixels, inclusive), frame (0.01 mm) and
// the " EMF" signature at byte 40.
constexpr std::size_t kHeaderMinimum = 88;
constexpr std::uint32_t kHeaderRecord = 1;
constexpr std::uint32_t kSignature = 0x464D4520;

// A picture drawn from a file stays within these, whatever its header says.
constexpr int kLargestSide = 16384;
constexpr std::int64_t kLargestArea = std::int64_t { 1 } << 25;

std::uint32_t U32(const std::uint8_t* at)
{
    return std::uint32_t(at[0]) | std::uint32_t(at[1]) << 8 | std::uint32_t(at[2]) << 16 | std::uint32_t(at[3]) << 24;
}

std::int32_t I32(const std::uint8_t* at) { return static_cast<std::int32_t>(U32(at)); }

bool IsEnhMetafile(std::span<const std::uint8_t> picture)
{
    return picture.size() >= kHeaderMinimum && U32(picture.data()) == kHeaderRecord
        && U32(picture.data() + 40) == kSignature && U32(picture.data() + 4) >= kHeaderMinimum
        && U32(picture.data() + 4) <= picture.size();
}

// A run of bytes inside the header record, or none at all (offset and count both 0).
bool InsideHeader(std::uint32_t offset, std::uint64_t bytes, std::uint32_t headerSize)
{
    if (offset == 0 && bytes == 0)
        return true;
    return offset >= kHeaderMinimum && offset <= headerSize && bytes > 0 && bytes <= headerSize - offset;
}

// The picture up to and including its end-of-file record, when every record lies whole within
// the bytes and the header's description and pixel format lie within the header; empty
// otherwise. The converter trusts these sizes and offsets, so they are checked before it reads.
std::span<const std::uint8_t> SoundRecords(std::span<const std::uint8_t> picture)
{
    constexpr std::uint32_t kEndOfFile = 14;
    if (!IsEnhMetafile(picture))
        return {};
    const std::uint8_t* head = picture.data();
    const std::uint32_t headerSize = U32(head + 4);
    if (headerSize % 4 != 0 || !InsideHeader(U32(head + 64), std::uint64_t(U32(head + 60)) * 2, headerSize))
        return {};
    if (headerSize >= 100 && !InsideHeader(U32(head + 92), U32(head + 88), headerSize))
        return {};
    std::size_t at = 0;
    while (picture.size() - at >= 8) {
        const std::uint32_t type = U32(head + at), size = U32(head + at + 4);
        if (size < 8 || size % 4 != 0 || size > picture.size() - at)
            return {};
        at += size;
        if (type == kEndOfFile)
            return picture.first(at);
    }
    return {};
}

using ConverterFunction = decltype(&emf2svg);

// The converter's library is opened apart from the rest of the program, its symbols kept out of
// the global scope: the library it comes with (libuemf) exports names of libwmf's own, and
// linked in it would take libwmf's calls to them whenever the program happens to name it first.
// Null when the library cannot be loaded; every enhanced metafile is then refused.
ConverterFunction Converter()
{
    static const ConverterFunction converter = [] {
        void* library = dlopen(TESS_EMF2SVG_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        return library ? reinterpret_cast<ConverterFunction>(dlsym(library, "emf2svg")) : nullptr;
    }();
    return converter;
}

// The SVG text of the picture at the given size; empty when the converter cannot read it.
QByteArray ConvertToSvg(std::span<const std::uint8_t> picture, int width, int height)
{
    const ConverterFunction convert = Converter();
    if (!convert)
        return {};
    // The converter takes its input as writable characters; it gets a copy.
    std::vector<char> contents(picture.begin(), picture.end());
    char emptyNamespace[] = "";
    generatorOptions options {};
    options.nameSpace = emptyNamespace;
    options.svgDelimiter = true;
    options.emfplus = true;
    options.imgWidth = width;
    options.imgHeight = height;
    char* svg = nullptr;
    std::size_t length = 0;
    const int ok = convert(contents.data(), contents.size(), &svg, &length, &options);
    std::unique_ptr<char, decltype(&std::free)> owned(svg, &std::free);
    if (!ok || !svg)
        return {};
    return QByteArray(svg, static_cast<qsizetype>(length));
}

} // namespace

bool PaintEnhMetafile(QPainter& painter, std::span<const std::uint8_t> picture, const QRectF& target)
{
    const int width = static_cast<int>(std::lround(target.width()));
    const int height = static_cast<int>(std::lround(target.height()));
    picture = SoundRecords(picture);
    if (picture.empty() || width <= 0 || height <= 0)
        return false;
    QSvgRenderer renderer(ConvertToSvg(picture, width, height));
    if (!renderer.isValid())
        return false;
    renderer.render(&painter, target);
    return true;
}

SIZE EnhMetafileSize(std::span<const std::uint8_t> picture)
{
    if (!IsEnhMetafile(picture))
        return {};
    const std::uint8_t* head = picture.data();
    const std::int64_t frameWidth = std::int64_t(I32(head + 32)) - I32(head + 24);
    const std::int64_t frameHeight = std::int64_t(I32(head + 36)) - I32(head + 28);
    if (frameWidth > 0 && frameHeight > 0) {
        // 2540 hundredths of a millimetre to the inch, 96 pixels to the inch.
        const auto pixels = [](std::int64_t hundredths) { return std::llround(double(hundredths) * 96.0 / 2540.0); };
        return { LONG(std::min<std::int64_t>(pixels(frameWidth), kLargestSide + 1)),
            LONG(std::min<std::int64_t>(pixels(frameHeight), kLargestSide + 1)) };
    }
    const std::int64_t boundsWidth = std::int64_t(I32(head + 16)) - I32(head + 8) + 1;
    const std::int64_t boundsHeight = std::int64_t(I32(head + 20)) - I32(head + 12) + 1;
    if (boundsWidth <= 0 || boundsHeight <= 0)
        return {};
    return { LONG(std::min<std::int64_t>(boundsWidth, kLargestSide + 1)),
        LONG(std::min<std::int64_t>(boundsHeight, kLargestSide + 1)) };
}

HGLOBAL ReadEnhMetafileFile(const std::string& path)
{
    const std::optional<std::string> bytes = ReadFileBytes(path);
    if (!bytes)
        return nullptr;
    const std::span<const std::uint8_t> picture(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
    const SIZE size = EnhMetafileSize(picture);
    if (size.cx <= 0 || size.cy <= 0 || size.cx > kLargestSide || size.cy > kLargestSide
        || std::int64_t(size.cx) * size.cy > kLargestArea)
        return nullptr;
    QImage bitmap(size.cx, size.cy, QImage::Format_RGB888);
    if (bitmap.isNull())
        return nullptr;
    bitmap.fill(Qt::white);
    {
        QPainter painter(&bitmap);
        if (!PaintEnhMetafile(painter, picture, QRectF(0, 0, size.cx, size.cy)))
            return nullptr;
    }
    HGLOBAL dib = NewCodecDib(size.cx, size.cy, 24, false);
    GlobalLockGuard lock(dib);
    if (!lock) {
        GlobalFree(dib);
        return nullptr;
    }
    for (int y = 0; y < size.cy; ++y) {
        const uchar* source = bitmap.constScanLine(y);
        std::uint8_t* row = CodecDibRow(lock.data(), y);
        for (int x = 0; x < size.cx; ++x) {
            row[3 * x + 0] = source[3 * x + 2];
            row[3 * x + 1] = source[3 * x + 1];
            row[3 * x + 2] = source[3 * x + 0];
        }
    }
    return dib;
}

} // namespace platform
