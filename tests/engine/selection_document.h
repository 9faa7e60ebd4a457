// A document as far as the pixel operations see one: a selection rectangle and the areas it is asked to
// redraw. Any non-null document pointer stands for it once it is installed.
#pragma once

#include "engine/core/Services.h"

#include <vector>

namespace enginetest {

class SelectionDocument : public engine::DocumentServices {
public:
    bool AddUndo(engine::CImageDoc*, unsigned, void*, int, engine::UndoCallback, engine::UndoCallback) override
    {
        return false;
    }
    bool UndoSteps(engine::CImageDoc*) override { return false; }
    void InvalidateAreas(engine::CImageDoc*, const platform::RECT* first, const platform::RECT*) override
    {
        invalidated.push_back(*first);
    }
    int HorizontalResolution(const engine::CImageDoc*) override { return 72; }
    bool SelectionBox(engine::CImageDoc*, const engine::CDibImage*, platform::RECT* box) override
    {
        *box = selection;
        return true;
    }
    // In document coordinates.
    platform::RECT selection {};
    std::vector<platform::RECT> invalidated;
};

} // namespace enginetest
