// The background pattern list: built-ins from the pattern artwork, custom patterns from files.
#include "app/imagefiles/Patterns.h"

#include "app/image/FileTypeTable.h"
#include "app/image/folders.h"
#include "app/image/paths.h"
#include "app/image/resstring.h"
#include "app/imagefiles/LayeredImage.h"
#include "app/imagefiles/SaveDispatcher.h"
#include "app/res/resource.h"
#include "platform/msgbox.h"
#include "platform/patternart.h"
#include "platform/profile.h"

#include <algorithm>
#include <cstring>

namespace app {

namespace {

constexpr const char* kSection = "pattern";
constexpr int kDefaultIndex = 6;
// Bytes dropped from the front of the pattern artwork, so that what remains is the packed DIB that
// Attach takes.
constexpr std::size_t kFileHeaderBytes = 14;

// Null until LoadPatterns runs and again after FreePatternList, so every reader here checks it
// first. It owns the entries and their pictures; callers are only lent pointers.
std::unique_ptr<PatternList> g_patternList;

std::string customKey(int slot) { return "custom" + std::to_string(slot); }

// "name (width, height)" with the size text of the string table.
std::string makeLabel(const std::string& name, const CDibImage& picture)
{
    // Each pass replaces the first "%d" still left, so the width goes in before the height: with a
    // format such as "(%d, %d)", a picture 64 wide and 32 high gives "(64, 32)". A format with
    // fewer places drops the values left over.
    std::string size = LoadResString(res::IDS_PATTERN_SIZE_FORMAT);
    const int values[2] = { picture.GetSize().cx, picture.GetSize().cy };
    for (int value : values) {
        std::size_t at = size.find("%d");
        if (at != std::string::npos)
            size.replace(at, 2, std::to_string(value));
    }
    return name + " " + size;
}

// The file name without folder and extension.
std::string nameWithoutExtension(const std::string& path)
{
    std::string name = FindFileName(path);
    return name.substr(0, FindExtensionDot(name));
}

// One side beyond the limit is enough; a side exactly at the limit passes.
bool overLimit(const CDibImage& picture)
{
    return picture.GetSize().cx > kPatternSizeLimit || picture.GetSize().cy > kPatternSizeLimit;
}

void failChange()
{
    platform::MessageBox(LoadResString(res::IDS_PATTERN_CHANGE_FAILED), {}, platform::MB_OK);
}

} // namespace

// Before the first load the pickers start at the default pattern.
int g_currentPatternIndex = kDefaultIndex;

// The pointer is good only until the next LoadPatterns or FreePatternList, both of which destroy
// the list.
const PatternList* GetPatternList() { return g_patternList.get(); }

void FreePatternList() { g_patternList.reset(); }

platform::HGLOBAL LoadPatternResource(int number)
{
    std::vector<std::uint8_t> file = platform::MakePatternArt(number);
    // Artwork no longer than its header counts as missing, which also keeps the size subtraction
    // below from wrapping.
    if (file.size() <= kFileHeaderBytes)
        return nullptr;
    // The block needs no zero fill because the copy below overwrites all of it.
    platform::HGLOBAL dib = platform::GlobalAlloc(platform::GMEM_MOVEABLE | platform::GMEM_NOZEROFILL,
                                                  file.size() - kFileHeaderBytes);
    if (!dib)
        return nullptr;
    {
        // The inner scope ends the lock before the handle is returned.
        platform::GlobalLockGuard lock(dib);
        if (!lock) {
            platform::GlobalFree(dib);
            return nullptr;
        }
        std::memcpy(lock.data(), file.data() + kFileHeaderBytes, file.size() - kFileHeaderBytes);
    }
    return dib;
}

void LoadPatterns()
{
    if (g_patternList)
        FreePatternList();
    g_currentPatternIndex = platform::GetProfileInt(kSection, "index", kDefaultIndex);
    // The empty list has to exist before the loop: SetCustomPattern refuses to append without one.
    g_patternList = std::make_unique<PatternList>();
    for (int slot = 0; slot < kPatternSlotCount; ++slot) {
        std::string custom = platform::GetProfileString(kSection, customKey(slot), {});
        // Slot -1 appends without asking the user or writing settings. A custom file that no
        // longer loads, or is over the size limit, gives way to the built-in pattern, and its
        // setting stays stored.
        if (!custom.empty() && SetCustomPattern(custom, -1))
            continue;
        // Artwork numbers start at 1, so slot 0 takes picture 1.
        platform::HGLOBAL dib = LoadPatternResource(slot + 1);
        if (!dib)
            continue;
        auto entry = std::make_unique<PatternEntry>();
        entry->picture = std::make_unique<CDibImage>();
        if (!entry->picture->Attach(dib)) {
            platform::GlobalFree(dib);
            continue;
        }
        entry->label = makeLabel(LoadResString(res::IDS_PATTERN_LABEL_FIRST + slot), *entry->picture);
        g_patternList->push_back(std::move(entry));
    }
}

// Slot -1 appends, any other replaces that entry and destroys its old picture, so pointers to that
// one must not be kept. The result belongs to the list; null means that the list was left as it
// was.
CDibImage* SetCustomPattern(const std::string& path, int slot)
{
    // Only an existing list can take the entry, and only an existing position can be replaced;
    // otherwise the new entry would belong to no one.
    if (!g_patternList || (slot >= 0 && slot >= int(g_patternList->size())) || slot < -1)
        return nullptr;
    auto entry = std::make_unique<PatternEntry>();
    entry->picture = std::make_unique<CDibImage>();
    SetFileTypeFromName(path);
    if (entry->picture->LoadFile(path, FindFileTypeCode(path), 1) != 1 || !entry->picture->GetHandle())
        return nullptr;

    std::string kept = path;
    if (overLimit(*entry->picture)) {
        // Appending happens while the list is loading, so an oversized picture is turned down
        // there without a question.
        if (slot == -1)
            return nullptr;
        if (platform::MessageBox(LoadResString(res::IDS_PATTERN_OVER_SIZE), {}, platform::MB_YESNO)
            != platform::IDYES)
            return nullptr;
        auto cut = std::make_unique<CDibImage>();
        // Each side is limited by itself: a picture that is only too wide loses its right part and
        // keeps its full height.
        const platform::RECT topLeft { 0, 0, std::min<int>(entry->picture->GetSize().cx, kPatternSizeLimit),
                                       std::min<int>(entry->picture->GetSize().cy, kPatternSizeLimit) };
        if (entry->picture->CopyRect(*cut, &topLeft, 0) != 1) {
            failChange();
            return nullptr;
        }
        kept = JoinPath(GetPatternsFolder(), nameWithoutExtension(path) + ".png");
        // The cut is saved before the list or the setting changes, so a failed save leaves the old
        // pattern in use.
        if (cut->SaveFile(kept, kSavePng) != 1) {
            failChange();
            return nullptr;
        }
        entry->picture = std::move(cut);
    }
    entry->path = kept;
    // The name comes from the file the user chose, the size from the picture kept, which may be
    // the cut.
    entry->label = makeLabel(nameWithoutExtension(path), *entry->picture);
    // Taken before the entry is moved away. The picture is a heap object of its own, so it stays
    // put when the list grows.
    CDibImage* picture = entry->picture.get();
    if (slot == -1) {
        g_patternList->push_back(std::move(entry));
    } else {
        (*g_patternList)[slot] = std::move(entry);
        platform::WriteProfileString(kSection, customKey(slot), kept);
    }
    return picture;
}

void ResetAllPatterns()
{
    // Only the index and the stored settings change here; the entries in memory stay until
    // LoadPatterns builds the list anew.
    g_currentPatternIndex = kDefaultIndex;
    platform::WriteProfileInt(kSection, "index", kDefaultIndex);
    for (int slot = 0; slot < kPatternSlotCount; ++slot)
        platform::WriteProfileString(kSection, customKey(slot), "");
}

void DrawPatternCell(CDibImage& strip, const CDibImage& image, int cell)
{
    const int width = image.GetSize().cx, height = image.GetSize().cy;
    // A cell that would not fit whole into the strip's width is skipped, as is an image without a
    // DIB.
    if (cell < 0 || (cell + 1) * kPatternCellSize > strip.GetSize().cx || !image.GetHandle())
        return;
    // In each direction: centred when it fits, else its middle part.
    auto place = [](int size, int& from, int& to, int& count) {
        // With a cell of 40, a size of 100 reads 40 pixels from 30 on, and a size of 20 is written
        // from 10 on.
        count = std::min(size, kPatternCellSize);
        from = size > kPatternCellSize ? (size - kPatternCellSize) / 2 : 0;
        to = size > kPatternCellSize ? 0 : (kPatternCellSize - size) / 2;
    };
    int fromX, toX, countX, fromY, toY, countY;
    place(width, fromX, toX, countX);
    place(height, fromY, toY, countY);
    // Colours are read through the picture's own depth, so a paletted custom pattern shows right.
    for (int y = 0; y < countY; ++y)
        for (int x = 0; x < countX; ++x) {
            platform::COLORREF colour = 0;
            // A pixel that cannot be read leaves the strip's own colour in place.
            if (image.GetPixelRGB(fromX + x, fromY + y, colour))
                strip.SetPixelRGB(cell * kPatternCellSize + toX + x, toY + y, colour);
        }
}

std::unique_ptr<CDibImage> BuildPatternStrip()
{
    auto strip = std::make_unique<CDibImage>();
    if (!strip->Create(kPatternSlotCount * kPatternCellSize, kPatternCellSize, 24))
        return nullptr;
    // Without a list the strip is still returned, with no pattern drawn; entries beyond the slot
    // count have no cell.
    if (g_patternList)
        for (std::size_t i = 0; i < g_patternList->size() && i < std::size_t(kPatternSlotCount); ++i)
            DrawPatternCell(*strip, *(*g_patternList)[i]->picture, int(i));
    return strip;
}

std::string GetPatternLabel(int index)
{
    if (!g_patternList || index < 0 || index >= int(g_patternList->size()))
        return {};
    return (*g_patternList)[index]->label;
}

std::string GetPatternNameList()
{
    std::string names;
    // Each label ends with a semicolon, the last one too: "a" and "b" give "a;b;".
    ForEachListItem(
        g_patternList.get(),
        [](const std::unique_ptr<PatternEntry>& entry, std::string& into) {
            into += entry->label + ";";
            return into.size();
        },
        names);
    return names;
}

} // namespace app
