// Scaled-down copies of an image, kept largest first and reused for thumbnails of several sizes.
#pragma once

namespace engine {

class CDibImage;

struct PreviewCacheEntry {
    CDibImage* image;
    int width;
    int height;
};

// The cache is the image's preview-cache pointer (null while empty); it is freed with
// PreviewCacheInvalidate of the image core.
// Takes ownership of the image; with six entries already the smallest one goes first.
// False when memory fails (the image is then deleted, the cache keeps what it had).
bool PreviewCacheAdd(void** cache, CDibImage* image);
// A preview of exactly that size: the cached one, or a new one sampled from the nearest larger preview and
// kept in the cache; null when none is large enough or memory fails.
CDibImage* PreviewCacheGet(void** cache, int width, int height);
void PreviewCacheFree(void** cache);
int PreviewCacheCount(void* cache);

} // namespace engine
