// The print commands of the document views, which print their picture as one page: Print asks
// with the print dialog first, Print Direct goes straight to the printer, Print Preview shows
// the page in the preview window. The printer is the one the printing code remembers, else the
// system's default.
#pragma once

#include <functional>

class QPainter;
class QPrinter;
class QRect;
class QWidget;

namespace engine {

// Draws the view's page into the printable area (the painter's origin is its corner).
using PrintPage = std::function<void(QPainter& dc, const QRect& page)>;

// Where a picture of the size goes on the page: as large as fits with its proportions kept, in
// the middle. Empty for an empty picture or page.
QRect FitPictureToPage(int width, int height, const QRect& page);

// One page, from 1 to 1; with askUser the print dialog, false when it is cancelled.
bool PrepareOnePagePrint(QPrinter& printer, QWidget* owner, bool askUser);
// False when the job did not start.
bool PrintOnePage(QPrinter& printer, const PrintPage& print);
// Print (askUser) or Print Direct. False when nothing printed: cancelled, or no printer or a
// job that did not start, each said in a message.
bool RunPrintCommand(QWidget* owner, bool askUser, const PrintPage& print);
void RunPrintPreview(QWidget* owner, const PrintPage& print);
// A view's settings change: a change of the "windows" section (any case) may be a new default
// printer, which the application tells its listeners, unless the view is printing.
void ForwardSettingChange(bool printing, const char* section);

} // namespace engine
