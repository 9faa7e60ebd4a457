// The settings profile: an INI file read once into memory and saved whole after every change.
#include "platform/profile.h"

#include "platform/files.h"
#include "platform/initext.h"
#include "platform/strings.h"

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>

#include <pwd.h>
#include <unistd.h>

namespace platform {

namespace {


struct Entry {
    std::string key;
    std::string value;
};

struct Section {
    std::string name;
    std::vector<Entry> entries;
};

struct Profile {
    std::mutex mutex;
    std::string maker = "Korvelline";
    std::string product = "Tessaline";
    bool loaded = false;
    std::string loadedPath;
    std::vector<Section> sections;
};

Profile& profile()
{
    static Profile instance;
    return instance;
}

std::string homeFolder()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
        return pw->pw_dir;
    return ".";
}

std::string filePath(const Profile& p)
{
    std::string folder;
    if (const char* dir = std::getenv("TESSALINE_PROFILE_DIR"); dir && *dir) {
        folder = dir;
    } else {
        // A relative XDG_CONFIG_HOME is invalid and ignored.
        const char* config = std::getenv("XDG_CONFIG_HOME");
        folder = (config && *config == '/') ? std::string(config) : homeFolder() + "/.config";
        folder.append("/").append(p.maker);
    }
    return folder.append("/").append(p.product).append(".ini");
}

// Values are one line each in the file: backslashes and line breaks are escaped. Any other
// backslash (a hand-edited file) stays as it is.
std::string escapeValue(std::string_view value)
{
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

std::string unescapeValue(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char next = text[i + 1];
            if (next == '\\' || next == 'n' || next == 'r') {
                out += next == 'n' ? '\n' : next == 'r' ? '\r' : '\\';
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

Section* findSection(Profile& p, std::string_view name)
{
    for (auto& s : p.sections)
        if (EqualsIgnoreCase(s.name, name))
            return &s;
    return nullptr;
}

Entry* findEntry(Section& s, std::string_view key)
{
    for (auto& e : s.entries)
        if (EqualsIgnoreCase(e.key, key))
            return &e;
    return nullptr;
}

// Sections and keys are kept exactly as written, so neither is trimmed; a repeated section
// joins the first of its name and a repeated key keeps its first value.
void parse(Profile& p, std::string_view content)
{
    p.sections.clear();
    // Repeats are found through sets of folded names, so that a file of many keys or sections
    // reads in n log n rather than comparing each name with all before it.
    std::map<std::string, std::size_t> sectionIndex;
    std::vector<std::set<std::string>> keysOf;
    std::size_t current = 0;
    bool inSection = false;
    for (const auto& line : ini::SplitLines(content).lines) {
        if (line.starts_with('[')) {
            if (auto name = ini::SectionHeader(line)) {
                auto [at, added] = sectionIndex.emplace(ini::FoldCase(*name), p.sections.size());
                if (added) {
                    p.sections.push_back(Section { std::string(*name), {} });
                    keysOf.emplace_back();
                }
                current = at->second;
                inSection = true;
                continue;
            }
        }
        const auto eq = line.find('=');
        if (!inSection || eq == std::string::npos || eq == 0)
            continue;
        std::string_view key = std::string_view(line).substr(0, eq);
        if (keysOf[current].insert(ini::FoldCase(key)).second)
            p.sections[current].entries.push_back(
                { std::string(key), unescapeValue(std::string_view(line).substr(eq + 1)) });
    }
}

// The profile as held in memory, read from its file on first use or when the file it
// belongs to has changed (another folder in the environment, another product name).
Profile& loaded(Profile& p)
{
    const std::string path = filePath(p);
    if (!p.loaded || p.loadedPath != path) {
        parse(p, ReadFileBytes(path).value_or(std::string()));
        p.loaded = true;
        p.loadedPath = path;
    }
    return p;
}

bool save(Profile& p)
{
    std::string text;
    for (const auto& s : p.sections) {
        if (!text.empty())
            text += '\n';
        text.append("[").append(s.name).append("]\n");
        for (const auto& e : s.entries)
            text.append(e.key).append("=").append(escapeValue(e.value)).append("\n");
    }
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(p.loadedPath).parent_path(), ec);
    return WriteFileReplacing(p.loadedPath, text);
}

// Names the file could not give back as written are refused.
bool validNames(std::string_view section, std::string_view key)
{
    return !section.empty() && !ini::HasLineBreak(section) && section.find(']') == std::string_view::npos
        && !key.empty() && !ini::HasLineBreak(key) && key.find('=') == std::string_view::npos && !key.starts_with('[');
}

bool writeValue(const std::string& section, const std::string& key, const std::string& value)
{
    if (!validNames(section, key))
        return false;
    Profile& p = profile();
    std::lock_guard lock(p.mutex);
    loaded(p);
    Section* s = findSection(p, section);
    if (!s)
        s = &p.sections.emplace_back(Section { section, {} });
    if (Entry* e = findEntry(*s, key))
        e->value = value; // the key keeps its first spelling
    else
        s->entries.push_back({ key, value });
    return save(p);
}

std::optional<std::string> readValue(const std::string& section, const std::string& key)
{
    Profile& p = profile();
    std::lock_guard lock(p.mutex);
    Section* s = findSection(loaded(p), section);
    Entry* e = s ? findEntry(*s, key) : nullptr;
    return e ? std::optional(e->value) : std::nullopt;
}

} // namespace

void SetRegistryKey(const std::string& maker)
{
    Profile& p = profile();
    std::lock_guard lock(p.mutex);
    p.maker = maker;
}

void SetProfileName(const std::string& product)
{
    Profile& p = profile();
    std::lock_guard lock(p.mutex);
    p.product = product;
}

std::string ProfileFilePath()
{
    Profile& p = profile();
    std::lock_guard lock(p.mutex);
    return filePath(p);
}

void ReloadProfile()
{
    Profile& p = profile();
    std::lock_guard lock(p.mutex);
    p.loaded = false;
    p.sections.clear();
}

std::string GetProfileString(const std::string& section, const std::string& key, const std::string& defaultValue)
{
    return readValue(section, key).value_or(defaultValue);
}

int GetProfileInt(const std::string& section, const std::string& key, int defaultValue)
{
    auto value = readValue(section, key);
    if (!value)
        return defaultValue;
    // Decimal in the C locale's form whatever the process locale; a stored 32-bit unsigned
    // value comes back with the same bits.
    std::string_view text = ini::Trim(*value);
    if (text.starts_with('+'))
        text.remove_prefix(1);
    long long number = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (ec != std::errc() || end != text.data() + text.size() || number < INT32_MIN || number > UINT32_MAX)
        return defaultValue;
    return static_cast<int>(static_cast<std::uint32_t>(number));
}

std::optional<std::vector<std::uint8_t>> GetProfileBinary(const std::string& section, const std::string& key)
{
    auto value = readValue(section, key);
    if (!value || value->size() % 2 != 0)
        return std::nullopt;
    std::vector<std::uint8_t> bytes(value->size() / 2);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char* pair = value->data() + 2 * i;
        auto [end, ec] = std::from_chars(pair, pair + 2, bytes[i], 16);
        if (ec != std::errc() || end != pair + 2)
            return std::nullopt;
    }
    return bytes;
}

bool WriteProfileString(const std::string& section, const std::string& key, const std::string& value)
{
    return writeValue(section, key, value);
}

bool WriteProfileInt(const std::string& section, const std::string& key, int value)
{
    char buffer[16];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return writeValue(section, key, std::string(buffer, end));
}

bool WriteProfileBinary(const std::string& section, const std::string& key, const std::vector<std::uint8_t>& value)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(value.size() * 2);
    for (std::uint8_t b : value) {
        text += kDigits[b >> 4];
        text += kDigits[b & 0x0F];
    }
    return writeValue(section, key, text);
}

bool DeleteProfileValue(const std::string& section, const std::string& key)
{
    Profile& p = profile();
    std::lock_guard lock(p.mutex);
    loaded(p);
    Section* s = findSection(p, section);
    if (!s)
        return true;
    if (key.empty()) {
        p.sections.erase(p.sections.begin() + (s - p.sections.data()));
        return save(p);
    }
    Entry* e = findEntry(*s, key);
    if (!e)
        return true;
    s->entries.erase(s->entries.begin() + (e - s->entries.data()));
    return save(p);
}

std::vector<std::string> GetProfileKeys(const std::string& section)
{
    Profile& p = profile();
    std::lock_guard lock(p.mutex);
    std::vector<std::string> keys;
    if (Section* s = findSection(loaded(p), section))
        for (const auto& e : s->entries)
            keys.push_back(e.key);
    return keys;
}

} // namespace platform
