// The 3D photo viewer tessaline3d.
#include "viewer/ui/ViewerMain.h"

int main(int argc, char** argv)
{
    return viewer::ViewerMain(argc, argv);
}
