// The viewer program's entry: finds its folder and opens the window.
#pragma once

namespace viewer {

// The folder is the program's own, or the first argument when one is given.
int ViewerMain(int argc, char** argv);

} // namespace viewer
