// A program that keeps its application object in a static and returns from main with the engine's
// windows up: the engine then stops from the application object's destructor, after the engine
// library's own statics are gone, and must not touch them. Under the sanitizers a use after free
// there ends the program with an error instead of 0.
#include <QApplication>
#include <QCoreApplication>

#include <dlfcn.h>

#include <cstdio>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Loaded before the application object, as by a program linked with it; the engine starts
    // with the application object and makes its hidden frame at the first turn of the event loop.
    if (!dlopen(TESS_IMAGE_LIBRARY, RTLD_NOW | RTLD_LOCAL)) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    static QApplication application(argc, argv);
    QCoreApplication::processEvents();
    return 0;
}
