// One thumbnail of a JPEG as a whole process, to be timed beside ImageMagick's `convert`:
// thumbnail_once <photo.jpg> <out.bmp>
#include "app/imagefiles/BmpFile.h"
#include "app/imagefiles/ThumbnailLoader.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: thumbnail_once <photo.jpg> <out.bmp>\n");
        return 2;
    }
    platform::SIZE full {}, thumb {};
    platform::HGLOBAL dib = app::CreateThumbnailImage(argv[1], nullptr, 203, &full, &thumb);
    if (!dib)
        return 1;
    const bool written = app::WriteBmpFile(dib, argv[2], nullptr) != 0;
    platform::GlobalFree(dib);
    return written ? 0 : 1;
}
