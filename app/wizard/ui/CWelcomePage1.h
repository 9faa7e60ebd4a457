// Step 1, the output requirements: frame resolution, JPEG-only output and the limits on the
// number and total size of the photos.
#pragma once

#include "app/wizard/ui/CMyPage.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace app {

class CWelcomePage1 : public CMyPage {
    Q_OBJECT
public:
    CWelcomePage1();

    unsigned editWidth = 640;
    unsigned editHeight = 480;
    int checkJpeg = 0;
    int checkLimitSize = 0;
    int checkLimitNumber = 0;
    unsigned editLimitSize = 0;
    unsigned editLimitNumber = 0;
    int comboUnit = 0;

    void OnInitDialog() override;
    // The members and controls from the current project; the welcome step calls it for each
    // project it opens, so that the step shows that project's requirements.
    void LoadFromProject();
    bool OnWizardNext() override;
    // Closing keeps what the page shows: the values go into the project, as with Next, before
    // the project is offered for saving; a value the page refuses keeps the program open.
    bool OnWizardBack() override;
    bool OnQueryCancel() override;
    bool KeepShownValues() override;

    void OnResolutionChosen(int index);
    void OnLimitNumberClicked();
    void OnLimitSizeClicked();

private:
    // The members from the controls (false, after telling the user, when a value is refused)
    // or the controls from the members.
    bool DoDataExchange(bool saveAndValidate);
    void EnableLimitControls();
    void ShowMatchingResolution();
    void MarkChanged();
    void StepLimitNumber(int step);
    // Checks the controls and puts their values into the project and the profile; false,
    // after telling the user, when a value is refused.
    bool StoreInProject();

    QComboBox* resolution_;
    QLineEdit* width_;
    QLineEdit* height_;
    QCheckBox* jpeg_;
    QCheckBox* limitSize_;
    QCheckBox* limitNumber_;
    QLineEdit* limitSizeValue_;
    QComboBox* unit_;
    QLineEdit* limitNumberValue_;
    QWidget* limitNumberSpin_;
};

} // namespace app
