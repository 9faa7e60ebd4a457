// The values the style layer and round-corner commands' dialogs hold: each dialog starts from
// its profile section and leaves the user's choice here on OK.
#pragma once

#include "platform/gdi.h"

namespace engine {

struct CFuzzyBorderDlg {
    int size = 16;
    int fuzziness = 4;
    platform::COLORREF colour = 0xFFFFFF;
};

struct CDecorativeBorderDlg {
    int size = 5;
};

struct CDropShadowDlg {
    int opacity = 80;
    int allowSizeChange = 1;
    int offsetX = 8;
    int offsetY = 8;
    int size = 16;
    platform::COLORREF colour = 0;
};

// Glow (mode 0) and Neon (mode 1) share one dialog, each with its own section.
struct CGlowDlg {
    int mode = 0;
    int size = 16;
    platform::COLORREF colour = 0x00FF00;
};

struct CRoundCornersDlg {
    int radius = 16;
};

} // namespace engine
