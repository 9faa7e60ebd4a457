// The modeless Photo Print dialog: open documents printed as photos, one to a page, two 4 x 6
// or four 3.5 x 5 inch photos to a page, or as contact sheets, with a preview of the page.
#pragma once

#include "engine/browser/Printing.h"
#include "platform/gdi.h"

#include <QDialog>
#include <QImage>

#include <functional>
#include <vector>

class QLabel;
class QPainter;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace engine {

class CImageDoc;

class CPhotoPrintDlg : public QDialog {
    Q_OBJECT
public:
    // Takes the list (not the documents); the dialog deletes itself when its window closes.
    CPhotoPrintDlg(QWidget* parent, std::vector<CImageDoc*> documents);
    ~CPhotoPrintDlg() override;

    bool OnInitDialog();
    void OnLayout(int layout);
    void OnFit(int fit);
    void OnNextPage();
    void OnPreviousPage();
    void OnPrinterSetup();
    // Print (3): the current page.
    void OnPrint();
    // Print All (1): every page in turn; the window closes when all are printed.
    void OnOK();
    // Close (2): stops Print All after its current page, else closes the window.
    void OnCancel();
    // The page whose first document is first; 0, or the id of the error text.
    int PrintPage(int first);
    void Preview();

    int copies = 1;
    int layout = 0;
    int fit = 1;
    int firstIndex = 0;
    int pageCount = 0;
    int currentPage = 0;
    int printing = 0;
    const std::vector<CImageDoc*>& documents() const { return documents_; }
    const QImage& previewBitmap() const { return preview_; }

    void accept() override { OnOK(); }
    void reject() override { OnCancel(); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Forget();
    void PrinterInformation();
    void CountPages();
    void ReadControls();
    void StoreChoices();
    void DocumentClosing(CImageDoc* document);
    // Draws the page's pictures; map turns a sheet rectangle into the painter's.
    void RenderPage(QPainter& dc, const PrinterMetrics& printer, int first,
        const std::function<platform::RECT(const platform::RECT&)>& map) const;

    std::vector<CImageDoc*> documents_;
    QImage preview_;
    QWidget* frame_ = nullptr;
    QLabel* pageText_ = nullptr;
    QLabel* orientation_ = nullptr;
    QLabel* paperSize_ = nullptr;
    QLabel* resolution_ = nullptr;
    QSpinBox* copiesEdit_ = nullptr;
    QRadioButton* layouts_[4] {};
    QRadioButton* fits_[2] {};
    QPushButton* close_ = nullptr;
    int listener_ = 0;
};

// The open documents in the document template's order.
std::vector<CImageDoc*> OpenDocumentList();

// The one Photo Print dialog, null while none is open.
CPhotoPrintDlg* PhotoPrintDialog();
// Opens the dialog over the documents unless one is open or the list is empty; the new dialog
// or null.
CPhotoPrintDlg* OpenPhotoPrint(QWidget* parent, std::vector<CImageDoc*> documents);

} // namespace engine
