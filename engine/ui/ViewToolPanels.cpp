// The editing view's side of the tool-option panels: the tool commands, the refresh of the
// combine mode and the tool-options switch reach the window through the installed host.
#include "engine/document/PaintTools.h"
#include "engine/res/resource.h"
#include "engine/ui/CImageObjectView.h"
#include "engine/ui/ToolOptionsHost.h"

namespace engine {

namespace {

ToolOptionsHost* g_host = nullptr;

} // namespace

ToolOptionsHost* GetToolOptionsHost() { return g_host; }

void SetToolOptionsHost(ToolOptionsHost* host) { g_host = host; }

void CImageObjectView::ShowToolPanel(unsigned command)
{
    if (g_host)
        g_host->ToolChosen(*this, command);
}

bool CImageObjectView::RunOptionPanel(unsigned command)
{
    if (!g_host)
        return false;
    // The option record is made on first use and read again from the profile only after OK.
    if (!g_host->RunModalPanel(command))
        return true;
    if (command == res::ID_BLUR_SHARPEN_SMUDGE_OPTIONS)
        LoadAirbrushOptions();
    else
        LoadPaintbrushOptions();
    return true;
}

} // namespace engine
