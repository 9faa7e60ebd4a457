// The engine's bitmap preview: one picture at its natural size in a sunken frame, scroll bars
// when it is larger, the application's workspace colour under it, and "File not found." when
// there is no picture. It does not scroll by dragging.
#pragma once

#include "platform/ui/bitmapctrl.h"

namespace engine {

class CBitmapPreviewWnd : public platform::CBitmapCtrl {
public:
    explicit CBitmapPreviewWnd(QWidget* parent = nullptr);

    // Takes the picture (a null one shows the text) with the scroll position reset.
    void ShowBitmap(const QPixmap& bitmap) { platform::CBitmapCtrl::SetBitmap(bitmap); }
    void SetBitmap(const QPixmap& bitmap) { ShowBitmap(bitmap); }
};

} // namespace engine
