// The editing view of a document frame.
#include "engine/ui/CImageObjectView.h"

#include "engine/ui/CSelection.h"

#include <QPainter>

namespace engine {

CImageObjectView::CImageObjectView(CImageDoc& document, QWidget* parent)
    : QWidget(parent)
    , document_(document)
{
}

CImageObjectView::~CImageObjectView() = default;

QPoint CImageObjectView::CanvasToClient(int x, int y) const
{
    return QPoint(static_cast<int>(x * zoom) - scroll.x() + origin.x(), static_cast<int>(y * zoom) - scroll.y() + origin.y());
}

CSelection* CImageObjectView::Selection()
{
    if (!selection_)
        selection_ = std::make_unique<CSelection>(this);
    return selection_.get();
}

QImage& CImageObjectView::AntsOverlay()
{
    if (overlay_.size() != size()) {
        overlay_ = QImage(size(), QImage::Format_ARGB32_Premultiplied);
        overlay_.fill(Qt::transparent);
    }
    return overlay_;
}

void CImageObjectView::paintEvent(QPaintEvent*)
{
    if (overlay_.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(0, 0, overlay_);
}

void CImageObjectView::resizeEvent(QResizeEvent*)
{
    // A hidden widget hears of its size late; only a real change redraws the ants.
    if (overlay_.isNull() || overlay_.size() == size())
        return;
    overlay_ = QImage();
    if (selection_ && selection_->running())
        selection_->Start(true);
}

} // namespace engine
