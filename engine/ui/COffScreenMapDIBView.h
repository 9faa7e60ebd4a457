// The base of the image-map view: a private copy of the composed canvas that the view fills from
// an image it passes in, blitted on paint, with the transparency checkerboard under transparent
// pixels when the canvas has them.
#pragma once

#include "platform/gdi.h"

#include <QSize>
#include <QWidget>

#include <memory>

class QPainter;

namespace engine {

class CDibImage;
class CImageDoc;

class COffScreenMapDIBView : public QWidget {
    Q_OBJECT
public:
    using RECT = platform::RECT;

    explicit COffScreenMapDIBView(CImageDoc& document, QWidget* parent = nullptr);
    ~COffScreenMapDIBView() override;

    CImageDoc& GetDocument() const { return document_; }

    // As the editing view's base: the source rectangle (all for null) into the destination.
    void DrawOffScreen(QPainter* dc, const RECT& dest, const RECT* source);
    // Lays the image's rectangle (its whole area, cut to rect when given) over the off-screen
    // image, replacing it where the image's alpha is full and blending where it is partial;
    // the unused value is kept for the callers. Needs the off-screen image made by the view.
    void UpdateOffScreen(const CDibImage* image, int unused, const RECT* rect);
    // The scroll sizes are set to 100 x 100 while there is no off-screen image.
    virtual void OnInitialUpdate();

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

} // namespace engine
