// The document views' print commands.
#include "engine/ui/ViewPrinting.h"

#include "engine/core/Utilities.h"
#include "engine/document/CEngineApp.h"
#include "engine/ui/PrintServices.h"
#include "platform/msgbox.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include <algorithm>
#include <memory>

#include <strings.h>

namespace engine {

namespace {

// Runs a view's one-page print job and its preview, leaving the drawing to a callback.
// RunPrintCommand obtains a printer, sets it up through PrepareOnePagePrint and hands it to
// PrintOnePage, stopping at the first step that fails. The preview skips that setup and calls
// PrintOnePage each time its dialog asks for a paint.
constexpr unsigned kNoPrinterText = 48003;
constexpr unsigned kPrintErrorText = 48007;

// Null when no createPrinter service is set or when it yields nothing, so callers must check.
std::unique_ptr<QPrinter> rememberedPrinter()
{
    const PrintServices& services = GetPrintServices();
    return services.createPrinter ? services.createPrinter() : nullptr;
}

} // namespace

bool PrepareOnePagePrint(QPrinter& printer, QWidget* owner, bool askUser)
{
    printer.setFromTo(1, 1);
    if (!askUser)
        return true;
    QPrintDialog dialog(&printer, owner);
    dialog.setMinMax(1, 1);
    return dialog.exec() == QDialog::Accepted;
}

bool PrintOnePage(QPrinter& printer, const PrintPage& print)
{
    QPainter dc;
    if (!dc.begin(&printer))
        return false;
    // The rectangle starts at the origin and takes only the size of the printable area, in pixels
    // at the printer's resolution.
    print(dc, QRect(QPoint(0, 0), printer.pageLayout().paintRectPixels(printer.resolution()).size()));
    return dc.end();
}

bool RunPrintCommand(QWidget* owner, bool askUser, const PrintPage& print)
{
    std::unique_ptr<QPrinter> printer = rememberedPrinter();
    // Without a printer the print dialog may still offer one (or a file).
    if (!printer && askUser)
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (!printer) {
        platform::MessageBox(LoadResCString(kNoPrinterText));
        return false;
    }
    // A cancelled dialog ends here without a message.
    if (!PrepareOnePagePrint(*printer, owner, askUser))
        return false;
    if (!PrintOnePage(*printer, print)) {
        platform::MessageBox(LoadResCString(kPrintErrorText));
        return false;
    }
    return true;
}

QRect FitPictureToPage(int width, int height, const QRect& page)
{
    if (width <= 0 || height <= 0 || page.isEmpty())
        return {};
    // The tighter side decides: 4000 x 3000 on a 2000 x 2000 page gives 0.5, so 2000 x 1500 placed
    // 250 down.
    const double fit = std::min(static_cast<double>(page.width()) / width, static_cast<double>(page.height()) / height);
    const int w = std::max(1, static_cast<int>(width * fit)), h = std::max(1, static_cast<int>(height * fit));
    return QRect(page.left() + (page.width() - w) / 2, page.top() + (page.height() - h) / 2, w, h);
}

void RunPrintPreview(QWidget* owner, const PrintPage& print)
{
    std::unique_ptr<QPrinter> printer = rememberedPrinter();
    if (!printer)
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    QPrintPreviewDialog preview(printer.get(), owner);
    // Capturing print by reference holds because exec blocks until the preview closes.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, owner,
        [&print](QPrinter* each) { PrintOnePage(*each, print); });
    preview.exec();
}

void ForwardSettingChange(bool printing, const char* section)
{
    if (printing || !section || strcasecmp(section, "windows") != 0)
        return;
    if (CEngineApp* app = TheEngineApp())
        app->BroadcastPrinterChanged();
}

} // namespace engine
