// Reads each picture named on the command line through the player's load road, in a program
// linked as the player is: the show's loading of the file and its drawing at a screen's size.
// Prints a line a picture; exits non-zero when any of them is not read.
#include "player/ui/loadpicture.h"

#include <QApplication>

#include <iostream>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    int failures = 0;
    for (int n = 1; n < argc; ++n) {
        const std::string path = argv[n];
        const player::ShowPicture picture = player::ShowPicture::Load(path);
        const QSize size = picture.Size();
        const QImage drawn = picture.IsNull() ? QImage() : picture.Render(size.scaled(1280, 1024, Qt::KeepAspectRatio));
        const bool ok = !drawn.isNull();
        failures += ok ? 0 : 1;
        std::cout << (ok ? "read   " : "FAILED ") << path << ": " << size.width() << " x " << size.height()
                  << ", drawn " << drawn.width() << " x " << drawn.height() << std::endl;
    }
    return failures == 0 ? 0 : 1;
}
