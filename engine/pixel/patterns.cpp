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
#include "platform/profile.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace engine {

namespace {

constexpr const char* kSection = "pattern";
// Larger pictures are refused before any pixel memory is taken.
constexpr int kMaxLoadSide = 16384;
constexpr long long kMaxLoadPixels = 64LL * 1024 * 1024;

std::unique_ptr<PatternList> gList;
int gCurrentIndex = kDefaultPatternIndex;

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

// A BMP file: the packed DIB after its 14-byte file header, checked before it is attached.
std::unique_ptr<CDibImage> readBmp(const std::string& bytes)
{
    constexpr std::size_t kFileHeader = 14;
    if (bytes.size() <= kFileHeader)
        return nullptr;
    const std::size_t size = bytes.size() - kFileHeader;
    if (!IsDibSound(bytes.data() + kFileHeader, size))
        return nullptr;
    platform::HGLOBAL dib = platform::GlobalAlloc(platform::GMEM_MOVEABLE, size);
    if (!dib)
        return nullptr;
    {
        platform::GlobalLockGuard lock(dib);
        std::memcpy(lock.data(), bytes.data() + kFileHeader, size);
    }
    auto image = std::make_unique<CDibImage>();
    if (!image->Attach(dib, nullptr)) {
        platform::GlobalFree(dib);
        return nullptr;
    }
    return image;
}

// Copies top-down BGR rows into a new 24-bit image.
std::unique_ptr<CDibImage> imageFromRows(int width, int height, const std::uint8_t* rows)
{
    auto image = std::make_unique<CDibImage>();
    if (!image->Create(width, height, 24))
        return nullptr;
    ImagePlanes planes;
    if (!GetImagePlanes(image.get(), &planes))
        return nullptr;
    for (int y = 0; y < height; ++y)
        std::memcpy(planes.topRow + y * planes.rowStep, rows + std::size_t(y) * width * 3, std::size_t(width) * 3);
    return image;
}

std::unique_ptr<CDibImage> readPng(const std::string& bytes)
{
    png_image png {};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size()))
        return nullptr;
    if (png.width == 0 || png.height == 0 || png.width > kMaxLoadSide || png.height > kMaxLoadSide
        || static_cast<long long>(png.width) * png.height > kMaxLoadPixels) {
        png_image_free(&png);
        return nullptr;
    }
    png.format = PNG_FORMAT_BGR;
    std::vector<std::uint8_t> rows(std::size_t(png.width) * png.height * 3);
    const png_color white { 255, 255, 255 };
    if (!png_image_finish_read(&png, &white, rows.data(), 0, nullptr)) {
        png_image_free(&png);
        return nullptr;
    }
    return imageFromRows(int(png.width), int(png.height), rows.data());
}

// The picture formats the engine reads by itself today: BMP and PNG, told apart by content.
std::unique_ptr<CDibImage> loadPictureFile(const std::string& path)
{
    SetFileTypeFromName(path);
    std::optional<std::string> bytes = platform::ReadFileBytes(path);
    if (!bytes)
        return nullptr;
    std::unique_ptr<CDibImage> image;
    if (bytes->size() >= 2 && (*bytes)[0] == 'B' && (*bytes)[1] == 'M')
        image = readBmp(*bytes);
    else if (bytes->size() >= 8 && png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes->data()), 0, 8) == 0)
        image = readPng(*bytes);
    if (!image || !image->PixelsAddressable())
        return nullptr;
    // The fills copy pattern bytes straight into 24-bit layers.
    if (image->bitsPerPixel != 24 && !image->ConvertTo24Bit())
        return nullptr;
    if (image->bitsPerPixel != 24)
        return nullptr;
    return image;
}

bool savePng(const CDibImage& image, const std::string& path)
{
    ImagePlanes planes;
    if (!GetImagePlanes(&image, &planes) || planes.bytes != 3)
        return false;
    std::vector<std::uint8_t> rows(std::size_t(planes.width) * planes.height * 3);
    for (int y = 0; y < planes.height; ++y)
        std::memcpy(rows.data() + std::size_t(y) * planes.width * 3, planes.topRow + y * planes.rowStep,
            std::size_t(planes.width) * 3);
    png_image png {};
    png.version = PNG_IMAGE_VERSION;
    png.width = planes.width;
    png.height = planes.height;
    png.format = PNG_FORMAT_BGR;
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&png, nullptr, &size, 0, rows.data(), 0, nullptr))
        return false;
    std::string encoded(size, '\0');
    if (!png_image_write_to_memory(&png, encoded.data(), &size, 0, rows.data(), 0, nullptr))
        return false;
    encoded.resize(size);
    return platform::WriteFileReplacing(path, encoded);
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
    if (!savePng(*cut, saved))
        return false;
    image = std::move(cut);
    path = saved;
    return true;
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

void FreePatternList()
{
    gList.reset();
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
        if (!entry->image->Attach(dib, nullptr)) {
            platform::GlobalFree(dib);
            continue;
        }
        entry->displayName = LoadResCString(res::IDS_PATTERN_NAME_FIRST + slot) + " " + sizeText(*entry->image);
        gList->push_back(std::move(entry));
    }
}

CDibImage* AddCustomPattern(const std::string& path, int slot)
{
    if (!gList)
        gList = std::make_unique<PatternList>();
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
    gCurrentIndex = kDefaultPatternIndex;
    platform::WriteProfileInt(kSection, "index", kDefaultPatternIndex);
    for (int slot = 0; slot < kPatternSlots; ++slot)
        platform::WriteProfileString(kSection, slotKey(slot), "");
}

} // namespace engine
