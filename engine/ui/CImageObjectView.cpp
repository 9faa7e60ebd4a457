// The editing view of a document frame.
#include "engine/ui/CImageObjectView.h"

namespace engine {

CImageObjectView::CImageObjectView(CImageDoc& document, QWidget* parent)
    : QWidget(parent)
    , document_(document)
{
}

} // namespace engine
