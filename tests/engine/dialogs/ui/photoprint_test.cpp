// Photo Print: page counts and places of the four layouts, pictures cropped or scaled into their
// places, pages and copies printed to PDF, a missing printer, bad profile values and documents
// closed while the dialog is open.
#include "engine/dialogs/ui/CPhotoPrintDlg.h"

#include "engine/core/EngineSettings.h"
#include "engine/core/ui/DibPaint.h"
#include "engine/dialogs/ui/PhotoPrintLayout.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/DocumentEvents.h"
#include "platform/profile.h"
#include "tests/engine/engine_fixture.h"
#include "tests/engine/pdf_printer.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <memory>
#include <tuple>

using namespace engine;
using enginetest::PdfPages;
using enginetest::PdfPrinters;
using platform::RECT;

namespace {

// Tuples give memberwise equality, and gtest prints all four numbers when a comparison fails.
std::tuple<int, int, int, int> Tie(const RECT& r) { return { r.left, r.top, r.right, r.bottom }; }

TEST(PhotoPrintPages, CountsAndPlaces)
{
    // A partly filled page counts as a whole one: five pictures at two a page need 3 pages, 43 at
    // 42 a page need 2, and five at four a page need 2. No pictures means no pages.
    EXPECT_EQ(PhotoPrintPageCount(5, kPhoto4x6), 3);
    EXPECT_EQ(PhotoPrintPageCount(43, kPhotoContactSheet), 2);
    EXPECT_EQ(PhotoPrintPageCount(42, kPhotoContactSheet), 1);
    EXPECT_EQ(PhotoPrintPageCount(5, kPhoto35x5), 2);
    EXPECT_EQ(PhotoPrintPageCount(5, kPhotoFullPage), 5);
    EXPECT_EQ(PhotoPrintPageCount(0, kPhoto4x6), 0);

    // Letter at 300 dpi with a quarter inch of margin all round; the gap is 30.
    const PrinterMetrics p { 2550, 3300, 75, 75, 300, 300 };
    // Each row is layout, orientation, place index and expected rectangle. The fixed sizes are
    // centred on the whole paper, not on the printable area: two 1800 x 1200 places with 60
    // between them are 2460 high, so the top is (3300 - 2460) / 2 = 420 and the second starts at
    // 420 + 1200 + 60 = 1680. Orientation 2 swaps the sides of a place but not the metrics, and
    // turns the contact sheet into 7 columns by 6 rows, so place 7 starts the second row.
    const std::tuple<int, int, int, RECT> cases[] = {
        { kPhotoFullPage, 1, 0, { 75, 75, 2475, 3225 } },
        { kPhoto4x6, 1, 0, { 375, 420, 2175, 1620 } },
        { kPhoto4x6, 1, 1, { 375, 1680, 2175, 2880 } },
        { kPhoto4x6, 2, 0, { 45, 750, 1245, 2550 } },
        { kPhoto4x6, 2, 1, { 1305, 750, 2505, 2550 } },
        { kPhoto35x5, 1, 0, { 195, 120, 1245, 1620 } },
        { kPhoto35x5, 1, 3, { 1305, 1680, 2355, 3180 } },
        { kPhoto35x5, 2, 1, { 1305, 570, 2805, 1620 } },
        // 2400 / 6 - 30 = 370 wide, 3150 / 7 - 30 = 420 high, from the printable corner.
        { kPhotoContactSheet, 1, 0, { 75, 75, 445, 495 } },
        { kPhotoContactSheet, 1, 7, { 475, 525, 845, 945 } },
        { kPhotoContactSheet, 1, 41, { 2075, 2775, 2445, 3195 } },
        { kPhotoContactSheet, 2, 7, { 75, 600, 387, 1095 } },
    };
    for (const auto& [layout, orientation, k, expected] : cases)
        EXPECT_EQ(Tie(PhotoPlace(p, layout, orientation, k)), Tie(expected))
            << "layout " << layout << " orientation " << orientation << " place " << k;
}

TEST(PhotoPrintPages, CropOrScaleIntoThePlace)
{
    const RECT place { 100, 200, 1900, 1400 }; // 6 x 4 inches at 300 dpi
    // Larger than the place: its middle, one picture pixel a printer pixel.
    PhotoDrawing crop = PhotoDrawRects(4000, 3000, place, kPhotoCropToFit);
    EXPECT_TRUE(crop.partial);
    // The surplus is split evenly between both sides: (4000 - 1800) / 2 = 1100 and (3000 - 1200) /
    // 2 = 900.
    EXPECT_EQ(Tie(crop.source), Tie(RECT { 1100, 900, 2900, 2100 }));
    EXPECT_EQ(Tie(crop.dest), Tie(place));
    // Smaller: scaled to fit even when cropping was asked for.
    PhotoDrawing small = PhotoDrawRects(600, 400, place, kPhotoCropToFit);
    EXPECT_FALSE(small.partial);
    // 600 x 400 has the same 3:2 shape as the place, so scaling fills it with no border.
    EXPECT_EQ(Tie(small.dest), Tie(place));
    PhotoDrawing tall = PhotoDrawRects(4000, 3000, place, kPhotoScaleToFit);
    EXPECT_FALSE(tall.partial);
    // The height is the limit: 3000 becomes 1200, so 4000 becomes 1600, and the 200 left over is
    // shared as 100 on each side.
    EXPECT_EQ(Tie(tall.dest), Tie(RECT { 200, 200, 1800, 1400 }));
    // Larger along one axis only: cut there, the whole height kept.
    PhotoDrawing wide = PhotoDrawRects(3000, 600, place, kPhotoCropToFit);
    // Only the width exceeds the place, so (3000 - 1800) / 2 = 600 is cut from each side.
    EXPECT_EQ(Tie(wide.source), Tie(RECT { 600, 0, 2400, 600 }));
    // Coordinates are divided by the scale and then moved by the preview's corner: 100 / 10 + 10 =
    // 20 and 200 / 10 + 20 = 40.
    EXPECT_EQ(Tie(MapToPreview({ 100, 200, 1900, 1400 }, { 10, 20, 230, 300 }, 10.0)), Tie(RECT { 20, 40, 200, 160 }));
}

// Runs the dialog under a fresh QApplication for each test and owns the documents it shows. The
// dialog gets plain pointers, so documents_ has to outlive it.
class PhotoPrint : public enginetest::EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        app_ = std::make_unique<QApplication>(argc_, argv_);
        GetEngineSettings().printerOrientation = 0;
    }
    void TearDown() override
    {
        // The teardown order matters: the dialog goes before the documents it points to, and both
        // go before the QApplication that widgets need. Deleting a null dialog is harmless, so
        // tests that already closed it need no special case.
        delete PhotoPrintDialog();
        // No event loop runs here, so objects waiting on deleteLater are destroyed only when their
        // events are sent by hand.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        documents_.clear();
        // The settings outlive a test, and printing stores the number of copies there.
        GetEngineSettings().printCopies = 0;
        app_.reset();
        EngineFixture::TearDown();
    }
    // A document whose picture is the image.
    CImageDoc* Document(const QImage& image)
    {
        // The picture reaches OnNewDocument through the global settings, so they are filled before
        // the call and the source is set back to 0 after it.
        EngineSettings& s = GetEngineSettings();
        s.newDocumentSource = 99;
        s.newDocumentDib = DibFromBitmap(image.convertToFormat(QImage::Format_RGB32), nullptr);
        documents_.push_back(std::make_unique<CImageDoc>());
        // EXPECT rather than ASSERT, because a fatal gtest assertion can only be used in a
        // function returning void.
        EXPECT_TRUE(documents_.back()->OnNewDocument());
        s.newDocumentSource = 0;
        return documents_.back().get();
    }
    CImageDoc* Plain(int width, int height, QColor colour)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(colour);
        return Document(image);
    }
    std::vector<CImageDoc*> Plains(int count, int width = 40, int height = 30)
    {
        std::vector<CImageDoc*> list;
        for (int i = 0; i < count; ++i)
            list.push_back(Plain(width, height, Qt::darkGreen));
        return list;
    }
    // The dialog takes its starting layout and fit from the profile, so both are written before it
    // is opened. The result is null when the dialog refuses to open.
    CPhotoPrintDlg* Open(std::vector<CImageDoc*> list, int layout, int fit = kPhotoScaleToFit)
    {
        platform::WriteProfileInt("Default", "photo print layout", layout);
        platform::WriteProfileInt("Default", "photo print scale", fit);
        return OpenPhotoPrint(nullptr, std::move(list));
    }
    // Samples only the centre pixel, so the pictures must not be white there, and the page must be
    // rendered at the printer's own resolution for the rectangle to match.
    static bool Inked(const QImage& page, const RECT& r)
    {
        return QColor(page.pixel((r.left + r.right) / 2, (r.top + r.bottom) / 2)) != QColor(Qt::white);
    }

    std::vector<std::unique_ptr<CImageDoc>> documents_;

private:
    // QApplication keeps references to argc and argv, so they must live as long as it does. Being
    // declared before app_, they are destroyed after it.
    int argc_ = 1;
    char name_[5] = "test";
    char* argv_[2] = { name_, nullptr };
    std::unique_ptr<QApplication> app_;
};

TEST_F(PhotoPrint, FiveDocumentsIn4x6PrintThreePagesTheLastInItsUpperPlaceOnly)
{
    PdfPrinters printers("photo4x6", 50);
    CPhotoPrintDlg* dialog = Open(Plains(5), kPhoto4x6);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->pageCount, 3);
    EXPECT_EQ(dialog->findChild<QLabel*>("1511")->text(), "Page 1 of 3");
    EXPECT_EQ(dialog->findChild<QLabel*>("1506")->text(), "8.5 x 11.0");
    EXPECT_EQ(dialog->findChild<QLabel*>("1507")->text(), "50 dpi");
    EXPECT_EQ(dialog->findChild<QLabel*>("1508")->text(), "Portrait");
    dialog->grab().save(QString(TESS_BUILD_DIR) + "/photo_print_4x6.png");
    EXPECT_EQ(OpenPhotoPrint(nullptr, Plains(1)), nullptr) << "one dialog at a time";

    bool closed = false;
    // The signal tells real destruction apart from the dialog merely being unregistered, which
    // happens first.
    QObject::connect(dialog, &QObject::destroyed, [&] { closed = true; });
    dialog->findChild<QPushButton*>("1")->click();
    EXPECT_EQ(PhotoPrintDialog(), nullptr) << "the window goes when every page is printed";
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closed);
    // Print All sends each page as a job of its own, hence three jobs of one page rather than one
    // job of three.
    ASSERT_EQ(printers.jobs(), 3);
    int pages = 0;
    for (int job = 1; job <= 3; ++job)
        pages += PdfPages(printers.job(job));
    EXPECT_EQ(pages, 3);
    EXPECT_NE(enginetest::CommandOutput("pdfinfo '" + printers.job(1) + "'").find("Printing: 4 x 6"), std::string::npos);

    // A new printer from the same factory gives the metrics the dialog printed with, so PhotoPlace
    // yields the same rectangles.
    const PrinterMetrics p = MetricsOf(*printers.make());
    const QImage last = enginetest::PdfPage(printers.job(3), 1, 50);
    ASSERT_FALSE(last.isNull());
    // The fifth picture is alone on page three: the upper place is filled and the lower one stays
    // blank.
    EXPECT_TRUE(Inked(last, PhotoPlace(p, kPhoto4x6, 1, 0)));
    EXPECT_FALSE(Inked(last, PhotoPlace(p, kPhoto4x6, 1, 1)));
    const QImage first = enginetest::PdfPage(printers.job(1), 1, 50);
    EXPECT_TRUE(Inked(first, PhotoPlace(p, kPhoto4x6, 1, 1)));
}

TEST_F(PhotoPrint, ContactSheetOf43DocumentsIsTwoPagesAndPagesStepBackAndForth)
{
    PdfPrinters printers("contact", 30);
    CPhotoPrintDlg* dialog = Open(Plains(43, 8, 6), kPhotoContactSheet);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->pageCount, 2);
    dialog->findChild<QPushButton*>("1505")->click();
    EXPECT_EQ(dialog->currentPage, 1);
    // Page index 1 times 42 places makes 42 the first picture, which is also the last of the 43.
    EXPECT_EQ(dialog->firstIndex, 42);
    dialog->findChild<QPushButton*>("1505")->click();
    EXPECT_EQ(dialog->currentPage, 1) << "no page after the last";
    // Switching the layout goes back to the first page.
    dialog->findChild<QRadioButton*>("980")->click();
    EXPECT_EQ(dialog->currentPage, 0);
    // One picture a page now, so 43 pages. The contact sheet is chosen again below to bring it
    // back to two before printing.
    EXPECT_EQ(dialog->pageCount, 43);
    dialog->findChild<QRadioButton*>("983")->click();
    dialog->findChild<QPushButton*>("1")->click();
    ASSERT_EQ(printers.jobs(), 2);
    EXPECT_EQ(PdfPages(printers.job(1)) + PdfPages(printers.job(2)), 2);
    // The second page holds one picture, in the top-left cell of the printable area.
    const PrinterMetrics p = MetricsOf(*printers.make());
    const QImage second = enginetest::PdfPage(printers.job(2), 1, 30);
    EXPECT_TRUE(Inked(second, PhotoPlace(p, kPhotoContactSheet, 1, 0)));
    EXPECT_FALSE(Inked(second, PhotoPlace(p, kPhotoContactSheet, 1, 1)));
}

TEST_F(PhotoPrint, CropToFitPrintsTheMiddleOfALargePictureOnePixelAPixel)
{
    PdfPrinters printers("crop", 300);
    QImage picture(4000, 3000, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // Green covers exactly the part that cropping should keep, the same rectangle as in
    // CropOrScaleIntoThePlace, so red at a corner would betray a wrong offset. The temporary
    // painter ends with the statement, before the image is used.
    QPainter(&picture).fillRect(1100, 900, 1800, 1200, Qt::green);
    CPhotoPrintDlg* dialog = Open({ Document(picture) }, kPhoto4x6, kPhotoCropToFit);
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QPushButton*>("3")->click();
    ASSERT_EQ(printers.jobs(), 1);
    const QImage page = enginetest::PdfPage(printers.job(1), 1, 300);
    ASSERT_FALSE(page.isNull());
    const RECT place = PhotoPlace(MetricsOf(*printers.make()), kPhoto4x6, 1, 0);
    // Six inches at 300 dpi. The corner checks below rely on this one-to-one size.
    ASSERT_EQ(place.right - place.left, 1800);
    // Two pixels inside each edge. Right and bottom are exclusive, so the last pixel is at -1 and
    // two further in is -3.
    const QPoint corners[] = { { place.left + 2, place.top + 2 }, { place.right - 3, place.top + 2 },
        { place.left + 2, place.bottom - 3 }, { place.right - 3, place.bottom - 3 } };
    // The page is stored compressed: colours come back within a few levels.
    const auto near = [](QRgb pixel, QColor colour) {
        return std::abs(qRed(pixel) - colour.red()) < 40 && std::abs(qGreen(pixel) - colour.green()) < 40
            && std::abs(qBlue(pixel) - colour.blue()) < 40;
    };
    for (QPoint corner : corners)
        EXPECT_TRUE(near(page.pixel(corner), Qt::green)) << corner.x() << "," << corner.y();
    EXPECT_TRUE(near(page.pixel(place.left - 3, place.top + 20), Qt::white));
    EXPECT_NE(dialog, nullptr);
    EXPECT_EQ(PhotoPrintDialog(), dialog) << "Print leaves the window open";
}

TEST_F(PhotoPrint, CopiesPrintEachPageThatManyTimesAndAreClamped)
{
    PdfPrinters printers("copies", 30);
    CPhotoPrintDlg* dialog = Open(Plains(2), kPhotoFullPage);
    auto* copies = dialog->findChild<QSpinBox*>("3714");
    copies->setValue(40000);
    EXPECT_EQ(copies->value(), 32767);
    copies->setValue(0);
    EXPECT_EQ(copies->value(), 1);
    copies->setValue(3);
    dialog->findChild<QPushButton*>("3")->click();
    EXPECT_EQ(GetEngineSettings().printCopies, 3);
    // Print sends only the current page: one job holding three copies of the first document, with
    // nothing from the second.
    ASSERT_EQ(printers.jobs(), 1);
    EXPECT_EQ(PdfPages(printers.job(1)), 3);
    // The default of -1 would show up if the entry were missing.
    EXPECT_EQ(platform::GetProfileInt("Default", "photo print layout", -1), 0);
}

TEST_F(PhotoPrint, BadProfileValuesAndNoPrinter)
{
    // A factory that returns null stands for a machine without a printer.
    SetPrinterFactory([] { return std::unique_ptr<QPrinter>(); });
    CPhotoPrintDlg* dialog = Open(Plains(1), 9, 7);
    ASSERT_NE(dialog, nullptr);
    // Layout 9 and fit 7 are out of range, so the dialog falls back to a full page scaled to fit
    // instead of refusing to open.
    EXPECT_EQ(dialog->layout, kPhotoFullPage);
    EXPECT_EQ(dialog->fit, kPhotoScaleToFit);
    EXPECT_EQ(dialog->findChild<QLabel*>("1506")->text(), "");
    dialog->findChild<QPushButton*>("3")->click();
    dialog->findChild<QPushButton*>("1")->click();
    // One message for each of the two clicks.
    ASSERT_EQ(messages_.size(), 2u);
    EXPECT_EQ(messages_[0], "Can not find printer. Please check installed/default printers.");
    EXPECT_EQ(PhotoPrintDialog(), dialog) << "Print All stopped at the error";
    EXPECT_EQ(dialog->findChild<QPushButton*>("2")->text(), "Close");
    SetPrinterFactory({});
}

TEST_F(PhotoPrint, ADocumentClosedWhileOpenIsDroppedAndThePagesRecounted)
{
    PdfPrinters printers("closing", 30);
    std::vector<CImageDoc*> list = Plains(3);
    CImageDoc* middle = list[1];
    CPhotoPrintDlg* dialog = Open(list, kPhoto4x6);
    ASSERT_EQ(dialog->pageCount, 2);
    // Steps to the second page, which holds only the third document. Dropping a document leaves
    // two, which fit on one page, so the current page has to move back to 0.
    dialog->findChild<QPushButton*>("1505")->click();
    NotifyDocumentClosing(middle);
    EXPECT_EQ(dialog->documents(), (std::vector<CImageDoc*> { list[0], list[2] }));
    EXPECT_EQ(dialog->pageCount, 1);
    EXPECT_EQ(dialog->currentPage, 0);
    EXPECT_EQ(dialog->findChild<QLabel*>("1511")->text(), "Page 1 of 1");
    // The closed document is no longer drawn, even when it is gone.
    documents_.erase(documents_.begin() + 1);
    dialog->findChild<QPushButton*>("1")->click();
    EXPECT_EQ(printers.jobs(), 1);
    // Print All has already closed the dialog, so the null here comes from the empty list and not
    // from the limit of one dialog.
    EXPECT_EQ(OpenPhotoPrint(nullptr, {}), nullptr) << "no documents, no dialog";
}

} // namespace
