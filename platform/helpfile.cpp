// Showing a program's help file with the desktop's opener.
#include "platform/helpfile.h"

#include "platform/msgbox.h"
#include "platform/spawn.h"

#include <filesystem>
#include <system_error>

namespace platform {

bool ShowHelpFile(const std::string& helpFile)
{
    const std::filesystem::path file(helpFile);
    // Named as a folder, with its closing '/'.
    const std::string folder = file.parent_path().string() + "/";
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) {
        MessageBox("Help is not installed: the help file " + helpFile + " was not found. Put "
                + file.filename().string() + " in " + folder + " to read the help.",
            {}, MB_OK | MB_ICONINFORMATION);
        return false;
    }
    // The opener takes a file, not a topic in it: a topic is shown from the file's contents page.
    if (!StartProcess("xdg-open", { helpFile }, folder)) {
        MessageBox("The help file " + helpFile
                + " could not be opened: the desktop's opener (xdg-open) could not be started. Install "
                  "xdg-utils and a viewer of .chm files, then choose Help again.",
            {}, MB_OK | MB_ICONINFORMATION);
        return false;
    }
    return true;
}

} // namespace platform
