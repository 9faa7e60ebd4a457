// The engine's PSD reader with a document, so that resolution and extra channels are taken too.
#include "EngineDocument.h"
#include "FuzzInput.h"

#include "engine/core/DibImage.h"
#include "engine/core/PsdFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::BlockDocument document;
    engine::DocumentServices* previous = engine::SetDocumentServices(&document);
    delete engine::ReadPsdFile(fuzz::InputPath(data, size), reinterpret_cast<engine::CImageDoc*>(&document));
    engine::SetDocumentServices(previous);
    return 0;
}
