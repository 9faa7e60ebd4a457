// Pictures of the main frame, drawn by the program itself so every build has the same ones.
#pragma once

#include <QCursor>
#include <QPixmap>

#include <functional>

class QPainter;

namespace app {

// Strip of the four project-type pictures, one square cell of `cell` pixels each, in the
// order send, export, slideshow, photo show; transparent where nothing is drawn.
QPixmap ProjectTypeStrip(int cell);
// Bitmap 193: the outlook bar's 32-pixel shortcut images.
QPixmap LoadShortcutImages();
// Bitmap 194: the caption bar's 16-pixel icons.
QPixmap LoadCaptionIcons();
// Bitmap 21: the wizard's header picture.
QPixmap LoadWizardHeader();
// Bitmaps 143, 144, 142 and 153: how each layout (0 to 3) puts a photo on the slide, 80 by 60.
QPixmap LoadLayoutPicture(int layout);
// Bitmap 157: the mat's own paper, shown where no background picture is chosen; 100 by 100 on
// white, which the caller makes transparent.
QPixmap LoadDefaultBackgroundPicture();
// Icon 20001: two arrows chasing each other round, for a button that draws something again.
QPixmap LoadRefreshIcon();
// Icon 128: the program's own picture, 32 pixels square.
QPixmap LoadProgramIcon();
// One cell of a strip.
QPixmap CellOf(const QPixmap& strip, int index, int cell);
// Bitmap 988: the photo browser's banner button while no banner image is shown, 128 by 128.
QPixmap LoadBannerPicture();

// A 32-pixel cursor whose picture the painter draws (antialiased, on transparent), pointing at
// the hot spot.
QCursor MakeDrawnCursor(const std::function<void(QPainter&)>& paint, int hotX, int hotY);
// Cursor 139, a dropper for the colour-cast pick, and cursor 140, a cross-hair with a red eye
// for the red-eye click; both point with their tip. The editor view and the Create and Fix view
// show the same ones.
QCursor LoadColorCastCursor();
QCursor LoadRedEyeCursor();

} // namespace app
