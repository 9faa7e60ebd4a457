// The engine's picture readers (GIF with the animation probe, JPEG with the marker pass into a
// document's blocks, PCX, TGA, PNG, TIFF with its extra channels, and the PNG and TIFF thumbnail
// readers): the first byte picks the reader, the rest is the file.
#include "EngineDocument.h"
#include "FuzzInput.h"

#include "engine/core/GifFile.h"
#include "engine/core/JpegFile.h"
#include "engine/core/DibImage.h"
#include "engine/core/PcxTgaFiles.h"
#include "engine/core/PngFile.h"
#include "engine/core/TiffFile.h"

#include <atomic>

namespace {

// The browser's workers hand the GIF, PCX and TGA readers their run flag; it stays set here.
const std::atomic<std::int32_t> kRunning { 1 };

void Free(platform::HGLOBAL dib)
{
    if (dib)
        platform::GlobalFree(dib);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const int reader = data[0] % 8;
    const std::string& path = fuzz::InputPath(data + 1, size - 1);
    switch (reader) {
    case 0: {
        int index = -1, transparency = 0, interlace = 0;
        char comment[260] = {};
        platform::COLORREF colour = 0;
        Free(engine::ReadGifFile(path.c_str(), &index, &transparency, &kRunning, &interlace, comment, &colour));
        engine::IsAnimatedGif(path.c_str());
        break;
    }
    case 1: {
        int progressive = 0;
        Free(engine::ReadJpegFromFile(path, &progressive));
        Free(engine::DecodeJpegMemory(data + 1, size - 1));
        fuzz::BlockDocument document;
        engine::DocumentServices* previous = engine::SetDocumentServices(&document);
        engine::ReadJpegMarkers(path, reinterpret_cast<engine::CImageDoc*>(&document));
        engine::SetDocumentServices(previous);
        break;
    }
    case 2:
        Free(engine::ReadPcxFile(path, &kRunning));
        break;
    case 3: {
        engine::CTga tga;
        Free(tga.Read(path, &kRunning));
        break;
    }
    case 4: {
        int interlace = 0, depth = 0;
        platform::COLORREF colour = 0;
        fuzz::BlockDocument document;
        engine::DocumentServices* previous = engine::SetDocumentServices(&document);
        delete engine::ReadPngFile(path, &interlace, &colour, &depth, reinterpret_cast<engine::CImageDoc*>(&document));
        engine::SetDocumentServices(previous);
        break;
    }
    case 5: {
        platform::COLORREF colour = 0;
        int interlace = 0, transparency = 0;
        const int run = 1;
        Free(engine::ReadPngThumbnail(path, &colour, &interlace, &transparency, &run));
        break;
    }
    case 6: {
        const int run = 1;
        Free(engine::ReadTiffSimple(path, &run));
        break;
    }
    default: {
        fuzz::BlockDocument document;
        engine::DocumentServices* previous = engine::SetDocumentServices(&document);
        delete engine::ReadTiffFile(path, reinterpret_cast<engine::CImageDoc*>(&document));
        engine::SetDocumentServices(previous);
        break;
    }
    }
    return 0;
}
