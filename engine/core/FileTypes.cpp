// The engine's file type tables, built from the string table at start-up.
#include "engine/core/FileTypes.h"

#include "engine/core/Utilities.h"
#include "engine/res/resource.h"
#include "platform/msgbox.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <memory>
#include <new>
#include <optional>

namespace engine {

namespace {

// Turns string resources into typed groups, flattens the groups into one sorted list of extension
// patterns, and looks file names up in that list. BuildFileTypeTables drives the whole build: it
// loads each text, splits it into name and patterns, assigns a code and then has the extension
// table built and sorted. Both tables live in one static block behind State(), and either may be
// absent. Lookups take the first pattern that matches, so they depend on the sort having been
// done.
struct GroupSource {
    unsigned firstId;
    int count;
    ImageFileType base;
};

// Each row covers `count` consecutive string ids, and entry j gets code base + j, so the image row
// yields 200 to 212. A row's place is its group number, and it also decides which of two equal
// patterns comes first in the extension table.
constexpr std::array<GroupSource, kFileTypeGroupCount> kGroupSources = { {
    { res::IDS_FILETYPES_SYSTEM, 13, 1 },
    { res::IDS_FILETYPES_TEXT, 8, 300 },
    { res::IDS_FILETYPES_VECTOR, 7, 20 },
    { res::IDS_FILETYPES_IMAGE, 13, 200 },
    { res::IDS_FILETYPES_MEDIA, 8, 100 },
    { res::IDS_FILETYPES_SPREADSHEET, 4, 400 },
    { res::IDS_FILETYPES_SOURCE, 22, 550 },
} };

// Kinds that share one code whatever their place: the name loaded from the string decides,
// compared in this order.
struct SharedCode {
    unsigned id;
    ImageFileType code;
};
constexpr SharedCode kSharedCodes[] = {
    { 221, kFileTypeOtherProgram }, // Excel
    { 214, kFileTypeOtherProgram }, // WordPerfect
    { 175, kFileTypeOtherProgram }, // WordPerfect Graphics
    { 162, kFileTypeOtherProgram }, // PowerPoint
    { 184, kFileTypeMovie }, // MPEG
    { 188, kFileTypeMovie }, // Advanced Streaming
    { 164, kFileTypeOtherProgram }, // Outlook
    { 187, kFileTypeOtherProgram }, // Vivo
    { 218, kFileTypeOtherProgram }, // Acrobat PDF
    { 177, kFileTypeOtherProgram }, // CorelDRAW
    { 176, kFileTypeOtherProgram }, // Autodesk AUTOCAD
    { 183, kFileTypeOtherProgram }, // QuickTime for Windows
    { 163, kFileTypePlainText }, // Outlook Express
};

// A resource text longer than this is cut before it is split.
constexpr std::size_t kTypeTextChars = 323;

struct Tables {
    std::array<std::optional<std::vector<FileTypeEntry>>, kFileTypeGroupCount> groups;
    std::optional<std::vector<ExtensionEntry>> extensions;
};

Tables& State()
{
    static Tables tables;
    return tables;
}

std::string LoadTypeText(unsigned id)
{
    std::string text = LoadResCString(id);
    if (text.size() > kTypeTextChars)
        text.resize(kTypeTextChars);
    return text;
}

std::string UpperAscii(std::string text)
{
    // toupper is undefined for negative values, so a char must pass through unsigned char first.
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

void ReportLowMemory()
{
    platform::MessageBox(LoadResCString(res::IDS_MEMORY_LOW_PURGE), {}, platform::MB_ICONERROR);
}

// A first '?' sorts as 'y'; without one, the '*' of the first ".*" sorts as 'z', so wildcards
// after the dot come after the plain patterns beside them.
std::string SortKey(const std::string& pattern)
{
    std::string key = pattern;
    if (std::size_t q = key.find('?'); q != std::string::npos)
        key[q] = 'y';
    else if (std::size_t dotStar = key.find(".*"); dotStar != std::string::npos)
        key[dotStar + 1] = 'z';
    return key;
}

bool IsCatchAll(const ExtensionEntry& entry)
{
    return entry.pattern.find("*.*") != std::string::npos;
}

} // namespace

std::string SplitTypeEntry(std::string& text)
{
    // "Bitmap|*.BMP;*.DIB|" returns "*.BMP;*.DIB" and leaves "Bitmap" in text. Anything after the
    // last '|' is dropped. The test for 0 keeps last - 1 below from wrapping round to the largest
    // index.
    std::size_t last = text.rfind('|');
    if (last == std::string::npos || last == 0)
        return {};
    std::size_t before = text.rfind('|', last - 1);
    if (before == std::string::npos)
        return {};
    std::string patterns = text.substr(before + 1, last - before - 1);
    text.resize(before);
    return patterns;
}

void FreeTypeGroup(int group)
{
    if (group >= 0 && group < kFileTypeGroupCount)
        State().groups[group].reset();
}

void FreeExtensionTable()
{
    State().extensions.reset();
}

void FreeFileTypeTables()
{
    for (int g = 0; g < kFileTypeGroupCount; ++g)
        FreeTypeGroup(g);
    FreeExtensionTable();
}

void BuildFileTypeTables()
{
    for (int g = 0; g < kFileTypeGroupCount; ++g)
        FreeTypeGroup(g);

    // The shared names are loaded once, ahead of the groups, and compared with every entry below.
    // SplitTypeEntry is called here just to cut the text down to its name, so its result is
    // ignored.
    std::vector<std::pair<std::string, ImageFileType>> shared;
    for (const SharedCode& s : kSharedCodes) {
        std::string name = LoadTypeText(s.id);
        SplitTypeEntry(name);
        shared.emplace_back(std::move(name), s.code);
    }

    for (int g = 0; g < kFileTypeGroupCount; ++g) {
        const GroupSource& source = kGroupSources[g];
        // The entries are built in a local vector and moved into place when complete, so running
        // out of memory leaves this group absent instead of half filled, and the loop goes on with
        // the next one.
        try {
            std::vector<FileTypeEntry> entries(source.count);
            for (int j = 0; j < source.count; ++j) {
                FileTypeEntry& entry = entries[j];
                std::string text = LoadTypeText(source.firstId + j);
                entry.patterns = SplitTypeEntry(text);
                entry.name = std::move(text);
                // Taking the minimum keeps resize from padding a shorter text with NUL characters.
                entry.name.resize(std::min(entry.name.size(), kFileTypeNameChars));
                entry.patterns.resize(std::min(entry.patterns.size(), kFileTypePatternChars));
                entry.code = static_cast<ImageFileType>(source.base + j);
                for (const auto& [name, code] : shared) {
                    if (entry.name == name) {
                        entry.code = code;
                        break;
                    }
                }
            }
            State().groups[g] = std::move(entries);
        } catch (const std::bad_alloc&) {
            ReportLowMemory();
        }
    }
    BuildExtensionTable();
}

bool BuildExtensionTable()
{
    FreeExtensionTable();
    try {
        std::vector<ExtensionEntry> table;
        // Rows are appended in group order, which the stable sort later relies on for equal
        // patterns.
        for (const auto& group : State().groups) {
            if (!group)
                continue;
            for (const FileTypeEntry& entry : *group) {
                if (entry.code == 0)
                    continue;
                std::string upper = UpperAscii(entry.patterns);
                std::size_t start = 0;
                for (;;) {
                    // At the last pattern find gives npos, which the minimum turns into the text's
                    // end. "*.JPG;*.JPEG" is cut at 5 and then at 12, its size. An entry without
                    // patterns adds one empty row, which matches no extension because those start
                    // with a dot.
                    std::size_t end = std::min(upper.find(';', start), upper.size());
                    table.push_back({ upper.substr(start, end - start), entry.code });
                    if (end == upper.size())
                        break;
                    start = end + 1;
                }
            }
        }
        State().extensions = std::move(table);
    } catch (const std::bad_alloc&) {
        ReportLowMemory();
        return false;
    }
    SortExtensionTable();
    return true;
}

void SortExtensionTable()
{
    auto& table = State().extensions;
    if (!table)
        return;
    // Stable, so equal patterns keep the order of their groups ("*.TXT" stays with "ASCII
    // Text" ahead of "Plain Text").
    std::stable_sort(table->begin(), table->end(), [](const ExtensionEntry& a, const ExtensionEntry& b) {
        // Two catch-alls compare as equal, which keeps the ordering consistent, as stable_sort
        // requires.
        bool aAll = IsCatchAll(a);
        bool bAll = IsCatchAll(b);
        if (aAll || bAll)
            return !aAll && bAll;
        return std::strcmp(SortKey(a.pattern).c_str(), SortKey(b.pattern).c_str()) < 0;
    });
}

// The pointer refers to the stored group itself, so freeing or rebuilding the groups invalidates
// it.
const std::vector<FileTypeEntry>* FileTypeGroup(int group)
{
    if (group < 0 || group >= kFileTypeGroupCount || !State().groups[group])
        return nullptr;
    return &*State().groups[group];
}

const std::vector<ExtensionEntry>* ExtensionTable()
{
    return State().extensions ? &*State().extensions : nullptr;
}

// Walks both strings together and succeeds when the pattern and the extension run out at the same
// time. "*.BMP" on ".BMP" finds the dot at 0 and then matches letter by letter. "*.JP" on ".JPG"
// fails because the G is left over.
bool MatchExtensionPattern(const std::string& pattern, const std::string& extension)
{
    std::size_t p = 0;
    std::size_t e = 0;
    while (p < pattern.size()) {
        char c = pattern[p];
        if (c == '*') {
            // Skip to the first occurrence of the pattern's next character.
            if (p + 1 < pattern.size()) {
                std::size_t found = extension.find(pattern[p + 1], e);
                if (found == std::string::npos)
                    return false;
                e = found;
            } else {
                e = extension.size();
            }
            ++p;
        } else if (c == '?') {
            if (e >= extension.size())
                return false;
            ++p;
            ++e;
        } else if (e < extension.size() && c == extension[e]) {
            ++p;
            ++e;
        } else if (e < extension.size()) {
            // Try the whole pattern again one character further on.
            ++e;
            p = 0;
        } else {
            return false;
        }
    }
    return e == extension.size();
}

ImageFileType FindImageFileType(const std::string& path)
{
    const std::vector<ExtensionEntry>* table = ExtensionTable();
    if (!table)
        return 0;
    std::size_t nameStart = path.rfind('/');
    nameStart = nameStart == std::string::npos ? 0 : nameStart + 1;
    std::size_t dot = path.rfind('.');
    // A dot before the name belongs to a folder: "/a.b/readme" has its last dot at 2 and its name
    // at 5, so there is no extension.
    if (dot == std::string::npos || dot < nameStart)
        return 0;
    std::string extension = UpperAscii(path.substr(dot));
    // The first match wins; catch-alls sit at the end and so apply when nothing more specific did.
    for (const ExtensionEntry& entry : *table) {
        if (MatchExtensionPattern(entry.pattern, extension))
            return entry.code;
    }
    return 0;
}

int LookupFileTypeByExtension(const std::string& path)
{
    // An unknown extension stores 0, replacing the code of an earlier lookup.
    GetEngineSettings().imageFileType = FindImageFileType(path);
    return 1;
}

bool SetFileTypeFromName(const std::string& path)
{
    // True says that the lookup ran, not that a type was found; the code is in the settings block.
    return LookupFileTypeByExtension(path) == 1;
}

} // namespace engine
