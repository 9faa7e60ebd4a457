// The pattern list: built-in pattern pictures from the shared generator, custom picture files
// from the profile, and the current pattern index.
#include "engine/pixel/patterns.h"

#include "engine/core/Dib.h"
#include "engine/core/DibImage.h"
#include "engine/core/FileTypes.h"
#include "engine/core/Utilities.h"
#include "engine/pixel/regions.h"
#include "engine/res/resource.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/patternart.h"
#include "platform/saveformats.h"
#include "platform/profile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace engine {

namespace {

constexpr const char* kSection = "pattern";

std::unique_ptr<PatternList> gList;
int gCurrentIndex = kDefaultPatternIndex;
// What the list was last built from (see patternSources); empty when it was not built by
// LoadPatterns or has been changed since, so the next LoadPatternsWhenChanged rebuilds it.
std::string gBuiltFrom;

std::string slotKey(int slot)
{
    return "custom" + std::to_string(static_cast<unsigned>(slot));
}

std::string sizeText(const CDibImage& image)
{
    std::string format = LoadResCString(res::IDS_PATTERN_SIZE);
    char text[64];
    std::snprintf(text, sizeof text, format.c_str(), image.width, image.height);
    return text;
}

std::string baseName(const std::string& path)
{
    return std::filesystem::path(path).stem().string();
}

// A picture file through the engine's loading, whatever its type; pixels under alpha are laid
// over white, since the fills copy pattern bytes straight into 24-bit layers.
std::unique_ptr<CDibImage> loadPictureFile(const std::string& path)
{
    // The type comes from the extension table, which the engine builds at start-up; without a
    // start-up (a Process call with no window system) it is built here.
    if (!ExtensionTable())
        BuildFileTypeTables();
    SetFileTypeFromName(path);
    auto image = std::make_unique<CDibImage>();
    if (image->LoadFile(path, GetEngineSettings().imageFileType, 0) != 1)
        return nullptr;
    if (image->alpha) {
        auto flat = std::make_unique<CDibImage>();
        if (!image->CopyRect(*flat, nullptr, true))
            return nullptr;
        image = std::move(flat);
    }
    if (!image->PixelsAddressable() || image->bitsPerPixel != 24)
        return nullptr;
    return image;
}

// The top-left 200 x 200 of an oversized picture, kept as PNG in the patterns folder.
bool cutToLimit(std::unique_ptr<CDibImage>& image, std::string& path)
{
    auto cut = std::make_unique<CDibImage>();
    RECT rect { 0, 0, std::min(image->width, kPatternMaxSide), std::min(image->height, kPatternMaxSide) };
    if (!image->CopyRect(*cut, &rect, false) || !cut->PixelsAddressable())
        return false;
    std::string folder = GetPatternsFolder();
    if (folder.empty())
        return false;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    std::string saved = (std::filesystem::path(folder) / (baseName(path) + ".png")).string();
    if (!cut->SaveFile(saved, platform::kSavePng))
        return false;
    image = std::move(cut);
    path = saved;
    return true;
}

// Every custom slot of the profile with, for a named file, its size and time of last change:
// equal texts mean a rebuild would read the same pictures. Never empty.
std::string patternSources()
{
    std::string sources = "patterns";
    for (int slot = 0; slot < kPatternSlots; ++slot) {
        const std::string custom = platform::GetProfileString(kSection, slotKey(slot));
        sources += '\n' + custom;
        if (custom.empty())
            continue;
        std::error_code sizeError, timeError;
        const auto size = std::filesystem::file_size(custom, sizeError);
        const auto changed = std::filesystem::last_write_time(custom, timeError);
        sources += '\t' + std::to_string(sizeError ? 0 : size) + '\t'
            + std::to_string(timeError ? 0 : changed.time_since_epoch().count());
    }
    return sources;
}

} // namespace

PatternEntry::PatternEntry() = default;
PatternEntry::~PatternEntry() = default;

PatternList* ThePatternList()
{
    return gList.get();
}

int PatternCount()
{
    return gList ? int(gList->size()) : 0;
}

int& CurrentPatternIndex()
{
    return gCurrentIndex;
}

void UsePattern(int index)
{
    gCurrentIndex = index;
    platform::WriteProfileInt(kSection, "index", index);
}

void FreePatternList()
{
    gList.reset();
    gBuiltFrom.clear();
}

platform::HGLOBAL LoadPatternResource(int n)
{
    constexpr std::size_t kFileHeader = 14;
    std::vector<std::uint8_t> file = platform::MakePatternArt(n);
    if (file.size() <= kFileHeader)
        return nullptr;
    platform::HGLOBAL dib = platform::GlobalAlloc(platform::GMEM_MOVEABLE, file.size() - kFileHeader);
    if (!dib)
        return nullptr;
    platform::GlobalLockGuard lock(dib);
    std::memcpy(lock.data(), file.data() + kFileHeader, file.size() - kFileHeader);
    return dib;
}

void LoadPatterns()
{
    FreePatternList();
    std::string sources = patternSources();
    gCurrentIndex = platform::GetProfileInt(kSection, "index", kDefaultPatternIndex);
    gList = std::make_unique<PatternList>();
    for (int slot = 0; slot < kPatternSlots; ++slot) {
        std::string custom = platform::GetProfileString(kSection, slotKey(slot));
        if (!custom.empty() && AddCustomPattern(custom, -1))
            continue;
        platform::HGLOBAL dib = LoadPatternResource(slot + 1);
        if (!dib)
            continue;
        auto entry = std::make_unique<PatternEntry>();
        entry->image = std::make_unique<CDibImage>();
        // Attach owns the block from here on, even when it refuses it.
        if (!entry->image->Attach(dib, nullptr))
            continue;
        entry->displayName = LoadResCString(res::IDS_PATTERN_NAME_FIRST + slot) + " " + sizeText(*entry->image);
        gList->push_back(std::move(entry));
    }
    gBuiltFrom = std::move(sources);
}

void LoadPatternsWhenChanged()
{
    if (!gList || gBuiltFrom.empty() || gBuiltFrom != patternSources()) {
        LoadPatterns();
        return;
    }
    gCurrentIndex = platform::GetProfileInt(kSection, "index", kDefaultPatternIndex);
}

CDibImage* AddCustomPattern(const std::string& path, int slot)
{
    if (!gList)
        gList = std::make_unique<PatternList>();
    // The list no longer is what the profile alone would build.
    gBuiltFrom.clear();
    // Only the end of the list or an existing entry can take the pattern.
    if (slot < -1 || slot >= int(gList->size()))
        return nullptr;
    std::unique_ptr<CDibImage> image = loadPictureFile(path);
    if (!image)
        return nullptr;
    std::string kept = path;
    if (image->width > kPatternMaxSide || image->height > kPatternMaxSide) {
        if (slot == -1)
            return nullptr;
        int answer = platform::MessageBox(
            LoadResCString(res::IDS_PATTERN_TOO_LARGE), {}, platform::MB_YESNO | platform::MB_ICONQUESTION);
        if (answer != platform::IDYES || !cutToLimit(image, kept))
            return nullptr;
    }
    auto entry = std::make_unique<PatternEntry>();
    entry->filePath = kept;
    entry->displayName = baseName(kept) + " " + sizeText(*image);
    entry->image = std::move(image);
    CDibImage* result = entry->image.get();
    if (slot == -1) {
        gList->push_back(std::move(entry));
    } else {
        (*gList)[slot] = std::move(entry);
        platform::WriteProfileString(kSection, slotKey(slot), kept);
    }
    return result;
}

PatternEntry* GetPatternAt(PatternList* list, int n)
{
    if (!list || n < 0 || n >= int(list->size()))
        return nullptr;
    return (*list)[n].get();
}

std::string GetPatternName(PatternList* list, int n)
{
    PatternEntry* entry = GetPatternAt(list, n);
    return entry ? entry->displayName : std::string();
}

std::string JoinPatternNames(PatternList* list)
{
    std::string joined;
    if (list)
        for (const auto& entry : *list)
            joined += entry->displayName + ";";
    return joined;
}

void ResetPatterns()
{
    UsePattern(kDefaultPatternIndex);
    for (int slot = 0; slot < kPatternSlots; ++slot)
        platform::WriteProfileString(kSection, slotKey(slot), "");
}

} // namespace engine
