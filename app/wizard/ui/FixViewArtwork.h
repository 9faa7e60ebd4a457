// Pictures of the Create and Fix view, drawn by the program itself so every build has the same ones.
#pragma once

#include <QCursor>
#include <QPixmap>

namespace app {

constexpr int kFixIconSize = 13;
// Bitmap 411: the fix buttons' 13-pixel icons in one strip, transparent where nothing is drawn.
QPixmap LoadFixIcons();
// Cursor 139, a dropper for the colour-cast pick, and cursor 140, a cross-hair with a red eye
// for the red-eye click; both point with their tip.
QCursor LoadColorCastCursor();
QCursor LoadRedEyeCursor();

} // namespace app
