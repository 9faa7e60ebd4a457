// The photo editor's view of a photo document: the picture at a zoom factor, centred when it is
// smaller than the window, with zoom, clipboard, crop, histogram, colour picks and printing, and
// the mouse and keys handed to the active editor tool.
#pragma once

#include "app/document/CImageDoc.h"
#include "app/document/DarkroomTools.h"
#include "app/document/DrawCore.h"
#include "app/image/CDibImage.h"
#include "app/shell/RectList.h"
#include "platform/gdi.h"

#include <QAbstractScrollArea>
#include <QCursor>

#include <list>
#include <memory>
#include <vector>

class QMenu;
class QPainter;
class QPrinter;

namespace app {

class OutlineOverlay;

class CImageView : public QAbstractScrollArea, public CImageDocView, public OutlineWindow, public ToolView {
    Q_OBJECT
public:
    // Modes of the view.
    static constexpr int kModeNone = 0;
    static constexpr int kModePointer = 1;
    static constexpr int kModeBackgroundPicker = 2;
    static constexpr int kModeZoomTool = 3;
    static constexpr int kModeCrop = 14;
    // Pending picks.
    static constexpr int kPickNone = 0;
    static constexpr int kPickColorCast = 1;
    static constexpr int kPickRedEye = 2;

    explicit CImageView(CImageDoc* document, QWidget* parent = nullptr);
    ~CImageView() override;

    CImageDoc* GetDocument() const { return m_document; }
    // The editor view the user worked in last, or null.
    static CImageView* GetActiveView();

    // An update with hint 0.
    void OnInitialUpdate();
    void OnUpdate(CImageDocView* sender, int hint, const platform::RECT* area) override;

    // Runs a command of the view, or of its document (the photo commands, Save and Save As);
    // false when the id is neither's.
    bool OnCommand(unsigned id);
    struct CommandState {
        bool handled = false;
        bool enabled = true;
        bool checked = false;
        std::string text; // the document's menu text of its commands
    };
    CommandState OnUpdateCommand(unsigned id) const;

    // Coordinates: image point to view client point and back (a layer's offset taken off).
    platform::POINT ImageToView(platform::POINT image) override { return ToView(image); }
    platform::POINT ViewToImage(platform::POINT view) override { return ToImage(view, nullptr); }
    platform::POINT ToView(platform::POINT image) const;
    platform::POINT ToImage(platform::POINT view, const CDibImage* layer) const;

    // What the active tool uses of the view.
    CImageDoc* GetToolDocument() override { return m_document; }
    void CaptureMouse() override;
    void ReleaseMouse() override;
    void ToolStopped() override;
    OutlineWindow* GetOutlineWindow() override { return this; }

    // Zoom state.
    double GetZoom() const { return m_zoom; }
    bool IsMagnify() const { return m_magnify; }
    double GetReduction() const { return m_reduction; }
    int GetMode() const { return m_mode; }
    int GetPickMode() const { return m_pickMode; }
    platform::POINT GetScrollPosition() const;
    // Lines a wheel notch scrolls; -1 scrolls a page a notch.
    void SetWheelLines(int lines) { m_wheelLines = lines; }
    // The view's own copy of the picture, the source of all drawing.
    const CDibImage* GetDisplayCopy() const { return m_display.get(); }
    // The image rectangles changed since the last draw.
    const std::list<platform::RECT>& DirtyList() const { return m_dirty.rects(); }

    void ZoomInStep();
    void ZoomOutStep();
    void FitToWindow();
    void ActualSize();
    // A zoom step at the image point that then lies at the window's centre.
    void ZoomAtPoint(platform::POINT image, bool zoomIn);
    // Scroll sizes and offsets after a zoom change.
    void RecalcScrollSizes();

    // One page: the display copy fitted into the page rectangle.
    void OnPrint(QPainter& painter, const QRect& page);
    // Prints on the printer as it is set up, without asking; false when it cannot start.
    bool PrintTo(QPrinter& printer);

    // The context menu (menu 10181), built for the view's commands.
    QMenu* CreateContextMenu(QWidget* parent);

    // The canvas the crop tool draws its outline on.
    OutlineCanvas* GetOutlineCanvas() override;
    void ReleaseOutlineCanvas(OutlineCanvas* canvas) override;
    OutlineOverlay* Overlay() const { return m_overlay; }

    // Ends a pending pick as a click at the view point would (tests and the mouse share it).
    void ClickAt(QPoint point, Qt::KeyboardModifiers modifiers);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // Fit, or the magnification or reduction, then the scroll sizes.
    void ApplyZoomState();
    void SetZoomAndRecalc(double zoom);
    // A zoom reached by fitting or by the wheel, as the magnification or reduction it is.
    void TakeFreeZoom(double zoom);
    // The rectangle of the display copy (whole when null) taken afresh from the document.
    void RefreshDisplayCopy(const platform::RECT* rect);
    void DrawImage(QPainter& painter, const QRect& area);
    void ScrollToCentre(platform::POINT image);
    // An adjustment of the editor's tools still previewing on this picture is kept (one undo
    // step) before anything else changes the picture: left open, its next preview, Save or Cancel
    // would put the pixels it saved back over the change.
    void CommitPendingAdjustment();
    void StartPick(int pickMode);
    void EndPick();
    void PickRedEye(platform::POINT image);
    void PickColorCast(QPoint view);
    QColor ScreenColorAt(QPoint view);
    ToolEvent MakeToolEvent(QPoint view, Qt::KeyboardModifiers modifiers) const;
    void ToolPress(QPoint view, Qt::KeyboardModifiers modifiers);
    void ToolRelease(QPoint view, Qt::KeyboardModifiers modifiers);
    void StartCropTool();
    void UpdateCursor();
    void ShowHistogram();
    void CopyToClipboard();
    void SelectAll();
    void Print(bool withDialog);
    void PrintPreview();
    int KeyState(Qt::KeyboardModifiers modifiers) const;

    CImageDoc* m_document;
    CRectList m_dirty;
    int m_wheelLines = 3;
    int m_offsetX = 0, m_offsetY = 0;
    int m_pickMode = kPickNone;
    double m_zoom = 1.0;
    bool m_fit = false;
    bool m_large = false;
    bool m_magnify = true;
    double m_magnification = 1.0;
    double m_reduction = 1.0;
    bool m_buttonDown = false;
    int m_mode = kModeNone;
    std::unique_ptr<CDibImage> m_display;
    bool m_firstDraw = true;
    bool m_inRecalc = false;
    bool m_spaceDown = false;
    platform::POINT m_pressPoint { 0, 0 };
    QCursor m_savedCursor;
    QCursor m_zoomInCursor, m_zoomOutCursor, m_colorPickCursor, m_pointerCursor, m_redEyeCursor;
    OutlineOverlay* m_overlay = nullptr;
};

} // namespace app
