// Printing pictures through the window system's printers.
#include "engine/browser/ui/PrintJobs.h"

#include "engine/core/BrowserSettings.h"
#include "engine/core/EngineSettings.h"
#include "engine/core/Utilities.h"
#include "engine/core/ui/DibPaint.h"
#include "engine/ui/PrintServices.h"
#include "platform/msgbox.h"
#include "platform/numbertext.h"

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>
#include <utility>

namespace engine {

namespace {

PrinterFactory& InstalledFactory()
{
    static PrinterFactory factory;
    return factory;
}

QPointer<CPrintingDlg>& CurrentDialog()
{
    static QPointer<CPrintingDlg> dialog;
    return dialog;
}

bool& CancelledFlag()
{
    static bool cancelled = false;
    return cancelled;
}

// The "on <printer> on <output>" line of the Printing window.
QString PrinterLine(const QPrinter& printer)
{
    const QString output = printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName();
    return QString("on %1 on %2").arg(printer.printerName(), output);
}

// The window of a job, shown until the job ends or Cancel is pressed.
struct JobWindow {
    explicit JobWindow(const QPrinter& printer, const std::string& documentName)
    {
        CancelledFlag() = false;
        QWidget* owner = QApplication::focusWidget() ? QApplication::focusWidget()->window() : nullptr;
        CurrentDialog() = new CPrintingDlg(owner, QString::fromStdString(documentName));
        CurrentDialog()->findChild<QLabel*>("8766")->setText(PrinterLine(printer));
        CurrentDialog()->show();
    }
    ~JobWindow() { delete CurrentDialog().data(); }
    // Lets the window answer between pages; false once Cancel was pressed.
    bool KeepGoing()
    {
        QApplication::processEvents();
        return !CancelledFlag();
    }
};

int Copies()
{
    return std::clamp<int>(GetEngineSettings().printCopies, 0, std::numeric_limits<std::int16_t>::max());
}

} // namespace

void SetPrinterFactory(PrinterFactory factory) { InstalledFactory() = std::move(factory); }

std::unique_ptr<QPrinter> CreatePrinterDC()
{
    if (InstalledFactory())
        return InstalledFactory()();
    const EngineSettings& settings = GetEngineSettings();
    std::unique_ptr<QPrinter> printer;
    if (!settings.printerFile.empty()) {
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(QString::fromStdString(settings.printerFile));
    } else {
        const QPrinterInfo info = settings.printerName.empty()
            ? QPrinterInfo::defaultPrinter()
            : QPrinterInfo::printerInfo(QString::fromStdString(settings.printerName));
        if (info.isNull())
            return nullptr;
        printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    }
    if (settings.printerPaper >= 0 && settings.printerPaper < QPageSize::LastPageSize)
        printer->setPageSize(QPageSize(QPageSize::PageSizeId(settings.printerPaper)));
    if (settings.printerOrientation == 1 || settings.printerOrientation == 2)
        printer->setPageOrientation(settings.printerOrientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
    return printer;
}

PrinterMetrics MetricsOf(const QPrinter& printer)
{
    const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
    const QRectF page = printer.pageRect(QPrinter::DevicePixel);
    PrinterMetrics metrics;
    metrics.physicalWidth = qRound(paper.width());
    metrics.physicalHeight = qRound(paper.height());
    metrics.offsetX = qRound(page.left() - paper.left());
    metrics.offsetY = qRound(page.top() - paper.top());
    metrics.dpiX = metrics.dpiY = printer.resolution();
    return metrics;
}

CPrintingDlg::CPrintingDlg(QWidget* owner, const QString& documentName)
    : QDialog(owner)
{
    setObjectName("PRINTING");
    setWindowTitle("Printing");
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    const std::pair<const char*, QString> statics[] = { { "8765", documentName.isEmpty() ? "Printing" : documentName },
        { "8766", "on Printer" }, { "8767", "Spooling..." } };
    for (const auto& [id, text] : statics) {
        auto* label = new QLabel(text, this);
        label->setObjectName(id);
        layout->addWidget(label, 0, Qt::AlignHCenter);
    }
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("2");
    layout->addWidget(cancel, 0, Qt::AlignHCenter);
    connect(cancel, &QPushButton::clicked, this, &CPrintingDlg::reject);
    cancel->setFocus();
}

void CPrintingDlg::reject()
{
    CancelledFlag() = true;
    hide();
}

CPrintingDlg* PrintingDialog() { return CurrentDialog().data(); }

bool PrintingCancelled() { return CancelledFlag(); }

int DrawDibToRect(QPainter& dc, const platform::RECT& dest, const platform::RECT& clip, int, bool enabled,
    const QImage& picture)
{
    if (!enabled)
        return 0;
    const auto part = DibSourceRect(dest, clip, picture.width(), picture.height());
    if (!part)
        return 0;
    const platform::RECT& v = part->visible;
    dc.drawImage(QRect(v.left, v.top, v.right - v.left, v.bottom - v.top), picture,
        QRect(part->sourceX, part->sourceTop, part->sourceWidth, part->sourceHeight()));
    return part->sourceHeight();
}

void PrintHeader(QPainter& dc, const PrinterMetrics& printer, int page, const std::string& path)
{
    constexpr unsigned kDateLabel = 8772;
    constexpr unsigned kPageLabel = 8771;
    const platform::RECT b = PrintHeaderBand(printer.printableWidth(), printer.dpiX, printer.dpiY);
    const QRect band(b.left, b.top, b.right - b.left, b.bottom - b.top);
    dc.save();
    QFont font = dc.font();
    font.setPixelSize(std::max(1, band.height() * 3 / 5));
    dc.setFont(font);
    dc.setPen(Qt::black);
    const QString date = QString::fromStdString(LoadResCString(kDateLabel))
        + QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
    // The table's text carries one %d.
    const QString pageText = QString::fromStdString(LoadResCString(kPageLabel)).replace("%d", QString::number(page));
    const QFontMetrics metrics(font);
    // The name gets the middle between the two side texts, as wide as the band allows.
    const int side = std::max(metrics.horizontalAdvance(date), metrics.horizontalAdvance(pageText)) + metrics.averageCharWidth();
    const QString name = metrics.elidedText(
        QString::fromUtf8(GetFileNamePart(path.c_str())), Qt::ElideMiddle, std::max(0, band.width() - 2 * side));
    dc.drawText(band, Qt::AlignLeft | Qt::AlignVCenter, date);
    dc.drawText(band, Qt::AlignHCenter | Qt::AlignVCenter, name);
    dc.drawText(band, Qt::AlignRight | Qt::AlignVCenter, pageText);
    dc.drawLine(band.left(), b.bottom, b.right, b.bottom);
    dc.restore();
}

int PrintImage(platform::HGLOBAL dib, int layout, double xScale, double yScale, std::string path)
{
    const QImage picture = DibToImage(dib);
    if (picture.isNull())
        return 0;
    std::unique_ptr<QPrinter> printer = CreatePrinterDC();
    if (!printer)
        return 0;
    const BrowserSettings& options = GetBrowserSettings();
    const PrinterMetrics metrics = MetricsOf(*printer);
    PrintPlacement placement { xScale, yScale, options.printTop, options.printBottom, options.printLeft,
        options.printRight, options.printHeader ? metrics.dpiY : 0 };
    const platform::RECT rect = ComputePrintRect(metrics, placement, layout, picture.width(), picture.height());
    const std::string documentName = PrintJobName(path, false);
    JobWindow window(*printer, documentName);
    int result = 1;
    for (int copy = 0, copies = Copies(); copy < copies && window.KeepGoing(); ++copy) {
        printer->setDocName(QString::fromStdString(documentName));
        QPainter dc;
        if (!dc.begin(printer.get()))
            return kErrorPrintingFile;
        if (options.printHeader)
            PrintHeader(dc, metrics, 1, path);
        result = DrawDibToRect(dc, rect, rect, 0, true, picture);
        if (!window.KeepGoing())
            printer->abort();
        dc.end();
    }
    return result;
}

int PrintImageWithLayout(platform::HGLOBAL dib, std::string path)
{
    if (!dib)
        return 1;
    const BrowserSettings& options = GetBrowserSettings();
    const int layout = PrintLayoutOfOption(options.printOption);
    return PrintImage(dib, layout, options.printXScale, options.printYScale, std::move(path));
}

int PrintMemoryBitmap(const std::string& path, const QImage* source, int x, int y, int width, int height)
{
    std::unique_ptr<QPrinter> printer = CreatePrinterDC();
    if (!printer)
        return kErrorPrintingFile;
    const std::string documentName = PrintJobName(path, true);
    printer->setDocName(QString::fromStdString(documentName));
    QPainter dc;
    if (!dc.begin(printer.get()))
        return kErrorPrintingFile;
    JobWindow window(*printer, documentName);
    for (int copy = 0, copies = Copies(); copy < copies && window.KeepGoing(); ++copy) {
        if (copy > 0)
            printer->newPage();
        if (source)
            dc.drawImage(QRect(x, y, width, height), *source, QRect(0, 0, width, height));
    }
    if (!window.KeepGoing())
        printer->abort();
    dc.end();
    return 0;
}

bool PrinterSetup(QWidget* owner)
{
    std::unique_ptr<QPrinter> printer = CreatePrinterDC();
    if (!printer)
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // The print dialog lists the printers (and printing to a file) and holds their paper and
    // orientation; which pages and how many copies are the printing commands' own choice.
    QPrintDialog dialog(printer.get(), owner);
    dialog.setWindowTitle("Print Setup");
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    EngineSettings& settings = GetEngineSettings();
    const bool toFile = printer->outputFormat() == QPrinter::PdfFormat && !printer->outputFileName().isEmpty();
    settings.printerName = toFile ? std::string() : printer->printerName().toStdString();
    settings.printerFile = toFile ? printer->outputFileName().toStdString() : std::string();
    const QPageLayout layout = printer->pageLayout();
    settings.printerPaper = layout.pageSize().id();
    settings.printerOrientation = layout.orientation() == QPageLayout::Landscape ? 2 : 1;
    return true;
}

// ---- the "Print" sheet ----

CPrint1Dlg::CPrint1Dlg(QWidget* parent)
    : CPropertyPage("General", 30302, parent)
    , copies_(new QSpinBox(this))
    , headers_(new QCheckBox("Print &headers", this))
{
    auto* layout = new QGridLayout(this);
    auto* copiesLabel = new QLabel("&Copies:", this);
    copiesLabel->setBuddy(copies_);
    copies_->setObjectName("3714");
    copies_->setRange(1, std::numeric_limits<std::int16_t>::max());
    copies_->setValue(1);
    headers_->setObjectName("3615");
    headers_->setChecked(GetBrowserSettings().printHeader != 0);
    auto* setup = new QPushButton("Setup...", this);
    setup->setObjectName("3712");
    layout->addWidget(copiesLabel, 0, 0);
    layout->addWidget(copies_, 0, 1);
    layout->addWidget(headers_, 1, 0, 1, 2);
    layout->addWidget(setup, 2, 0);
    layout->setRowStretch(3, 1);
    connect(setup, &QPushButton::clicked, this, [this] { PrinterSetup(this); });
    connect(copies_, &QSpinBox::valueChanged, this, [this] { SetModified(); });
    connect(headers_, &QCheckBox::clicked, this, [this] { SetModified(); });
}

void CPrint1Dlg::OnOK()
{
    GetEngineSettings().printCopies = static_cast<std::int16_t>(copies_->value());
    GetBrowserSettings().printHeader = headers_->isChecked() ? 1 : 0;
}

CPrint2Dlg::CPrint2Dlg(QWidget* parent)
    : CPropertyPage("Image", 30303, parent)
{
    const BrowserSettings& s = GetBrowserSettings();
    const double values[6] = { s.printTop, s.printBottom, s.printLeft, s.printRight, s.printXScale, s.printYScale };
    std::copy(std::begin(values), std::end(values), values_);
    auto* layout = new QGridLayout(this);
    const char* radioTexts[4] = { "&Best fit", "Stretch to &page", "&Margins", "&Scale" };
    for (int i = 0; i < 4; ++i) {
        radios_[i] = new QRadioButton(radioTexts[i], this);
        radios_[i]->setObjectName(QString::number(kPrintOptionBestFit + i));
        layout->addWidget(radios_[i], i, 0);
        connect(radios_[i], &QRadioButton::clicked, this, [this] {
            EnableForLayout();
            SetModified();
        });
    }
    const std::uint16_t option = s.printOption;
    const int chosen = option >= kPrintOptionBestFit && option <= kPrintOptionScale ? option - kPrintOptionBestFit : 0;
    radios_[chosen]->setChecked(true);
    const char* labelTexts[6] = { "&Top:", "B&ottom:", "&Left:", "&Right:", "&X axis:", "&Y axis:" };
    const int ids[6] = { 3858, 3859, 3860, 3861, 3706, 3708 };
    for (int i = 0; i < 6; ++i) {
        labels_[i] = new QLabel(labelTexts[i], this);
        edits_[i] = new QLineEdit(QString::number(values_[i]), this);
        edits_[i]->setObjectName(QString::number(ids[i]));
        labels_[i]->setBuddy(edits_[i]);
        layout->addWidget(labels_[i], i, 1);
        layout->addWidget(edits_[i], i, 2);
        connect(edits_[i], &QLineEdit::textEdited, this, [this] { SetModified(); });
    }
    EnableForLayout();
}

int CPrint2Dlg::layout() const
{
    for (int i = 0; i < 4; ++i)
        if (radios_[i]->isChecked())
            return i;
    return 0;
}

void CPrint2Dlg::EnableForLayout()
{
    // The margin edits serve the margins layout, the scale edits the scale layout.
    const int chosen = layout();
    for (int i = 0; i < 6; ++i) {
        const bool on = i < 4 ? chosen == 2 : chosen == 3;
        edits_[i]->setEnabled(on);
        labels_[i]->setEnabled(on);
    }
}

bool CPrint2Dlg::OnKillActive()
{
    for (int i = 0; i < 6; ++i) {
        const std::string text = edits_[i]->text().toStdString();
        if (platform::CheckFloatText(text, -std::numeric_limits<float>::max(), std::numeric_limits<float>::max())
            != platform::kNumberValid) {
            platform::MessageBox("Please enter a number.");
            edits_[i]->setFocus();
            return false;
        }
        values_[i] = platform::ReadFloatText(text);
    }
    return true;
}

void CPrint2Dlg::OnOK()
{
    BrowserSettings& s = GetBrowserSettings();
    s.printTop = float(values_[0]);
    s.printBottom = float(values_[1]);
    s.printLeft = float(values_[2]);
    s.printRight = float(values_[3]);
    s.printXScale = float(values_[4]);
    s.printYScale = float(values_[5]);
    s.printOption = static_cast<std::uint16_t>(kPrintOptionBestFit + layout());
}

bool RunPrintSheet(QWidget* owner)
{
    constexpr unsigned kPrintCaption = 41021;
    CPropertySheet sheet(QString::fromStdString(LoadResCString(kPrintCaption)), owner);
    sheet.AddPage(new CPrint1Dlg(&sheet));
    sheet.AddPage(new CPrint2Dlg(&sheet));
    return sheet.DoModal() == 1;
}

namespace {

[[maybe_unused]] const bool kInstalled = (SetPrintServices({ CreatePrinterDC, MetricsOf, PrintMemoryBitmap, PrinterSetup,
                                              RunPrintSheet, PrintImageWithLayout }),
    true);

} // namespace

} // namespace engine
