// The libvips pipeline of the framing as a whole process, to be timed beside frame_once:
// frame_once_vips <photo.jpg> <out.jpg>
// libvips takes its number of threads from VIPS_CONCURRENCY; pin the process to time one core.
#include "bench/vips_framing.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: frame_once_vips <photo.jpg> <out.jpg>\n");
        return 2;
    }
    if (VIPS_INIT(argv[0]))
        vips_error_exit(nullptr);
    const int result = benchframing::FrameWithVips(argv[1], argv[2]);
    if (result)
        std::fprintf(stderr, "%s", vips_error_buffer());
    vips_shutdown();
    return result ? 1 : 0;
}
