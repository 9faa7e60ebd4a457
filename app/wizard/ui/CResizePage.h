// Step 4, Create and Fix: every photo of the project framed into the Resize folder and shown as
// a thumbnail, with progress, skip, retry, cancel and abort; Recreate frames chosen photos again.
// View and Edit then shows one photo at a time to fix with one click, sliders and click tools.
#pragma once

#include "app/document/CImageDoc.h"
#include "app/shell/ui/CBitmapCtrl.h"
#include "app/wizard/ui/CMyPage.h"

#include <QCursor>

#include <array>
#include <memory>
#include <set>
#include <string>
#include <vector>

class QAbstractButton;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QProgressBar;
class QPushButton;
class QSpinBox;

namespace app {

class CCustomDrawSliderCtrl;
class CXColorStatic;
class CDibImage;
class FramingRun;
class CPercentageCtrl;
class PhotoThumbnailList;
struct LevelsState;
struct ProcessedPhoto;
struct ProjectSettings;

// The six adjustments of the viewing mode, in the order of their controls.
enum FixAdjustment : int { kAdjustTemperature, kAdjustGreen, kAdjustBrightness, kAdjustContrast, kAdjustBacklight,
    kAdjustFillFlash, kAdjustmentCount };
// Pending adjustment kinds: white balance, brightness and contrast, backlighting, fill flash.
enum AdjustmentKind : int { kNoAdjustment = -1, kWhiteBalance = 0, kBrightnessContrast = 1, kBacklighting = 3,
    kFillFlash = 4 };
// What the next left click does.
enum ClickMode : int { kClickNone = 0, kClickColorCast = 1, kClickRedEye = 2 };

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
    // A fix on view lives only in the open photo: before the project is saved, left, cleared or
    // closed, viewing ends as Next ends it, the photo saved into its own project's framed file.
    // False, after the user was told, while the photo cannot be written: it stays on view.
    bool KeepShownValues() override;
    void OnProjectOpened() override;
    bool RunUnderWay() const override { return runState_ == 1; }
    void StopRun() override;

    // The run (the UM_RUN_NEXT_STEP handler); 0 when one is under way already.
    int OnStartCreate();
    // Button 1004: Abort while running, else Create for the photos still missing.
    void OnCreateAbort();
    void OnRecreate();
    // Writes the list's photos, in list order, into the project's lists and photo array.
    void RebuildLists();
    // Photos skipped on this step since its list was last emptied (they have no framed file).
    std::size_t skippedCount() const { return skipped_.size(); }

    // Button 1058: View and Edit, or Back to Thumbnail while viewing.
    void OnViewAndEdit();
    void OnPrevPhoto();
    void OnNextPhoto();
    void OnRevert();
    // Batch button 1062 to 1065: the fix on every selected photo, each saved back.
    void OnBatchFix(unsigned buttonId);
    // One of the eleven fix buttons while viewing.
    void OnFixButton(unsigned buttonId);
    // An adjustment's new value, from its edit (typed or spun) or its bar (dragged).
    void OnAdjustmentChanged(int adjustment, bool dragged);
    // Ends a colour-cast pick or a red-eye click at the point of the screen.
    void OnPickClick(QPoint global);

    void EnableFixControls(bool on);
    void BeginAdjustment(int kind);
    void CommitAdjustment();
    // Undo: the pending adjustment is dropped and the photo looks as before it.
    void DiscardAdjustment();
    // Undo (button 1298 and the Undo key) while viewing: the pending adjustment is dropped, or
    // without one the document's newest step is taken back. Redo (the Redo key) repeats the
    // step taken back last; a pending adjustment, newer than any step, leaves it undone.
    void OnUndo();
    void OnRedo();
    void ApplyWhiteBalance();
    // Saves the photo on view when it changed, and renews its thumbnail.
    void SaveCurrentPhoto();

    int runState() const { return runState_; }
    int doneCount() const { return doneCount_; }
    QListWidget* resultList() const { return list_; }
    CXColorStatic* statusLine() const { return status_; }
    int currentItem() const { return currentItem_; }
    CImageDoc* currentDocument() const { return currentDoc_.get(); }
    CDibImage* currentImage() const { return currentImage_; }
    int pendingAdjustment() const { return pendingAdjustment_; }
    int clickMode() const { return clickMode_; }
    int adjustmentValue(int adjustment) const { return values_[std::size_t(adjustment)]; }
    // The preview while viewing, else null.
    CBitmapCtrl* preview() const { return preview_; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What Next says when photos are left without a framed file after a stop: which ones.
    std::string NotFramedMessage(const ProjectSettings& project) const;
    void applyRestartRule();
    // Whether a photo of the list has a framed file made with other settings than the project's.
    bool listHoldsOtherSettings(const ProjectSettings& project) const;
    void clearResults();
    // Takes out of the list every photo that the project's list no longer holds, and every
    // repeat of one, so that each photo of the project is listed once.
    void dropPhotosNotInProject(const std::vector<std::string>& workingFiles);
    void endRun();
    // The selected items in list order; none (after saying so) when nothing is selected.
    std::vector<QListWidgetItem*> selectedItemsOrAsk() const;

    // Viewing.
    void buildFixPanel(QWidget* panel);
    void enterViewing();
    void leaveViewing();
    void showPhoto(int item);
    // Prev (-1) and Next (+1).
    void stepPhoto(int step);
    void closeCurrentPhoto();
    void refreshPreview();
    void placePreview();
    // The framed file of the record opened into a new document, which is kept as the photo on
    // view; null when it cannot be opened.
    CDibImage* OpenFramedImage(const ProcessedPhoto& record);
    void resetControls(int kind);
    void setAdjustment(int adjustment, int value, bool writeEdit);
    void showAdjustmentLabel(int adjustment);
    void startPick(int mode);
    void endPick();
    void showSelectionStatus();
    void updateUndoButton();
    // The pending adjustment's controls back at rest and nothing pending.
    void endAdjustment();

    struct AdjustmentControls {
        CPercentageCtrl* bar = nullptr;
        QSpinBox* spin = nullptr;
        QLabel* label = nullptr;
    };

    QListWidget* list_;
    CCustomDrawSliderCtrl* slider_;
    PhotoThumbnailList* thumbnails_;
    QProgressBar* progress_;
    CXColorStatic* status_;
    QPushButton* createButton_;
    QPushButton* recreateButton_;
    QPushButton* viewButton_;
    QPushButton* revertButton_ = nullptr;
    QPushButton* undoButton_ = nullptr;
    QWidget* placeholder_ = nullptr;
    QLabel* hint_ = nullptr;
    std::vector<QPushButton*> batchButtons_;
    std::vector<QAbstractButton*> fixButtons_;
    // Everything EnableFixControls turns on and off together.
    std::vector<QWidget*> fixControls_;
    std::array<AdjustmentControls, kAdjustmentCount> adjustments_;
    CBitmapCtrl* preview_ = nullptr;
    QCursor colorCastCursor_;
    QCursor redEyeCursor_;

    int runState_ = 0;
    int abortRequested_ = 0;
    // The Recreate run in progress: Abort stops it at once, so no photo goes to the engine after
    // the click.
    FramingRun* recreateRun_ = nullptr;
    int doneCount_ = 0;
    int workDone_ = 0;
    // Working files of photos skipped since the list was last emptied: they count no more
    // among the photos to make, so a resumed run passes over them.
    std::set<std::string> skipped_;
    // Skip All was chosen: failures of this project are passed over without asking again.
    bool skipAll_ = false;

    int currentItem_ = -1;
    std::unique_ptr<CImageDoc> currentDoc_;
    CDibImage* currentImage_ = nullptr;
    // Where the photo on view stood when opened, and whether it held a fix then: back at that
    // point it holds the fixes it came with and no other.
    CImageDoc::HistoryPoint openedAt_;
    bool fixedWhenOpened_ = false;
    int clickMode_ = kClickNone;
    int pendingAdjustment_ = kNoAdjustment;
    LevelsState* levels_ = nullptr; // the program's levels state while white balance or a gamma is pending
    std::array<int, kAdjustmentCount> values_ {};
    // Set while the page writes its own values into the edits, which are no user's changes.
    bool writingEdits_ = false;
};

} // namespace app
