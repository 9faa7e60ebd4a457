// Rendering the list windows' thumbnails.
#include "engine/dialogs/windows/ListThumbnails.h"

#include "engine/core/DibImage.h"
#include "engine/core/EngineTables.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

// Renders the small pictures for list rows by laying a source image at an offset in a box, over a
// checkerboard when the source has alpha and colour output is asked for. RenderPreview checks its
// arguments, has the two blend tables built if they are missing, then composes each row in memory
// and copies it into a new image. The tables are shared by every call and stay until
// FreePreviewTables drops them, after which the next preview builds them again. The counter below
// is only defined here; the rendering does not read it.
int ListUpdateDepth = 0;

namespace {

// Entry alpha x 256 + value: the value over the check colour with that alpha.
struct PreviewTables {
    std::vector<std::uint8_t> dark;
    std::vector<std::uint8_t> light;
};

std::unique_ptr<PreviewTables>& tables()
{
    static std::unique_ptr<PreviewTables> built;
    return built;
}

// Precomputes every blend over one check grey, so a pixel costs one lookup. With check 102, alpha
// 128 and value 200 the entry at 128 * 256 + 200 is (127 * 102 + 200 * 128) / 255 = 151. Alpha 0
// gives the check itself and alpha 255 the value unchanged.
std::vector<std::uint8_t> blendTable(int check)
{
    std::vector<std::uint8_t> table(256 * 256);
    for (int alpha = 0; alpha < 256; ++alpha)
        for (int value = 0; value < 256; ++value)
            table[alpha * 256 + value] = static_cast<std::uint8_t>(((255 - alpha) * check + value * alpha) / 255);
    return table;
}

int clampTo(long long value, int limit)
{
    return static_cast<int>(std::clamp<long long>(value, 0, limit));
}

} // namespace

void SetupPreviewTables()
{
    if (tables())
        return;
    // Both tables are filled before they are published, so an allocation that throws leaves
    // tables() empty and a later call starts over.
    auto made = std::make_unique<PreviewTables>();
    made->dark = blendTable(kCheckDark);
    made->light = blendTable(kCheckLight);
    tables() = std::move(made);
    AddEngineTableRelease(FreePreviewTables);
}

void FreePreviewTables()
{
    tables().reset();
}

bool PreviewTablesBuilt()
{
    return tables() != nullptr;
}

CDibImage* RenderPreview(const CDibImage* source, int width, int height, int x, int y, int channel, int colour)
{
    if (!source || !source->PixelsAddressable() || width <= 0 || height <= 0)
        return nullptr;
    const int sourceBytes = source->bitsPerPixel / 8;
    // A pixel must be one or three bytes: 32 bits give 4 and are refused, as is channel 1 of a
    // grey source.
    if ((sourceBytes != 1 && sourceBytes != 3) || channel < -1 || channel >= sourceBytes)
        return nullptr;
    SetupPreviewTables();
    const PreviewTables& t = *tables();
    const int outBytes = colour ? 3 : 1;
    const bool hasAlpha = colour && source->alpha;
    const bool fullColour = channel == -1 && sourceBytes == 3;
    const int byteIndex = channel < 0 ? 0 : channel;

    // The part of the box the source covers, as half-open ranges. With x = -5, a source 20 wide
    // and a box 32 wide, x1 is 0 and x2 is 15, and reading starts at source column x1 - x = 5. A
    // source wholly outside gives an empty range and leaves only margin. The sums are made in long
    // long so that a large offset cannot overflow int.
    const int x1 = clampTo(x, width), y1 = clampTo(y, height);
    const int x2 = clampTo(static_cast<long long>(x) + source->width, width);
    const int y2 = clampTo(static_cast<long long>(y) + source->height, height);

    auto result = std::make_unique<CDibImage>();
    if (!(colour ? result->Create(width, height, 24) : result->CreateGray8(width, height)))
        return nullptr;

    // The margin: the checkerboard with alpha, black without; the check of a pixel follows
    // bit 2 of its column plus the row's phase, so squares are 4 x 4 and alternate by row band.
    auto checkOf = [](int column, int phase) { return ((column + phase) & 4) != 0; };
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * outBytes);
    std::uint8_t* bits = nullptr;
    for (int i = 0; i < height; ++i) {
        const int phase = (i & 4) ? 4 : 0;
        for (int j = 0; j < width; ++j) {
            // The whole row gets its margin first; the source then overwrites columns x1 to x2 -
            // 1.
            const std::uint8_t margin = hasAlpha ? (checkOf(j, phase) ? kCheckDark : kCheckLight) : 0;
            std::fill_n(row.begin() + static_cast<std::ptrdiff_t>(j) * outBytes, outBytes, margin);
        }
        if (i >= y1 && i < y2 && x1 < x2) {
            const int sy = i - y;
            const std::uint8_t* src = source->GetPixelAddress(x1 - x, sy);
            if (!src)
                return nullptr;
            // The alpha plane holds one byte per pixel in rows of exactly source->width bytes,
            // without padding.
            const std::uint8_t* alpha
                = hasAlpha ? source->alpha + static_cast<std::size_t>(sy) * source->width + (x1 - x) : nullptr;
            std::uint8_t* out = row.data() + static_cast<std::size_t>(x1) * outBytes;
            for (int j = x1; j < x2; ++j, src += sourceBytes, out += outBytes) {
                const std::uint8_t* table = checkOf(j, phase) ? t.dark.data() : t.light.data();
                const int a = alpha ? *alpha++ : 255;
                if (fullColour) {
                    for (int k = 0; k < 3; ++k)
                        out[k] = hasAlpha ? table[a * 256 + src[k]] : src[k];
                } else {
                    const std::uint8_t v = src[byteIndex];
                    std::fill_n(out, outBytes, hasAlpha ? table[a * 256 + v] : v);
                }
            }
        }
        std::uint8_t* target = result->GetPixelAddress(0, i, bits);
        if (!target)
            return nullptr;
        std::copy(row.begin(), row.end(), target);
    }
    return result.release();
}

} // namespace engine
