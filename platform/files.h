// Whole-file reads, writes that never leave a half-written file in place of the old one, and
// where the running program lives.
#pragma once

#include "platform/memory.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The file's bytes, or nothing when it cannot be opened or read (errno then says why).
std::optional<std::string> ReadFileBytes(const std::string& path);
// The file's bytes in a new movable block of exactly their size, which the caller frees; null
// when it cannot be opened or read. A photo-sized file thus lands in reused memory.
HGLOBAL ReadFileBlock(const std::string& path);

// Writes the bytes to a new temporary file in the target's folder, flushes it to disk and
// renames it over the target, which readers therefore see either whole or not at all.
// A symbolic link is followed, so the file it points to is the one replaced. The folder
// must exist. On failure the old file is untouched, no temporary is left, false is returned and
// errno says why.
bool WriteFileReplacing(const std::string& path, std::string_view bytes);

// Loads (the bytes go to `read`) or saves (what `write` gives, replacing the file) a settings text
// the user chose. A file that cannot be opened shows "Unable to open file %s", one that `read`
// refuses "Error in reading file %s", with the path for %s; false then.
bool LoadOrSaveTextFile(bool load, const std::string& path, const std::function<bool(std::string_view)>& read,
    const std::function<std::string()>& write);

// The full path of the running program's file, or empty when the system does not say.
std::string ProgramFilePath();

} // namespace platform
