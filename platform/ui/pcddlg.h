// The Photo CD size dialog that both programs show before reading a Photo CD picture: the seven
// sizes under "Please select size:", 512 x 768 preselected, OK and Cancel. Each program gives its
// own dialog number and caption; a program may also refuse 64Base at OK, which no image pack
// holds.
#pragma once

#include <QDialog>
#include <QString>

class QComboBox;

namespace platform {

class CPCDDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kSizeCount = 7;

    CPCDDlg(QWidget* parent, int dialogId, const QString& caption, bool refuse64Base);

    // Lists the sizes and preselects " 512 x 768"; runs when the dialog is first shown.
    bool OnInitDialog();
    // Controls to the member (save) or the member to the controls.
    void DoDataExchange(bool save);
    // Takes the list's choice and ends with Accepted, unless it is a refused 64Base.
    void OnOK();
    // 1 (OK) with the choice in m_selectedIndex, or 2 (Cancel).
    int DoModal();

    void setVisible(bool visible) override;

    QComboBox* list() const { return m_combo; }

    // The chosen resolution index, 0 (smallest) to 6; -1 until the dialog is set up.
    int m_selectedIndex = -1;

private:
    QComboBox* m_combo;
    bool m_refuse64Base;
    bool m_initialized = false;
};

} // namespace platform
