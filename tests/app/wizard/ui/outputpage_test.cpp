// Step 1 driven as a user would: values from the project, the resolution presets, the limits
// with their messages, and what Next stores in the project and the profile.
#include "app/wizard/ui/CMySheet.h"
#include "app/wizard/ui/CWelcomePage.h"
#include "app/wizard/ui/CWelcomePage1.h"

#include "../project_fixture.h"
#include "wizard_ui_support.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QTest>

using namespace app;

namespace {

class OutputStep : public ProjectFixture {
protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        TestApplication();
    }
    // The sheet shown at Step 1, reached through the welcome step.
    std::unique_ptr<CMySheet> makeSheet()
    {
        auto sheet = std::make_unique<CMySheet>(0xE000, nullptr, 0);
        sheet->AddPagesForType(19871);
        sheet->resize(640, 480);
        sheet->show();
        sheet->next();
        EXPECT_EQ(sheet->currentId(), kOutputRequirementsPageId);
        page = sheet->outputRequirementsPage();
        return sheet;
    }
    template <class W> W* control(const char* id) const { return page->findChild<W*>(id); }
    QLineEdit* edit(const char* id) const { return control<QLineEdit>(id); }
    QCheckBox* check(const char* id) const { return control<QCheckBox>(id); }
    void retype(const char* id, const QString& text)
    {
        edit(id)->selectAll();
        QTest::keyClicks(edit(id), text);
    }
    void choose(const char* id, int index)
    {
        auto* combo = control<QComboBox>(id);
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }

    CWelcomePage1* page = nullptr;
};

} // namespace

TEST_F(OutputStep, StartsFromTheProjectAndPresetsSetTheSize)
{
    platform::WriteProfileInt("Welcome", "number", 25);
    platform::WriteProfileInt("Welcome", "unit", 1);
    CreateCurrentProject(); // the profile is read when a project starts
    auto sheet = makeSheet();
    EXPECT_EQ(edit("1014")->text(), "800");
    EXPECT_EQ(edit("1015")->text(), "600");
    EXPECT_EQ(control<QComboBox>("1016")->currentText(), "800 X 600"); // the list names the size shown
    EXPECT_TRUE(check("1020")->isChecked());
    EXPECT_TRUE(check("1028")->isChecked());
    EXPECT_EQ(edit("3753")->text(), "25");
    EXPECT_TRUE(edit("3753")->isEnabled());
    EXPECT_TRUE(control<QWidget>("1009")->isEnabled());
    EXPECT_FALSE(check("989")->isChecked());
    EXPECT_FALSE(edit("3304")->isEnabled());
    EXPECT_FALSE(control<QComboBox>("3302")->isEnabled());
    EXPECT_EQ(record().unchanged, 1);
    SaveShot(*sheet, "wizard-output-requirements.png");

    const struct {
        int index;
        const char* text;
        const char* width;
        const char* height;
    } presets[] = {{0, "1024 X 768", "1024", "768"}, {4, "320 X 234", "320", "234"}, {7, "1024 X 600", "1024", "600"},
                   {8, "Use original photo size ", "0", "0"}};
    for (const auto& p : presets) {
        choose("1016", p.index);
        EXPECT_EQ(control<QComboBox>("1016")->itemText(p.index), p.text);
        EXPECT_EQ(edit("1014")->text(), p.width) << p.index;
        EXPECT_EQ(edit("1015")->text(), p.height) << p.index;
    }
    EXPECT_EQ(control<QComboBox>("1016")->count(), 9); // no empty entry at the end
    EXPECT_EQ(record().unchanged, 0);
    // Typed sizes: the list follows, naming a size it has and nothing for one of the user's own.
    retype("1014", "640");
    retype("1015", "480");
    EXPECT_EQ(control<QComboBox>("1016")->currentText(), "640 X 480");
    retype("1015", "481");
    EXPECT_EQ(control<QComboBox>("1016")->currentIndex(), -1);

    // The up-down arrows step the number within 0 and up.
    auto arrows = control<QWidget>("1009")->findChildren<QToolButton*>();
    ASSERT_EQ(arrows.size(), 2);
    arrows[0]->click();
    EXPECT_EQ(edit("3753")->text(), "26");
    retype("3753", "0");
    arrows[1]->click();
    EXPECT_EQ(edit("3753")->text(), "0");
}

TEST_F(OutputStep, LimitsAndSizesAreCheckedBeforeNext)
{
    auto sheet = makeSheet();
    check("989")->click();
    EXPECT_TRUE(edit("3304")->isEnabled());
    EXPECT_EQ(record().unchanged, 0);
    sheet->next();
    EXPECT_EQ(messages.back(), "Limit total size of photos: enter a valid number from 1 up.");

    check("1028")->click();
    // Each message names its field and the one range it takes, for text and for numbers alike.
    const char* side = "enter an integer between 0 and 65535.";
    const char* limit = "enter an integer between 0 and 2147483647.";
    const struct {
        const char* text;
        const char* sideMessage;
        const char* limitMessage; // null: taken
    } cases[] = {{"abc", side, limit},       {"-5", side, limit}, {"12a", side, limit},
                 {"", side, limit},          {"70000", side, nullptr},   {"2147483648", side, limit},
                 {"99999999999999999999", side, limit}};
    const std::pair<const char*, const char*> fields[] = {
        {"1014", "Width: "}, {"1015", "Height: "}, {"3304", "Limit total size of photos: "},
        {"3753", "Limit number of photos: "}};
    for (const auto& [id, field] : fields) {
        for (const char* valid : {"1014", "1015", "3304", "3753"})
            retype(valid, "256");
        const bool isLimit = id[0] == '3';
        for (const auto& c : cases) {
            const char* expected = isLimit ? c.limitMessage : c.sideMessage;
            if (!expected)
                continue;
            retype(id, c.text);
            messages.clear();
            sheet->next();
            ASSERT_EQ(messages.size(), 1u) << id << " " << c.text;
            EXPECT_EQ(messages[0], std::string(field) + expected) << id << " " << c.text;
        }
    }
    EXPECT_EQ(sheet->currentId(), kOutputRequirementsPageId);
    EXPECT_EQ(record().limitSize, 0); // nothing stored yet
    EXPECT_EQ(platform::GetProfileInt("Welcome", "size", -1), -1);
}

TEST_F(OutputStep, NextStoresIntoTheProjectAndTheProfile)
{
    auto sheet = makeSheet();
    retype("1014", "0");
    retype("1015", "600");
    check("1020")->click(); // JPEG only off
    check("989")->click();
    retype("3304", "256");
    choose("3302", 2);
    check("1028")->click();
    retype("3753", "40");
    sheet->validateCurrentPage();
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(record().resolutionX, 0);
    EXPECT_EQ(record().resolutionY, 600);
    EXPECT_EQ(record().jpegOnly, 0);
    EXPECT_EQ(record().limitSize, 256);
    EXPECT_EQ(record().limitUnit, 2);
    EXPECT_EQ(record().limitNumber, 40);
    EXPECT_EQ(platform::GetProfileInt("Background", "x", -1), 0);
    EXPECT_EQ(platform::GetProfileInt("Background", "y", -1), 600);
    EXPECT_EQ(platform::GetProfileInt("Welcome", "size", -1), 256);
    EXPECT_EQ(platform::GetProfileInt("Welcome", "unit", -1), 2);
    EXPECT_EQ(platform::GetProfileInt("Welcome", "number", -1), 40);
    EXPECT_EQ(platform::GetProfileInt("Welcome", "jpeg", -1), -1); // lives in the project only

    // Limits switched off: 0 in the project and the profile, the unit kept.
    check("989")->click();
    check("1028")->click();
    sheet->validateCurrentPage();
    EXPECT_EQ(record().limitSize, 0);
    EXPECT_EQ(record().limitNumber, 0);
    EXPECT_EQ(platform::GetProfileInt("Welcome", "size", -1), 0);
    EXPECT_EQ(platform::GetProfileInt("Welcome", "number", -1), 0);
    EXPECT_EQ(platform::GetProfileInt("Welcome", "unit", -1), 2);
    ProjectSettings next;
    LoadProjectSettings(next, 6);
    EXPECT_EQ(next.limitNumber, 0);
    EXPECT_EQ(next.resolutionX, 0);

    // Back at the welcome step, a project opened there brings its own requirements along.
    sheet->back();
    auto* name = sheet->welcomePage()->findChild<QComboBox*>("1019");
    name->setEditText("Other");
    // The project started before is one to reopen now: a new one is asked for.
    sheet->welcomePage()->findChild<QRadioButton*>("984")->click();
    platform::WriteProfileInt("Background", "y", 480);
    platform::WriteProfileInt("Welcome", "size", 64);
    sheet->next(); // a new project, from the profile
    ASSERT_EQ(sheet->currentId(), kOutputRequirementsPageId);
    EXPECT_EQ(edit("1014")->text(), "0");
    EXPECT_EQ(edit("1015")->text(), "480");
    EXPECT_TRUE(check("1020")->isChecked());
    EXPECT_TRUE(check("989")->isChecked());
    EXPECT_EQ(edit("3304")->text(), "64");
    EXPECT_FALSE(check("1028")->isChecked());
    EXPECT_EQ(edit("3753")->text(), "0");
    EXPECT_FALSE(edit("3753")->isEnabled());
}

// Back keeps what the page shows in the project, so that closing the program from the welcome
// step saves it; a value that cannot be kept holds the step, as Next does.
TEST_F(OutputStep, BackKeepsTheShownRequirementsInTheProject)
{
    auto sheet = makeSheet();
    record().unchanged = 1;
    check("1028")->click();
    retype("3753", "0");
    QAbstractButton* back = sheet->button(QWizard::BackButton);
    back->click();
    EXPECT_EQ(sheet->currentId(), kOutputRequirementsPageId);
    EXPECT_EQ(messages.size(), 1u);
    retype("3753", "12");
    back->click();
    EXPECT_EQ(sheet->currentId(), kWelcomePageId);
    EXPECT_EQ(record().limitNumber, 12);
    EXPECT_EQ(record().unchanged, 0);
}
