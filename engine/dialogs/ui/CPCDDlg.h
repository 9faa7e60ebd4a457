// The Photo CD size question: which of the seven sizes of a Kodak Photo CD picture to read.
#pragma once

#include <QDialog>

class QComboBox;

namespace engine {

class CPCDDlg : public QDialog {
    Q_OBJECT
public:
    explicit CPCDDlg(QWidget* parent = nullptr);

    bool OnInitDialog();
    // 1 (OK) with the chosen size, or 2 (Cancel).
    int DoModal();
    // OK takes the list's choice; 64Base, which no image pack holds, keeps the dialog open.
    void accept() override;

    // The list's selection, the resolution index handed to the reader; -1 until set up.
    int size = -1;
    QComboBox* list() const { return list_; }

private:
    QComboBox* list_;
};

} // namespace engine
