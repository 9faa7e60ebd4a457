// The Frame dialog: modeless, one per document, doing the frame's work itself on OK.
#pragma once

#include "engine/dialogs/document/FrameWork.h"
#include "engine/dialogs/ui/EffectDialogKit.h"

class QComboBox;
class QLabel;
class QRadioButton;

namespace platform {
class CIntSpinButton;
}

namespace engine::effects {

constexpr unsigned IDD_FRAME = 321;

class CFrameDlg : public CPositionedDialog {
public:
    // The values belong to the document's dialog object and outlive this window.
    CFrameDlg(QWidget* parent, CImageDoc& document, FrameSettings& settings);

    // The matte colour from the ">" menu: 1 the foreground colour, 2 the background colour.
    void TakeMenuColour(int choice);

protected:
    void accept() override;

private:
    bool readValues(bool prompt);
    void writeValues();
    void enableByType();

    CImageDoc& document_;
    FrameSettings& settings_;
    QComboBox* type_;
    QLineEdit* edits_[4];
    QLabel* labels_[4];
    platform::CIntSpinButton* spins_[4];
    QRadioButton* up_;
    QRadioButton* down_;
    CColorButton* swatch_;
};

} // namespace engine::effects
