// The photo document's layered file, opened as a user would open it.
#include "FuzzInput.h"

#include "app/document/CImageDoc.h"
#include "platform/msgbox.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static fuzz::MemoryFile file;
    static const bool quiet = [] {
        platform::SetMessageBoxHandler([](const std::string&, const std::string&, unsigned) { return 1; });
        return true;
    }();
    (void)quiet;
    app::SetCurrentFileType(app::kFileTypeLayered);
    app::CImageDoc doc;
    if (doc.OnOpenDocument(file.Fill(data, size))) {
        // What was accepted is a whole picture of the document.
        doc.GetImage()->GetSize();
    }
    return 0;
}
