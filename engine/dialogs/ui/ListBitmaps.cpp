// Row pictures and image lists of the list windows.
#include "engine/dialogs/ui/ListBitmaps.h"

#include "engine/core/ui/DibImageUi.h"
#include "engine/dialogs/windows/ListThumbnails.h"

#include <QPainter>
#include <QPainterPath>

namespace engine {

namespace {

// Makes the pictures of list rows and keeps them in an image list, each beside a one-bit mask of
// its key-coloured pixels. MakeKeyMask compares pixels with the key; Add and ReplaceListImage
// store its result next to the picture, and CImageList::Draw turns the marked pixels transparent
// while painting. ImageListToBitmap goes the other way and paints an entry onto a key-coloured
// ground. Colours arrive as COLORREF, whose lowest byte is red, and pass through screenColour
// because QRgb keeps blue there.
QRgb screenColour(COLORREF colour)
{
    return qRgb(platform::GetRValue(colour), platform::GetGValue(colour), platform::GetBValue(colour));
}

// An empty size gives a null picture. Otherwise the pixels are uninitialised, so the caller must
// fill them before use.
QImage newPicture(int width, int height)
{
    if (width <= 0 || height <= 0)
        return {};
    return QImage(width, height, QImage::Format_RGB32);
}

} // namespace

CImageList::CImageList(int width, int height, COLORREF maskColour)
    : width_(width)
    , height_(height)
    , maskColour_(maskColour)
{
}

int CImageList::Add(const QImage& picture)
{
    images_.push_back(picture.convertToFormat(QImage::Format_RGB32));
    // The mask is made from the stored copy, and both vectors grow together: one index must serve
    // for a picture and its mask.
    masks_.push_back(MakeKeyMask(images_.back(), width_, height_, maskColour_));
    return GetImageCount() - 1;
}

bool CImageList::Replace(int index, const QImage& picture, const QImage& mask)
{
    if (index < 0 || index >= GetImageCount())
        return false;
    images_[static_cast<std::size_t>(index)] = picture.convertToFormat(QImage::Format_RGB32);
    masks_[static_cast<std::size_t>(index)] = mask;
    return true;
}

void CImageList::RemoveAll()
{
    images_.clear();
    masks_.clear();
}

bool CImageList::Draw(QPainter& painter, int index, int x, int y) const
{
    if (index < 0 || index >= GetImageCount())
        return false;
    const QImage& picture = images_[static_cast<std::size_t>(index)];
    const QImage& mask = masks_[static_cast<std::size_t>(index)];
    // The ARGB32 copy starts fully opaque; zeroing a pixel then makes drawImage leave the target
    // as it was. Pixels beyond a smaller mask stay opaque, so a null mask hides nothing.
    QImage shown = picture.convertToFormat(QImage::Format_ARGB32);
    for (int row = 0; row < shown.height(); ++row) {
        auto* line = reinterpret_cast<QRgb*>(shown.scanLine(row));
        for (int column = 0; column < shown.width(); ++column)
            if (row < mask.height() && column < mask.width() && mask.pixelIndex(column, row) == 1)
                line[column] = qRgba(0, 0, 0, 0);
    }
    painter.drawImage(x, y, shown);
    return true;
}

void DrawImageCentred(QImage& bitmap, const CDibImage& image, int width, int height)
{
    if (bitmap.isNull())
        return;
    QPainter painter(&bitmap);
    painter.fillRect(0, 0, width, height, Qt::black);
    RECT box { 0, 0, width, height };
    // Each axis is handled alone. A 100 x 20 image in a 32 x 32 box gets the rectangle 0 to 32
    // across and 6 to 26 down, so proportions are not kept.
    if (image.width < width) {
        box.left = width / 2 - image.width / 2;
        box.right = box.left + image.width;
    }
    if (image.height < height) {
        box.top = height / 2 - image.height / 2;
        box.bottom = box.top + image.height;
    }
    Draw(image, painter, &box);
}

void FillBitmapRect(QImage& bitmap, COLORREF colour, int x, int y, int width, int height)
{
    if (bitmap.isNull())
        return;
    QPainter painter(&bitmap);
    painter.fillRect(x, y, width, height, QColor(screenColour(colour)));
}

void BlitBitmap(QImage* destination, const QImage* source, int x, int y, int width, int height)
{
    if (!destination || !source || destination->isNull() || source->isNull())
        return;
    QPainter painter(destination);
    // Source mode overwrites the target pixels, alpha included, instead of blending with them.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(x, y, *source, 0, 0, width, height);
}

QImage MakeKeyMask(const QImage& bitmap, int width, int height, COLORREF key)
{
    if (width <= 0 || height <= 0)
        return {};
    QImage mask(width, height, QImage::Format_Mono);
    mask.setColorTable({ qRgb(0, 0, 0), qRgb(255, 255, 255) });
    // New image data is uninitialised. Clearing it also leaves 0 wherever the bitmap is smaller
    // than the mask.
    mask.fill(0);
    // The top byte is dropped on both sides, so only red, green and blue decide a match.
    const QRgb keyColour = screenColour(key) & 0xFFFFFF;
    const QImage source = bitmap.convertToFormat(QImage::Format_RGB32);
    for (int row = 0; row < std::min(height, source.height()); ++row) {
        const auto* line = reinterpret_cast<const QRgb*>(source.constScanLine(row));
        for (int column = 0; column < std::min(width, source.width()); ++column)
            if ((line[column] & 0xFFFFFF) == keyColour)
                mask.setPixel(column, row, 1);
    }
    return mask;
}

int ReplaceListImage(CImageList& list, int index, const QImage& row)
{
    if (index == -1)
        return -1;
    QImage mask = MakeKeyMask(row, ListRowWidth, ThumbBoxSize, KeyColour);
    return list.Replace(index, row, mask) ? 1 : 0;
}

QImage ImageListToBitmap(const CImageList& list, int index, int width, int height, bool draw)
{
    QImage bitmap = newPicture(width, height);
    if (bitmap.isNull())
        return bitmap;
    // Masked pixels, a bad index and draw being false all leave this ground showing.
    bitmap.fill(QColor(screenColour(KeyColour)));
    if (draw) {
        QPainter painter(&bitmap);
        list.Draw(painter, index, 0, 0);
    }
    return bitmap;
}

QImage MakeEyePicture(const QColor& ink)
{
    QImage eye(ThumbBoxSize, ThumbBoxSize, QImage::Format_RGB32);
    eye.fill(QColor::fromRgb(screenColour(KeyColour)));
    QPainter painter(&eye);
    painter.setPen(QPen(ink, 2));
    QPainterPath almond;
    almond.moveTo(6, 16);
    // A quadratic curve only goes halfway to its control point: with ends at y 16 and control at y
    // 6, the lid peaks at 11, and the lower one reaches 21.
    almond.quadTo(16, 6, 26, 16);
    almond.quadTo(16, 26, 6, 16);
    painter.drawPath(almond);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    painter.drawRect(13, 13, 6, 6);
    return eye;
}

} // namespace engine
