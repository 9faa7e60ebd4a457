// "Get Folder Name": one line of text under a caller-set caption and label, refused while empty.
// Renaming a layer asks through it as "Get Layer Name".
#pragma once

#include <QDialog>

#include <string>

class QLabel;
class QLineEdit;

namespace engine {

class CGetNameDlg : public QDialog {
    Q_OBJECT
public:
    explicit CGetNameDlg(QWidget* parent = nullptr);
    // Shows the caption, label and name set by the caller; called by DoModal.
    void OnInitDialog();
    int DoModal();
    // Reads the edit; an empty name is refused with a message and the dialog stays open.
    void accept() override;

    std::string name;
    std::string caption;
    std::string label;

private:
    QLabel* label_ = nullptr;
    QLineEdit* edit_ = nullptr;
};

// The longest name the dialog takes.
constexpr int kMaxNameLength = 260;

} // namespace engine
