// What the editing view asks of the tool-options window, which lives with the engine's dialogs:
// the view only knows this interface, and the window installs itself behind it.
#pragma once

#include "engine/pixel/transform_tool.h"

namespace engine {

class CImageObjectView;

// The rotate, scale and skew tools report to their panels through the same window.
class ToolOptionsHost : public TransformPanelHost {
public:
    virtual ~ToolOptionsHost() = default;
    // A tool command of the view made its tool current: the tool's panel is shown, the window
    // being made the first time a tool is chosen.
    virtual void ToolChosen(CImageObjectView& view, unsigned command) = 0;
    // The selection combine mode changed in the view: the shown panel shows it.
    virtual void RefreshShownPanel() = 0;
    // Whether the window has been made (by the first tool chosen in a framed view).
    virtual bool BarExists() const = 0;
    // "Toggle Tool Options Window": the window follows the visibility flag.
    virtual void ShowToolOptions(CImageObjectView& view, bool show) = 0;
    // The air-brush (8663) and paint-brush (8664) option commands: the panel runs modally;
    // true when it was closed with OK.
    virtual bool RunModalPanel(unsigned command) = 0;
    // The frame's idle step: the shown panel's buttons follow the state of the commands they give
    // the active editing view (null when no editing view is active).
    virtual void FollowActiveView(CImageObjectView* view) { (void)view; }
};

// The installed window side; null when the engine's dialogs are not there (plain view tests).
ToolOptionsHost* GetToolOptionsHost();
void SetToolOptionsHost(ToolOptionsHost* host);

} // namespace engine
