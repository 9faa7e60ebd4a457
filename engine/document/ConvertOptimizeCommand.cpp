// The document's Convert and Optimize command.
#include "engine/document/CImageDoc.h"
#include "engine/document/OptimizeSettings.h"
#include "engine/document/ServiceWindows.h"

namespace engine {

void CImageDoc::OnConvertOptimize()
{
    OnOptimizeMode();
    // When the optimize window is already shown after switching modes, nothing more is opened;
    // otherwise the service windows show the Convert and Optimize window.
    if (optimize->window && optimize->window->IsShown())
        return;
    if (ServiceWindows* windows = GetServiceWindows())
        windows->ShowConvertOptimize(*this);
}

} // namespace engine
