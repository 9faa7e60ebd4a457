// The player program: reads its script, then plays it full screen until a key, a click or the end.
#include "player/ui/playermain.h"

#include "player/slideshow.h"
#include "player/ui/picturewindow.h"
#include "platform/files.h"

#include <QApplication>
#include <QScreen>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>

namespace player {

int PlayerMain(int argc, char** argv)
{
    // The script is read before any window work, so a show with nothing to play needs no display.
    std::optional<Slideshow> show = OpenSlideshow(argc, argv, platform::ProgramFilePath(), std::cout);
    if (!show)
        return 0;
    std::srand(static_cast<unsigned>(std::time(nullptr)));

    // Qt sees only the program's name: the first argument is the script, whatever it looks like.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    PictureWindow window(*show);
    QObject::connect(&window, &PictureWindow::quitRequested, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        window.setGeometry(screen->geometry());
    window.setWindowState(Qt::WindowFullScreen);
    if (window.Start())
        app.exec();
    return 0;
}

} // namespace player
