// Rubber-band outlines over a view: drawing an outline a second time removes it, so the core
// keeps track of whether it is shown and how deeply drawing is paused around repaints.
#pragma once

#include "platform/gdi.h"

namespace app {

// Where an outline is drawn. Every call inverts what lies under the shape, so the same call
// made twice leaves the surface as it was.
class OutlineCanvas {
public:
    virtual ~OutlineCanvas() = default;
    // The rectangle's border (right and bottom exclusive).
    virtual void InvertFrame(const platform::RECT& rect) = 0;
    virtual void InvertLine(int x1, int y1, int x2, int y2) = 0;
};

// The window an outline is drawn in; it lends out its canvas until the canvas is given back.
class OutlineWindow {
public:
    virtual ~OutlineWindow() = default;
    virtual OutlineCanvas* GetOutlineCanvas() = 0;
    virtual void ReleaseOutlineCanvas(OutlineCanvas* canvas) = 0;
};

using DrawCoreFunction = void (*)(void* data);

struct DrawCore {
    OutlineCanvas* canvas = nullptr; // borrowed from the window from the first start until freed
    OutlineWindow* window = nullptr;
    int visible = 0;
    int unused[4] = {};
    int pausedCount = 0;
    void* data = nullptr;
    DrawCoreFunction draw = nullptr;
};

DrawCore* DrawCoreNew(DrawCoreFunction draw);
// The window must outlive the core: its canvas stays borrowed until DrawCoreFree.
void DrawCoreStart(DrawCore* core, OutlineWindow* window, void* data);
void DrawCoreStop(DrawCore* core, void* data);
void DrawCorePause(DrawCore* core, void* data);
void DrawCoreResume(DrawCore* core, void* data);
void DrawCoreFree(DrawCore* core);

} // namespace app
