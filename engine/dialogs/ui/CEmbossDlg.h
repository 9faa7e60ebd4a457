// The Emboss and Bump Map dialog: light angle on a round dial, elevation and depth, the shading
// or invert flag, and for Bump Map the height map (the image itself or the clipboard's).
#pragma once

#include "engine/dialogs/ui/EffectDialogKit.h"
#include "engine/document/FilterDialogs.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;

namespace platform {
class CRoundSliderCtrl;
}

namespace engine::effects {

constexpr unsigned IDD_EMBOSS = 30283;

// The height map the clipboard holds, read as the document's editing view pastes it: the editor's
// own record with its transparency, else the plain picture. Null without a picture on the
// clipboard or a view of the document.
std::unique_ptr<CDibImage> ClipboardBumpMap(CImageDoc& document);

class CEmbossDlg : public CFilterPreviewDlg {
public:
    CEmbossDlg(QWidget* parent, CImageDoc& document, engine::CEmbossDlg& values);
    // The map list's choice: 0 the image itself, 1 the clipboard.
    int MapChoice() const { return mapChoice_; }

protected:
    void OnInitDialog() override;
    bool ReadValues(bool prompt) override;
    void accept() override;

private:
    void writeValues();
    void computePreview();

    engine::CEmbossDlg& values_;
    int mapChoice_ = 0;
    bool writing_ = false;
    QLabel* mapLabel_;
    QComboBox* map_;
    QCheckBox* shading_;
    platform::CRoundSliderCtrl* dial_;
    QLineEdit* angle_;
    QLineEdit* elevation_;
    QLineEdit* depth_;
    QSlider* elevationSlider_;
    QSlider* depthSlider_;
};

} // namespace engine::effects
