// The engine's Paint Shop Pro reader with a document, so that the creator, tube and alpha
// channel blocks are read too.
#include "EngineDocument.h"
#include "FuzzInput.h"

#include "engine/core/DibImage.h"
#include "engine/core/PspFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::BlockDocument document;
    engine::DocumentServices* previous = engine::SetDocumentServices(&document);
    delete engine::ReadPspFile(fuzz::InputPath(data, size), reinterpret_cast<engine::CImageDoc*>(&document));
    engine::SetDocumentServices(previous);
    return 0;
}
