// The one-value and two-value parameter dialogs of the filter commands: the caption chooses the
// filter, the rows its values, and the preview shows the filter on a crop of the image.
#pragma once

#include "engine/dialogs/ui/EffectDialogKit.h"
#include "engine/document/FilterDialogs.h"

class QCheckBox;
class QLabel;

namespace platform {
class CIntSpinButton;
class CNumEdit;
class CNumSpinCtrl;
} // namespace platform

namespace engine::effects {

constexpr unsigned IDD_TWO_VALUE = 30216;
constexpr unsigned IDD_ONE_VALUE = 3101;
constexpr int IDC_VALUE1 = 101;
constexpr int IDC_VALUE2 = 102;
constexpr int IDC_VALUE3 = 103;
constexpr int IDC_LABEL1 = 1064;
constexpr int IDC_LABEL2 = 1065;
constexpr int IDC_LABEL3 = 1066;
constexpr int IDC_SLIDER1 = 1460;
constexpr int IDC_SLIDER2 = 1461;
constexpr int IDC_SPIN1 = 1260;
constexpr int IDC_SPIN2 = 1261;
constexpr int IDC_SPIN3 = 1262;
constexpr int IDC_VALUE_SPIN = 1263;

// The two-value dialog over the command's record, which it leaves holding the choice on OK.
class CTwoValueDlg : public CFilterPreviewDlg {
public:
    CTwoValueDlg(QWidget* parent, CImageDoc& document, engine::CTwoValueDlg& values);

protected:
    void OnInitDialog() override;
    bool ReadValues(bool prompt) override;

private:
    void writeValues();
    void computePreview();

    engine::CTwoValueDlg& values_;
    bool writing_ = false;
    QLabel* label1_;
    QLabel* label2_;
    QLineEdit* edit1_;
    QLineEdit* edit2_;
    platform::CIntSpinButton* spin1_;
    platform::CIntSpinButton* spin2_;
    QSlider* slider1_;
    QSlider* slider2_;
    QCheckBox* shading_;
};

// The one-value dialog: a decimal value, and for Unsharp Mask an amount and a threshold.
class COneValueFloatDlg : public CFilterPreviewDlg {
public:
    COneValueFloatDlg(QWidget* parent, CImageDoc& document, engine::COneValueFloatDlg& values);

protected:
    void OnInitDialog() override;
    bool ReadValues(bool prompt) override;

private:
    void writeValues();
    void computePreview();

    engine::COneValueFloatDlg& values_;
    bool writing_ = false;
    QLabel* label1_;
    QLabel* label2_;
    QLabel* label3_;
    platform::CNumEdit* valueEdit_;
    platform::CNumSpinCtrl* valueSpin_;
    QLineEdit* edit2_;
    QLineEdit* edit3_;
    platform::CIntSpinButton* spin2_;
    platform::CIntSpinButton* spin3_;
};

} // namespace engine::effects
