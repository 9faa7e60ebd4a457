// The file-type table, built from the string resources at start-up and read by every open and save.
#include "app/image/FileTypeTable.h"

#include "app/base/AppGlobals.h"
#include "app/image/PackedDib.h"
#include "app/res/resource.h"
#include "app/res/strings.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <new>

namespace app {

namespace {

struct GroupRange {
    unsigned firstId;
    int count;
    FileTypeCode firstCode;
};

// In build order; the table keeps this order before sorting.
constexpr std::array<GroupRange, kFileTypeGroupCount> kGroups = { {
    { res::IDS_FILETYPES_SYSTEM, 15, 1 },
    { res::IDS_FILETYPES_DOCUMENT, 7, 301 },
    { res::IDS_FILETYPES_DRAWING, 10, 20 },
    { res::IDS_FILETYPES_IMAGE, 20, 200 },
    { res::IDS_FILETYPES_MEDIA, 10, 100 },
    { res::IDS_FILETYPES_TEXT, 22, 550 },
} };

// Kinds that no reader handles share a code: these strings' names take it instead of their place in the group.
struct OverrideRule {
    unsigned id;
    FileTypeCode code;
};
constexpr OverrideRule kOverrides[] = {
    { 208, 501 }, { 209, 501 }, { 164, 501 }, { 214, 501 }, { 175, 501 }, { 163, 501 }, { 162, 501 }, { 190, 501 },
    { 161, 501 }, { 189, 501 }, { 179, 501 }, { 184, 500 }, { 188, 500 }, { 166, 501 }, { 187, 501 }, { 218, 501 },
    { 177, 501 }, { 176, 501 }, { 183, 501 }, { 165, 550 },
    { res::IDS_FILETYPE_OFFICE2007, 6 }, // in no group, so it never applies
};

constexpr std::size_t kMaxStringChars = 323;
constexpr std::size_t kMaxNameChars = 59;
constexpr std::size_t kMaxPatternChars = 259;

struct TableState {
    std::array<std::vector<FileTypeGroupItem>, kFileTypeGroupCount> groups;
    std::vector<FileTypeRecord> records;
};

TableState& State()
{
    static TableState state;
    return state;
}

const std::vector<FileTypeGroupItem> kNoItems;

std::string UpperAscii(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// "Name|pattern;pattern|": the text before the second bar from the end is the name.
void SplitTypeString(const std::string& text, std::string& name, std::string& patterns)
{
    std::size_t last = text.rfind('|');
    if (last == std::string::npos) {
        name = text;
        patterns.clear();
        return;
    }
    std::size_t second = last == 0 ? std::string::npos : text.rfind('|', last - 1);
    if (second == std::string::npos) {
        name = text.substr(0, last);
        patterns.clear();
        return;
    }
    name = text.substr(0, second);
    patterns = text.substr(second + 1, last - second - 1);
}

std::string LoadTypeString(unsigned id)
{
    std::string text = AppStringTable().Get(id);
    if (text.size() > kMaxStringChars)
        text.resize(kMaxStringChars);
    return text;
}

// Sort key: a first '?' sorts as 'y'; without one, the '*' of the first ".*" sorts as 'z'.
std::string SortKey(const std::string& pattern)
{
    std::string key = pattern;
    std::size_t q = key.find('?');
    if (q != std::string::npos) {
        key[q] = 'y';
    } else {
        std::size_t dotStar = key.find(".*");
        if (dotStar != std::string::npos)
            key[dotStar + 1] = 'z';
    }
    return key;
}

bool SortsBefore(const FileTypeRecord& a, const FileTypeRecord& b)
{
    bool aAll = a.pattern.find("*.*") != std::string::npos;
    bool bAll = b.pattern.find("*.*") != std::string::npos;
    if (aAll != bAll)
        return bAll; // catch-all patterns go last
    if (aAll)
        return false;
    return SortKey(a.pattern) < SortKey(b.pattern);
}

void ReportMemoryLow()
{
    ShowLowMemoryMessage();
}

} // namespace

bool MatchFileTypePattern(const char* pattern, const char* extension)
{
    const char* p = pattern;
    const char* e = extension;
    while (*p) {
        if (*p == '*') {
            char next = p[1];
            while (*e && *e != next)
                ++e;
            if (!*e && next)
                return false;
            ++p; // the extension stays on the found character
        } else if (*p == '?') {
            if (!*e)
                return false;
            ++p;
            ++e;
        } else if (*p == *e) {
            ++p;
            ++e;
        } else if (*e) {
            // Retry the whole pattern one character further on.
            ++e;
            p = pattern;
        } else {
            return false;
        }
    }
    return *e == '\0';
}

void FreeFileTypeTable()
{
    std::vector<FileTypeRecord>().swap(State().records);
}

void FreeFileTypeGroup(int group)
{
    if (group < 0 || group >= kFileTypeGroupCount)
        return;
    std::vector<FileTypeGroupItem>().swap(State().groups[group]);
}

bool BuildFileTypeTable()
{
    TableState& state = State();
    for (int g = 0; g < kFileTypeGroupCount; ++g)
        FreeFileTypeGroup(g);
    FreeFileTypeTable();

    bool complete = true;
    try {
        std::vector<std::pair<std::string, FileTypeCode>> overrides;
        for (const OverrideRule& o : kOverrides) {
            std::string name, patterns;
            SplitTypeString(LoadTypeString(o.id), name, patterns);
            overrides.emplace_back(name, o.code);
        }

        for (int g = 0; g < kFileTypeGroupCount; ++g) {
            const GroupRange& range = kGroups[g];
            try {
                std::vector<FileTypeGroupItem> items(range.count);
                for (int i = 0; i < range.count; ++i) {
                    FileTypeGroupItem& item = items[i];
                    SplitTypeString(LoadTypeString(range.firstId + i), item.name, item.patterns);
                    if (item.name.size() > kMaxNameChars)
                        item.name.resize(kMaxNameChars);
                    if (item.patterns.size() > kMaxPatternChars)
                        item.patterns.resize(kMaxPatternChars);
                    item.code = static_cast<FileTypeCode>(range.firstCode + i);
                    for (const auto& [name, code] : overrides) {
                        if (item.name == name) {
                            item.code = code;
                            break;
                        }
                    }
                }
                state.groups[g] = std::move(items);
            } catch (const std::bad_alloc&) {
                ReportMemoryLow();
                complete = false;
            }
        }

        std::vector<FileTypeRecord> records;
        for (const auto& group : state.groups) {
            for (const FileTypeGroupItem& item : group) {
                if (item.code == 0)
                    continue;
                std::string upper = UpperAscii(item.patterns);
                std::size_t start = 0;
                while (start <= upper.size()) {
                    std::size_t end = upper.find(';', start);
                    if (end == std::string::npos)
                        end = upper.size();
                    if (end > start)
                        records.push_back({ upper.substr(start, end - start), item.code });
                    start = end + 1;
                }
            }
        }
        std::stable_sort(records.begin(), records.end(), SortsBefore);
        state.records = std::move(records);
    } catch (const std::bad_alloc&) {
        ReportMemoryLow();
        FreeFileTypeTable();
        complete = false;
    }
    return complete;
}

const std::vector<FileTypeRecord>& FileTypeTableRecords()
{
    return State().records;
}

const std::vector<FileTypeGroupItem>& FileTypeGroupItems(int group)
{
    if (group < 0 || group >= kFileTypeGroupCount)
        return kNoItems;
    return State().groups[group];
}

FileTypeCode FindFileTypeCode(const std::string& path)
{
    std::size_t dot = path.rfind('.');
    if (dot == std::string::npos)
        return kFileTypeNone;
    std::string extension = UpperAscii(path.substr(dot));
    for (const FileTypeRecord& record : State().records) {
        if (MatchFileTypePattern(record.pattern.c_str(), extension.c_str()))
            return record.code;
    }
    return kFileTypeNone;
}

int LookupFileTypeByExtension(const std::string& path)
{
    SetCurrentFileType(FindFileTypeCode(path));
    return 1;
}

int SetFileTypeFromName(const std::string& path)
{
    return LookupFileTypeByExtension(path);
}

} // namespace app
