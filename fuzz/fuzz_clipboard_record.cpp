// The editor's own image record as any program may put it on the clipboard: read, stored again,
// and pasted into a small document at the place it claims and at the document's choice.
#include "engine/core/DibImage.h"
#include "engine/core/EngineSettings.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/ClipboardRecord.h"
#include "engine/document/Sprite.h"

#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool ready = [] {
        engine::InstallDocumentServices();
        engine::EngineSettings& settings = engine::GetEngineSettings();
        settings.newDocumentSource = 2;
        settings.newCanvasWidth = 24;
        settings.newCanvasHeight = 16;
        return true;
    }();
    (void)ready;
    engine::CImageDoc doc;
    if (!doc.OnNewDocument())
        std::abort();
    engine::ClipboardRecordResult read = engine::LoadClipboardRecord(std::span<const std::uint8_t>(data, size), &doc);
    if (!read.image)
        return 0;
    // What was accepted must store again and read back.
    std::vector<std::uint8_t> again = engine::StoreClipboardRecord(*read.image);
    if (!engine::LoadClipboardRecord(again, &doc).image)
        std::abort();
    engine::InsertImageLayer(&doc, nullptr, 2, read.image.get(), 0, 0, false);
    engine::InsertImageLayer(&doc, doc.GetActiveImage(), 1, read.image.get(), 0, 0, false);
    doc.DeleteContents();
    return 0;
}
