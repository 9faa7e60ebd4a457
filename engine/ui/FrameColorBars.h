// The editor frame's colour panel and swatch panel as the frame sees them. The panels' classes
// live with the dialogs, above this folder; they hand the frame a maker when the engine loads,
// and the frame keeps what the maker builds for its whole life.
#pragma once

#include "engine/document/DocumentCommands.h"
#include "platform/gdi.h"

#include <memory>

class QDockWidget;

namespace engine {

class CMainFrame;

// The two panels as one link of the frame's command chain: it answers the panels' command ids.
class CFrameColorBars : public CCmdTarget {
public:
    // The panel's window for side-tab kind 0 (colour), 3 (information), 4 (swatches) or 8
    // (channels), set up the first time it is asked for; null for any other kind.
    virtual QDockWidget* BarWindow(int kind) = 0;
    // The frame's colour messages: the colour panel shows the colour as the new foreground or
    // background colour.
    virtual void ColorChanged(platform::COLORREF colour, bool foreground) = 0;
};

// Builds the panels for a frame; the panels' constructors read only the profile and make no
// window. Without a maker (the dialogs not linked) a frame has no panels.
using FrameColorBarsMaker = std::unique_ptr<CFrameColorBars> (*)(CMainFrame& frame);
void SetFrameColorBarsMaker(FrameColorBarsMaker maker);
FrameColorBarsMaker GetFrameColorBarsMaker();

// While set, a panel that is hidden brings its side tab forward. Nothing in the editor sets it
// yet; the option panels read the same flag.
extern bool PanelSideTabMode;

} // namespace engine
