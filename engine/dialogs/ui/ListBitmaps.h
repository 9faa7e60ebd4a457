// Row pictures of the engine's list windows and the image lists that keep them: thumbnails
// centred in their boxes, solid fills, copies, and the key-colour masks that make the
// KeyColour show as the list's own background.
#pragma once

#include "engine/core/DibImage.h"

#include <QColor>
#include <QImage>

#include <vector>

class QPainter;

namespace engine {

// Pictures of one size, each with the mask of its transparent (key-coloured) pixels.
class CImageList {
public:
    CImageList(int width, int height, COLORREF maskColour);
    // Appends a copy of the picture with the mask of its mask colour; its index.
    int Add(const QImage& picture);
    // Replaces a picture and its mask; false for an index that is not in the list.
    bool Replace(int index, const QImage& picture, const QImage& mask);
    void RemoveAll();
    int GetImageCount() const { return static_cast<int>(images_.size()); }
    // Paints the picture at (x, y), leaving its masked pixels alone; false for a bad index.
    bool Draw(QPainter& painter, int index, int x, int y) const;
    const QImage& image(int index) const { return images_.at(static_cast<std::size_t>(index)); }
    const QImage& mask(int index) const { return masks_.at(static_cast<std::size_t>(index)); }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    int width_;
    int height_;
    COLORREF maskColour_;
    std::vector<QImage> images_;
    std::vector<QImage> masks_;
};

// Fills the box black, then draws the image centred along each axis in which it is smaller than
// the box and stretched over the box along an axis in which it is not.
void DrawImageCentred(QImage& bitmap, const CDibImage& image, int width, int height);
void FillBitmapRect(QImage& bitmap, COLORREF colour, int x, int y, int width, int height);
// Copies the source's top-left width x height pixels to (x, y); nothing without either picture.
void BlitBitmap(QImage* destination, const QImage* source, int x, int y, int width, int height);
// A one-bit picture in which the bitmap's pixels of the colour are 1 and all others 0.
QImage MakeKeyMask(const QImage& bitmap, int width, int height, COLORREF key);
// Puts the row picture at that index of the list with its KeyColour mask: 1 when replaced, 0
// for an index not in the list, and -1 (nothing done) for index -1.
int ReplaceListImage(CImageList& list, int index, const QImage& row);
// A new width x height picture of the KeyColour, with the list's picture drawn transparently
// on it when asked; a null picture when the size is empty.
QImage ImageListToBitmap(const CImageList& list, int index, int width, int height, bool draw);
// An open eye in the ink on a ThumbBoxSize square of the KeyColour: the mark of a shown row in
// the layer and channel lists.
QImage MakeEyePicture(const QColor& ink);

} // namespace engine
