// One application object for the window tests of the wizard, and grabbing a window to PNG.
#pragma once

#include <QApplication>
#include <QWidget>

#include <memory>
#include <string>

inline QApplication& TestApplication()
{
    static int argc = 1;
    static char argv0[] = "test_app_wizard_ui";
    static char* argv[] = {argv0, nullptr};
    static auto* application = new QApplication(argc, argv);
    return *application;
}

// Saves the window's picture in the build folder for a person to look at.
inline void SaveShot(QWidget& widget, const std::string& name)
{
    widget.grab().save(QString(TESS_BUILD_DIR) + "/" + QString::fromStdString(name));
}
