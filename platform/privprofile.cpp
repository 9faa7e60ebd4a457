// Private-profile files: INI files read line by line, and the text of a one-section file.
#include "platform/privprofile.h"

#include "platform/files.h"
#include "platform/initext.h"
#include "platform/strings.h"

#include <map>
#include <set>

namespace platform {

namespace {

using ini::Trim;

bool isComment(std::string_view line)
{
    line = Trim(line);
    return line.starts_with(';') || line.starts_with('#');
}

// The key of a "key=value" line, trimmed; nothing for other lines.
std::optional<std::string_view> lineKey(std::string_view line)
{
    if (isComment(line) || ini::SectionHeader(line))
        return std::nullopt;
    const auto eq = line.find('=');
    if (eq == std::string_view::npos)
        return std::nullopt;
    return Trim(line.substr(0, eq));
}

// Lines [header, end) of the first section of that name.
struct SectionSpan {
    std::size_t header;
    std::size_t end;
};

std::optional<SectionSpan> findSection(const ini::Lines& text, std::string_view section)
{
    const auto& lines = text.lines;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        auto name = ini::SectionHeader(lines[i]);
        if (!name || !EqualsIgnoreCase(Trim(*name), section))
            continue;
        std::size_t end = i + 1;
        while (end < lines.size() && !ini::SectionHeader(lines[end]))
            ++end;
        return SectionSpan { i, end };
    }
    return std::nullopt;
}

std::optional<std::size_t> findKey(const ini::Lines& text, const SectionSpan& span, std::string_view key)
{
    for (std::size_t i = span.header + 1; i < span.end; ++i) {
        auto k = lineKey(text.lines[i]);
        if (k && EqualsIgnoreCase(*k, key))
            return i;
    }
    return std::nullopt;
}

// The value of a "key=value" line: trimmed, and without one pair of enclosing quotes.
std::string lineValue(std::string_view line)
{
    std::string_view value = Trim(line.substr(line.find('=') + 1));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return std::string(value);
}

std::optional<std::string> readValue(std::string_view section, std::string_view key, const std::string& file)
{
    auto content = ReadFileBytes(file);
    if (!content)
        return std::nullopt;
    const ini::Lines text = ini::SplitLines(*content);
    auto span = findSection(text, Trim(section));
    if (!span)
        return std::nullopt;
    auto line = findKey(text, *span, Trim(key));
    if (!line)
        return std::nullopt;
    return lineValue(text.lines[*line]);
}

// Names that could not be read back as written are refused rather than written: a line
// break would start a new line of the caller's choosing, '=' would split the key.
bool validSection(std::string_view section)
{
    return !Trim(section).empty() && !ini::HasLineBreak(section) && section.find(']') == std::string_view::npos;
}

bool validKey(std::string_view key)
{
    key = Trim(key);
    return !key.empty() && !ini::HasLineBreak(key) && key.find('=') == std::string_view::npos && !key.starts_with('[')
        && !isComment(key);
}

std::string keyLine(std::string_view key, std::string_view value)
{
    return std::string(key).append("=").append(value);
}

} // namespace

std::string GetPrivateProfileString(
    const std::string& section, const std::string& key, const std::string& defaultValue, const std::string& file)
{
    if (auto value = readValue(section, key, file))
        return *value;
    // As with the system function, trailing blanks of the default are not returned.
    const auto end = defaultValue.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : defaultValue.substr(0, end + 1);
}

int GetPrivateProfileInt(const std::string& section, const std::string& key, int defaultValue, const std::string& file)
{
    auto value = readValue(section, key, file);
    if (!value)
        return defaultValue;
    std::string_view text = Trim(*value);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    unsigned base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    // Wraps modulo 2^32 like the system's unsigned result read as an int.
    std::uint32_t result = 0;
    for (char c : text) {
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = static_cast<unsigned>(c - 'A' + 10);
        else
            break;
        result = result * base + digit;
    }
    if (negative)
        result = 0u - result;
    return static_cast<int>(result);
}

std::optional<std::string> PrivateProfileSectionText(
    const std::string& section, const std::vector<std::pair<std::string, std::string>>& entries)
{
    if (!validSection(section))
        return std::nullopt;
    ini::Lines text;
    text.lines.push_back(std::string("[").append(Trim(section)).append("]"));
    std::map<std::string, std::size_t> lineOfKey; // folded key, as findKey compares them
    for (const auto& [key, value] : entries) {
        if (!validKey(key) || ini::HasLineBreak(value))
            return std::nullopt;
        const auto [found, added] = lineOfKey.emplace(ini::FoldCase(Trim(key)), text.lines.size());
        if (added)
            text.lines.push_back(keyLine(Trim(key), value));
        else
            text.lines[found->second] = keyLine(*lineKey(text.lines[found->second]), value);
    }
    return ini::JoinLines(text);
}

std::vector<std::pair<std::string, std::string>> GetPrivateProfileSection(
    const std::string& section, const std::string& file)
{
    std::vector<std::pair<std::string, std::string>> entries;
    auto content = ReadFileBytes(file);
    if (!content)
        return entries;
    const ini::Lines text = ini::SplitLines(*content);
    auto span = findSection(text, Trim(section));
    if (!span)
        return entries;
    std::set<std::string> seen; // folded keys
    for (std::size_t i = span->header + 1; i < span->end; ++i) {
        const std::string& line = text.lines[i];
        auto key = lineKey(line);
        if (key && seen.insert(ini::FoldCase(*key)).second)
            entries.emplace_back(std::string(*key), lineValue(line));
    }
    return entries;
}

} // namespace platform
