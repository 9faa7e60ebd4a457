// Step 5, Sequence: the framed photos as thumbnails, put in order by drag and drop or removed;
// Next checks the output limits and hands the order to the project.
#pragma once

#include "app/wizard/ProcessedPhoto.h"
#include "app/wizard/ui/CMyPage.h"

#include <QCursor>
#include <QPoint>

#include <memory>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;

namespace app {

class CCustomDrawSliderCtrl;
class PhotoThumbnailList;

class CSequencePage : public CMyPage {
    Q_OBJECT
public:
    CSequencePage();
    ~CSequencePage() override;

    void OnInitDialog() override;
    void OnSetActive() override;
    bool OnWizardNext() override;
    bool OnWizardBack() override;
    // Closing keeps a new order or a smaller set, as Next does, before the project is offered
    // for saving.
    bool OnQueryCancel() override;
    bool KeepShownValues() override;
    void OnProjectOpened() override;

    // Fills the list from the project's photos (the UM_RUN_NEXT_STEP handler).
    void FillList();
    // Moves the selected photos to the item under the drop (-1: the end) and shows the order.
    void DropPhotos(int dropTarget);
    // Button 1032 and the Delete key.
    void OnRemove();
    // 1 to go on, 0 (after saying why) to stay.
    int CheckOutputLimits();
    // Writes the list's photos, in list order, into the project's lists.
    void RebuildLists();

    int listChanged() const { return listChanged_; }
    int dragging() const { return dragging_; }
    int dropTarget() const { return dropTarget_; }
    QListWidget* photoList() const { return list_; }
    // The picture of the dragged photo that follows the cursor; null while no drag is on.
    QWidget* dragImage() const { return dragImage_.get(); }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // A changed order or set of photos goes into the project's lists and marks it changed.
    void keepChangedList();
    void beginDrag(int item);
    void trackDrag(const QPoint& globalPos);
    void endDrag(const QPoint& globalPos);
    // Ends a drag with no drop: nothing moves.
    void cancelDrag();
    // Takes down what a drag puts on screen: the picture, the highlight and the cursor.
    void stopDragging();
    void showDragCursor(const QCursor& cursor);
    void setDropHighlight(int item);
    void showNames();
    // The records of the list's items, in list order.
    std::vector<ProcessedPhoto*> listedPhotos() const;

    QListWidget* list_;
    CCustomDrawSliderCtrl* slider_;
    PhotoThumbnailList* thumbnails_;
    QPushButton* removeButton_;
    QLabel* count_;

    std::vector<ProcessedPhoto*> savedPhotos_;
    int listChanged_ = 0;
    int dragging_ = 0;
    int dragItem_ = -1;
    int dropTarget_ = -1;
    QPoint pressPos_;
    int pressItem_ = -1;
    bool pressedSelected_ = false;
    QPoint lastMouse_ {-1, -1};
    std::unique_ptr<QWidget> dragImage_;
    QCursor noDropCursor_;
    bool dragCursorShown_ = false;
};

} // namespace app
