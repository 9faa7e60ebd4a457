// Objects the editor's main frame owns although folders above it make them (the option bars of
// the dialogs): each registered maker runs when a frame is built, and what it made goes with the
// frame.
#pragma once

#include <QObject>

#include <memory>
#include <vector>

namespace engine {

using FrameMemberMaker = std::unique_ptr<QObject> (*)();
void RegisterFrameMember(FrameMemberMaker maker);
std::vector<std::unique_ptr<QObject>> MakeFrameMembers();

} // namespace engine
