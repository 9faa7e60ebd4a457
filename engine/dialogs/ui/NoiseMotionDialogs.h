// The Add Noise and Motion Blur dialogs: their values from the profile, a live preview on a
// crop of the image, and the profile written on OK.
#pragma once

#include "engine/dialogs/ui/EffectDialogKit.h"
#include "engine/document/FilterDialogs.h"

class QRadioButton;

namespace platform {
class CIntSpinButton;
class CRoundSliderCtrl;
} // namespace platform

namespace engine::effects {

constexpr unsigned IDD_ADD_NOISE = 125;
constexpr unsigned IDD_MOTION_BLUR = 30238;

class CAddNoiseDlg : public CFilterPreviewDlg {
public:
    CAddNoiseDlg(QWidget* parent, CImageDoc& document, engine::CAddNoiseDlg& values);

protected:
    void OnInitDialog() override;
    bool ReadValues(bool prompt) override;
    void accept() override;

private:
    void writeValues();
    void computePreview(bool report);

    engine::CAddNoiseDlg& values_;
    bool writing_ = false;
    QLineEdit* amount_;
    QSlider* slider_;
    QRadioButton* poisson_;
    QRadioButton* gaussian_;
};

class CMotionBlurDlg : public CFilterPreviewDlg {
public:
    CMotionBlurDlg(QWidget* parent, CImageDoc& document, engine::CMotionBlurDlg& values);

protected:
    void OnInitDialog() override;
    bool ReadValues(bool prompt) override;
    void accept() override;

private:
    void writeValues();
    void computePreview();

    engine::CMotionBlurDlg& values_;
    bool writing_ = false;
    QLineEdit* distance_;
    QSlider* distanceSlider_;
    QLineEdit* angle_;
    platform::CRoundSliderCtrl* dial_;
    QRadioButton* kinds_[3];
};

// The angle edit's text as a number within one turn (sign kept); false for anything else.
bool ReadAngleField(QLineEdit* edit, double* angle);

} // namespace engine::effects
