// The Brushes dialog: the saved custom brushes of the brushes folder as pictures, to choose one
// or delete one.
#pragma once

#include <QDialog>
#include <QString>

#include <string>

class QListWidget;

namespace engine {

constexpr unsigned IDD_BRUSHES = 30316;
constexpr unsigned IDC_BRUSHES_LIST = 1427;
constexpr unsigned IDC_BRUSHES_DELETE = 3;
constexpr unsigned IDS_NO_CUSTOM_BRUSH = 47974;
constexpr unsigned IDS_SELECT_A_BRUSH = 47975;

class CBrushesDlg : public QDialog {
    Q_OBJECT
public:
    // The pictures are width x height (the caller's brush preview).
    CBrushesDlg(QWidget* parent, int width, int height);

    // Fills the list; with no brush tells the user and closes (Cancel). 1 for OK, 0 for Cancel.
    int DoModal();
    bool OnInitDialog();

    // The name chosen with Select.
    const std::string& chosenName() const { return chosen_; }
    QListWidget* list() const { return list_; }

    void OnSelect();
    void OnDelete();

private:
    void FillList();

    QListWidget* list_;
    int width_;
    int height_;
    std::string chosen_;
};

} // namespace engine
