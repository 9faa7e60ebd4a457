// What the browser's context menus offer beside the plain commands: the Send To targets, the
// applications of Open With and how they are started, the permanent delete, and the file lists
// of drops and the clipboard.
#pragma once

#include <string>
#include <vector>

namespace engine {

// ---- Send To ----

// One entry of the Send To folder: a folder of entries (a submenu), or a target: a folder or a
// link to one (the files are copied there, or trashed when it is a trash folder), or a
// desktop entry (an application started with the files, or a link to a folder).
struct SendToEntry {
    std::string name; // shown name: an entry's Name, else the file name
    std::string path; // the entry in the Send To folder
    std::string icon; // a desktop entry's Icon: a theme icon name or a picture's path
    bool submenu = false;
    std::vector<SendToEntry> children; // of a submenu, in name order
};

// The entries of the folder in name order without regard to case, sub-folders as submenus
// (hidden files included); empty when the folder is missing.
std::vector<SendToEntry> ListSendToFolder(const std::string& folder);

// Where a Send To entry sends: the folder that receives the files, or (empty folder) the
// argument vector that runs an application with them; both empty when it sends nowhere.
struct SendToAction {
    std::string folder;
    std::vector<std::string> command;
};
SendToAction ResolveSendToEntry(const std::string& entryPath, const std::vector<std::string>& files);

// ---- Open With ----

struct OpenWithApplication {
    std::string name;      // shown name in the user's language
    std::string exec;      // the entry's Exec value
    std::string entryPath; // the desktop entry
};

// The applications whose desktop entries (in $XDG_DATA_HOME/applications and each of
// $XDG_DATA_DIRS) name the MIME type, each entry name once, the user's own first; hidden
// entries and those without Exec are left out.
std::vector<OpenWithApplication> FindOpenWithApplications(const std::string& mimeType);

// Starts the application with the files, each file one argument; false when its Exec line is
// broken or the program could not be started.
bool RunOpenWithCommand(const OpenWithApplication& application, const std::vector<std::string>& files);

// ---- deleting ----

// Deletes for good after the question "Are you sure you want to delete %s?" (one file), "...
// remove the folder %s and all its contents?" (one folder) or "... these %lu items?" (more);
// returns the answer (IDYES, IDNO) or 0 when nothing was selected. A failing item does not stop
// the others.
int DeleteSelectedItems(const std::vector<std::string>& paths);

// A drop that means delete: each existing path goes to the trash. The count moved there.
int DeleteDroppedFiles(const std::vector<std::string>& paths);

// ---- drops and the clipboard ----

// The existing local files of a text/uri-list, in its order.
std::vector<std::string> CopyDroppedFileList(const std::string& uriList);

// "Shortcut to <title>.desktop" links in the folder, one per path; the count made.
int CreateShortcutsForDrop(const std::vector<std::string>& paths, const std::string& targetFolder, bool fromBrowser = false);

} // namespace engine
