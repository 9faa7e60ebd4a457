// The welcome step driven as a user would: the proposed name, reopening the last project,
// Copy and Delete with the combo's history, and the project-type pictures.
#include "app/res/resource.h"
#include "app/shell/projectsession.h"
#include "app/shell/ui/CHistoryCombo.h"
#include "app/wizard/WelcomeProject.h"
#include "app/wizard/projectfiles.h"
#include "app/wizard/ui/CMySheet.h"
#include "app/wizard/ui/CWelcomePage.h"
#include "app/wizard/ui/CWelcomePage1.h"

#include "../project_fixture.h"
#include "wizard_ui_support.h"

#include "tests/support/window_waits.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace fs = std::filesystem;
using namespace app;

namespace {

class WelcomeStep : public ProjectFixture {
protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        TestApplication();
    }
    // A sheet as the main frame makes it, shown at the welcome page.
    std::unique_ptr<CMySheet> makeSheet(int type = 19871)
    {
        auto sheet = std::make_unique<CMySheet>(0xE000, nullptr, 0);
        sheet->AddPagesForType(type);
        sheet->resize(640, 480);
        sheet->show();
        page = sheet->welcomePage();
        combo = page->findChild<CHistoryCombo*>("1019");
        return sheet;
    }
    void type(const QString& text)
    {
        combo->lineEdit()->selectAll();
        QTest::keyClicks(combo->lineEdit(), text);
    }
    bool checked(const char* id) const { return page->findChild<QRadioButton*>(id)->isChecked(); }
    void click(const char* id) { page->findChild<QPushButton*>(id)->click(); }
    QStringList entries() const
    {
        QStringList out;
        for (int i = 0; i < combo->count(); ++i)
            out << combo->itemText(i);
        return out;
    }

    CWelcomePage* page = nullptr;
    CHistoryCombo* combo = nullptr;
};

} // namespace

TEST_F(WelcomeStep, FirstStartProposesANameAndNextCreatesTheProject)
{
    fs::create_directories(projects);
    std::ofstream(projectFile("My Project1")) << "x";
    auto sheet = makeSheet(19872);
    EXPECT_EQ(combo->currentText(), "My Project2");
    EXPECT_TRUE(checked("984"));
    EXPECT_FALSE(checked("985"));
    EXPECT_EQ(page->findChild<QLabel*>(QString::number(res::IDC_PROJECT_NAME_LABEL))->text(), "Enter your project name:");
    EXPECT_TRUE(page->findChild<QLabel*>("132")->isVisible()); // the export picture
    for (const char* other : {"260", "261", "262"})
        EXPECT_FALSE(page->findChild<QLabel*>(other)->isVisible()) << other;
    SaveShot(*sheet, "wizard-welcome.png");

    sheet->next();
    EXPECT_EQ(sheet->currentId(), kOutputRequirementsPageId);
    EXPECT_TRUE(fs::exists(projectFile("My Project2")));
    EXPECT_EQ(record().projectName, "My Project2");
    EXPECT_EQ(platform::GetProfileString("Settings", "Project0"), "My Project2");
    EXPECT_EQ(platform::GetProfileString("Settings", "Project"), "My Project2");
}

TEST_F(WelcomeStep, LaterStartReopensTheLastProject)
{
    for (const char* name : {"Trip", "Home"}) {
        int mode = 0;
        ASSERT_TRUE(StartProject(name, mode));
    }
    platform::WriteProfileString("Settings", "Project0", "Home");
    platform::WriteProfileString("Settings", "Project1", "Trip");
    platform::WriteProfileString("Settings", "Project", "Trip");
    auto sheet = makeSheet();
    EXPECT_EQ(combo->currentText(), "Trip");
    EXPECT_EQ(entries(), (QStringList{"Home", "Trip"}));
    EXPECT_TRUE(checked("985"));

    // A typed name that no project has stays on the step.
    type("Nowhere");
    sheet->next();
    EXPECT_EQ(sheet->currentId(), kWelcomePageId);
    EXPECT_EQ(messages.back(), "The project \"Nowhere\" does not exist.");

    // A new project named like an existing one: Open goes on with it unchanged.
    type("Home");
    page->findChild<QRadioButton*>("984")->click();
    taskAnswer = 101;
    sheet->next();
    EXPECT_EQ(sheet->currentId(), kOutputRequirementsPageId);
    EXPECT_EQ(messages.back(), "This project \"Home\" already exists.");
    EXPECT_TRUE(checked("985"));
    EXPECT_EQ(record().projectName, "Home");
    EXPECT_EQ(platform::GetProfileString("Settings", "Project"), "Home");
}

TEST_F(WelcomeStep, CopyAndDeleteKeepTheHistory)
{
    int mode = 0;
    ASSERT_TRUE(StartProject("Trip9", mode));
    ASSERT_TRUE(StartProject("Home", mode));
    platform::WriteProfileString("Settings", "Project0", "Trip9");
    platform::WriteProfileString("Settings", "Project1", "Home");
    platform::WriteProfileString("Settings", "Project", "Trip9");
    auto sheet = makeSheet();

    click("25012"); // Copy
    EXPECT_EQ(combo->currentText(), "Trip10");
    EXPECT_EQ(entries(), (QStringList{"Trip10", "Trip9", "Home"}));
    EXPECT_TRUE(checked("985"));
    EXPECT_TRUE(fs::exists(projectFile("Trip10")));
    EXPECT_EQ(record().projectName, "Trip10");

    // A name typed but not chosen from the list is not deleted.
    type("Trip");
    click("25011");
    EXPECT_EQ(entries().size(), 3);
    std::ofstream(projectFile("Trip")) << "x";
    click("25011");
    EXPECT_TRUE(fs::exists(projectFile("Trip")));

    combo->setCurrentIndex(combo->findText("Home"));
    click("25011"); // Delete
    EXPECT_FALSE(fs::exists(projectFile("Home")));
    EXPECT_FALSE(fs::exists(data / "Home"));
    EXPECT_EQ(entries().indexOf("Home"), -1);
    // The history keeps its order, and the project used last, which was not the one deleted,
    // is still the one offered at the next start.
    EXPECT_EQ(platform::GetProfileString("Settings", "Project0"), "Trip10");
    EXPECT_EQ(platform::GetProfileString("Settings", "Project1"), "Trip9");
    EXPECT_EQ(platform::GetProfileString("Settings", "Project2"), "");
    EXPECT_EQ(platform::GetProfileString("Settings", "Project"), "Trip9");
    EXPECT_TRUE(page->name.isEmpty());
    // The box is empty, not showing the next project: a second click deletes nothing.
    EXPECT_EQ(combo->currentText(), "");
    click("25011");
    EXPECT_TRUE(fs::exists(projectFile("Trip9")));
    EXPECT_EQ(entries().size(), 2);

    // The next start reopens it.
    sheet.reset();
    sheet = makeSheet();
    EXPECT_EQ(combo->currentText(), "Trip9");
    EXPECT_TRUE(checked("985"));

    // The project used last deleted: the entry that takes its place was not used, and the next
    // start proposes a new project.
    combo->setCurrentIndex(combo->findText("Trip9"));
    click("25011");
    EXPECT_FALSE(fs::exists(projectFile("Trip9")));
    EXPECT_EQ(platform::GetProfileString("Settings", "Project"), "");
    sheet.reset();
    sheet = makeSheet();
    EXPECT_EQ(combo->currentText(), "My Project1");
    EXPECT_TRUE(checked("984"));
}

TEST_F(WelcomeStep, HistoryComboKeepsTenNewestWithoutRepeats)
{
    CHistoryCombo history;
    history.setEditable(true);
    platform::WriteProfileString("To", "To0", "a");
    platform::WriteProfileString("To", "To1", "b");
    platform::WriteProfileString("To", "To3", "d"); // after a gap: not read
    for (int n = 4; n < 8; ++n)
        platform::WriteProfileString("To", "To" + std::to_string(n), "x");
    EXPECT_EQ(history.LoadHistory("To", "To", true), "");
    EXPECT_EQ(history.count(), 2);
    history.AddToHistory("  B  ");
    EXPECT_EQ(history.itemText(0), "B");
    EXPECT_EQ(history.count(), 2);
    for (int n = 0; n < 12; ++n)
        history.AddToHistory(QString("p%1").arg(n));
    EXPECT_EQ(history.count(), history.maxEntries());
    EXPECT_EQ(history.itemText(0), "p11");
    history.SaveHistory(false);
    EXPECT_EQ(platform::GetProfileString("To", "To9"), "p2");
    EXPECT_EQ(platform::GetProfileString("To", "To"), "p11");
    EXPECT_EQ(history.LoadHistory("", "To"), ""); // no section: nothing changes
    EXPECT_EQ(history.count(), 10);
}

// Delete acts only on a project chosen from the list, never on a typed name, even one the list
// holds.
TEST_F(WelcomeStep, DeleteTakesOnlyAProjectChosenFromTheList)
{
    int mode = 0;
    ASSERT_TRUE(StartProject("Trip", mode));
    ASSERT_TRUE(StartProject("Home", mode));
    platform::WriteProfileString("Settings", "Project0", "Home");
    platform::WriteProfileString("Settings", "Project1", "Trip");
    platform::WriteProfileString("Settings", "Project", "Home");
    auto sheet = makeSheet();

    messages.clear();
    type("Trip");
    click("25011");
    EXPECT_TRUE(fs::exists(projectFile("Trip")));
    EXPECT_EQ(entries(), (QStringList{"Home", "Trip"}));
    EXPECT_EQ(messages, std::vector<std::string> { "A project is deleted by choosing it from the list." })
        << "the user is told how";
    // Chosen, then typed over with the same name.
    combo->setCurrentIndex(combo->findText("Trip"));
    type("Trip");
    click("25011");
    EXPECT_TRUE(fs::exists(projectFile("Trip")));

    combo->setCurrentIndex(combo->findText("Home"));
    combo->setCurrentIndex(combo->findText("Trip"));
    click("25011");
    EXPECT_FALSE(fs::exists(projectFile("Trip")));
    EXPECT_TRUE(fs::exists(projectFile("Home")));
    EXPECT_EQ(entries(), (QStringList{"Home"}));
}

// As a person does it on a desktop: a click into the box, Ctrl+A, the exact name of a project
// typed, then a click on Delete. Leaving the box makes the combo pick the entry of that name,
// which is still a typed name: nothing is deleted.
TEST_F(WelcomeStep, DeleteAfterTypingAListedNameWithRealKeysDeletesNothing)
{
    int mode = 0;
    ASSERT_TRUE(StartProject("Trip", mode));
    ASSERT_TRUE(StartProject("Home", mode));
    platform::WriteProfileString("Settings", "Project0", "Home");
    platform::WriteProfileString("Settings", "Project1", "Trip");
    platform::WriteProfileString("Settings", "Project", "Home");
    auto sheet = makeSheet();
    QApplication::setActiveWindow(sheet.get());
    ASSERT_TRUE(testwait::Active(sheet.get()));
    QLineEdit* edit = combo->lineEdit();
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(10, edit->height() / 2));
    ASSERT_TRUE(edit->hasFocus());
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, "Trip");
    auto* remove = page->findChild<QPushButton*>("25011");
    QTest::mouseClick(remove, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(edit->hasFocus()) << "the click took the focus out of the box, as on a desktop";
    SaveShot(*sheet, "welcome-typed-name-not-deleted.png");
    EXPECT_TRUE(fs::exists(projectFile("Trip")));
    EXPECT_TRUE(fs::exists(projectFile("Home")));
    EXPECT_EQ(entries(), (QStringList{"Home", "Trip"}));

    // Chosen from the list with the keyboard, it goes.
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(10, edit->height() / 2));
    QTest::keyClick(combo, Qt::Key_Up);
    QTest::keyClick(combo, Qt::Key_Down);
    ASSERT_EQ(combo->currentText(), "Trip");
    QTest::mouseClick(remove, Qt::LeftButton);
    EXPECT_FALSE(fs::exists(projectFile("Trip")));
    EXPECT_TRUE(fs::exists(projectFile("Home")));
}

// Coming back to the page after a project was started offers to reopen that project, and Enter
// on the question about a project that exists keeps the project: its default opens it.
TEST_F(WelcomeStep, NothingStartsANewProjectOverAnExistingOneByDefault)
{
    int mode = 0;
    ASSERT_TRUE(StartProject("Trip", mode));
    std::ofstream(data / "Trip" / "photo.jpg") << "x";
    platform::SetTaskDialogHandler([this](const platform::TaskDialogRequest& request) {
        messages.push_back(request.instruction);
        return request.defaultButton;
    });
    auto sheet = makeSheet();
    page->findChild<QRadioButton*>("984")->click();
    type("Fresh");
    sheet->next();
    ASSERT_EQ(sheet->currentId(), kOutputRequirementsPageId);
    sheet->back();
    EXPECT_TRUE(checked("985"));
    EXPECT_EQ(combo->currentText(), "Fresh");

    page->findChild<QRadioButton*>("984")->click();
    type("Trip");
    sheet->next();
    EXPECT_EQ(messages.back(), "This project \"Trip\" already exists.");
    EXPECT_EQ(sheet->currentId(), kOutputRequirementsPageId);
    EXPECT_EQ(record().projectName, "Trip");
    EXPECT_TRUE(fs::exists(data / "Trip" / "photo.jpg"));
    EXPECT_FALSE(fs::exists(trash / "files" / "Trip"));
}

// Copying a project while another one is open with changes offers those changes for saving
// first.
TEST_F(WelcomeStep, CopyOffersTheOpenProjectsChangesForSaving)
{
    int mode = 0;
    ASSERT_TRUE(StartProject("Trip", mode));
    ASSERT_TRUE(StartProject("Home", mode));
    platform::WriteProfileString("Settings", "Project0", "Trip");
    platform::WriteProfileString("Settings", "Project1", "Home");
    platform::WriteProfileString("Settings", "Project", "Trip");
    record().title = "changed";
    record().unchanged = 0;
    auto sheet = makeSheet();
    ASSERT_EQ(combo->currentText(), "Trip");

    answer = platform::IDYES;
    click("25012"); // Copy
    EXPECT_EQ(messages, (std::vector<std::string>{"Do you want to save project \"Home\" first?"}));
    ProjectSettings home;
    ASSERT_EQ(LoadProjectFile(home, "Home", 0), 1);
    EXPECT_EQ(home.title, "changed");
    EXPECT_EQ(record().projectName, "Trip1");
}

// The project open in the wizard, changed and then deleted from the welcome page, is gone: the
// way out of the program neither asks to save it nor writes it back.
TEST_F(WelcomeStep, DeletingTheOpenProjectLeavesNothingToSave)
{
    int mode = 0;
    ASSERT_TRUE(StartProject("Home", mode));
    platform::WriteProfileString("Settings", "Project0", "Home");
    auto sheet = makeSheet();
    type("Trip");
    page->findChild<QRadioButton*>("984")->click(); // Start a new project
    sheet->button(QWizard::NextButton)->click();
    ASSERT_EQ(sheet->currentId(), kOutputRequirementsPageId);
    auto* width = sheet->outputRequirementsPage()->findChild<QLineEdit*>("1014");
    width->selectAll();
    QTest::keyClicks(width, "320");
    sheet->button(QWizard::BackButton)->click();
    ASSERT_EQ(sheet->currentId(), kWelcomePageId);
    ASSERT_EQ(record().projectName, "Trip");
    ASSERT_EQ(record().unchanged, 0);

    combo->setCurrentIndex(combo->findText("Home"));
    combo->setCurrentIndex(combo->findText("Trip"));
    click("25011"); // Delete
    ASSERT_FALSE(fs::exists(projectFile("Trip")));

    messages.clear();
    answer = platform::IDYES; // were it asked, saving would write the project back
    ProjectClosedFlag = 0;
    sheet->button(QWizard::CancelButton)->click();
    EXPECT_EQ(ProjectClosedFlag, 1);
    EXPECT_EQ(messages, std::vector<std::string> {});
    EXPECT_FALSE(fs::exists(projectFile("Trip")));
    EXPECT_FALSE(fs::exists(data / "Trip"));
    ProjectClosedFlag = 0;
}

// A name typed with leading dots would make a hidden project file and working folder that file
// managers do not show: the dots go, as they go from renamed output files.
TEST_F(WelcomeStep, LeadingDotsGoFromTheProjectName)
{
    for (const auto& [typed, taken] : { std::pair { ".proj", "proj" }, std::pair { "..Trip.2", "Trip.2" } }) {
        SCOPED_TRACE(typed);
        auto sheet = makeSheet();
        page->findChild<QRadioButton*>("984")->click();
        type(typed);
        sheet->next();
        ASSERT_EQ(sheet->currentId(), kOutputRequirementsPageId);
        EXPECT_EQ(record().projectName, taken);
        EXPECT_TRUE(fs::is_regular_file(projectFile(taken)));
        EXPECT_FALSE(fs::exists(projectFile(typed)));
        EXPECT_TRUE(fs::is_directory(data / taken));
        EXPECT_FALSE(fs::exists(data / typed));
        EXPECT_EQ(combo->currentText().toStdString(), taken);
        EXPECT_EQ(platform::GetProfileString("Settings", "Project"), taken);
    }
}
