// The engine's own printing of pictures: the remembered printer, the "Printing" window with its
// Cancel button, the header line, the picture placed by the Print sheet's layout, page pictures
// of Photo Print, Printer Setup and the two pages of the "Print" sheet.
#pragma once

#include "engine/browser/Printing.h"
#include "engine/ui/PropertySheet.h"
#include "platform/memory.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <string>

class QCheckBox;
class QImage;
class QLabel;
class QLineEdit;
class QPainter;
class QPrinter;
class QRadioButton;
class QSpinBox;

namespace engine {

constexpr int kErrorPrintingFile = 48007;

// Where printers come from; tests install one that prints to PDF files. Null restores the
// system's printers.
using PrinterFactory = std::function<std::unique_ptr<QPrinter>()>;
void SetPrinterFactory(PrinterFactory factory);

// A printer with the settings' printer name, paper and orientation, else the system's default
// printer; null when there is none.
std::unique_ptr<QPrinter> CreatePrinterDC();
// The page of the printer in device pixels.
PrinterMetrics MetricsOf(const QPrinter& printer);

// The picture (packed DIB) printed once per copy, each copy its own job: the rows of the last
// copy drawn, 1 when no copy was printed, 0 when the DIB cannot be read or there is no printer,
// kErrorPrintingFile when a job does not start. The path is a copy: the picture it names may close
// while the Printing window answers between copies.
int PrintImage(platform::HGLOBAL dib, int layout, double xScale, double yScale, std::string path);
// PrintImage with the sheet's layout and factors; 1 for a null DIB.
int PrintImageWithLayout(platform::HGLOBAL dib, std::string path);
// (x, y, width, height) of the source's top-left part printed as one page per copy in a single
// job; 0, or kErrorPrintingFile when there is no printer or the job does not start.
int PrintMemoryBitmap(const std::string& path, const QImage* source, int x, int y, int width, int height);
// The header band: the date left, the file name centred (shortened when too long), the page
// number right, and a line under them.
void PrintHeader(QPainter& dc, const PrinterMetrics& printer, int page, const std::string& path);
// The part of the picture stretched onto dest that lies in clip; the rows drawn, 0 for none.
int DrawDibToRect(QPainter& dc, const platform::RECT& dest, const platform::RECT& clip, int unused, bool enabled,
    const QImage& picture);
// The printer setup dialog over the remembered printer: it chooses the printer (or a PDF file),
// its paper and orientation; on OK the choice is remembered and every print goes there.
bool PrinterSetup(QWidget* owner);
// The "Print" sheet with its General and Image pages; true for OK.
bool RunPrintSheet(QWidget* owner);

// The modeless "Printing" window of the job in progress; its Cancel abandons the job.
class CPrintingDlg : public QDialog {
    Q_OBJECT
public:
    CPrintingDlg(QWidget* owner, const QString& documentName);
    void reject() override;
};
// The window of the job in progress, null between jobs, and whether its Cancel was pressed.
CPrintingDlg* PrintingDialog();
bool PrintingCancelled();

class CPrint1Dlg : public CPropertyPage {
    Q_OBJECT
public:
    explicit CPrint1Dlg(QWidget* parent = nullptr);
    void OnOK() override;

    QSpinBox* copiesEdit() const { return copies_; }
    QCheckBox* headersBox() const { return headers_; }

private:
    QSpinBox* copies_;
    QCheckBox* headers_;
};

class CPrint2Dlg : public CPropertyPage {
    Q_OBJECT
public:
    explicit CPrint2Dlg(QWidget* parent = nullptr);
    bool OnKillActive() override;
    void OnOK() override;

    // 0 best fit, 1 stretch, 2 margins, 3 scale.
    int layout() const;

private:
    void EnableForLayout();
    QRadioButton* radios_[4] {};
    // Top, bottom, left, right margins, then the x and y scales.
    QLineEdit* edits_[6] {};
    QLabel* labels_[6] {};
    double values_[6] {};
};

} // namespace engine
