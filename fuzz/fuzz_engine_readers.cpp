// The engine's picture readers (GIF with the animation probe, JPEG with the marker pass into a
// document's blocks, PCX, TGA, PNG, TIFF with its extra channels): the first byte picks the
// reader, the rest is the file.
#include "FuzzInput.h"

#include "engine/core/GifFile.h"
#include "engine/core/JpegFile.h"
#include "engine/core/DibImage.h"
#include "engine/core/PcxTgaFiles.h"
#include "engine/core/PngFile.h"
#include "engine/core/TiffFile.h"
#include "engine/core/Services.h"

namespace {

// A document that keeps the blocks and resolution a reader gives it.
class BlockDocument : public engine::DocumentServices {
public:
    bool AddUndo(engine::CImageDoc*, unsigned, void*, int, engine::UndoCallback, engine::UndoCallback) override
    {
        return false;
    }
    bool UndoSteps(engine::CImageDoc*) override { return false; }
    void InvalidateAreas(engine::CImageDoc*, const platform::RECT*, const platform::RECT*) override { }
    int HorizontalResolution(const engine::CImageDoc*) override { return 96; }
    platform::NamedBlockStore* DataBlocks(engine::CImageDoc*) override { return &blocks; }
    void SetResolution(engine::CImageDoc*, int, int) override { }
    bool AddTiffChannel(engine::CImageDoc*, int width, int height, const std::uint8_t* values) override
    {
        // Touches every value the reader hands over.
        unsigned sum = 0;
        for (std::size_t i = 0, n = std::size_t(width) * std::size_t(height); i < n; ++i)
            sum += values[i];
        return sum != 0xFFFFFFFFu;
    }
    platform::NamedBlockList blocks;
};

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
    const int reader = data[0] % 6;
    const std::string& path = fuzz::InputPath(data + 1, size - 1);
    switch (reader) {
    case 0: {
        int index = -1, transparency = 0, interlace = 0;
        char comment[260] = {};
        platform::COLORREF colour = 0;
        Free(engine::ReadGifFile(path.c_str(), &index, &transparency, nullptr, &interlace, comment, &colour));
        engine::IsAnimatedGif(path.c_str());
        break;
    }
    case 1: {
        int progressive = 0;
        Free(engine::ReadJpegFromFile(path, &progressive));
        Free(engine::DecodeJpegMemory(data + 1, size - 1));
        BlockDocument document;
        engine::DocumentServices* previous = engine::SetDocumentServices(&document);
        engine::ReadJpegMarkers(path, reinterpret_cast<engine::CImageDoc*>(&document));
        engine::SetDocumentServices(previous);
        break;
    }
    case 2:
        Free(engine::ReadPcxFile(path));
        break;
    case 3: {
        engine::CTga tga;
        Free(tga.Read(path));
        break;
    }
    case 4: {
        int interlace = 0, depth = 0;
        platform::COLORREF colour = 0;
        BlockDocument document;
        engine::DocumentServices* previous = engine::SetDocumentServices(&document);
        delete engine::ReadPngFile(path, &interlace, &colour, &depth, reinterpret_cast<engine::CImageDoc*>(&document));
        engine::SetDocumentServices(previous);
        break;
    }
    default: {
        BlockDocument document;
        engine::DocumentServices* previous = engine::SetDocumentServices(&document);
        delete engine::ReadTiffFile(path, reinterpret_cast<engine::CImageDoc*>(&document));
        engine::SetDocumentServices(previous);
        break;
    }
    }
    return 0;
}
