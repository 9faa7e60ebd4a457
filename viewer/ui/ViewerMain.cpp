// The viewer program: reads the photo list beside itself and shows it until Escape.
#include "viewer/ui/ViewerMain.h"

#include "viewer/ui/ViewerWindow.h"

#include <QApplication>

#include <iostream>
#include <string>

namespace viewer {

int ViewerMain(int argc, char** argv)
{
    const std::string argument = argc > 1 ? argv[1] : "";
    // Qt sees only the program's name: the first argument is the folder, whatever it looks like.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    const std::string folder = argument.empty() ? QCoreApplication::applicationDirPath().toStdString() : argument;

    ViewerWindow window(folder);
    if (const PhotoList* list = window.List())
        std::cout << list->photos.size() << " photos in " << folder << "/" << kPhotoListName << std::endl;
    else
        std::cerr << window.Message().toStdString() << std::endl;
    window.resize(1024, 768);
    window.showMaximized();
    return app.exec();
}

} // namespace viewer
