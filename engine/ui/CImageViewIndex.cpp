// The optimize view.
#include "engine/ui/CImageViewIndex.h"

#include "engine/core/DibImage.h"
#include "engine/document/CImageDoc.h"
#include "engine/ui/COffScreenObjectDIBView.h"

#include <QPaintEvent>
#include <QPainter>

namespace engine {

CImageViewIndex::CImageViewIndex(CImageDoc& document, QWidget* parent)
    : COffScreenDIBViewIndex(document, parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CImageViewIndex::OnUpdate(int hint, void* hintObject)
{
    if (hint == kHintRefreshImage && hintObject)
        ConvertPreview(*static_cast<const CDibImage*>(hintObject));
    update();
}

void CImageViewIndex::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), kViewMarginColour);
    const CDibImage* shown = preview24() ? preview24() : preview();
    if (!shown || !shown->dib)
        return;
    DrawOffScreen(&painter, RECT { 0, 0, shown->width, shown->height }, nullptr);
}

} // namespace engine
