// The makers of the main frame's members.
#include "engine/ui/FrameMembers.h"

#include <map>

namespace engine {

namespace {
// Filled while the library's objects are initialised, so it must exist before its first use.
std::vector<FrameMemberMaker>& makers()
{
    static std::vector<FrameMemberMaker> list;
    return list;
}
std::map<int, FramePanelMaker>& panels()
{
    static std::map<int, FramePanelMaker> list;
    return list;
}
} // namespace

void RegisterFrameMember(FrameMemberMaker maker)
{
    if (maker)
        makers().push_back(maker);
}

std::vector<std::unique_ptr<QObject>> MakeFrameMembers()
{
    std::vector<std::unique_ptr<QObject>> members;
    for (FrameMemberMaker maker : makers())
        if (std::unique_ptr<QObject> member = maker())
            members.push_back(std::move(member));
    return members;
}

void RegisterFramePanel(int kind, const FramePanelMaker& panel)
{
    if (panel.make)
        panels()[kind] = panel;
}

const FramePanelMaker* FindFramePanel(int kind)
{
    const auto found = panels().find(kind);
    return found == panels().end() ? nullptr : &found->second;
}

std::function<void()>& FileFiltersChangedHook()
{
    static std::function<void()> hook;
    return hook;
}

void SetFileFiltersChangedHook(std::function<void()> hook) { FileFiltersChangedHook() = std::move(hook); }

} // namespace engine
