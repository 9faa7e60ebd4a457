// Framing photos as a whole process, to be timed beside ImageMagick's `convert` and the libvips
// pipeline started the same way: frame_once <output folder> <photo.jpg>...
// Every usable processor works; pin the process (taskset) to time one core.
#include "bench/framing_run.h"

#include "app/image/FileTypeTable.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: frame_once <output folder> <photo.jpg>...\n");
        return 2;
    }
    app::BuildFileTypeTable();
    return benchframing::Frame({ argv + 2, argv + argc }, argv[1], 0) ? 0 : 1;
}
