// The tool-options window: a dock of the editor frame holding one panel per tool, showing the
// panel of the tool in use. It is made when the editing view first chooses a tool.
#pragma once

#include "engine/dialogs/ui/ToolPanel.h"

#include <functional>
#include <memory>
#include <span>

class QMainWindow;

namespace engine {

class CImageObjectView;

// Every panel's dialog id, in the order the window holds them.
std::span<const unsigned> ToolPanelOrder();
// The panels "Reset All" reaches, in the order it resets them.
std::span<const unsigned> ResetAllOrder();
// The panel a tool command of the editing view shows; 0 for a command without one.
unsigned PanelOfToolCommand(unsigned command);

// Each panel family registers how its panels are made; the window makes every registered one.
using ToolPanelFactory = std::function<std::unique_ptr<CToolPanel>()>;
bool RegisterToolPanel(unsigned dialogId, ToolPanelFactory factory);
// A new panel without a window of its own yet; null for an id nobody registered.
std::unique_ptr<CToolPanel> MakeToolPanel(unsigned dialogId);

// What a tool command does to its panel once the panel is shown (refreshing its icon, taking the
// tool's state); registered by the panel's family.
using ToolCommandAction = std::function<void(CToolPanel& panel, CImageObjectView& view)>;
bool RegisterToolCommandAction(unsigned command, ToolCommandAction action);

class CToolOptionsWnd : public CToolOptionsBar {
    Q_OBJECT
public:
    static constexpr unsigned kBarId = 59421;
    static constexpr const char* kSection = "tool options";

    explicit CToolOptionsWnd(QWidget* parent = nullptr);
    ~CToolOptionsWnd() override;

    // Makes every registered panel, in the table's order, with its controls.
    void AddAllPanels();
    // The panel under a dialog id, or null.
    CToolPanel* Panel(unsigned dialogId);
    // The shown panel, or null.
    CToolPanel* CurrentPanel();
    // Sends WM_RESETTOOLOPTIONS to each panel of ResetAllOrder that the window holds.
    void ResetAll();

    // A move of the floating window: the position memory of "tool options".
    bool OnWindowPosChanging(int& x, int& y, int cx, int cy) { return position_.OnWindowPosChanging(x, y, cx, cy); }

protected:
    // Closing hides the window and turns the tool-options switch off.
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    PanelPositionMemory position_;
    // Whether moves of the floating window are the person's (not the dock's first placement).
    bool placeChosen_ = false;
};

// The window in the editor frame, or null while no tool was chosen.
CToolOptionsWnd* ToolOptionsWindow();
// The window, made and docked in the frame when it is not there yet.
CToolOptionsWnd* EnsureToolOptionsWindow(QMainWindow* frame);

} // namespace engine
