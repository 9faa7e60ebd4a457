// Rubber-band outline bookkeeping.
#include "app/document/DrawCore.h"

namespace app {

// Shows and removes an outline through one draw callback, relying on a second identical drawing to
// erase the first. The visible flag tells start and stop whether an outline is on screen, and
// pausedCount lets pauses nest, so only the outermost pause draws.
DrawCore* DrawCoreNew(DrawCoreFunction draw)
{
    auto* core = new DrawCore;
    core->draw = draw;
    return core;
}

void DrawCoreStart(DrawCore* core, OutlineWindow* window, void* data)
{
    if (core->visible)
        DrawCoreStop(core, data);
    core->window = window;
    core->data = data;
    core->pausedCount = 0;
    // The canvas is borrowed once and kept across later starts; DrawCoreFree gives it back.
    if (!core->canvas && window)
        core->canvas = window->GetOutlineCanvas();
    core->draw(data);
    core->visible = 1;
}

void DrawCoreStop(DrawCore* core, void* data)
{
    if (!core->visible)
        return;
    core->draw(data);
    core->visible = 0;
}

void DrawCorePause(DrawCore* core, void* data)
{
    if (core->pausedCount == 0) {
        core->visible = 0;
        core->draw(data);
    }
    ++core->pausedCount;
}

void DrawCoreResume(DrawCore* core, void* data)
{
    if (core->pausedCount > 0)
        --core->pausedCount;
    if (core->pausedCount == 0) {
        core->visible = 1;
        core->draw(data);
    }
}

void DrawCoreFree(DrawCore* core)
{
    if (!core)
        return;
    if (core->canvas && core->window)
        core->window->ReleaseOutlineCanvas(core->canvas);
    delete core;
}

} // namespace app
