// The navigator bar: a small picture of the active document with the part its editing view
// shows, which can be dragged to scroll the view; a zoom bar, a spin button and five zoom
// presets set the view's zoom.
#pragma once

#include "engine/dialogs/document/NavigatorMap.h"
#include "engine/ui/DialogBars.h"

#include <QImage>

#include <array>

class QLabel;
class QPushButton;
class QSpinBox;

namespace platform {
class CPercentageCtrl;
}

namespace engine {

class CImageDoc;
class CImageObjectView;

class CNavigatorBar : public CInitDialogBar {
    Q_OBJECT
public:
    // Reads the five presets; the window's controls are set up by OnInitDialogBar.
    explicit CNavigatorBar(QWidget* parent = nullptr);
    ~CNavigatorBar() override;

    bool OnInitDialogBar() override;

    // The idle update: follows the editing view of the main frame's active document frame.
    void OnIdleUpdate();
    // The same with the view that is active (null for none).
    void FollowView(CImageObjectView* view);
    // Messages: reload (1135), the thumbnail (1144), the view rectangle (1163).
    void OnRefreshList() { refreshFull_ = true; }
    void OnResetToolOptions() { refreshThumbnail_ = true; }
    void OnRefreshToolOptions() { refreshView_ = true; }
    // A preset button (1 to 5); with Shift it takes the current zoom.
    void OnPreset(int k, bool shift);
    void SetZoom(float zoom);
    // The zoom bar was dragged to its first segment's size.
    void OnZoomBar();
    void OnSpin(int position);

    // Left-button press, drag and release over the thumbnail (frame coordinates).
    void PressAt(QPoint point);
    void DragTo(QPoint point);
    void Release();

    std::array<float, 5> presets {};
    float currentZoom = 0.0f;
    CImageDoc* shownDocument() const { return document_; }
    const NavigatorThumbnail& thumbnail() const { return thumb_; }
    const NavigatorRect& viewRect() const { return rect_; }
    const QImage& thumbnailImage() const { return picture_; }
    QWidget* frame() const { return frame_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    friend class NavigatorFrame;
    void Update(bool full);
    void RebuildThumbnail();
    void PlaceFrame();
    void ScrollViewTo(const NavigatorRect& rect);
    void ShowZoom(float zoom);
    CImageObjectView* ShownView() const;

    CImageDoc* document_ = nullptr;
    CImageObjectView* view_ = nullptr;
    QWidget* frame_ = nullptr;
    platform::CPercentageCtrl* zoomBar_ = nullptr;
    QSpinBox* spin_ = nullptr;
    QLabel* zoomText_ = nullptr;
    std::array<QPushButton*, 5> presetButtons_ {};
    QSize box_ { 160, 120 };
    NavigatorThumbnail thumb_;
    NavigatorRect rect_ { -1, -1, -1, -1 };
    int cachedWidth_ = -1;
    int cachedHeight_ = -1;
    QImage picture_;
    bool dragging_ = false;
    bool scrolling_ = false;
    QPoint grab_;
    bool refreshFull_ = false;
    bool refreshThumbnail_ = false;
    bool refreshView_ = false;
    bool settingControls_ = false;
    int listener_ = 0;
};

} // namespace engine
