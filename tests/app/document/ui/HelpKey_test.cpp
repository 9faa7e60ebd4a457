// F1 and the Help buttons in every window of the main program give its one help answer: with no
// help file installed, the message that says so, once.
#include "../../shell/ui/qt_application.h"
#include "../darkroom_support.h"
#include "app/document/CImageDoc.h"
#include "app/document/ui/EditorDialogs.h"
#include "app/document/ui/SmallDialogs.h"
#include "app/shell/WebPages.h"
#include "app/shell/ui/CAboutDlg.h"
#include "app/shell/ui/CTessalineApp.h"
#include "platform/profile.h"
#include "platform/ui/colorpages.h"
#include "platform/ui/helpkey.h"
#include "tests/platform/tempdir.h"

#include <QAbstractButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace app;

namespace {

TEST(HelpKey, F1AndEveryHelpButtonAnswerInEveryWindowOfTheProgram)
{
    testsupport::TestApplication application;
    TempDir home;
    setenv("TESSALINE_PROFILE_DIR", home.path.c_str(), 1);
    platform::ReloadProfile();
    AnswerHelpKeyInProgramWindows();
    darkroomtest::MessageRecorder boxes;
    const std::string expected = "Help is not installed: the help file " + ProgramHelpFile();
    CImageDoc document;
    const struct {
        const char* name;
        std::function<QWidget*()> make;
        bool owned; // made here, not the program's single window of its kind
    } windows[] = {
        { "one value", [&] { return new COneValueFloatDlg(nullptr, &document); }, true },
        { "levels", [] { return new CLevelsDlg; }, true },
        { "histogram", [] { return CHistogramDlg::Instance(); }, false },
        { "crop", [] { return CCropDlg::Instance(); }, false },
        { "Photo CD size", [] { return new CPCDDlg; }, true },
        { "about", [] { return new CAboutDlg; }, true },
        { "Select Color", [] { return new platform::CSelectColorSheet(0, nullptr, "Select Color"); }, true },
    };
    std::vector<std::string> silent;
    auto answered = [&] { return boxes.texts.size() == 1 && boxes.texts[0].rfind(expected, 0) == 0; };
    for (const auto& each : windows) {
        QWidget* window = each.make();
        window->show();
        QApplication::processEvents();
        boxes.texts.clear();
        QWidget* target = window->focusWidget() ? window->focusWidget() : window;
        QTest::keyClick(target, Qt::Key_F1);
        if (!answered())
            silent.push_back(std::string(each.name) + ": F1");
        for (QAbstractButton* help : window->findChildren<QAbstractButton*>(QString::number(platform::kHelpButtonId))) {
            boxes.texts.clear();
            help->click();
            if (!answered())
                silent.push_back(std::string(each.name) + ": Help button");
        }
        window->hide();
        if (each.owned)
            delete window;
    }
    EXPECT_TRUE(silent.empty()) << ::testing::PrintToString(silent);
    unsetenv("TESSALINE_PROFILE_DIR");
    platform::ReloadProfile();
}

} // namespace
