// The player's picture loading: Qt's readers first, then the shared TIFF, PCX and TGA readers for
// the framed photos Qt cannot read. The first byte picks whether the file is named as a Targa file
// (TGA has no signature and is known by its name only).
#include "player/ui/loadpicture.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    static const std::string base = "/tmp/fuzz_player_picture_" + std::to_string(getpid());
    const std::string path = base + (data[0] & 1 ? ".tga" : ".pic");
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    }
    (void)player::LoadPictureFile(path);
    std::remove(path.c_str());
    return 0;
}
