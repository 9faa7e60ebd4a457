// Metafile pictures drawn through libemf2svg and Qt's SVG renderer.
#include "engine/ui/MetafilePlayer.h"

#include "engine/core/ui/DibPaint.h"

#include <emf2svg.h>

#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdlib>
#include <memory>
#include <vector>

namespace engine {

namespace {
// The largest side a rendering is made at; a rectangle from a hostile header stays bounded.
constexpr int kLargestRenderSide = 16384;

// The SVG text of an enhanced metafile at the given size; empty when it cannot be read.
QByteArray ConvertToSvg(std::span<const std::uint8_t> picture, int width, int height)
{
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
    const int ok = emf2svg(contents.data(), contents.size(), &svg, &length, &options);
    std::unique_ptr<char, decltype(&std::free)> owned(svg, &std::free);
    if (!ok || !svg)
        return {};
    return QByteArray(svg, static_cast<qsizetype>(length));
}
} // namespace

void PainterMetafileDevice::PlayEnhMetaFile(std::span<const std::uint8_t> picture, const platform::RECT& rect)
{
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    if (picture.empty() || width <= 0 || height <= 0)
        return;
    QSvgRenderer renderer(ConvertToSvg(picture, width, height));
    if (!renderer.isValid())
        return;
    renderer.render(&painter_, QRectF(rect.left, rect.top, width, height));
}

platform::HGLOBAL RenderMetafileToDib(const CMetaFile* metafile, const platform::RECT& rect)
{
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0 || width > kLargestRenderSide || height > kLargestRenderSide)
        return nullptr;
    QImage bitmap(width, height, QImage::Format_RGB32);
    if (bitmap.isNull())
        return nullptr;
    bitmap.fill(Qt::white);
    {
        QPainter painter(&bitmap);
        painter.fillRect(bitmap.rect(), QBrush(Qt::black, Qt::DiagCrossPattern));
        if (metafile) {
            PainterMetafileDevice device(painter);
            const platform::RECT whole { 0, 0, width, height };
            metafile->Play(&device, &whole, 11);
        }
    }
    return DibFromBitmap(bitmap, nullptr);
}

} // namespace engine
