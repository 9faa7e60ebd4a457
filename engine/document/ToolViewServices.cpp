// The stand-in view services: no document, no area, no guides.
#include "engine/document/ToolViewServices.h"

namespace engine {

namespace {
ToolViewServices g_defaultServices;
// Not owned here: an installed object must outlive its use, so whoever installs one puts null back
// before destroying it.
ToolViewServices* g_services = &g_defaultServices;
} // namespace

platform::RECT ToolViewServices::ClientRect(CImageObjectView*)
{
    return {};
}
CImageDoc::Guide* ToolViewServices::HitTestGuide(CImageObjectView*, double, double)
{
    return nullptr;
}
void ToolViewServices::DrawGuide(CImageObjectView*, CImageDoc::Guide*, bool)
{
}
bool ToolViewServices::SnapsToGuides(CImageObjectView*)
{
    return false;
}
// The corner comes back unsnapped, so a caller can use the output without first asking
// SnapsToGuides.
void ToolViewServices::SnapRectToGuides(CImageObjectView*, double x1, double y1, double, double, double* x, double* y)
{
    *x = x1;
    *y = y1;
}
void ToolViewServices::Nudge(CImageObjectView*, int, int, int, int)
{
}
void ToolViewServices::RedrawImage(CImageObjectView*)
{
}

void SetToolViewServices(ToolViewServices* services)
{
    // Null selects the default object, which keeps g_services non-null and lets
    // GetToolViewServices dereference it unchecked.
    g_services = services ? services : &g_defaultServices;
}

ToolViewServices& GetToolViewServices()
{
    return *g_services;
}

} // namespace engine
