// The document the engine's reader harnesses hand to the readers: it keeps the blocks and touches
// every channel value it is given.
#pragma once

#include "engine/core/Services.h"

namespace fuzz {

// A document that keeps the blocks and resolution a reader gives it.
class BlockDocument : public engine::DocumentServices {
public:
    bool AddUndo(engine::CImageDoc*, unsigned, void*, int, engine::UndoCallback, engine::UndoCallback) override
    {
        return false;
    }
    bool UndoSteps(engine::CImageDoc*) override { return false; }
    void InvalidateAreas(engine::CImageDoc*, const platform::RECT*, const platform::RECT*) override { }
    int HorizontalResolution(const engine::CImageDoc*) override { return 96; }
    platform::NamedBlockStore* DataBlocks(engine::CImageDoc*) override { return &blocks; }
    void SetResolution(engine::CImageDoc*, int, int) override { }
    bool AddTiffChannel(engine::CImageDoc*, int width, int height, const std::uint8_t* values) override
    {
        // Touches every value the reader hands over.
        unsigned sum = 0;
        for (std::size_t i = 0, n = std::size_t(width) * std::size_t(height); i < n; ++i)
            sum += values[i];
        return sum != 0xFFFFFFFFu;
    }
    bool AddChannel(engine::CImageDoc* doc, const char*, int, int width, int height, const std::uint8_t* values) override
    {
        return AddTiffChannel(doc, width, height, values);
    }
    platform::NamedBlockList blocks;
};

} // namespace fuzz
