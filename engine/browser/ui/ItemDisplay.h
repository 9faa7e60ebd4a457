// What the browser shows of items that only the window system knows: icons, type names from
// the MIME database, and the mounted file systems as drives.
#pragma once

#include "engine/browser/ShellItems.h"

#include <QIcon>

#include <string>
#include <vector>

namespace engine {

// The icon of the item (the desktop's icon theme for its type); on the window thread only.
QIcon GetItemIcon(const ShellListItem& item);
// The description of the file's MIME type ("JPEG image"), empty when the database has none.
std::string GetItemTypeName(const std::string& path);
// GetFileColumnText with the type column named by the MIME database.
std::string GetFileColumnTextShown(ShellListItem& item, int column);
// The mounted file systems that can be read, each with its shown name and type.
std::vector<DriveItem> ListDriveItems();

} // namespace engine
