// The Fill, Trim, Canvas Size and Resize commands, between their dialogs and the document.
#include "engine/document/SizeDialogCommands.h"

#include "engine/core/Utilities.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/ServiceWindows.h"
#include "platform/waitcursor.h"

namespace engine {

void OnFillCommand(CImageDoc& document)
{
    document.SetViewMode(kViewEdit);
    // The question comes before the dialog: No leaves the text layer and opens nothing.
    if (!document.EnsureRasterLayer(true))
        return;
    ServiceWindows* windows = GetServiceWindows();
    FillDialogValues values;
    if (!windows || !windows->RunFillDialog(document, values))
        return;
    platform::WaitCursor wait;
    document.OnFill(CImageDoc::FillChoice { values.content, values.colour, values.blend, double(values.opacity) });
}

void OnTrimCommand(CImageDoc& document)
{
    if (!document.PrepareFlatEdit())
        return;
    ServiceWindows* windows = GetServiceWindows();
    TrimDialogValues values;
    if (!windows || !windows->RunTrimDialog(values))
        return;
    platform::WaitCursor wait;
    document.OnTrim(values.sides, values.corner, values.fuzziness);
}

void OnCanvasSizeCommand(CImageDoc& document)
{
    document.SetViewMode(kViewEdit);
    ServiceWindows* windows = GetServiceWindows();
    CanvasSizeValues values;
    values.width = document.canvasWidth, values.height = document.canvasHeight, values.res = document.resolutionX;
    if (!windows || !windows->RunCanvasSizeDialog(values))
        return;
    platform::WaitCursor wait;
    document.OnCanvasSize(values.width, values.height, values.contents, values.anchor);
}

void OnImageResizeCommand(CImageDoc& document)
{
    document.SetViewMode(kViewEdit);
    // Scaling needs pixels: every text layer becomes an image layer after one question.
    if (!document.RasterizeTextLayers(true))
        return;
    ServiceWindows* windows = GetServiceWindows();
    ResizeDialogValues values;
    values.width = document.canvasWidth, values.height = document.canvasHeight, values.res = document.resolutionX;
    const std::string& path = document.GetPathName();
    values.fileSize = path.empty() ? 0 : QueryFileSize(path);
    if (!windows || !windows->RunResizeDialog(values))
        return;
    platform::WaitCursor wait;
    document.OnResizeCanvas(values.width, values.height, values.res, values.quality);
}

} // namespace engine
