// The editing view's selection dialogs: Select By Color (modeless, one per view, applying to the
// view's document each time), and the modal Feather and Shrink/Grow/Border dialogs whose values
// the view's commands read back.
#pragma once

#include "engine/dialogs/ui/EffectDialogKit.h"
#include "platform/gdi.h"

#include <QCursor>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QSlider;

namespace engine {

class CImageObjectView;

namespace effects {

// The selection operation (0 add, 1 subtract, 2 replace, 3 intersect) of the dialog's mode
// (0 Replace, 1 Add, 2 Subtract, 3 Intersect).
int SelectionOperationOfMode(int mode);

class CSelectByColorDlg : public CPositionedDialog {
    Q_OBJECT
public:
    // The dialog is a window of its own, kept as a child object of the view that owns it.
    explicit CSelectByColorDlg(CImageObjectView& view);

    // Reads the section "by color" into the controls and moves to the remembered position; run
    // each time the window opens.
    void OnInitDialog();
    // Button 1: the values are checked and written, then the view selects by colour. The dialog
    // stays open. False when a value was refused.
    bool OnApply();
    // Ends picking with the colour under the screen point: through the editing view under it when
    // there is one, else the screen's pixel there.
    void PickAt(QPoint global);

    platform::COLORREF m_color = 0;
    int m_nMode = 0;
    int m_nFuzziness = 15;
    int m_nFeather = 0;
    bool m_bAntialias = false;
    bool m_bPicking = false;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Enter and Escape never end the window; Apply and Close do their own work.
    void accept() override { }
    void reject() override;

private:
    void ControlsToData();
    void DataToControls();
    bool ReadFields(bool prompt);
    void OnSourceChosen(int index);
    void EndPicking();

    CImageObjectView& view_;
    CColorButton* swatch_ = nullptr;
    QRadioButton* modes_[4] {};
    QLineEdit* fuzziness_ = nullptr;
    QLineEdit* feather_ = nullptr;
    QSlider* fuzzinessSlider_ = nullptr;
    QSlider* featherSlider_ = nullptr;
    QCheckBox* antialias_ = nullptr;
    QComboBox* source_ = nullptr;
    QCursor previousCursor_;
    bool writing_ = false;
};

// The Feather radius (0..100) and the Shrink, Grow and Border pixel count (1..100), each over one
// edit with its spin button and slider; all of them remember their position.
class CPixelCountDlg : public CPositionedDialog {
    Q_OBJECT
public:
    int value = 0;

protected:
    CPixelCountDlg(QWidget* parent, const char* section, const QString& label, int low, int high);
    // The values into the controls and the remembered position.
    virtual void OnInitDialog();
    void accept() override;
    void showEvent(QShowEvent* event) override;
    virtual void ReadExtra() { }

private:
    QLineEdit* edit_ = nullptr;
    QSlider* slider_ = nullptr;
    int low_;
    int high_;
    bool initialised_ = false;
};

class CFeatherDlg : public CPixelCountDlg {
    Q_OBJECT
public:
    CFeatherDlg(QWidget* parent, int radius);
};

class CShrinkSelectionDlg : public CPixelCountDlg {
    Q_OBJECT
public:
    // An empty caption keeps "Shrink Selection" and shows the "Shrink from the edge" switch.
    CShrinkSelectionDlg(QWidget* parent, int pixels, bool edge, const QString& caption = {});
    bool edge = false;

protected:
    void OnInitDialog() override;
    void ReadExtra() override;

private:
    QCheckBox* edgeCheck_ = nullptr;
};

} // namespace effects
} // namespace engine
