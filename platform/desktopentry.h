// freedesktop desktop entries: reading their main group and turning an Exec line into the
// argument vector of the program to start.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The keys of a desktop entry's "[Desktop Entry]" group, values unescaped (\s \n \t \r \\).
struct DesktopEntry {
    std::map<std::string, std::string> keys;
    // The value of the key, empty when it is missing.
    std::string value(const std::string& key) const;
    // Name[ll_CC], Name[ll] or Name for the language of the messages locale.
    std::string localizedName() const;
    bool isTrue(const std::string& key) const { return value(key) == "true"; }
    // The entries of a ';'-separated list value.
    std::vector<std::string> list(const std::string& key) const;
};

// Nothing when the file cannot be read, is over 256 KiB or has no "[Desktop Entry]" group.
std::optional<DesktopEntry> ReadDesktopEntry(const std::string& path);

// The text of a desktop entry that links to a local file or folder, as file managers write and
// read one: the name and comment escaped as entry values, the target as a percent-encoded file
// URL (a raw path would lose a '#', a '%' or a blank to the next program that reads it).
std::string DesktopLinkEntryText(const std::string& name, const std::string& comment, const std::string& target);

// The local path a desktop entry leads to: the file of a link's URL, or the program that an
// application entry's Exec line starts; empty for anything else.
std::string DesktopEntryTarget(const DesktopEntry& entry);

// The argument vector of an Exec value for the given files: words split at blanks, quoted
// words kept whole, %f and %u the first file, %F and %U every file as its own argument, %c the
// name, %k the entry's own path, %% a '%', the other codes dropped. Each file name stays one
// argument whatever it holds; no shell ever sees it. Empty for a malformed value (an open
// quote, a reserved character outside quotes).
std::vector<std::string> ExpandDesktopExec(const std::string& exec, const std::vector<std::string>& files,
    const std::string& name = {}, const std::string& entryPath = {});

} // namespace platform
