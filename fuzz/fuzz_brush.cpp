// Brushes: the first byte picks the brush resource layout (even) or the generated-brush file
// (odd); an accepted brush's mask is then scaled and turned into the masks of a dab.
#include "engine/pixel/brush.h"
#include "engine/pixel/brush_mask.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const engine::TempBuf* mask = nullptr;
    std::unique_ptr<engine::CGBrush> resource;
    std::unique_ptr<engine::CGBrushGenerated> generated;
    if ((data[0] & 1) == 0) {
        resource = std::make_unique<engine::CGBrush>();
        if (resource->LoadFromBytes(data + 1, size - 1))
            mask = resource->mask;
    } else {
        generated.reset(engine::ReadGeneratedBrush(
            std::string_view(reinterpret_cast<const char*>(data + 1), size - 1), "fuzz"));
        if (generated)
            mask = generated->brush.mask;
    }
    if (mask && static_cast<long long>(mask->width) * mask->height <= 1 << 20) {
        for (int kind = 0; kind < 3; ++kind)
            engine::BrushMaskForDab(mask, kind, 0.3, 2.4, -1.7, 0.8);
    }
    engine::BrushMaskCachesFree();
    return 0;
}
