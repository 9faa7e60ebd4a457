// The welcome step: names a project and starts it anew or continues it; copies and deletes
// projects.
#pragma once

#include "app/wizard/ui/CMyPage.h"

#include <QString>

class QLabel;
class QPushButton;
class QRadioButton;

namespace app {

class CHistoryCombo;

class CWelcomePage : public CMyPage {
    Q_OBJECT
public:
    CWelcomePage();

    // 0 start a new project, 1 update an existing one.
    int mode = 0;
    // The project type whose picture the page shows.
    int projectType = 0;
    // The text of the project combo.
    QString name;

    void OnInitDialog() override;
    void OnSetActive() override;
    bool OnWizardNext() override;

    void OnCopyProject();
    void OnDeleteProject();
    // Shows the picture of `projectType` and hides the other three.
    void ShowProjectTypePicture();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The members from the controls, or the controls from the members.
    void DoDataExchange(bool saveAndValidate);
    // The text in the box is an entry the user chose from the list and has not typed over.
    int chosenEntry() const;

    CHistoryCombo* combo_;
    QRadioButton* newProject_;
    QRadioButton* updateProject_;
    QPushButton* delete_;
    QPushButton* copy_;
    QLabel* pictures_[4];
    bool typedSinceChoice_ = false;
    // Set while the box ends an edit (focus leaving it, Enter): the combo then makes the entry
    // that matches the typed text current, which is not the user's choice of it.
    bool endingEdit_ = false;
};

} // namespace app
