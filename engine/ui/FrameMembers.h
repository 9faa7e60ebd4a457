// Objects the editor's main frame owns although folders above it make them (the option bars of
// the dialogs, the browser's bars): each registered maker runs when a frame is built, and what it
// made goes with the frame. A member that is a CCmdTarget answers commands as part of the frame.
#pragma once

#include "platform/messages.h"

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace engine {

class CMainFrame;

using FrameMemberMaker = std::unique_ptr<QObject> (*)();
void RegisterFrameMember(FrameMemberMaker maker);
std::vector<std::unique_ptr<QObject>> MakeFrameMembers();

// A side panel of the frame (by its tab's kind) whose class lives above this folder. The frame
// builds it through make (without a parent, hidden), with the frame when withFrame is set (its
// constructor reads the panel's keys as the engine loads) and otherwise the first time the panel
// is to be shown. setUp makes its controls once, before it is first shown, and the frame then
// docks it; refresh is the list reload a panel gets as it is shown; idle is the frame's idle step;
// message takes what documents and views send the panel's window.
struct FramePanelMaker {
    QWidget* (*make)(CMainFrame& frame) = nullptr;
    bool withFrame = false;
    void (*setUp)(QWidget* panel) = nullptr;
    void (*refresh)(QWidget* panel) = nullptr;
    void (*idle)(QWidget* panel, CMainFrame& frame) = nullptr;
    // A message to the panel's window (what the documents and views tell it).
    void (*message)(QWidget* panel, platform::UINT message, platform::WPARAM wParam, platform::LPARAM lParam) = nullptr;
};
void RegisterFramePanel(int kind, const FramePanelMaker& panel);
// The registered panel of the kind; null when none is.
const FramePanelMaker* FindFramePanel(int kind);

// What a changed filter list of the preferences asks of the file browser (its file list reads
// its folder again, its folder tree is rebuilt); the browser's bars install it while they live.
std::function<void()>& FileFiltersChangedHook();
void SetFileFiltersChangedHook(std::function<void()> hook);

} // namespace engine
