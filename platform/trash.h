// Moving files and folders to the desktop's trash, from where the user can restore them.
#pragma once

#include <string>

namespace platform {

enum class TrashStatus {
    Moved,   // in a trash, with the record that lets the desktop put it back
    Missing, // nothing at the path
    NoTrash, // no trash on the path's file system can take it
    Failed,  // the move itself failed; the item is where it was
};

struct TrashResult {
    TrashStatus status;
    int error = 0;           // errno of a failure, 0 otherwise
    std::string trashedPath; // where the item now lies (Moved only)
};

// Moves the file or folder, as it is, into the freedesktop trash of its file system: the home
// trash ($XDG_DATA_HOME/Trash) when both lie on the same one, else the trash at the top of the
// path's mount (see TopDirTrashFolder). A symbolic link is moved itself, never what it points
// to. Beside the item, "info/<name>.trashinfo" records its original path and the deletion time.
TrashResult MoveToTrash(const std::string& path);

// The trash folder of the file system mounted at topdir: "$topdir/.Trash/$uid" when the
// administrator provided a shared ".Trash" (a real folder with the sticky bit), else the
// user's own "$topdir/.Trash-$uid", created when missing. Empty when neither can be used.
std::string TopDirTrashFolder(const std::string& topdir);

} // namespace platform
