// The player program's entry.
#pragma once

namespace player {

// Plays the script named by the first argument, or the one beside the program; returns 0.
int PlayerMain(int argc, char** argv);

} // namespace player
