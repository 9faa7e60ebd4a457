// Printer Setup chooses the printer: the Print sheet's Setup button opens the print dialog with
// its list of printers, and what the user chooses there is where the document's Print command
// and Photo Print then print.
#include "engine/core/EngineSettings.h"
#include "engine/ui/CDockChildWnd.h"
#include "tests/engine/dialogs/ui/editor_frame_fixture.h"
#include "tests/engine/pdf_printer.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <functional>

namespace engine {
namespace {

namespace fs = std::filesystem;

class PrinterSetupTest : public enginetest::EditorFrameFixture { };

// Acts on the next modal window other than `under` once it shows.
void WhenModalAbove(QWidget* under, std::function<void(QWidget&)> act)
{
    auto* poll = new QTimer(QCoreApplication::instance());
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, under, act = std::move(act)] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == under)
            return;
        poll->stop();
        poll->deleteLater();
        act(*modal);
    });
    poll->start();
}

// In the print dialog: printing into the PDF file, then OK.
void ChoosePdfFile(QWidget& modal, const fs::path& file)
{
    auto* dialog = qobject_cast<QPrintDialog*>(&modal);
    if (!dialog) {
        ADD_FAILURE() << "Setup opened " << modal.metaObject()->className() << ", which offers no printer";
        static_cast<QDialog&>(modal).reject();
        return;
    }
    auto* printers = dialog->findChild<QComboBox*>("printers");
    ASSERT_NE(printers, nullptr);
    const int toFile = printers->findText("Print to File (PDF)");
    ASSERT_GE(toFile, 0);
    printers->setCurrentIndex(toFile);
    auto* name = dialog->findChild<QLineEdit*>("filename");
    ASSERT_NE(name, nullptr);
    name->setText(QString::fromStdString(file.string()));
    dialog->accept();
}

TEST_F(PrinterSetupTest, TheChosenPrinterIsWhereTheDocumentAndPhotoPrintPrint)
{
    const fs::path folder = fs::path(TESS_BUILD_DIR) / "printer_setup";
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path chosen = folder / "chosen.pdf";
    OpenView(40, 30);
    // File > Print: Setup in the sheet's General page, the file chosen there, then OK.
    bool setUp = false;
    testwait::WhenModal([&](QWidget& sheet) {
        WhenModalAbove(&sheet, [&](QWidget& setup) {
            ChoosePdfFile(setup, chosen);
            setUp = true;
        });
        QTest::mouseClick(sheet.findChild<QPushButton*>("3712"), Qt::LeftButton);
        EXPECT_TRUE(setUp);
        sheet.findChild<QAbstractButton*>("1")->click();
    });
    ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&File", "&Print...\tCtrl+P" }));
    ASSERT_TRUE(testwait::Until([&setUp] { return setUp; }));
    EXPECT_TRUE(messages_.empty()) << messages_.front();
    ASSERT_TRUE(testwait::Until([&chosen] { return fs::exists(chosen); }, 20000));
    EXPECT_EQ(enginetest::PdfPages(chosen.string()), 1);

    // Photo Print prints its page on the same printer.
    fs::remove(chosen);
    QPointer<QWidget> photoPrint;
    ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&File", "P&hoto Print..." }));
    ASSERT_TRUE(testwait::Until([&photoPrint] {
        for (QWidget* each : QApplication::topLevelWidgets())
            if (each->isVisible() && each->objectName() == "386")
                photoPrint = each;
        return !photoPrint.isNull();
    }));
    QTest::mouseClick(photoPrint->findChild<QPushButton*>("3"), Qt::LeftButton); // Print
    ASSERT_TRUE(testwait::Until([&chosen] { return fs::exists(chosen); }, 20000));
    EXPECT_EQ(enginetest::PdfPages(chosen.string()), 1);
    photoPrint->close();
}

} // namespace
} // namespace engine
