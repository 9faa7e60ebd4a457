// The Darkroom option bar: one-click photo fixes, a colour-cast picker, and bars for
// backlighting, fill flash, brightness, contrast, colour balance and hue/saturation over the dark
// room's adjustments.
#pragma once

#include "engine/ui/DialogBars.h"

#include <QCursor>

#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace platform {
class CPercentageCtrl;
class CIntSpinButton;
}

namespace engine {

class DarkRoomAdjustments;

constexpr unsigned IDD_DARK_ROOM = 406;

class CDarkRoomBar : public CInitDialogBar {
    Q_OBJECT
public:
    explicit CDarkRoomBar(QWidget* parent = nullptr);
    ~CDarkRoomBar() override;

    bool OnInitDialogBar() override;

    // Per value (DarkRoomValue order): the hidden edit, its spin, its bar and its label.
    std::array<QLineEdit*, 10> edits {};
    std::array<platform::CIntSpinButton*, 10> spins {};
    std::array<platform::CPercentageCtrl*, 10> bars {};
    std::array<QLabel*, 10> labels {};
    QComboBox* balanceRangeList = nullptr;
    QComboBox* hueRangeList = nullptr;
    QCheckBox* interactiveCheck = nullptr;
    QCheckBox* preserveCheck = nullptr;
    QToolButton* previewButton = nullptr;
    QToolButton* undoButton = nullptr;
    int picking = 0;

    // Shows the dark room's values, labels and switches.
    void ShowValues();
    // Preview now and Undo are offered only while an adjustment is pending.
    void UpdateButtons();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void OnCommandButton(unsigned command);
    void StartPick();
    void OnBarDragged(int value, int boundary);
    void ShowBar(int value);
    bool initialised_ = false;
    bool showing_ = false;
    QCursor savedCursor_;
};

class CMainFrame;

// The frame's Darkroom window, made as a dock of the frame the first time it is asked for and
// known to the frame as its Darkroom panel from then on.
CDarkRoomBar* EnsureDarkRoomBar(CMainFrame& frame);

} // namespace engine
