// The value adjustment dialogs: Color Balance, Brightness/Contrast, Hue/Saturation and Posterize
// over their tools' records, and the modal Tolerance dialog of the Create Transparency commands.
#pragma once

#include "engine/dialogs/ui/CAdjustmentDlg.h"

#include <vector>

class QCheckBox;
class QGridLayout;
class QComboBox;

namespace engine {

// Template ids.
constexpr unsigned IDD_COLOR_BALANCE = 30279;
constexpr unsigned IDD_BRIGHTNESS_CONTRAST = 30281;
constexpr unsigned IDD_HUE_SATURATION = 30280;
constexpr unsigned IDD_POSTERIZE = 30282;
constexpr unsigned IDD_TOLERANCE = 30301;

// Control ids the family shares: edits 101 to 103 with spins 1260 to 1262 and sliders 1460 to
// 1462, the range list and the check box.
constexpr int IDC_VALUE_EDIT_1 = 101;
constexpr int IDC_VALUE_SPIN_1 = 1260;
constexpr int IDC_VALUE_SLIDER_1 = 1460;
constexpr int IDC_RANGE_LIST = 1389;
constexpr int IDC_PRESERVE_LUMINOSITY = 1563;

// Color Balance, Brightness/Contrast and Hue/Saturation: after OK and Cancel every value shows 0
// again; a range chosen shows the values its tool keeps for that range.
class CValueAdjustDlg : public CAdjustmentDlg {
    Q_OBJECT
public:
    using CAdjustmentDlg::CAdjustmentDlg;
    std::vector<ValueTrio*> values;
    // Every value member, edit and slider back to 0, telling no adjustment.
    void ResetValues();
    // The tool starts its values at 0.
    void OnToolStarted() override { ResetValues(); }

protected:
    // A row "label: edit spin" with the slider under it, between its two end labels.
    ValueTrio* AddValue(const char* label, int row, int minimum, int maximum, int initial, const char* low = nullptr,
        const char* high = nullptr);
    void AddButtons();
    // OK or Cancel through the tool's record: the dialog goes, its values show 0 again.
    void EndAdjustment(int toolType, void (*end)());
    QGridLayout* grid_ = nullptr;
    int nextRow_ = 0;
};

class CColorBalanceDlg : public CValueAdjustDlg {
    Q_OBJECT
public:
    explicit CColorBalanceDlg(QWidget* parent = nullptr);
    QComboBox* rangeList = nullptr;
    QCheckBox* preserve = nullptr;
    void OnToolStarted() override { ShowRangeValues(); }
    void OnOK() override;
    void OnCancel() override;

private:
    // The values the tool applies for its current range.
    void ShowRangeValues();
};

class CBrightnessContrastDlg : public CValueAdjustDlg {
    Q_OBJECT
public:
    explicit CBrightnessContrastDlg(QWidget* parent = nullptr);
    void OnOK() override;
    void OnCancel() override;
};

class CHueSaturationDlg : public CValueAdjustDlg {
    Q_OBJECT
public:
    explicit CHueSaturationDlg(QWidget* parent = nullptr);
    QComboBox* rangeList = nullptr;
    void OnToolStarted() override { ShowRangeValues(); }
    void OnOK() override;
    void OnCancel() override;

private:
    void ShowRangeValues();
};

// Shows the number of levels its tool starts again with.
class CPosterizeDlg : public CValueAdjustDlg {
    Q_OBJECT
public:
    explicit CPosterizeDlg(QWidget* parent = nullptr);
    void OnToolStarted() override;
    void OnOK() override;
    void OnCancel() override;
};

// Modal: OK takes a valid tolerance into TransparencyTolerance, Cancel leaves it.
class CToleranceDlg : public CValueAdjustDlg {
    Q_OBJECT
public:
    explicit CToleranceDlg(QWidget* parent = nullptr);
    int DoModal();
    void OnOK() override;
    void OnCancel() override;
};

} // namespace engine
