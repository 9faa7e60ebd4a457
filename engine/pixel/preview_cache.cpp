// Scaled-down copies of an image, kept largest first and reused for thumbnails of several sizes.
#include "engine/pixel/preview_cache.h"

#include "engine/core/DibImage.h"
#include "engine/core/Services.h"
#include "engine/core/Utilities.h"
#include "engine/res/resource.h"
#include "platform/msgbox.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace engine {

namespace {

constexpr std::size_t kMostBeforeAdd = 5;

struct PreviewCache {
    std::vector<PreviewCacheEntry> entries;
};

PreviewCache* CacheOf(void* cache)
{
    return static_cast<PreviewCache*>(cache);
}

// Largest first: a new entry goes before the first entry smaller than it in both dimensions.
bool InsertSorted(PreviewCache* cache, const PreviewCacheEntry& entry)
{
    auto at = std::find_if(cache->entries.begin(), cache->entries.end(),
        [&](const PreviewCacheEntry& e) { return e.width < entry.width && e.height < entry.height; });
    try {
        cache->entries.insert(at, entry);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void PreviewCacheRemoveSmallest(PreviewCache* cache)
{
    if (cache->entries.empty())
        return;
    auto smallest = cache->entries.begin();
    for (auto it = cache->entries.begin(); it != cache->entries.end(); ++it)
        if (static_cast<long long>(it->width) * it->height
            <= static_cast<long long>(smallest->width) * smallest->height)
            smallest = it; // a later entry wins a tie
    delete smallest->image;
    cache->entries.erase(smallest);
}

PreviewCache* EnsureCache(void** cache)
{
    if (!*cache)
        *cache = new (std::nothrow) PreviewCache;
    return CacheOf(*cache);
}

// The image core frees an image's previews through this when the image's pixels go.
const bool kHookInstalled = [] {
    GetPixelEngineHooks().invalidatePreviews = PreviewCacheFree;
    return true;
}();

} // namespace

void PreviewCacheFree(void** cache)
{
    if (!cache || !*cache)
        return;
    for (PreviewCacheEntry& e : CacheOf(*cache)->entries)
        delete e.image;
    delete CacheOf(*cache);
    *cache = nullptr;
}

int PreviewCacheCount(void* cache)
{
    return cache ? static_cast<int>(CacheOf(cache)->entries.size()) : 0;
}

bool PreviewCacheAdd(void** cache, CDibImage* image)
{
    (void)kHookInstalled;
    PreviewCache* list = EnsureCache(cache);
    if (!list) {
        delete image;
        return false;
    }
    if (list->entries.size() > kMostBeforeAdd)
        PreviewCacheRemoveSmallest(list);
    if (!InsertSorted(list, { image, image->width, image->height })) {
        delete image;
        return false;
    }
    return true;
}

CDibImage* PreviewCacheGet(void** cache, int width, int height)
{
    PreviewCache* list = CacheOf(*cache);
    if (!list || width <= 0 || height <= 0)
        return nullptr;
    const PreviewCacheEntry* candidate = nullptr;
    for (const PreviewCacheEntry& e : list->entries) {
        if (e.width == width && e.height == height)
            return e.image;
        if (e.width < width || e.height < height)
            continue;
        if (!candidate || !(candidate->width > e.width && candidate->height > e.height))
            candidate = &e;
    }
    if (!candidate)
        return nullptr;
    const CDibImage* source = candidate->image;
    if (source->bitsPerPixel != 8 && source->bitsPerPixel != 24)
        return nullptr;
    auto made = std::unique_ptr<CDibImage>(new (std::nothrow) CDibImage);
    if (!made)
        return nullptr;
    const int bits = source->bitsPerPixel;
    const bool created = bits == 8 ? made->CreateGray8(width, height) : made->Create(width, height, bits);
    const bool withAlpha = source->alpha != nullptr;
    if (!created || (withAlpha && !made->CreateAlpha(255))) {
        platform::MessageBox(LoadResCString(res::IDS_MEMORY_LOW));
        return nullptr;
    }
    std::uint8_t* targetTop = made->GetPixelAddress(0, 0);
    const std::uint8_t* sourceTop = source->GetPixelAddress(0, 0);
    if (!targetTop || !sourceTop) {
        platform::MessageBox(LoadResCString(res::IDS_MEMORY_LOW));
        return nullptr;
    }
    const int bytes = bits / 8;
    const int cw = candidate->width, ch = candidate->height;
    for (int y = 0; y < height; ++y) {
        const int sy = static_cast<int>(static_cast<long long>(y) * ch / height);
        const std::uint8_t* srcRow = sourceTop - static_cast<std::ptrdiff_t>(sy) * source->stride;
        std::uint8_t* dstRow = targetTop - static_cast<std::ptrdiff_t>(y) * made->stride;
        for (int x = 0; x < width; ++x) {
            const int sx = static_cast<int>(static_cast<long long>(x) * cw / width);
            std::memcpy(dstRow + static_cast<std::ptrdiff_t>(x) * bytes,
                srcRow + static_cast<std::ptrdiff_t>(sx) * bytes, bytes);
            if (withAlpha)
                made->alpha[static_cast<std::size_t>(y) * width + x]
                    = source->alpha[static_cast<std::size_t>(sy) * source->width + sx];
        }
    }
    CDibImage* result = made.release();
    if (!InsertSorted(list, { result, width, height })) {
        delete result;
        return nullptr;
    }
    return result;
}

} // namespace engine
