// The document frame: one per open document, holding the view of the document's mode (the
// editing view or the optimize view) and a small status bar, inside the MDI client of the
// editor's main frame.
#pragma once

#include "engine/core/EngineSettings.h"
#include "engine/res/resource.h"

#include <QMdiSubWindow>

#include "platform/messages.h"

#include <cstdint>
#include <memory>

class QStatusBar;

class QFileSystemWatcher;
class QTimer;

namespace engine {

class CImageDoc;
class CImageObjectView;
class CImageViewIndex;
class CImageMapView;
class CRulerSplitterWnd;

// The ids of the frame's four status panes, left to right.
inline constexpr unsigned kStatusPaneIds[4]
    = { res::ID_INDICATOR_PANE0, res::ID_INDICATOR_PANE1, res::ID_INDICATOR_PANE2, res::ID_INDICATOR_PANE3 };

// Document frames made and not yet destroyed.
extern std::uint16_t DocumentFrameCount;
// Whether new document frames show their status bar.
extern int EditorStatusVisible;

class CDockChildWnd : public QMdiSubWindow {
    Q_OBJECT
public:
    explicit CDockChildWnd(CImageDoc& document, QWidget* parent = nullptr);
    ~CDockChildWnd() override;

    CImageDoc& document() const { return document_; }
    // The editing view; null while another mode's view is in the pane.
    CImageObjectView* view() const { return view_; }
    // The optimize view; null while another mode's view is in the pane.
    CImageViewIndex* imageViewIndex() const { return index_; }
    // The image-map view; null while another mode's view is in the pane.
    CImageMapView* mapView() const { return mapView_; }
    // Whichever view is in the pane.
    QWidget* activeView() const { return activeView_; }
    // Puts a new view of the mode's kind (ViewMode) into the pane in place of the present one,
    // gives it its initial update and shows it; false, with the present view kept, for a mode
    // without a view here.
    bool CreateViewOfClass(int mode);
    // Passes a change notice of the document to the view in the pane.
    void UpdateView(int hint, void* hintObject);
    QStatusBar* statusBar() const { return statusBar_; }
    // Shows the document's title (its file's name, or the name given to a new picture) on the
    // window's title bar.
    void UpdateFrameTitle();
    // Shows the text in status pane 0 to 3, the pane as wide as the text in the bar's font.
    void SetStatusPaneText(int pane, const QString& text);
    // Whether a view has written the status panes since the frame was made.
    bool StatusPanesWritten() const { return statusPanesWritten_; }

    // Stores the flag and shows or hides the rulers.
    void ShowRulers(bool visible);
    // View > Rulers in any of the frame's views: the other state, kept as the editor's setting.
    // Returns whether the rulers are now shown.
    bool ToggleRulers();
    bool rulersVisible() const { return rulersVisible_; }
    // Passes the view's scroll position, mouse point, canvas size (hundredths of a pixel), zoom
    // and image origin on to the rulers.
    void UpdateRulers(int reason, int scrollX, int scrollY, int x, int y, int canvasWidth100, int canvasHeight100,
        double zoom, int originX, int originY, int forceRepaint);
    CRulerSplitterWnd* rulerSplitter() const { return splitter_; }
    // A view's ruler update at its zoom: below 100% the rulers go; while they show they get the
    // document's canvas size and no image origin.
    void UpdateViewRulers(int reason, int scrollX, int scrollY, int x, int y, float zoom, int forceRepaint);
    // The frame a view sits in; null for a view outside any.
    static CDockChildWnd* FrameOf(const QWidget* view);

    ImageFileType fileType = 0; // type of the document's source file

    // Message 1140 deletes the attached object, when one is held, and forgets it; any message
    // answers 1 when handled, 0 otherwise.
    static constexpr platform::UINT WM_DELETEFRAMEOBJECT = 1140;
    platform::LRESULT SendMessage(platform::UINT message, platform::WPARAM wParam, platform::LPARAM lParam);
    // An object the frame owns until message 1140 (or the frame's end) deletes it.
    std::unique_ptr<QObject> attachedObject;

    // Watches the document's file (only that one) and tells the document when it changes on
    // disk, once the changes have settled.
    void WatchDocumentFile(const std::string& path);

protected:
    // Closing the frame closes its document, after asking whether to save it.
    void closeEvent(QCloseEvent* event) override;
    // The frame hands the focus on to its active view, as a person's click on the frame's
    // border, title or status bar activates the picture.
    void focusInEvent(QFocusEvent* event) override;

private:
    void OnDocumentFileChanged();
    bool closing_ = false;
    QFileSystemWatcher* fileWatch_ = nullptr;
    QTimer* fileSettle_ = nullptr;
    CImageDoc& document_;
    CImageObjectView* view_ = nullptr;
    CImageViewIndex* index_ = nullptr;
    CImageMapView* mapView_ = nullptr;
    QWidget* activeView_ = nullptr;
    QStatusBar* statusBar_ = nullptr;
    CRulerSplitterWnd* splitter_ = nullptr;
    bool rulersVisible_ = true;
    bool statusPanesWritten_ = false;
};

// The optimize view in the document's frame; null without a frame or while another view shows.
CImageViewIndex* ImageViewIndexOf(const CImageDoc& document);

} // namespace engine
