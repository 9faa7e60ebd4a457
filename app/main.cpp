// The main program Tessaline.
#include <cstdio>

int main()
{
    std::puts("Tessaline: the image model and platform layer are built; the main window is not yet part of this build.");
    return 0;
}
