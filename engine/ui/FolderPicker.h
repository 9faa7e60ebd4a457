// Choosing a folder from the editor's option pages, which are built beside the file browser:
// the browser installs its "Browse Folder" dialog when it is loaded; without it a plain folder
// dialog serves.
#pragma once

#include <string>

class QWidget;

namespace engine {

// The chosen folder, or empty when cancelled.
using FolderPickerFn = std::string (*)(QWidget* parent, const std::string& title, const std::string& start,
    bool showCreateButton);
void SetFolderPicker(FolderPickerFn picker);

// Asks for a folder under the title, starting at `start`.
std::string PickFolder(QWidget* parent, const std::string& title, const std::string& start, bool showCreateButton);

} // namespace engine
