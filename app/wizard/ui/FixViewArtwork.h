// Pictures of the wizard's pages (the Create and Fix view's icons, the drag
// cursor of the photo lists), drawn by the program itself so every build has the same ones.
#pragma once

#include "app/shell/ui/Artwork.h"

#include <QCursor>
#include <QPixmap>

namespace app {

constexpr int kFixIconSize = 13;
// Bitmap 411: the fix buttons' 13-pixel icons in one strip, transparent where nothing is drawn.
QPixmap LoadFixIcons();
// Cursor 106, shown while photos are dragged over a place they cannot be dropped: an arrow with
// a red no-entry sign beside its tail; it points with its tip.
QCursor LoadNoDropCursor();

} // namespace app
