// The Photo Print dialog and its two openers.
#include "engine/dialogs/ui/CPhotoPrintDlg.h"

#include "engine/core/DibImage.h"
#include "engine/core/EngineSettings.h"
#include "engine/core/Utilities.h"
#include "engine/core/ui/DibImageUi.h"
#include "engine/dialogs/ui/PhotoPrintLayout.h"
#include "engine/document/CEngineApp.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/DocTemplate.h"
#include "engine/document/DocumentEvents.h"
#include "engine/res/resource.h"
#include "engine/ui/AdjustmentInputGuard.h"
#include "engine/ui/CMainFrame.h"
#include "engine/ui/FrameDialogs.h"
#include "engine/ui/PrintServices.h"
#include "platform/msgbox.h"
#include "platform/profile.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace engine {

using platform::RECT;

namespace {

constexpr unsigned kDpiText = 47999;
constexpr unsigned kPaperText = 48000;
constexpr unsigned kPortraitText = 48001;
constexpr unsigned kLandscapeText = 48002;
constexpr unsigned kNoPrinterText = 48003;
constexpr unsigned kPageOfText = 48055;
constexpr unsigned kCancelText = 65211;
constexpr unsigned kCloseText = 65212;
constexpr unsigned kJobNames[4] = { 0, 48004, 48005, 48006 };
constexpr int kMaxCopies = 32767;
const char* const kLayoutKey = "photo print layout";
const char* const kFitKey = "photo print scale";

CPhotoPrintDlg*& TheDialog()
{
    static CPhotoPrintDlg* dialog = nullptr;
    return dialog;
}

QString ResText(unsigned id) { return QString::fromStdString(LoadResCString(id)); }

// The preview frame shows the dialog's preview bitmap.
class PreviewFrame : public QWidget {
public:
    PreviewFrame(const CPhotoPrintDlg& dialog, QWidget* parent)
        : QWidget(parent)
        , dialog_(dialog)
    {
        setObjectName("1366");
        setFixedSize(240, 300);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter dc(this);
        dc.drawImage(0, 0, dialog_.previewBitmap());
    }

private:
    const CPhotoPrintDlg& dialog_;
};

} // namespace

CPhotoPrintDlg::CPhotoPrintDlg(QWidget* parent, std::vector<CImageDoc*> documents)
    : QDialog(parent)
    , documents_(std::move(documents))
{
    setObjectName("386");
    setWindowTitle("Photo Print");
    setAttribute(Qt::WA_DeleteOnClose);
    // It lays out and prints the pictures as they are and changes none of them.
    MarkInputEffect(this, InputEffect::ChangesNothing);
    const std::string def = LoadResCString(res::IDS_DEFAULT_SECTION);
    layout = platform::GetProfileInt(def, kLayoutKey, 0);
    if (layout < kPhotoFullPage || layout > kPhotoContactSheet)
        layout = kPhotoFullPage;
    fit = platform::GetProfileInt(def, kFitKey, 1) == 0 ? kPhotoCropToFit : kPhotoScaleToFit;
    listener_ = AddDocumentClosingListener([this](CImageDoc* document) { DocumentClosing(document); });

    auto* top = new QHBoxLayout(this);
    auto* group = new QGroupBox("Print Layout", this);
    auto* groupLayout = new QVBoxLayout(group);
    auto* layoutGroup = new QButtonGroup(this);
    const char* layoutTexts[4] = { "Full Page", "4 x 6", "3.5 x 5", "Contact Sheet" };
    for (int i = 0; i < 4; ++i) {
        layouts_[i] = new QRadioButton(layoutTexts[i], group);
        layouts_[i]->setObjectName(QString::number(980 + i));
        groupLayout->addWidget(layouts_[i]);
        layoutGroup->addButton(layouts_[i]);
        connect(layouts_[i], &QRadioButton::clicked, this, [this, i] { OnLayout(i); });
    }
    auto* line = new QFrame(group);
    line->setFrameShape(QFrame::HLine);
    groupLayout->addWidget(line);
    const char* fitTexts[2] = { "Crop to fit", "Scale to fit" };
    for (int i = 0; i < 2; ++i) {
        fits_[i] = new QRadioButton(fitTexts[i], group);
        fits_[i]->setObjectName(QString::number(8759 + i));
        groupLayout->addWidget(fits_[i]);
        connect(fits_[i], &QRadioButton::clicked, this, [this, i] { OnFit(i); });
    }
    // The fit buttons are a group of their own.
    auto* fitGroup = new QButtonGroup(this);
    fitGroup->addButton(fits_[0]);
    fitGroup->addButton(fits_[1]);
    groupLayout->addStretch();
    top->addWidget(group);

    auto* middle = new QVBoxLayout;
    frame_ = new PreviewFrame(*this, this);
    middle->addWidget(frame_);
    auto* pages = new QHBoxLayout;
    auto* previous = new QPushButton(style()->standardIcon(QStyle::SP_ArrowLeft), "", this);
    previous->setObjectName("1504");
    auto* next = new QPushButton(style()->standardIcon(QStyle::SP_ArrowRight), "", this);
    next->setObjectName("1505");
    auto* under = new QLabel(this);
    under->setObjectName("1509");
    pageText_ = new QLabel(this);
    pageText_->setObjectName("1511");
    pages->addWidget(previous);
    pages->addWidget(under);
    pages->addWidget(pageText_, 1, Qt::AlignCenter);
    pages->addWidget(next);
    middle->addLayout(pages);
    top->addLayout(middle);
    connect(previous, &QPushButton::clicked, this, &CPhotoPrintDlg::OnPreviousPage);
    connect(next, &QPushButton::clicked, this, &CPhotoPrintDlg::OnNextPage);

    auto* right = new QVBoxLayout;
    auto* setup = new QPushButton("Printer Setup...", this);
    setup->setObjectName("3712");
    connect(setup, &QPushButton::clicked, this, &CPhotoPrintDlg::OnPrinterSetup);
    right->addWidget(setup);
    for (auto [label, id] : { std::pair { &paperSize_, "1506" }, { &resolution_, "1507" }, { &orientation_, "1508" } }) {
        *label = new QLabel(this);
        (*label)->setObjectName(id);
        right->addWidget(*label);
    }
    auto* copiesRow = new QHBoxLayout;
    copiesRow->addWidget(new QLabel("Copy:", this));
    copiesEdit_ = new QSpinBox(this);
    copiesEdit_->setObjectName("3714");
    copiesEdit_->setRange(1, kMaxCopies);
    copiesRow->addWidget(copiesEdit_);
    right->addLayout(copiesRow);
    right->addStretch();
    auto* print = new QPushButton("Print", this);
    print->setObjectName("3");
    auto* printAll = new QPushButton("Print All", this);
    printAll->setObjectName("1");
    close_ = new QPushButton(ResText(kCloseText), this);
    close_->setObjectName("2");
    for (QPushButton* button : { print, printAll, close_ })
        right->addWidget(button);
    connect(print, &QPushButton::clicked, this, &CPhotoPrintDlg::OnPrint);
    connect(printAll, &QPushButton::clicked, this, &CPhotoPrintDlg::OnOK);
    connect(close_, &QPushButton::clicked, this, &CPhotoPrintDlg::OnCancel);
    top->addLayout(right);
}

CPhotoPrintDlg::~CPhotoPrintDlg() { Forget(); }

void CPhotoPrintDlg::Forget()
{
    // From the closing on, the dialog is no longer the open one and keeps no documents.
    RemoveDocumentClosingListener(listener_);
    listener_ = 0;
    documents_.clear();
    if (TheDialog() == this)
        TheDialog() = nullptr;
}

void CPhotoPrintDlg::closeEvent(QCloseEvent* event)
{
    // The close box acts as Close: it stops Print All first.
    if (printing) {
        printing = 0;
        event->ignore();
        return;
    }
    event->accept();
    Forget();
}

bool CPhotoPrintDlg::OnInitDialog()
{
    PrinterInformation();
    layouts_[layout]->setChecked(true);
    fits_[fit]->setChecked(true);
    copiesEdit_->setValue(std::clamp(copies, 1, kMaxCopies));
    CountPages();
    Preview();
    return true;
}

void CPhotoPrintDlg::ReadControls()
{
    for (int i = 0; i < 4; ++i)
        if (layouts_[i]->isChecked())
            layout = i;
    fit = fits_[0]->isChecked() ? kPhotoCropToFit : kPhotoScaleToFit;
    copies = copiesEdit_->value();
}

void CPhotoPrintDlg::CountPages()
{
    pageCount = PhotoPrintPageCount(static_cast<int>(documents_.size()), layout);
    currentPage = std::clamp(currentPage, 0, std::max(0, pageCount - 1));
    firstIndex = currentPage * PhotoPrintCapacity(layout);
}

void CPhotoPrintDlg::PrinterInformation()
{
    const PrintServices& services = GetPrintServices();
    std::unique_ptr<QPrinter> printer = services.createPrinter ? services.createPrinter() : nullptr;
    if (!printer)
        return;
    const PrinterMetrics p = services.metricsOf(*printer);
    const int orientation = printer->pageLayout().orientation() == QPageLayout::Landscape ? 2 : 1;
    GetEngineSettings().printerOrientation = orientation;
    paperSize_->setText(QString::asprintf(LoadResCString(kPaperText).c_str(), double(p.physicalWidth) / p.dpiX,
        double(p.physicalHeight) / p.dpiY));
    resolution_->setText(QString::asprintf(LoadResCString(kDpiText).c_str(), unsigned(p.dpiX)));
    orientation_->setText(ResText(orientation == 1 ? kPortraitText : kLandscapeText));
}

void CPhotoPrintDlg::RenderPage(QPainter& dc, const PrinterMetrics& printer, int first,
    const std::function<RECT(const RECT&)>& map) const
{
    const int n = static_cast<int>(documents_.size());
    const int count = layout == kPhotoFullPage ? 1 : std::min(PhotoPrintCapacity(layout), n - first);
    const int orientation = GetEngineSettings().printerOrientation;
    int pictures = 0;
    for (int i = 0; i < count && first + i < n; ++i) {
        CImageDoc* document = documents_[first + i];
        CImageDoc* flat = document->GetFlattenedCopy();
        if (!flat)
            continue;
        if (const CDibImage* image = flat->GetActiveImage(); image && image->HasDib()) {
            // The contact sheet closes up behind documents without a picture; the other layouts
            // keep each document's place.
            const int k = layout == kPhotoContactSheet ? pictures : i;
            const RECT place = PhotoPlace(printer, layout, orientation, k);
            const PhotoDrawing drawing = PhotoDrawRects(image->width, image->height, place, fit);
            const RECT dest = map(drawing.dest);
            Draw(*image, dc, &dest, drawing.partial ? &drawing.source : nullptr);
            ++pictures;
        }
        if (flat != document)
            delete flat;
    }
}

void CPhotoPrintDlg::Preview()
{
    if (preview_.size() != frame_->size())
        preview_ = QImage(frame_->size(), QImage::Format_RGB32);
    preview_.fill(palette().color(QPalette::Button));
    const PrintServices& services = GetPrintServices();
    if (std::unique_ptr<QPrinter> printer = services.createPrinter ? services.createPrinter() : nullptr) {
        const PrinterMetrics p = services.metricsOf(*printer);
        const RECT page = FitRectToAspect({ 0, 0, preview_.width(), preview_.height() }, p.physicalWidth, p.physicalHeight);
        QPainter dc(&preview_);
        dc.fillRect(page.left, page.top, page.right - page.left, page.bottom - page.top, Qt::white);
        const double scale = double(p.physicalWidth) / std::max(1, int(page.right - page.left));
        if (pageCount != 0)
            RenderPage(dc, p, firstIndex, [&](const RECT& r) { return MapToPreview(r, page, scale); });
    }
    pageText_->setText(QString::asprintf(LoadResCString(kPageOfText).c_str(), currentPage + 1, pageCount));
    frame_->update();
}

int CPhotoPrintDlg::PrintPage(int first)
{
    const PrintServices& services = GetPrintServices();
    std::unique_ptr<QPrinter> printer = services.createPrinter ? services.createPrinter() : nullptr;
    if (!printer || !services.printMemoryBitmap)
        return kNoPrinterText;
    const PrinterMetrics p = services.metricsOf(*printer);
    printer.reset();
    QImage sheet(p.physicalWidth, p.physicalHeight, QImage::Format_RGB32);
    if (sheet.isNull())
        return kNoPrinterText;
    sheet.fill(Qt::white);
    {
        QPainter dc(&sheet);
        RenderPage(dc, p, first, [](const RECT& r) { return r; });
    }
    // The sheet's corner lies before the printable area, where the printer's drawing starts.
    const std::string name = kJobNames[layout] ? LoadResCString(kJobNames[layout]) : std::string();
    return services.printMemoryBitmap(name, &sheet, -p.offsetX, -p.offsetY, p.physicalWidth, p.physicalHeight);
}

void CPhotoPrintDlg::StoreChoices()
{
    const std::string def = LoadResCString(res::IDS_DEFAULT_SECTION);
    platform::WriteProfileInt(def, kLayoutKey, layout);
    platform::WriteProfileInt(def, kFitKey, fit);
    GetEngineSettings().printCopies = static_cast<std::int16_t>(std::clamp(copies, 1, kMaxCopies));
}

void CPhotoPrintDlg::OnLayout(int chosen)
{
    ReadControls();
    layout = chosen;
    currentPage = 0;
    CountPages();
    Preview();
}

void CPhotoPrintDlg::OnFit(int chosen)
{
    ReadControls();
    fit = chosen;
    Preview();
}

void CPhotoPrintDlg::OnNextPage()
{
    if (currentPage + 1 >= pageCount)
        return;
    ++currentPage;
    firstIndex = currentPage * PhotoPrintCapacity(layout);
    Preview();
}

void CPhotoPrintDlg::OnPreviousPage()
{
    if (currentPage <= 0)
        return;
    --currentPage;
    firstIndex = currentPage * PhotoPrintCapacity(layout);
    Preview();
}

void CPhotoPrintDlg::OnPrinterSetup()
{
    const PrintServices& services = GetPrintServices();
    if (services.printerSetup && services.printerSetup(this)) {
        PrinterInformation();
        Preview();
    }
}

void CPhotoPrintDlg::OnPrint()
{
    ReadControls();
    if (pageCount == 0)
        return;
    StoreChoices();
    if (const int result = PrintPage(firstIndex))
        platform::MessageBox(LoadResCString(result));
}

void CPhotoPrintDlg::OnOK()
{
    ReadControls();
    if (pageCount == 0)
        return;
    StoreChoices();
    printing = 1;
    close_->setText(ResText(kCancelText));
    for (int p = 0; p < pageCount; ++p) {
        if (const int result = PrintPage(p * PhotoPrintCapacity(layout))) {
            platform::MessageBox(LoadResCString(result));
            printing = 0;
            break;
        }
        QApplication::processEvents();
        if (!printing)
            break;
    }
    if (!printing) {
        close_->setText(ResText(kCloseText));
        return;
    }
    printing = 0;
    close();
}

void CPhotoPrintDlg::OnCancel()
{
    if (printing) {
        printing = 0;
        return;
    }
    close();
}

void CPhotoPrintDlg::DocumentClosing(CImageDoc* document)
{
    // A closed document leaves the list, so no page draws it after it is freed.
    const auto end = std::remove(documents_.begin(), documents_.end(), document);
    if (end == documents_.end())
        return;
    documents_.erase(end, documents_.end());
    CountPages();
    Preview();
}

std::vector<CImageDoc*> OpenDocumentList()
{
    std::vector<CImageDoc*> documents;
    if (CEngineApp* app = TheEngineApp(); app && app->docTemplate())
        for (const auto& each : app->docTemplate()->documents())
            documents.push_back(each.get());
    return documents;
}

CPhotoPrintDlg* PhotoPrintDialog() { return TheDialog(); }

CPhotoPrintDlg* OpenPhotoPrint(QWidget* parent, std::vector<CImageDoc*> documents)
{
    if (TheDialog() || documents.empty())
        return nullptr;
    TheDialog() = new CPhotoPrintDlg(parent, std::move(documents));
    TheDialog()->OnInitDialog();
    TheDialog()->show();
    return TheDialog();
}

namespace {

void RunPhotoPrint(CMainFrame& frame) { OpenPhotoPrint(&frame, OpenDocumentList()); }

// The command opens nothing without a document or while its dialog is open: it is greyed then.
bool PhotoPrintCanOpen(CMainFrame&) { return !TheDialog() && !OpenDocumentList().empty(); }

[[maybe_unused]] const bool kInstalled = (SetFrameDialogCommand(8836, { RunPhotoPrint, PhotoPrintCanOpen }), true);

} // namespace

} // namespace engine
