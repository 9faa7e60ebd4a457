// The palette file dialogs.
#include "engine/ui/PaletteFileDialogs.h"

#include "engine/core/Utilities.h"
#include "engine/ui/FrameFileRoads.h"
#include "platform/msgbox.h"

namespace engine {

// Gets a palette path from the frame's file dialog provider, and turns a load status into a
// message box and a yes or no.
std::optional<std::string> ChoosePaletteFile(QWidget* owner, bool save)
{
    FileDialogRequest request;
    request.folder = GetColorTablesFolder();
    request.filter = "Palette files (*.PAL)|*.PAL|";
    const std::optional<FileDialogAnswer> answer
        = save ? GetFileDialogProvider().RunSave(owner, request) : GetFileDialogProvider().RunOpen(owner, request);
    if (!answer || answer->paths.empty() || answer->paths.front().empty())
        return std::nullopt;
    std::string chosen = answer->paths.front();
    // The dot is looked for only after the last slash, so "/a.b/pal" becomes "/a.b/pal.PAL".
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole name is searched.
    if (save && chosen.find('.', chosen.rfind('/') + 1) == std::string::npos)
        chosen += ".PAL";
    return chosen;
}

bool ShowPaletteFileStatus(PaletteFileStatus status)
{
    if (status == PaletteFileStatus::OpenFailed)
        platform::MessageBox("Unable to open file for reading");
    else if (status == PaletteFileStatus::ReadError)
        platform::MessageBox("Error during reading");
    return status == PaletteFileStatus::Ok;
}

} // namespace engine
