// One QApplication for a window test, made with the test's own program name.
#pragma once

#include <QApplication>

namespace testsupport {

class TestApplication {
public:
    TestApplication() : application_(argc_, argv_) {}

private:
    int argc_ = 1;
    char name_[18] = "test_app_shell_ui";
    char* argv_[2] = { name_, nullptr };
    QApplication application_;
};

} // namespace testsupport
