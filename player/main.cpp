// The slideshow player Orvix.
#include "player/ui/playermain.h"

int main(int argc, char** argv)
{
    return player::PlayerMain(argc, argv);
}
