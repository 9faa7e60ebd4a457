// The frame's commands whose windows are built beside the frame (Photo Print, Preferences):
// those windows install their command here when they are loaded, and the frame answers the
// command only while one is installed.
#pragma once

namespace engine {

class CMainFrame;
class CCmdUI;

struct FrameDialogCommand {
    void (*run)(CMainFrame& frame) = nullptr;
    // Null: always enabled.
    bool (*enabled)(CMainFrame& frame) = nullptr;
};

void SetFrameDialogCommand(unsigned id, FrameDialogCommand command);
// The installed command of the id; a command without run when there is none.
FrameDialogCommand FindFrameDialogCommand(unsigned id);

} // namespace engine
