// What the engine's control tests share: an application object for the test, a place for
// grabs, and recorders for message boxes and beeps.
#pragma once

#include "platform/msgbox.h"
#include "platform/ui/beep.h"

#include <QApplication>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace enginetest {

// Each test gets its own QApplication, built with the fixture, while SetUp swaps in handlers that
// record into its members and TearDown puts the earlier ones back. A derived fixture that
// overrides either must call the base.
class WidgetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Answering IDOK at once lets the calling code carry on with no one to press a button.
        previousBox = platform::SetMessageBoxHandler([this](const std::string& text, const std::string&, unsigned flags) {
            boxes.push_back(text);
            boxFlags.push_back(flags);
            return platform::IDOK;
        });
        previousBeep = platform::SetBeepHandler([this] { ++beeps; });
    }
    void TearDown() override
    {
        // The installed handlers capture this, so they must go before the fixture does.
        platform::SetMessageBoxHandler(previousBox);
        platform::SetBeepHandler(previousBeep);
    }
    static void save(QWidget& widget, const char* name)
    {
        widget.grab().save(QString(TESS_BUILD_DIR) + "/" + name);
    }

    struct Application {
        int argc = 1;
        char name[24] = "test_engine_browser_ui";
        char* argv[2] = { name, nullptr };
        // QApplication keeps references to argc and argv, so they are declared first and outlive
        // it.
        QApplication application { argc, argv };
    } application;
    std::vector<std::string> boxes;
    std::vector<unsigned> boxFlags;
    int beeps = 0;

private:
    platform::MessageBoxHandler previousBox;
    std::function<void()> previousBeep;
};

} // namespace enginetest
