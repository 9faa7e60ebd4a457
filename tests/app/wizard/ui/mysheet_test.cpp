// The wizard sheet: its pages in order, the project type set once and switched only to
// another, the fall-back for a stored value that is no type, help and cancel.
#include "app/res/resource.h"
#include "app/shell/projectsettings.h"
#include "app/wizard/ui/CMySheet.h"
#include "app/wizard/ui/CFromPage.h"
#include "app/wizard/ui/CResizePage.h"
#include "app/wizard/ui/CSendPage.h"
#include "app/wizard/ui/CSequencePage.h"
#include "app/wizard/ui/CSlidePage.h"
#include "app/wizard/ui/CStylePage.h"
#include "app/wizard/ui/CWelcomePage.h"
#include "app/wizard/ui/CWelcomePage1.h"

#include "../project_fixture.h"
#include "wizard_ui_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

using namespace app;

using WizardSheet = ProjectFixture;

TEST_F(WizardSheet, ProjectTypeIsSetOnceAndSwitchedOnlyToAnother)
{
    TestApplication();
    CMySheet sheet(0xE000, nullptr, 0);
    EXPECT_EQ(sheet.windowTitle(), "Tessaline");
    EXPECT_EQ(sheet.projectType(), 0);
    EXPECT_TRUE(sheet.pageIds().isEmpty());

    sheet.SetProjectType(19873); // no type yet: nothing
    EXPECT_EQ(sheet.projectType(), 0);
    EXPECT_EQ(platform::GetProfileInt("Program", "start", -1), -1);

    sheet.AddPagesForType(5); // no project type: the default stands in
    EXPECT_EQ(sheet.projectType(), 19871);
    EXPECT_EQ(platform::GetProfileInt("Program", "start", -1), 19871);
    EXPECT_EQ(sheet.pageIds(),
        (QList<int>{kWelcomePageId, kOutputRequirementsPageId, kAddPhotosPageId, kStylePageId, kCreateAndFixPageId,
            kSequencePageId, kFinalPageId}));
    EXPECT_NE(qobject_cast<CSendPage*>(sheet.page(kFinalPageId)), nullptr);
    EXPECT_EQ(sheet.page(kWelcomePageId), sheet.welcomePage());
    EXPECT_EQ(sheet.page(kOutputRequirementsPageId), sheet.outputRequirementsPage());
    EXPECT_EQ(sheet.page(kAddPhotosPageId), sheet.addPhotosPage());
    EXPECT_EQ(sheet.page(kStylePageId), sheet.stylePage());
    EXPECT_EQ(sheet.page(kCreateAndFixPageId), sheet.createAndFixPage());
    EXPECT_EQ(sheet.page(kSequencePageId), sheet.sequencePage());
    EXPECT_EQ(sheet.welcomePage()->projectType, 19871);
    sheet.AddPagesForType(19872); // only once
    EXPECT_EQ(sheet.projectType(), 19871);

    sheet.show();
    ASSERT_EQ(sheet.currentId(), kWelcomePageId);
    EXPECT_EQ(sheet.currentPage()->title(), "Welcome");
    EXPECT_EQ(sheet.currentPage()->subTitle(), "Choose project");
    sheet.next();
    ASSERT_EQ(sheet.currentId(), kOutputRequirementsPageId);
    EXPECT_EQ(sheet.currentPage()->title(), "Step 1 of 6 - Output Requirements");
    EXPECT_EQ(sheet.currentPage()->subTitle(), "Select output requirements");

    sheet.SetProjectType(19873);
    EXPECT_EQ(sheet.projectType(), 19873);
    EXPECT_EQ(platform::GetProfileInt("Program", "start", -1), 19873);
    EXPECT_EQ(sheet.currentId(), kWelcomePageId); // back at the welcome page
    EXPECT_EQ(sheet.welcomePage()->projectType, 19873);
    EXPECT_NE(qobject_cast<CSlidePage*>(sheet.page(kFinalPageId)), nullptr); // the type's own final page
    EXPECT_EQ(sheet.finalPage(), sheet.page(kFinalPageId));
    EXPECT_TRUE(sheet.welcomePage()->findChild<QLabel*>("261")->isVisible());
    EXPECT_FALSE(sheet.welcomePage()->findChild<QLabel*>("260")->isVisible());

    // The project made on the way in is made anew, now a slideshow (opened, it would take back
    // the type it was made with).
    sheet.welcomePage()->findChild<QAbstractButton*>(QString::number(res::IDC_NEW_PROJECT))->click();
    taskAnswer = 100;
    sheet.next();
    platform::WriteProfileInt("Program", "start", 1);
    sheet.SetProjectType(19873); // the same type: no write, the page stays
    sheet.SetProjectType(42);    // no project type: refused
    EXPECT_EQ(platform::GetProfileInt("Program", "start", -1), 1);
    EXPECT_EQ(sheet.currentId(), kOutputRequirementsPageId);
    EXPECT_EQ(sheet.projectType(), 19873);
}

TEST_F(WizardSheet, HelpNamesTheActivePageAndCancelLeaves)
{
    TestApplication();
    CMySheet sheet(0xE000, nullptr, 0);
    sheet.AddPagesForType(19872);
    sheet.show();
    QSignalSpy help(&sheet, &CMySheet::helpRequestedFor);
    sheet.button(QWizard::HelpButton)->click();
    ASSERT_EQ(help.count(), 1);
    EXPECT_EQ(help.at(0).at(0).toUInt(), 132u);
    sheet.next();
    sheet.button(QWizard::HelpButton)->click();
    EXPECT_EQ(help.at(1).at(0).toUInt(), 30350u);

    // Cancel offers a changed project for saving before the way out.
    record().unchanged = 0;
    ProjectClosedFlag = 0;
    answer = platform::IDNO;
    sheet.reject();
    EXPECT_EQ(messages, std::vector<std::string>{"Do you want to save the project?"});
    EXPECT_EQ(ProjectClosedFlag, 1);
    ProjectClosedFlag = 0;
}

// With a photo in the project the Create and Fix step shows its fixes; in the larger font many
// desktops use they must not push the sheet past the window, on that step nor on the next one.
TEST_F(WizardSheet, CreateAndFixAndSequenceKeepTheirButtonsInTheWindow)
{
    TestApplication();
    const QFont usual = QApplication::font();
    QFont large = usual;
    large.setPointSize(11);
    QApplication::setFont(large);
    ProcessedPhoto photo;
    photo.sourcePath = "/photos/a.jpg";
    record().photos.push_back(&photo);
    record().photoCount = 1;
    {
        QWidget view; // the main window's view at the program's default window size
        view.resize(900, 604);
        auto* sheet = new CMySheet(0xE000, nullptr, 0);
        sheet->AddPagesForType(19871);
        sheet->setParent(&view, Qt::Widget);
        sheet->setGeometry(0, 0, view.width(), view.height());
        view.show();
        for (int id : {kStylePageId, kCreateAndFixPageId, kSequencePageId}) {
            SCOPED_TRACE(id);
            sheet->setStartId(id);
            sheet->restart();
            QTest::qWait(300); // the sheet takes its minimum size from its pages some events later
            EXPECT_LE(sheet->height(), view.height()) << sheet->minimumHeight() << " " << sheet->currentPage()->minimumSizeHint().height();
            for (auto which : {QWizard::BackButton, QWizard::NextButton}) {
                QAbstractButton* b = sheet->button(which);
                EXPECT_TRUE(view.rect().contains(QRect(b->mapTo(&view, QPoint()), b->size())));
            }
        }
    }
    QApplication::setFont(usual);
    record().photos.clear();
}
