// The wizard sheet's project type: set once, switched only to a different type, remembered.
#include "app/wizard/ui/CMySheet.h"

#include "../../shell/profile_fixture.h"

#include <QApplication>

using namespace app;

namespace {
int g_argc = 1;
char g_argv0[] = "test_app_wizard_ui";
char* g_argv[] = {g_argv0, nullptr};
} // namespace

using WizardSheet = FreshProfile;

TEST_F(WizardSheet, ProjectTypeIsSetOnceAndSwitchedOnlyToAnother)
{
    QApplication application(g_argc, g_argv);
    CMySheet sheet(0xE000, nullptr, 0);
    EXPECT_EQ(sheet.windowTitle(), "Tessaline");
    EXPECT_EQ(sheet.projectType(), 0);

    sheet.SetProjectType(19873); // no type yet: nothing
    EXPECT_EQ(sheet.projectType(), 0);
    EXPECT_EQ(platform::GetProfileInt("Program", "start", -1), -1);

    sheet.AddPagesForType(5); // outside the four types: kept as it is
    EXPECT_EQ(sheet.projectType(), 5);
    EXPECT_EQ(platform::GetProfileInt("Program", "start", -1), 5);
    sheet.AddPagesForType(19872); // only once
    EXPECT_EQ(sheet.projectType(), 5);

    sheet.SetProjectType(19873);
    EXPECT_EQ(sheet.projectType(), 19873);
    EXPECT_EQ(platform::GetProfileInt("Program", "start", -1), 19873);

    platform::WriteProfileInt("Program", "start", 1);
    sheet.SetProjectType(19873); // the same type: no write
    EXPECT_EQ(platform::GetProfileInt("Program", "start", -1), 1);
}
