// The document's optimize settings as stored in scripts and in the document file, and palette
// files. The first byte picks the form.
#include "engine/core/PaletteFile.h"
#include "engine/document/OptimizeSettings.h"
#include "fuzz/FuzzInput.h"
#include "platform/archive.h"
#include "platform/msgbox.h"

#include <cstdlib>
#include <span>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static bool quiet = [] {
        platform::SetMessageBoxHandler([](const std::string&, const std::string&, unsigned) { return 1; });
        return true;
    }();
    (void)quiet;
    if (size < 1)
        return 0;
    const std::uint8_t* body = data + 1;
    const std::size_t length = size - 1;
    switch (data[0] % 3) {
    case 0: {
        engine::OptimizeSettings settings;
        if (settings.TakeScriptBytes(std::string(reinterpret_cast<const char*>(body), length))) {
            // What was accepted writes back byte for byte.
            engine::OptimizeSettings again;
            if (!again.TakeScriptBytes(settings.ScriptBytes()) || again.ScriptBytes() != settings.ScriptBytes())
                std::abort();
        }
        break;
    }
    case 1: {
        engine::OptimizeSettings settings;
        platform::CArchive ar(std::span<const std::uint8_t>(body, length));
        try {
            settings.Serialize(ar);
            std::vector<std::uint8_t> stored;
            platform::CArchive out(stored);
            settings.Serialize(out);
        } catch (const platform::ArchiveException&) {
        }
        break;
    }
    default: {
        static fuzz::MemoryFile file;
        platform::PALETTEENTRY entries[engine::kPaletteFileMaxEntries] {};
        engine::PaletteFileLoad load = engine::LoadPaletteFile(file.Fill(body, length), entries);
        if (load.count > engine::kPaletteFileMaxEntries)
            std::abort();
        break;
    }
    }
    return 0;
}
