// The Fill command: the selection (or the whole edit target) filled with a colour, the pattern
// or transparency, in a paint mode and at an opacity the Fill dialog chose.
#include "engine/core/Utilities.h"
#include "engine/document/BucketFill.h"
#include "engine/document/CImageDoc.h"
#include "engine/pixel/patterns.h"
#include "engine/pixel/paint_funcs.h"
#include "engine/pixel/tools.h"
#include "engine/res/resource.h"
#include "platform/msgbox.h"

namespace engine {

void CImageDoc::OnFill(const FillChoice& choice)
{
    // The fill works on the layered image, never on the optimize mode's flattened copy.
    SetViewMode(kViewEdit);
    if (!EnsureRasterLayer(true))
        return;
    CDibImage* image = GetActiveImage();
    if (!image)
        return;
    const EngineSettings& settings = GetEngineSettings();
    BucketFillParams fill;
    fill.document = this;
    fill.image = image;
    COLORREF colour = 0;
    switch (choice.fill) {
    case 0: fill.fillMode = kFillColor, colour = platform::RGB(255, 255, 255); break;
    case 1: fill.fillMode = kFillColor, colour = platform::RGB(0, 0, 0); break;
    case 2: fill.fillMode = kFillColor, colour = choice.customColour; break;
    case 3: fill.fillMode = kFillForeground, colour = settings.foregroundColor; break;
    case 5: {
        PatternEntry* entry = GetPatternAt(ThePatternList(), CurrentPatternIndex());
        if (!entry || !entry->image) {
            platform::MessageBox(LoadResCString(res::IDS_NO_PATTERN));
            return;
        }
        fill.fillMode = kFillPattern;
        fill.pattern = entry->image.get();
        break;
    }
    case 6: fill.fillMode = kFillClear; break;
    default: fill.fillMode = kFillBackground, colour = settings.backgroundColor; break;
    }
    fill.colour = static_cast<std::int32_t>((platform::GetRValue(colour) << 16) | (platform::GetGValue(colour) << 8)
        | platform::GetBValue(colour));
    fill.paintMode = PaintModeFromList(choice.modeIndex, kPaintNormal);
    fill.opacity = choice.opacity;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    GetSelectionBox(&x1, &y1, &x2, &y2);
    fill.x = x1 - image->offsetX;
    fill.y = y1 - image->offsetY;
    BucketFill(fill);
}

} // namespace engine
