// The Layer Location dialog: the place of the active layer typed and applied, as often as
// wanted, before Close keeps the moves or Cancel takes them back.
#pragma once

#include "engine/dialogs/document/LayerLocation.h"
#include "engine/dialogs/ui/EffectDialogKit.h"

class QLineEdit;

namespace platform {
class CIntSpinButton;
}

namespace engine {

constexpr unsigned IDD_LAYER_LOCATION = 333;
constexpr int IDC_LOCATION_X = 1389;
constexpr int IDC_LOCATION_Y = 1308;
constexpr int IDC_LOCATION_X_SPIN = 1260;
constexpr int IDC_LOCATION_Y_SPIN = 1419;
constexpr int IDC_LOCATION_CLOSE = 3;

class CLayerLocationDlg : public effects::CPositionedDialog {
public:
    CLayerLocationDlg(QWidget* parent, CImageDoc& document, CSprite* layer);

    // Ends only through Close or Cancel, both with OK (1).
    int DoModal();
    // Apply (the default button): the typed place, checked, given to the layers.
    void OnApply();
    // Close (and the close box): the moves stay.
    void OnClose();
    // Cancel (and Escape): the moves are taken back.
    void reject() override;

    // The place typed, as last read.
    int x = 0;
    int y = 0;
    const LayerLocationMoves& Moves() const { return moves_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    LayerLocationMoves moves_;
    QLineEdit* xEdit_ = nullptr;
    QLineEdit* yEdit_ = nullptr;
    platform::CIntSpinButton* xSpin_ = nullptr;
    platform::CIntSpinButton* ySpin_ = nullptr;
};

} // namespace engine
