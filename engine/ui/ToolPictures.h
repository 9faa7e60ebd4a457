// The pictures of the editor's tools, 16 by 16 pixels, numbered as the tool image list numbers
// them.
#pragma once

#include <QIcon>

namespace engine {

// The picture at the index of the list; a null icon for a negative index.
QIcon ToolPicture(int index);
// The picture of a tool panel or dialog (its variant's where the tool has several); a null icon
// for an id that has none.
QIcon LoadToolPanelIcon(unsigned dialogId);

} // namespace engine
