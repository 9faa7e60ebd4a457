// The engine's settings of the shared picture view.
#include "engine/ui/CBitmapPreviewWnd.h"

#include <QPalette>

namespace engine {

CBitmapPreviewWnd::CBitmapPreviewWnd(QWidget* parent)
    : platform::CBitmapCtrl(parent)
{
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    SetDragScrolling(false);
    // The colour of an empty workspace, as behind the documents of a multi-document window.
    SetShowFill(palette().color(QPalette::Dark));
    SetMissingText("File not found.");
}

} // namespace engine
