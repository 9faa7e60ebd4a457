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

#include <functional>

namespace engine::effects {

constexpr unsigned IDD_FRAME = 321;

class CFrameDlg : public CPositionedDialog {
public:
    // The values belong to the document's dialog object and outlive this window.
    CFrameDlg(QWidget* parent, CImageDoc& document, FrameSettings& settings);

    // The matte colour from the ">" menu: 1 the foreground colour, 2 the background colour.
    void TakeMenuColour(int choice);
    // While a loop of its own runs (a message of its OK, the flatten question, its menu) the
    // window must not be deleted under it: a road that frees its picture's contents lets go of
    // it instead, and it deletes itself once the loop returns.
    bool InItsOwnLoop() const { return ownLoops_ > 0; }
    void LetGo();

protected:
    void accept() override;

private:
    // Runs the loop holding the picture; true when the window may go on afterwards, false when a
    // road let go of the window meanwhile (nothing it held is read then).
    bool runOwnLoop(const std::function<void()>& loop);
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
    int ownLoops_ = 0;
    bool letGo_ = false;
};

} // namespace engine::effects
