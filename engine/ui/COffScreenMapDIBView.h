// The base of the image-map view: a private copy of the composed canvas that the view fills from
// an image it passes in, blitted on paint, with the transparency checkerboard under transparent
// pixels when the canvas has them.
#pragma once

#include "engine/ui/COffScreenObjectDIBView.h"

namespace engine {

class COffScreenMapDIBView : public OffScreenCanvasView {
    Q_OBJECT
public:
    explicit COffScreenMapDIBView(CImageDoc& document, QWidget* parent = nullptr);
    ~COffScreenMapDIBView() override;

    // Lays the image's rectangle (its whole area, cut to rect when given) over the off-screen
    // image, replacing it where the image's alpha is full and blending where it is partial;
    // the unused value is kept for the callers. Needs the off-screen image made by the view.
    void UpdateOffScreen(const CDibImage* image, int unused, const RECT* rect);
};

} // namespace engine
