// The modal Backlighting and Fill Flash dialog: one amount from 0 to 100, typed or dragged on a
// bar, previewed on the layer as a gamma change of the dialog-less levels adjustment.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;

namespace platform {
class CPercentageCtrl;
}

namespace engine {

class BacklightingAdjustment;

constexpr unsigned IDD_BACKLIGHTING = 433;

class CBacklightingDlg : public QDialog {
    Q_OBJECT
public:
    // The command's adjustment gives the mode, the caption (empty: the template's) and the prompt.
    CBacklightingDlg(QWidget* parent, BacklightingAdjustment& adjustment);

    // 1 for OK, 2 for Cancel; the command then keeps or restores the layer.
    int DoModal();

    unsigned amount = 0;
    QLineEdit* amountEdit = nullptr;
    QLabel* prompt = nullptr;
    platform::CPercentageCtrl* amountBar = nullptr;

    void accept() override;
    // Cancel puts the layer back at once, whoever cancels: a road that ends the dialog (the file
    // read again, the session's end) acts on the picture before the command's code runs again.
    void reject() override;

private:
    // The bar shows the amount; the adjustment previews it.
    void TakeAmount(unsigned value);
    BacklightingAdjustment& adjustment_;
    bool showing_ = false;
};

} // namespace engine
