// Printing pictures to PDF files: the placed picture, the header line, page pictures with their
// copies, jobs that cannot start, no printer at all, and the two pages of the "Print" sheet.
#include "engine/browser/ui/PrintJobs.h"

#include "engine/core/BrowserSettings.h"
#include "engine/core/EngineSettings.h"
#include "engine/core/FileTypes.h"
#include "engine/core/ui/DibPaint.h"
#include "engine/ui/CMainFrame.h"
#include "engine/ui/EngineWindows.h"
#include "engine/ui/PrintServices.h"
#include "platform/memory.h"

#include "../../pdf_printer.h"
#include "tests/engine/ui/focused_document.h"
#include "widget_test.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>

#include <sstream>

using namespace engine;
using enginetest::CommandOutput;
using enginetest::PdfPages;
using enginetest::PdfPrinters;

namespace {

// Prints small pictures into PDF files and reads the files back, as text, as a list of images or
// as a rendered page, to check what reached the paper. The printer comes from a replaceable
// factory: PdfPrinters supplies PDF printers and counts their jobs, while other tests put in
// factories that give none or one that cannot write. Print settings are global, so the fixture
// sets them before each test and resets them afterwards. Printing windows and sheets run event
// loops inside the call, so whatever answers them is set up before the call. The last tests work
// on the sheet's two pages.
class PrintJobsTest : public enginetest::WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        GetBrowserSettings() = BrowserSettings {};
        GetEngineSettings().printCopies = 1;
    }
    void TearDown() override
    {
        GetEngineSettings().printCopies = 0;
        GetBrowserSettings() = BrowserSettings {};
        WidgetTest::TearDown();
    }
    // A picture red in its left half and blue in its right half, as a packed DIB.
    static platform::HGLOBAL TwoColourDib(int width, int height)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::blue);
        // The painter is a temporary and ends with this statement, so the image is finished before
        // it is read for the DIB. The caller owns the returned handle and releases it with
        // GlobalFree.
        QPainter(&image).fillRect(0, 0, width / 2, height, Qt::red);
        return DibFromBitmap(image, nullptr);
    }
    static bool Near(QRgb pixel, QColor colour)
    {
        // Each channel may be off by up to 39, which leaves room for small colour changes on the
        // way through the PDF while red, blue and white stay apart.
        return std::abs(qRed(pixel) - colour.red()) < 40 && std::abs(qGreen(pixel) - colour.green()) < 40
            && std::abs(qBlue(pixel) - colour.blue()) < 40;
    }
};

TEST_F(PrintJobsTest, BestFitWithHeadersLandsWhereThePlacementSays)
{
    constexpr int dpi = 100;
    PdfPrinters printers("bestfit", dpi);
    platform::HGLOBAL dib = TwoColourDib(1000, 500);
    GetBrowserSettings().printHeader = 1;
    GetBrowserSettings().printOption = kPrintOptionBestFit;
    const std::string path = "/pictures/summer/wide_picture.png";
    // The result is the number of rows of the source picture, not its height on paper.
    EXPECT_EQ(PrintImageWithLayout(dib, path), 500);
    ASSERT_EQ(printers.jobs(), 1);
    const std::string pdf = printers.job(1);

    const std::string text = CommandOutput("pdftotext -layout '" + pdf + "' -");
    const std::string date = QLocale().toString(QDate::currentDate(), QLocale::ShortFormat).toStdString();
    EXPECT_NE(text.find("Date: " + date), std::string::npos) << text;
    EXPECT_NE(text.find("wide_picture.png"), std::string::npos) << text;
    EXPECT_EQ(text.find("summer"), std::string::npos) << "only the file name is printed";
    EXPECT_NE(text.find("Page: 1"), std::string::npos) << text;

    const std::string images = CommandOutput("pdfimages -list '" + pdf + "'");
    int count = 0, width = 0, height = 0;
    std::istringstream lines(images);
    for (std::string line; std::getline(lines, line);) {
        int page, num, w, h;
        // Only table rows begin with two numbers, so the title and the dashes fall out here. The
        // word skipped by %*s is the type column before width and height.
        if (std::sscanf(line.c_str(), "%d %d %*s %d %d", &page, &num, &w, &h) == 4) {
            ++count;
            width = w;
            height = h;
        }
    }
    // One image of 1000 by 500 means that the picture went into the PDF whole and in its own
    // resolution; the fitting is left to the placement.
    EXPECT_EQ(count, 1) << images;
    EXPECT_EQ(width, 1000);
    EXPECT_EQ(height, 500);

    // Letter at 100 dpi with quarter-inch margins: the printable area starts at (25, 25).
    QPrinter probe;
    // A second printer from the same source, used only for its metrics. The job count was checked
    // before, and nothing is printed on this one.
    const std::unique_ptr<QPrinter> printer = printers.make();
    const PrinterMetrics metrics = MetricsOf(*printer);
    EXPECT_EQ(metrics.offsetX, 25);
    // The full sheet with its margins: 8.5 inches at 100 dpi.
    EXPECT_EQ(metrics.physicalWidth, 850);
    const platform::RECT r = ComputePrintRect(metrics, { 1, 1, 0, 0, 0, 0, dpi }, kPrintBestFit, 1000, 500);
    const QImage page = enginetest::PdfPage(pdf, 1, dpi);
    ASSERT_FALSE(page.isNull());
    // The rectangle counts from the printable area and the rendered page from the paper's corner,
    // so the offsets are added. The page is rendered at the printer's dpi, so one unit is one
    // pixel.
    const int left = r.left + metrics.offsetX, top = r.top + metrics.offsetY;
    const int right = r.right + metrics.offsetX, bottom = r.bottom + metrics.offsetY;
    // Samples lie 3 pixels inside the edges and 4 outside, clear of smoothed borders. The pair
    // around the centre finds the change from red to blue, which shows that the whole width was
    // scaled evenly.
    EXPECT_TRUE(Near(page.pixel(left + 3, top + 3), Qt::red));
    EXPECT_TRUE(Near(page.pixel(right - 3, bottom - 3), Qt::blue));
    EXPECT_TRUE(Near(page.pixel((left + right) / 2 - 3, (top + bottom) / 2), Qt::red));
    EXPECT_TRUE(Near(page.pixel((left + right) / 2 + 3, (top + bottom) / 2), Qt::blue));
    EXPECT_TRUE(Near(page.pixel(left + 3, top - 4), Qt::white));
    EXPECT_TRUE(Near(page.pixel(right - 3, bottom + 4), Qt::white));
    platform::GlobalFree(dib);
}

// Half of 200 by 100 is 100 by 50, so the picture covers x from 25 to 125 and y from 25 to 75. The
// white samples at x = 129 and y = 79 lie just past these edges; a factor rounded to 0 or 1 would
// fail one of the checks.
TEST_F(PrintJobsTest, ScaleLayoutKeepsFractionalFactors)
{
    PdfPrinters printers("scale", 100);
    platform::HGLOBAL dib = TwoColourDib(200, 100);
    GetBrowserSettings().printHeader = 0;
    // The result counts the picture's rows.
    EXPECT_EQ(PrintImage(dib, kPrintScale, 0.5, 0.5, "half.png"), 100);
    const QImage page = enginetest::PdfPage(printers.job(1), 1, 100);
    // 100 x 50 at the printable corner (25, 25).
    EXPECT_TRUE(Near(page.pixel(27, 27), Qt::red));
    EXPECT_TRUE(Near(page.pixel(122, 72), Qt::blue));
    EXPECT_TRUE(Near(page.pixel(129, 72), Qt::white));
    EXPECT_TRUE(Near(page.pixel(122, 79), Qt::white));
    platform::GlobalFree(dib);
}

// The name must give way without pushing out the page number: some of its letters are there, but
// no run of 200.
TEST_F(PrintJobsTest, ALongFileNameIsShortenedInTheHeader)
{
    PdfPrinters printers("longname", 100);
    platform::HGLOBAL dib = TwoColourDib(20, 10);
    GetBrowserSettings().printHeader = 1;
    const std::string name = std::string(1000, 'n') + ".png";
    EXPECT_EQ(PrintImage(dib, kPrintBestFit, 1, 1, "/x/" + name), 10);
    const std::string text = CommandOutput("pdftotext -layout '" + printers.job(1) + "' -");
    EXPECT_NE(text.find("Page: 1"), std::string::npos) << text;
    EXPECT_NE(text.find("nnnnn"), std::string::npos) << text;
    EXPECT_EQ(text.find(std::string(200, 'n')), std::string::npos) << "the name is elided to the band";
    platform::GlobalFree(dib);
}

TEST_F(PrintJobsTest, PagePicturesPrintOncePerCopyInOneJob)
{
    PdfPrinters printers("memory", 100);
    QImage source(300, 200, QImage::Format_RGB32);
    source.fill(Qt::green);
    GetEngineSettings().printCopies = 3;
    // Here 0 means success, while PrintImage returns a count of rows and gives 0 when there is no
    // printer.
    EXPECT_EQ(PrintMemoryBitmap("/tmp/photo.TMP", &source, 0, 0, 300, 200), 0);
    ASSERT_EQ(printers.jobs(), 1);
    // The copies are pages of one job, not three jobs.
    EXPECT_EQ(PdfPages(printers.job(1)), 3);
    // A temporary picture prints under a plain name.
    EXPECT_NE(CommandOutput("pdfinfo '" + printers.job(1) + "'").find("Graphics"), std::string::npos);
    EXPECT_EQ(PrintingDialog(), nullptr) << "the Printing window goes with its job";
}

TEST_F(PrintJobsTest, CancelInThePrintingWindowStopsBeforeTheNextPage)
{
    PdfPrinters printers("cancel", 100);
    QImage source(30, 20, QImage::Format_RGB32);
    GetEngineSettings().printCopies = 5;
    QString shown;
    // The timer is set before the blocking call and fires once the print handles events, when the
    // Printing window is up. The lambda may write to the local string because it runs inside that
    // call.
    QTimer::singleShot(0, [&] {
        ASSERT_NE(PrintingDialog(), nullptr);
        shown = PrintingDialog()->findChild<QLabel*>("8765")->text();
        PrintingDialog()->reject();
    });
    // A cancelled print also returns 0; only PrintingCancelled tells it from a finished one.
    EXPECT_EQ(PrintMemoryBitmap("cats.png", &source, 0, 0, 30, 20), 0);
    EXPECT_EQ(shown, "Printing: cats.png");
    EXPECT_TRUE(PrintingCancelled());
    // The exact number of pages depends on when the cancel is seen, so the test asks only for
    // fewer than 5.
    EXPECT_LT(PdfPages(printers.job(1)), 5);
}

TEST_F(PrintJobsTest, NoPrinterAndJobsThatCannotStart)
{
    SetPrinterFactory([] { return std::unique_ptr<QPrinter>(); });
    platform::HGLOBAL dib = TwoColourDib(20, 10);
    QImage source(10, 10, QImage::Format_RGB32);
    // The two functions report a missing printer differently: 0 rows from PrintImage, an error
    // code from PrintMemoryBitmap.
    EXPECT_EQ(PrintImage(dib, kPrintBestFit, 1, 1, "a.png"), 0);
    EXPECT_EQ(PrintMemoryBitmap("a.png", &source, 0, 0, 10, 10), kErrorPrintingFile);

    // A job whose output cannot be written does not start: reported, not taken for success.
    SetPrinterFactory([] {
        auto printer = std::make_unique<QPrinter>();
        printer->setOutputFormat(QPrinter::PdfFormat);
        // The folder does not exist, so the file cannot be opened and the job fails at its start.
        printer->setOutputFileName(QString(TESS_BUILD_DIR) + "/no such folder/out.pdf");
        return printer;
    });
    EXPECT_EQ(PrintImage(dib, kPrintBestFit, 1, 1, "a.png"), kErrorPrintingFile);
    EXPECT_EQ(PrintMemoryBitmap("a.png", &source, 0, 0, 10, 10), kErrorPrintingFile);
    // Without a picture the result is 1, not the 0 that stands for no printer.
    EXPECT_EQ(PrintImageWithLayout(nullptr, "a.png"), 1);
    // The factory is global; an empty one takes this test's lambda out again before other tests
    // print.
    SetPrinterFactory({});
    platform::GlobalFree(dib);
}

TEST_F(PrintJobsTest, FilePrintInTheEditorPrintsOrSaysWhyNot)
{
    CMainFrame* frame = enginetest::StartEditorFrame();
    ASSERT_TRUE(frame);
    const std::string picture = std::string(TESS_BUILD_DIR) + "/print-from-editor.png";
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(QString::fromStdString(picture)));
    CImageDoc* doc = TheEngineApp()->OpenImageFile(picture, FindImageFileType(picture));
    ASSERT_TRUE(doc);
    enginetest::ShowAndFocus(frame, doc);
    // File > Print..., the sheet confirmed with its OK.
    const auto print = [frame] {
        bool confirmed = false;
        QObject waiting;
        // Registered before the menu is used, because choosing Print does not return until the
        // sheet is closed.
        enginetest::AnswerWhenModal(&waiting, [&confirmed](QDialog& sheet) {
            auto* ok = sheet.findChild<QAbstractButton*>("1");
            // The sheet is recognised by holding both print pages, so another dialog that comes up
            // is not confirmed by mistake.
            confirmed = ok && sheet.findChild<CPrint1Dlg*>() && sheet.findChild<CPrint2Dlg*>();
            if (confirmed)
                QTest::mouseClick(ok, Qt::LeftButton);
            else
                sheet.reject();
        });
        EXPECT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&File", "&Print...\tCtrl+P" }));
        EXPECT_TRUE(confirmed) << "no Print sheet came";
    };
    {
        // The inner block ends this printer source before the next part installs its own factory.
        PdfPrinters printers("editor", 100);
        boxes.clear();
        print();
        EXPECT_EQ(printers.jobs(), 1);
        // The message is only evaluated when the check fails, so front() is not called on an empty
        // list.
        EXPECT_TRUE(boxes.empty()) << boxes.front();
    }
    SetPrinterFactory([] { return std::unique_ptr<QPrinter>(); });
    boxes.clear();
    print();
    EXPECT_EQ(boxes, std::vector<std::string> { "Error printing file" }) << "no printer passed over in silence";
    SetPrinterFactory({});
    StopEngineWithWindows();
}

// Two copies of the picture asked for, and the picture closed through File > Close while the
// Printing window shows: the copies print to the end with the name in their header, from what the
// print took before the picture went.
TEST_F(PrintJobsTest, ThePictureClosedWhileItsCopiesPrintLeavesThePrintWhole)
{
    CMainFrame* frame = enginetest::StartEditorFrame();
    ASSERT_TRUE(frame);
    const std::string picture = std::string(TESS_BUILD_DIR) + "/print-then-close.png";
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(QString::fromStdString(picture)));
    CImageDoc* doc = TheEngineApp()->OpenImageFile(picture, FindImageFileType(picture));
    ASSERT_TRUE(doc);
    enginetest::ShowAndFocus(frame, doc);
    // With the header on, the file name is printed and can be searched for in the PDF's text.
    GetBrowserSettings().printHeader = 1;
    PdfPrinters printers("closed", 100);
    QObject waiting;
    enginetest::AnswerWhenModal(&waiting, [](QDialog& sheet) {
        auto* copies = sheet.findChild<CPrint1Dlg*>()->copiesEdit();
        // The click lands near the left edge, in the text and away from the arrows. Ctrl+A then
        // selects the 1 the page starts with, so that typing 2 replaces it instead of making 12 or
        // 21.
        QTest::mouseClick(copies, Qt::LeftButton, {}, QPoint(4, copies->height() / 2));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), "2");
        QTest::mouseClick(sheet.findChild<QAbstractButton*>("1"), Qt::LeftButton);
    });
    bool closed = false;
    QTimer closing;
    // A repeating timer, since it is not known when the Printing window comes up; ticks before
    // that do nothing.
    closing.setInterval(1);
    QObject::connect(&closing, &QTimer::timeout, [&] {
        if (!PrintingDialog() || closed)
            return;
        // Set before the menu is opened: choosing from it handles events, and another tick in
        // there would try to close the picture a second time.
        closed = true;
        EXPECT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&File", "&Close" }));
    });
    closing.start();
    EXPECT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&File", "&Print...\tCtrl+P" }));
    closing.stop();
    EXPECT_TRUE(closed) << "the Printing window never showed";
    // Shows that the picture was really gone, so doc must not be used from here on.
    EXPECT_EQ(TheEngineApp()->FindOpenDocument(picture), nullptr);
    ASSERT_EQ(printers.jobs(), 1);
    const std::string text = CommandOutput("pdftotext -layout '" + printers.job(1) + "' -");
    EXPECT_NE(text.find("print-then-close.png"), std::string::npos) << text;
    EXPECT_EQ(PrintingDialog(), nullptr) << "the Printing window goes with its job";
    StopEngineWithWindows();
}

TEST_F(PrintJobsTest, TheEditorReachesThePrintingThroughItsServices)
{
    // The table is read as it stands; the test installs nothing, so the entries must already point
    // to the real functions.
    const PrintServices& services = GetPrintServices();
    EXPECT_EQ(services.printMemoryBitmap, &PrintMemoryBitmap);
    EXPECT_EQ(services.printImageWithLayout, &PrintImageWithLayout);
    EXPECT_EQ(services.runPrintSheet, &RunPrintSheet);
}

// The stored 7 copies are ignored on opening, while the header box follows its setting. The spin
// box cuts 40000 to its upper limit, and OnOK writes both values to the settings.
TEST_F(PrintJobsTest, GeneralPageKeepsCopiesAndHeadersOnOK)
{
    GetBrowserSettings().printHeader = 0;
    GetEngineSettings().printCopies = 7;
    CPrint1Dlg page;
    EXPECT_EQ(page.copiesEdit()->value(), 1) << "copies start at 1 on every opening";
    EXPECT_FALSE(page.headersBox()->isChecked());
    page.copiesEdit()->setValue(40000);
    EXPECT_EQ(page.copiesEdit()->value(), 32767);
    page.copiesEdit()->setValue(3);
    page.headersBox()->click();
    EXPECT_TRUE(page.modified());
    page.OnOK();
    EXPECT_EQ(GetEngineSettings().printCopies, 3);
    EXPECT_EQ(GetBrowserSettings().printHeader, 1);
}

// Choosing a layout enables its own edits and disables those of the others, but OnOK stores them
// all: the Y scale of 0.5 is kept although the margins layout is chosen. The X scale was not
// touched and stays 1.5.
TEST_F(PrintJobsTest, ImagePageEnablesTheEditsOfItsLayoutAndKeepsThemOnOK)
{
    GetBrowserSettings().printOption = kPrintOptionScale;
    GetBrowserSettings().printXScale = 1.5f;
    CPrint2Dlg page;
    page.show();
    save(page, "print_image_page.png");
    auto* scaleX = page.findChild<QLineEdit*>("3706");
    auto* top = page.findChild<QLineEdit*>("3858");
    EXPECT_EQ(page.layout(), 3);
    EXPECT_TRUE(scaleX->isEnabled());
    EXPECT_FALSE(top->isEnabled());
    page.findChild<QRadioButton*>("3703")->click();
    EXPECT_FALSE(scaleX->isEnabled());
    EXPECT_TRUE(top->isEnabled());
    top->setText("0.75");
    page.findChild<QLineEdit*>("3708")->setText("0.5");
    // Checks the texts before OnOK stores them. Further down, a text that is no number makes it
    // return false after one message box, which keeps the page from being left.
    ASSERT_TRUE(page.OnKillActive());
    page.OnOK();
    EXPECT_EQ(GetBrowserSettings().printOption, kPrintOptionMargins);
    EXPECT_FLOAT_EQ(GetBrowserSettings().printTop, 0.75f);
    EXPECT_FLOAT_EQ(GetBrowserSettings().printYScale, 0.5f);
    EXPECT_FLOAT_EQ(GetBrowserSettings().printXScale, 1.5f);

    top->setText("abc");
    EXPECT_FALSE(page.OnKillActive());
    EXPECT_EQ(boxes.size(), 1u);
}

// Only the general page is shown before OK, so the copies go from 0 to its starting value of 1.
// The image page was never opened, and its layout setting stays.
TEST_F(PrintJobsTest, SheetKeepsOnlyTheShownPagesOnOK)
{
    GetBrowserSettings().printOption = kPrintOptionScale;
    GetEngineSettings().printCopies = 0;
    QTimer::singleShot(0, [] {
        // RunPrintSheet blocks and hands out no pointer to its sheet, so the sheet is looked up
        // among the top-level windows.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* sheet = qobject_cast<CPropertySheet*>(w); sheet && sheet->isVisible()) {
                EXPECT_EQ(sheet->windowTitle(), "Print");
                sheet->accept();
            }
    });
    EXPECT_TRUE(RunPrintSheet(nullptr));
    EXPECT_EQ(GetEngineSettings().printCopies, 1);
    EXPECT_EQ(GetBrowserSettings().printOption, kPrintOptionScale);
}

} // namespace
