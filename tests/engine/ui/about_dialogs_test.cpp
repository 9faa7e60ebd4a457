// The About box's rows from the computer's facts, and the association dialog, which records the
// choice in the profile and leaves the desktop's own defaults alone.
#include "engine/core/Utilities.h"
#include "engine/ui/AboutDialogs.h"
#include "engine/ui/CMainFrame.h"
#include "engine/ui/EngineWindows.h"
#include "tests/engine/ui/focused_document.h"
#include "tests/engine/ui/ui_fixture.h"
#include "tests/support/window_waits.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <cstdlib>
#include <filesystem>

namespace engine {
namespace {

// Each figure is traceable: the paging file in use is SwapTotal minus SwapFree, 2097148 - 2000000
// = 97148, and the free memory row takes MemAvailable, not MemFree. The comparison is of whole
// vectors, so the order of the rows counts too, with the drives last.
TEST(AboutRows, MemoryFromMeminfoAndDrivesInGroupedKilobytes)
{
    SystemFacts facts;
    ParseMemInfo("MemTotal:       16314428 kB\n"
                 "MemFree:         1000000 kB\n"
                 "MemAvailable:    8000000 kB\n"
                 "SwapTotal:       2097148 kB\n"
                 "SwapFree:        2000000 kB\n",
        facts);
    facts.osName = "Debian GNU/Linux 12 (bookworm)";
    facts.osVersion = "6.1";
    facts.osBuild = "#1 SMP PREEMPT_DYNAMIC";
    facts.osFolder = "/";
    // Drive sizes are in bytes and are divided down to kilobytes: 4ull << 30 is 4294967296, or
    // 4194304 KB, while 1023 bytes round down to 0KB and the drive still keeps its row. The ull
    // suffix matters, since 4 << 30 does not fit a 32-bit int.
    facts.drives = { { "/", 4ull << 30 }, { "/home", 1023 } };
    EXPECT_EQ(AboutRows(facts),
        (std::vector<AboutRow> {
            { "OS Name", "Debian GNU/Linux 12 (bookworm)" },
            { "OS Version", "6.1" },
            { "OS Build", "#1 SMP PREEMPT_DYNAMIC" },
            { "OS Folder", "/" },
            { "Total Physical Memory", "16,314,428KB" },
            { "Free Physical Memory", "8,000,000KB" },
            { "Paging File Used", "97,148KB" },
            { "Paging File Remaining", "2,000,000KB" },
            { "Drive / Free Space", "4,194,304KB" },
            { "Drive /home Free Space", "0KB" },
        }));
}

TEST(AboutRows, UnreadableFactsLeaveTheirRowsOut)
{
    // The last text fails in a different way on each line: a word for a number, a negative count,
    // a number too large for 64 bits, and a unit other than kB.
    const char* texts[] = {
        "",
        "garbage without colons\n\0\xff",
        "MemTotal: lots kB\nMemAvailable: -5 kB\nSwapTotal: 99999999999999999999999 kB\nSwapFree: 12 MB\n",
    };
    for (const char* text : texts) {
        // Fresh facts for each text, so that a value read from one cannot show up as a row of the
        // next.
        SystemFacts facts;
        ParseMemInfo(text, facts);
        EXPECT_TRUE(AboutRows(facts).empty()) << text;
    }
    // A free count above the total gives no "used" row.
    SystemFacts facts;
    ParseMemInfo("SwapTotal: 10 kB\nSwapFree: 20 kB\n", facts);
    EXPECT_EQ(AboutRows(facts), (std::vector<AboutRow> { { "Paging File Remaining", "20KB" } }));
}

class AboutDialogs : public enginetest::UiFixture { };

TEST_F(AboutDialogs, TheAboutBoxShowsTheVersionAndTheRows)
{
    SystemFacts facts;
    facts.osName = "Debian GNU/Linux 12 (bookworm)";
    facts.osVersion = "6.1";
    facts.osFolder = "/";
    facts.memTotalKb = 16314428;
    facts.drives = { { "/", 4ull << 30 } };
    CAboutDlg dialog(facts);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "About Image Quillory");
    auto* version = dialog.findChild<QLabel*>("1691");
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->text(), "Image Quillory Version 5.3 (Build 005101126)");
    EXPECT_EQ(dialog.findChild<QPushButton*>("1")->toolTip(), "Close the 'About' dialog box");
    EXPECT_EQ(dialog.list()->toolTip(), "This list displays information about your computer");
    // Five rows come from three OS facts, the total memory and one drive. The build, free memory
    // and paging file were left unset and give no rows, which puts the drive at index 4.
    ASSERT_EQ(dialog.list()->topLevelItemCount(), 5);
    EXPECT_EQ(dialog.list()->topLevelItem(4)->text(1), "4,194,304KB");
    SaveGrab(dialog, "about_box");

    // This computer's own facts: the OS rows at least, and every value in kilobytes grouped.
    const std::vector<AboutRow> rows = AboutRows(ReadSystemFacts());
    // Guards the index below. "OS Folder" is fourth only when the name, version and build rows all
    // precede it.
    ASSERT_GE(rows.size(), 4u);
    EXPECT_EQ(rows[3], (AboutRow { "OS Folder", "/" }));
}

// Under a French locale the engine groups thousands with U+202F, three bytes of UTF-8: the
// About box that Help opens shows the separator whole between the groups.
TEST_F(AboutDialogs, TheAboutBoxGroupsThousandsWithTheLocalesWholeSeparator)
{
    const char* before = std::getenv("LC_ALL");
    // Copied at once, because the setenv that follows may invalidate the pointer getenv returned.
    const std::string saved = before ? before : "";
    ::setenv("LC_ALL", "fr_FR.UTF-8", 1);
    CMainFrame* frame = enginetest::StartEditorFrame(); // the engine reads the locale as it starts
    // Put back before the first assertion, which would leave the test early and pass the French
    // locale on to later tests. A variable that was not set is removed again, not set to empty.
    before ? ::setenv("LC_ALL", saved.c_str(), 1) : ::unsetenv("LC_ALL");
    ASSERT_NE(frame, nullptr);
    frame->show();
    ASSERT_TRUE(testwait::Active(frame));
    QStringList memory;
    // Arranged before the menu is used, since the box is modal and has to be read and accepted
    // while it is open.
    testwait::WhenModal([&memory](QWidget& modal) {
        auto* dialog = qobject_cast<CAboutDlg*>(&modal);
        ASSERT_NE(dialog, nullptr);
        for (int i = 0; i < dialog->list()->topLevelItemCount(); ++i)
            if (dialog->list()->topLevelItem(i)->text(0).endsWith("Physical Memory"))
                memory << dialog->list()->topLevelItem(i)->text(1);
        SaveGrab(*dialog, "about_box_french");
        dialog->accept();
    });
    ASSERT_TRUE(enginetest::ChooseFromMenuBar(frame, { "&Help", "&About Image Quillory" }));
    // Also proves that the handler ran: without it the loop over the values below would check
    // nothing.
    ASSERT_TRUE(testwait::Until([&memory] { return !memory.isEmpty(); }));
    // At least one whole separator must appear, so 16314428 has to read as 16, 314 and 428 with
    // U+202F between them. A separator cut to part of its three bytes would not match.
    const QRegularExpression grouped(QString::fromUtf8("^\\d{1,3}(\u202F\\d{3})+KB$"));
    for (const QString& value : memory)
        EXPECT_TRUE(grouped.match(value).hasMatch()) << value.toStdString();
    StopEngineWithWindows();
}

TEST_F(AboutDialogs, AssociationsAreRecordedInTheProfileOnly)
{
    // Empty folders stand in for the desktop's configuration and data homes, so that anything
    // written there can be detected at the end.
    QTemporaryDir config, data;
    ASSERT_TRUE(config.isValid() && data.isValid());
    const std::string oldConfig = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
    const std::string oldData = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
    setenv("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData(), 1);
    setenv("XDG_DATA_HOME", data.path().toLocal8Bit().constData(), 1);

    RegisterFileAssociations(".jpg|.jpeg|.png|");
    ASSERT_TRUE(IsAssociatedWithApp(".jpg"));
    {
        CAssociationDlg dialog;
        EXPECT_EQ(dialog.windowTitle(), "Association");
        EXPECT_FALSE(dialog.findChild<QCheckBox*>("1445")->isChecked()); // .jpe is not ours
        EXPECT_TRUE(dialog.findChild<QCheckBox*>("1369")->isChecked());
        EXPECT_EQ(dialog.findChild<QCheckBox*>("1575")->text(), "VKA - Image Quillory  (Default)");
    }
    // Queued first because RunFileAssociations does not return until its dialog is answered; the
    // timer fires inside the dialog's own event loop.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<CAssociationDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QCheckBox*>("1446")->setChecked(true); // GIF
        dialog->findChild<QCheckBox*>("1369")->setChecked(false); // PNG
        QTest::mouseClick(dialog->findChild<QPushButton*>("1"), Qt::LeftButton);
    });
    EXPECT_TRUE(RunFileAssociations(nullptr));
    EXPECT_TRUE(IsAssociatedWithApp(".gif"));
    EXPECT_FALSE(IsAssociatedWithApp(".png"));
    // A second dialog, built afresh, has to find the changed choices in the profile, as it shares
    // no state with the one just closed.
    CAssociationDlg again;
    EXPECT_TRUE(again.findChild<QCheckBox*>("1446")->isChecked());
    EXPECT_FALSE(again.findChild<QCheckBox*>("1369")->isChecked());
    SaveGrab(again, "association_dialog");

    // Registering and changing associations both happened while these folders were in force, so a
    // file in either would mean the desktop's defaults had been touched.
    EXPECT_TRUE(std::filesystem::is_empty(config.path().toStdString()));
    EXPECT_TRUE(std::filesystem::is_empty(data.path().toStdString()));
    setenv("XDG_CONFIG_HOME", oldConfig.c_str(), 1);
    setenv("XDG_DATA_HOME", oldData.c_str(), 1);
}

} // namespace
} // namespace engine
