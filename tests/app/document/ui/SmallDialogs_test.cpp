// The Photo CD size dialog and the one-value parameter dialog: defaults, the Unsharp Mask
// runs with their undo, the range check, and what a person sees.
#include "app/document/ui/SmallDialogs.h"

#include "../../shell/ui/qt_application.h"
#include "app/document/CImageDoc.h"
#include "app/shell/WebPages.h"
#include "app/shell/ui/NumEdit.h"
#include "platform/msgbox.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "../darkroom_support.h"

#include <gtest/gtest.h>

using namespace app;
using darkroomtest::dibBytes;
using darkroomtest::MessageRecorder;

namespace {

void paintChecks(CDibImage& image)
{
    ASSERT_EQ(image.Create(24, 16, 24), 1);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x)
            image.SetPixel(x, y, ((x / 4 + y / 4) % 2) ? platform::RGB(200, 180, 160) : platform::RGB(40, 60, 80));
}

QPushButton* buttonOf(QWidget& dialog, int id)
{
    return dialog.findChild<QPushButton*>(QString::number(id));
}

void grab(QWidget& widget, const std::string& name)
{
    if (const char* folder = std::getenv("TESS_SCREENSHOTS"))
        widget.grab().save(QString::fromStdString(std::string(folder) + "/" + name));
}

} // namespace

TEST(PhotoCdDialog, PreselectsTheMiddleSizeAndReturnsTheChoice)
{
    testsupport::TestApplication application;
    {
        CPCDDlg dialog;
        EXPECT_EQ(dialog.m_selectedIndex, -1);
        dialog.show();
        auto* combo = dialog.findChild<QComboBox*>("1019");
        ASSERT_NE(combo, nullptr);
        ASSERT_EQ(combo->count(), 7);
        EXPECT_EQ(combo->itemText(0), " 64 x 96");
        EXPECT_EQ(combo->itemText(6), " 4096 x 6144");
        EXPECT_EQ(combo->currentText(), " 512 x 768");
        EXPECT_EQ(dialog.windowTitle(), "Kodak PhotoCD");
        grab(dialog, "photocd.png");
        QTest::mouseClick(buttonOf(dialog, 1), Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.m_selectedIndex, 3);
    }
    {
        MessageRecorder boxes;
        CPCDDlg dialog;
        dialog.show();
        // 64Base lies outside the file and can never be read: OK says so and the dialog stays.
        dialog.findChild<QComboBox*>("1019")->setCurrentIndex(6);
        QTest::mouseClick(buttonOf(dialog, 1), Qt::LeftButton);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_NE(boxes.texts[0].find("4096 x 6144"), std::string::npos);
        dialog.findChild<QComboBox*>("1019")->setCurrentIndex(5);
        QTest::mouseClick(buttonOf(dialog, 1), Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.m_selectedIndex, 5);
    }
    {
        CPCDDlg dialog;
        dialog.show();
        QTest::mouseClick(buttonOf(dialog, 2), Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
}

TEST(OneValueDialog, UnsharpMaskAppliesEachOkAndUndoTakesBackTheLast)
{
    testsupport::TestApplication application;
    CImageDoc doc;
    paintChecks(*doc.GetImage());
    const auto original = dibBytes(*doc.GetImage());
    COneValueFloatDlg dialog(nullptr, &doc);
    EXPECT_EQ(dialog.m_value, 1.0f);
    EXPECT_EQ(dialog.m_firstNumber, 100);
    EXPECT_EQ(dialog.m_secondMax, 500);
    dialog.m_title = "Unsharp Mask";
    dialog.m_valueLabel = "Radius:";
    dialog.m_firstLabel = "Amount:";
    dialog.m_secondLabel = "Threshold:";
    dialog.m_secondNumber = 0;
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Unsharp Mask");
    EXPECT_TRUE(dialog.findChild<QLineEdit*>("102")->isVisible());
    EXPECT_TRUE(dialog.findChild<QWidget*>("1262")->isVisible());
    EXPECT_EQ(dialog.findChild<QLabel*>("1066")->text(), "Threshold:");
    EXPECT_EQ(dialog.findChild<CNumEdit*>("101")->GetStep(), 0.1f);
    grab(dialog, "unsharpmask.png");

    QTest::mouseClick(buttonOf(dialog, 1), Qt::LeftButton);
    EXPECT_TRUE(dialog.isVisible()) << "OK keeps the dialog open";
    const auto once = dibBytes(*doc.GetImage());
    EXPECT_NE(once, original);
    QTest::mouseClick(buttonOf(dialog, 1), Qt::LeftButton);
    const auto twice = dibBytes(*doc.GetImage());
    EXPECT_NE(twice, once);
    EXPECT_EQ(doc.UndoList().size(), 2u);
    QTest::mouseClick(buttonOf(dialog, 1298), Qt::LeftButton);
    EXPECT_EQ(dibBytes(*doc.GetImage()), once);

    // Closing the window ends the dialog without applying.
    dialog.close();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dibBytes(*doc.GetImage()), once);
}

TEST(OneValueDialog, OutOfRangeNumberIsRefusedAndOtherTitlesApplyNothing)
{
    testsupport::TestApplication application;
    CImageDoc doc;
    paintChecks(*doc.GetImage());
    const auto original = dibBytes(*doc.GetImage());
    {
        COneValueFloatDlg dialog(nullptr, &doc);
        dialog.m_title = "Unsharp Mask";
        dialog.show();
        MessageRecorder boxes;
        dialog.findChild<QLineEdit*>("102")->setText("501");
        QTest::mouseClick(buttonOf(dialog, 1), Qt::LeftButton);
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_EQ(boxes.texts[0], "Please enter an integer between 0 and 500.");
        dialog.findChild<QLineEdit*>("103")->setText("ten");
        dialog.findChild<QLineEdit*>("102")->setText("20");
        QTest::mouseClick(buttonOf(dialog, 1), Qt::LeftButton);
        ASSERT_EQ(boxes.texts.size(), 2u);
        EXPECT_EQ(boxes.texts[1], "Please enter an integer between 0 and 500.");
        EXPECT_EQ(dibBytes(*doc.GetImage()), original);
        EXPECT_TRUE(doc.UndoList().empty());
    }
    {
        COneValueFloatDlg dialog(nullptr, &doc);
        dialog.m_title = "Sharpen";
        dialog.m_valueLabel = "Value:";
        dialog.show();
        for (const char* id : { "1261", "102", "1065", "1262", "103", "1066" })
            EXPECT_FALSE(dialog.findChild<QWidget*>(id)->isVisible()) << id;
        EXPECT_TRUE(dialog.findChild<QWidget*>("101")->isVisible());
        grab(dialog, "onevalue.png");
        QTest::mouseClick(buttonOf(dialog, 1), Qt::LeftButton);
        EXPECT_EQ(dibBytes(*doc.GetImage()), original);
        EXPECT_TRUE(doc.UndoList().empty());
        // Help gives the program's help answer.
        MessageRecorder boxes;
        QTest::mouseClick(buttonOf(dialog, 57670), Qt::LeftButton);
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_EQ(boxes.texts[0].rfind("Help is not installed: the help file " + ProgramHelpFile(), 0), 0u);
    }
}
