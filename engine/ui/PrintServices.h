// The printing services that the editor's windows reach from beside the printing code: the
// printing code installs them when it is loaded; without them nothing prints and every printer
// question finds no printer.
#pragma once

#include "platform/memory.h"

#include <memory>
#include <string>

class QImage;
class QPrinter;
class QWidget;

namespace engine {

struct PrinterMetrics;

struct PrintServices {
    // The remembered printer, else the system's default printer; null when there is none.
    std::unique_ptr<QPrinter> (*createPrinter)() = nullptr;
    // The printer's page in device pixels.
    PrinterMetrics (*metricsOf)(const QPrinter& printer) = nullptr;
    // Prints (x, y, width, height) of the picture as one page per copy in one job named after
    // the path; 0, or the id of the error text.
    int (*printMemoryBitmap)(const std::string& path, const QImage* source, int x, int y, int width, int height) = nullptr;
    // The printer setup dialog; true when confirmed.
    bool (*printerSetup)(QWidget* owner) = nullptr;
    // The "Print" sheet of a document; true when confirmed.
    bool (*runPrintSheet)(QWidget* owner) = nullptr;
    // The packed DIB printed with the sheet's layout, titled by the path.
    int (*printImageWithLayout)(platform::HGLOBAL dib, std::string path) = nullptr;
};

void SetPrintServices(const PrintServices& services);
const PrintServices& GetPrintServices();

} // namespace engine
