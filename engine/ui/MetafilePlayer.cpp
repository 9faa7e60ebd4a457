// Metafile pictures drawn through the renderer both programs share.
#include "engine/ui/MetafilePlayer.h"

#include "engine/core/ui/DibPaint.h"

#include "platform/ui/metafilerender.h"

#include <QImage>
#include <QPainter>

namespace engine {

namespace {
// The largest side a rendering is made at; a rectangle from a hostile header stays bounded.
constexpr int kLargestRenderSide = 16384;
} // namespace

void PainterMetafileDevice::PlayEnhMetaFile(std::span<const std::uint8_t> picture, const platform::RECT& rect)
{
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0)
        return;
    platform::PaintEnhMetafile(painter_, picture, QRectF(rect.left, rect.top, width, height));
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
