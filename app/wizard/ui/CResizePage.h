// Step 4, Create and Fix: every photo of the project framed into the Resize folder and shown as
// a thumbnail, with progress, skip, retry, cancel and abort; Recreate frames chosen photos again.
#pragma once

#include "app/wizard/ui/CMyPage.h"

#include <set>
#include <string>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace app {

class CCustomDrawSliderCtrl;
class PhotoThumbnailList;

class CResizePage : public CMyPage {
    Q_OBJECT
public:
    CResizePage();
    ~CResizePage() override;

    void OnInitDialog() override;
    void OnSetActive() override;
    bool OnWizardNext() override;
    bool OnWizardBack() override;
    bool OnQueryCancel() override;

    // The run (the UM_RUN_NEXT_STEP handler); 0 when one is under way already.
    int OnStartCreate();
    // Button 1004: Abort while running, else Create for the photos still missing.
    void OnCreateAbort();
    void OnRecreate();
    // Writes the list's photos, in list order, into the project's lists and photo array.
    void RebuildLists();

    int runState() const { return runState_; }
    int doneCount() const { return doneCount_; }
    QListWidget* resultList() const { return list_; }
    QLabel* statusLine() const { return status_; }

protected:
    bool event(QEvent* event) override;

private:
    void applyRestartRule();
    void clearResults();
    void endRun();

    QListWidget* list_;
    CCustomDrawSliderCtrl* slider_;
    PhotoThumbnailList* thumbnails_;
    QProgressBar* progress_;
    QLabel* status_;
    QPushButton* createButton_;
    QPushButton* recreateButton_;
    QPushButton* viewButton_;

    int runState_ = 0;
    int abortRequested_ = 0;
    int doneCount_ = 0;
    int workDone_ = 0;
    // Working files of photos skipped since the list was last emptied: they count no more
    // among the photos to make, so a resumed run passes over them.
    std::set<std::string> skipped_;
};

} // namespace app
