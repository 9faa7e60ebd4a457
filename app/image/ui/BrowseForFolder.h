// The desktop's folder picker.
#pragma once

#include <optional>
#include <string>

class QWidget;

namespace app {

// Lets the user pick an existing folder, with the title as the picker's caption; nothing when
// the user cancels.
std::optional<std::string> BrowseForFolder(QWidget* owner, const std::string& title);

} // namespace app
