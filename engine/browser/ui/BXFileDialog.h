// The engine's file dialog: the toolkit's own file dialog (never the desktop's, so that it runs
// everywhere and can be extended) with a places bar of five large buttons on the left and, where
// asked for, a preview pane on the right that shows the selected picture fitted into it.
#pragma once

#include "engine/browser/ThumbnailWorkers.h"

#include <QFileDialog>
#include <QFrame>
#include <QImage>

#include <array>
#include <atomic>
#include <string>
#include <vector>

class QCheckBox;

namespace engine {

class CFlatImageButton;

// The folders bookmarked in the desktop's file manager (the GTK bookmarks file under the config
// folder): local folders that exist, in the file's order, each once.
std::vector<std::string> ReadFileManagerBookmarks();

// The file name after the file type changed to `typeText` ("PNG (*.png)"): the type's extension
// (from the first '*' to the next ')', ';' or space) replaces the name's, is appended to a name
// without one, or becomes "*.png" for an empty name. A type without a plain extension ("*.*")
// leaves the name as it is.
std::string NameForFileType(const std::string& name, const std::string& typeText);

// The picture of the preview pane in a sunken frame. The file is read on the thumbnail workers,
// so a large or slow file never holds the dialog; the newest request alone is shown.
class BXFilePreview : public QFrame {
    Q_OBJECT
public:
    explicit BXFilePreview(QWidget* parent = nullptr);
    ~BXFilePreview() override;

    // The file to show (empty: none; the file shown already is not read again), and whether
    // to show it at all.
    void SetPath(const std::string& path);
    void SetShowing(bool showing);
    // Waits for the read under way, if any, and drops its picture. The dialog calls it while its
    // windows are still whole: waiting lets their queued events run.
    void StopReading();

    // The fitted picture, sized as the frame's inside; null while there is none.
    const QImage& Picture() const { return picture_; }
    // A read is under way.
    bool Pending() const { return pending_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void startRead();
    void renderJob(ThumbnailJob& job, const ThumbnailWorkers::Deliver& deliver, const std::atomic<std::int32_t>& run);
    void onRead(int generation, const QImage& picture);

    std::string path_;
    bool showing_ = true;
    QImage picture_;
    bool pending_ = false;
    int generation_ = 0;
    // The generation the workers should still read; older jobs are dropped before they start.
    std::atomic<int> wanted_ { 0 };
    ThumbnailWorkers workers_;
};

class BXFileDialog : public QFileDialog {
    Q_OBJECT
public:
    // The caller sets the title, filters, file mode and filter index before exec().
    BXFileDialog(bool open, bool previewPane, const std::string& initialFolder, bool sizing,
        const std::string& defaultExtension, const std::string& fileName, bool autoExtension,
        QWidget* parent = nullptr);
    ~BXFileDialog() override;

    // The "&Preview" box: the preview is on while it is checked, remembered at once; switched on,
    // it shows the item chosen meanwhile.
    void OnPreviewToggled(bool on);
    // The current item moved: a file (a shortcut's target for a shortcut) becomes the preview.
    void OnSelectionChanged(const QString& path);
    // The file type changed: with the automatic extension, the name follows it.
    void OnFileTypeChanged(const QString& typeText);
    // A place button: History and Favorites offer their folders in a menu, the others go to
    // their folder.
    void OnPlaceCommand(unsigned id);
    // Goes to the folder and marks the button.
    void NavigateToPlace(unsigned id, const std::string& folder);
    // Marks the button (none for 0) and clears the others.
    void MarkPlace(unsigned id);

    // The folders a place button leads to: several for History and Favorites.
    std::vector<std::string> PlaceFolders(unsigned id) const;
    CFlatImageButton* PlaceButton(unsigned id) const;
    QCheckBox* PreviewCheck() const { return previewCheck_; }
    BXFilePreview* Preview() const { return preview_; }
    bool PreviewOn() const { return previewOn_; }
    const std::string& PreviewPath() const { return previewPath_; }

private:
    void buildPlaces();
    void buildPreviewPane();
    void markInitialFolder();

    std::string initialFolder_;
    bool autoExtension_ = false;
    bool open_ = true;
    bool previewOn_ = false;
    bool previewPane_ = false;
    std::string previewPath_;
    // The item the dialog reported last, whether the preview was on or not.
    std::string currentPath_;
    std::vector<QPixmap> images_;
    std::array<CFlatImageButton*, 5> places_ {};
    QCheckBox* previewCheck_ = nullptr;
    BXFilePreview* preview_ = nullptr;
};

} // namespace engine
