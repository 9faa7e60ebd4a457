// The bases of the editing view and the image-map view: a private copy of the document's
// composed canvas, kept up to date rectangle by rectangle and blitted on paint, with the
// transparency checkerboard under transparent pixels.
#pragma once

#include "platform/gdi.h"

#include <QColor>
#include <QSize>
#include <QWidget>

#include <memory>

class QPainter;

namespace engine {

class CDibImage;
class CImageDoc;

// The grey around the picture in the views.
inline const QColor kViewMarginColour(128, 128, 128);

// The grid step in image pixels of the views: the grid settings' spacing (0 counts as 10) in
// their unit (pixels, inches or centimetres at the resolution in dots per inch).
double GridSpacingFor(int resolution);

// The 24-bit tile of two by two 10-pixel checker cells laid under transparent pixels; null when
// it cannot be made.
std::unique_ptr<CDibImage> MakeCheckerTile();
// Draws the source rectangle of the picture (all of it for null) into the destination; without a
// painter the widget is asked to repaint the destination instead.
void DrawOffScreenPicture(QWidget& widget, QPainter* dc, const platform::RECT& dest, const platform::RECT* source,
    const CDibImage* picture);

// What the editing and image-map views' bases share: the off-screen copy of the composed canvas
// with its checker tile, drawn on paint, and the scrolled size.
class OffScreenCanvasView : public QWidget {
    Q_OBJECT
public:
    using RECT = platform::RECT;

    explicit OffScreenCanvasView(CImageDoc& document, QWidget* parent = nullptr);
    ~OffScreenCanvasView() override;

    CImageDoc& GetDocument() const { return document_; }

    // Draws the source rectangle of the off-screen image (all of it for null) into the
    // destination, stretched when the sizes differ; nothing without an off-screen image.
    // Without a painter the destination is scheduled for the view's next paint (a widget is
    // only painted from its paint event).
    void DrawOffScreen(QPainter* dc, const RECT& dest, const RECT* source);
    // The scroll sizes are set to 100 x 100 while there is no off-screen image.
    virtual void OnInitialUpdate();

    // The scrolled size of the picture, as the scroll view's total size.
    QSize GetTotalSize() const { return totalSize_; }
    void SetScrollSizes(QSize total) { totalSize_ = total; }

    CDibImage* offScreen() const { return m_pOffScreen.get(); }
    CDibImage* checkerTile() const { return m_pCheckerTile.get(); }

protected:
    std::unique_ptr<CDibImage> m_pOffScreen;
    std::unique_ptr<CDibImage> m_pCheckerTile;

private:
    CImageDoc& document_;
    QSize totalSize_;
};

class COffScreenObjectDIBView : public OffScreenCanvasView {
    Q_OBJECT
public:
    explicit COffScreenObjectDIBView(CImageDoc& document, QWidget* parent = nullptr);
    ~COffScreenObjectDIBView() override;

    // Drops the off-screen image and makes the checker tile when there is none; false only
    // when the tile cannot be made.
    bool ResetOffScreen();
    // Brings the rectangle (canvas coordinates; the whole canvas for null) up to date with the
    // document's composite.
    void UpdateOffScreen(const RECT* rect);
};

} // namespace engine
