// The main program Tessaline.
#include "app/shell/ui/CTessalineApp.h"

int main(int argc, char** argv)
{
    app::CTessalineApp application(argc, argv);
    return application.Run();
}
