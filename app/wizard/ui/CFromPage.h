// Step 2, Add Photos: the project's photos collected by the file dialog or by dropping, shown
// as thumbnails made in the background, turned, mirrored or reverted, and committed to the
// project when the page is left.
#pragma once

#include "app/shell/WorkQueue.h"
#include "app/shell/ui/WindowMessage.h"
#include "app/wizard/ProcessedPhoto.h"
#include "app/wizard/ui/CMyPage.h"

#include <QStringList>

#include <functional>
#include <string>
#include <vector>

class QEventLoop;
class QLabel;
class QListWidgetItem;
class QPushButton;

namespace app {

// Takes and dispatches the waiting window events; 0 when the program is shutting down (the
// caller then stops its work), else 1.
int PumpMessages();

class CCustomDrawSliderCtrl;
class CFileDropListCtrl;
class PhotoThumbnailList;

class CFromPage : public CMyPage {
    Q_OBJECT
public:
    // The Add dialog: given the start folder and filter index (from 1), fills the chosen files
    // in the dialog's order and the chosen filter index; false when cancelled. Tests install
    // their own; null restores the file dialog.
    using OpenFilesChooser =
        std::function<bool(const std::string& folder, int& filterIndex, std::vector<std::string>& files)>;
    static void SetOpenFilesChooser(OpenFilesChooser chooser);

    CFromPage();
    ~CFromPage() override;

    void OnInitDialog() override;
    void OnSetActive() override;
    bool OnWizardNext() override;
    bool OnWizardBack() override;
    bool OnQueryCancel() override;
    bool KeepShownValues() override;
    void OnProjectOpened() override;

    void OnAdd();
    void OnRemove();
    void OnRevert();
    // 1 mirror, 2 turn right, 3 turn left, for every selected photo.
    void OnTransform(int operation);
    // Stops the thumbnail queue (serving the workers meanwhile) and writes the list into the
    // project. 1 when done, 0 when a commit or an add is already running.
    int CommitPhotoList();

    // Adds the photo at the end of the list, as the Add dialog and a drop do; false when it was
    // refused (a folder, a photo already in the list, or no project). Photos refused for being
    // listed already are named to the user once the add or drop is over.
    bool AddPhoto(const std::string& sourcePath);

    CFileDropListCtrl* photoList() const { return list_; }
    PhotoThumbnailList* thumbnails() const { return thumbnails_; }
    QLabel* countText() const { return count_; }
    bool queueRunning() const { return !queue_.IsDestroyed(); }
    // Photos whose thumbnail job has been handed to the queue and not answered yet.
    int pendingThumbnails() const;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    platform::LRESULT onMessage(platform::UINT message, platform::WPARAM wParam, platform::LPARAM lParam);
    void OnRunNextStep();
    void OnThumbnailDone(const ProcessedPhoto* record, int made);
    void queueThumbnail(QListWidgetItem* item);
    void resetThumbnail(QListWidgetItem* item);
    // After a turn, a mirror or a revert of the photo's working copy.
    void workingCopyChanged(QListWidgetItem* item, const ProcessedPhoto& record);
    bool mayFrameAgain(const std::vector<QListWidgetItem*>& items) const;
    void appendPhoto(const PhotoRecordPtr& record);
    // While many photos are added: repaints now and then, without taking the user's input.
    void keepWindowLive();
    void showCount(bool pluralAlways = false);
    bool isListed(const std::string& sourcePath) const;
    // Names the photos refused since the last time for being in the list already.
    void tellAlreadyListed();
    // The same after the drop under way has ended.
    void tellAlreadyListedLater();
    void clearList();
    QListWidgetItem* itemOfRecord(const ProcessedPhoto* record) const;
    std::vector<QListWidgetItem*> selectedItemsInOrder() const;
    void waitForStopper();
    // Stops the thumbnail queue while serving its workers; false when the program quits meanwhile.
    bool stopThumbnailQueue();
    // The list's photos, in list order, as the project's two lists; a list that differs from
    // the project's marks it changed.
    void writeListsIntoProject();

    CFileDropListCtrl* list_;
    CCustomDrawSliderCtrl* slider_;
    PhotoThumbnailList* thumbnails_;
    QLabel* count_;
    CWorkQueue queue_;
    WorkQueueStopper stopper_;
    QtMessageTarget target_;
    QEventLoop* stopLoop_ = nullptr;
    int committing_ = 0;
    int adding_ = 0;
    int addedSincePaint_ = 0;
    std::vector<std::string> alreadyListed_;
    bool tellQueued_ = false;
};

} // namespace app
