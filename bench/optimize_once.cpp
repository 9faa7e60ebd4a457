// Convert and Optimize of one photo to a 256-colour adaptive GIF as a whole process, to be timed
// beside ImageMagick's convert started the same way: optimize_once <photo.jpg> <out.gif> <dither 0|1>
#include "engine/document/CEngineApp.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/OptimizeSettings.h"
#include "platform/jpeg.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: optimize_once <photo.jpg> <out.gif> <dither 0|1>\n");
        return 2;
    }
    if (!engine::StartEngine())
        return 1;
    engine::EngineSettings& settings = engine::GetEngineSettings();
    settings.newDocumentSource = 99;
    settings.newDocumentDib = platform::DecodeJpegFile(argv[1], nullptr, nullptr);
    if (!settings.newDocumentDib)
        return 1;
    engine::CImageDoc* document = engine::TheEngineApp()->NewImageDocument();
    if (!document)
        return 1;
    engine::OptimizeSettings& o = *document->optimize;
    o.format = engine::kOptimizeGif;
    o.indexMode = 1;
    o.colorCount = 256;
    o.paletteType = engine::kPaletteOptimized;
    o.dithering = std::strcmp(argv[3], "0") != 0 ? 1 : 0;
    o.UpdateBitDepth();
    platform::HGLOBAL converted = document->SaveOptimized(argv[2], false);
    platform::GlobalFree(converted);
    engine::StopEngine();
    return converted ? 0 : 1;
}
