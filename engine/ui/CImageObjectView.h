// The editing view of a document frame: shows the document's composed canvas at a zoom from
// its off-screen copy with the grid over it, converts between client and canvas coordinates for
// the tools, collects the document's change notices as dirty rectangles, shows the selection's
// marching ants, fills the frame's status panes and prints the picture.
#pragma once

#include "engine/document/RectList.h"
#include "engine/ui/COffScreenObjectDIBView.h"

#include <QBrush>
#include <QCursor>
#include <QImage>
#include <QPoint>
#include <QTimer>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QAction;
class QKeyEvent;
class QMouseEvent;
class QPrinter;
class QTabletEvent;
class QWidget;

namespace engine {

class CDibImage;
class CDockChildWnd;
class CSelection;
class CSprite;
struct StrokePoint;

// Whether the views open a tablet context and take the pen's pressure. Off unless someone turns
// it on: without it every tool event carries pressure 0.5.
extern int TabletEnabled;

// One cursor per tool role; the tools pick theirs by role.
enum CursorRole : int {
    kCursorZoomIn,
    kCursorZoomOut,
    kCursorPick,
    kCursorRectMarquee,
    kCursorRoundMarquee,
    kCursorEllipseMarquee,
    kCursorBrush,
    kCursorPixel,
    kCursorFill,
    kCursorMove,
    kCursorText,
    kCursorLasso,
    kCursorPolygon,
    kCursorAirBrush,
    kCursorCross,
    kCursorRotate,
    kCursorScale,
    kCursorEraser,
    kCursorBlur,
    kCursorSharpen,
    kCursorSmudge,
    kCursorDodge,
    kCursorBurn,
    kCursorFuzzy,
    kCursorRedEye,
    kCursorNoTarget,
    kCursorHand,
    kCursorPath,
    kCursorScissors,
    kCursorClone1,
    kCursorClone2,
    kCursorRoleCount
};

// The cursor drawn for a role.
QCursor DrawToolCursor(int role);
// Puts the editing views' answers to the paint core's questions in front of the document's, and
// a key-state source that asks the application.
void InstallEditingViewServices();
// Records a key (a virtual-key code) going down or up, for the key-state source.
void NoteKeyEvent(int virtualKey, bool down);

// How a new selection combines with the one there is: 0 add, 1 subtract, 2 replace,
// 3 intersect.
extern int SelectionCombineMode;

class CImageObjectView : public COffScreenObjectDIBView {
    Q_OBJECT
public:
    using POINT = platform::POINT;
    using COLORREF = platform::COLORREF;

    explicit CImageObjectView(CImageDoc& document, QWidget* parent = nullptr);
    ~CImageObjectView() override;

    void OnInitialUpdate() override;
    bool initialUpdateDone() const { return initialUpdateDone_; }
    // A change notice of the document (hint numbers as the document sends them).
    void OnUpdate(int hint, void* hintObject);
    // The frame was activated (or another one was): the tablet context follows.
    void OnActivateView(bool activate);
    // The window goes: the view's engine tool goes with it.
    void OnDestroy();
    // The system's lines per wheel notch; 3 when the setting cannot be read.
    virtual int ReadWheelScrollLines();
    // A system setting changed; a change of the "windows" section means another printer.
    void OnSettingChange(const char* section);
    // The view's timers: the ants' start (10826) and step (10824) timers, and auto-save (10882).
    void OnTimer(int id);
    static constexpr int kAutoSaveTimer = 10882;
    // Runs every "Auto Save Time" minutes while the auto-save switch was on when the view opened.
    const QTimer& autoSaveTimer() const { return autoSaveTimer_; }

    // The document frame holding the view (null while it has none).
    CDockChildWnd* GetParentFrame() const;
    // The frame's four status panes: "Image", the zoom in percent (the view's own for 0), the
    // canvas size and the source file's size.
    void UpdateStatusPanes(double percent);
    // The rulers follow the scroll position, zoom and canvas size.
    void RefreshRulers();
    void UpdateRulers(int reason, int scrollX, int scrollY, int x, int y, int forceRepaint);
    // The colour of the canvas pixel under the mouse and that pixel; false over a clear pixel,
    // off the canvas or without a picture.
    bool GetColorUnderCursor(COLORREF* colour, int* x, int* y);
    // Grid spacing in canvas pixels, by the grid unit and the document's resolution.
    double GridSpacing() const;

    // ---- printing ----
    // Print (57607, with the print dialog) and Print Direct (57608, to the default printer).
    void OnFilePrint(unsigned id);
    void OnFilePrintPreview();
    // One page: the whole picture stretched over the page's drawing rectangle.
    bool PrintPages(QPrinter& printer);
    // One page; with askUser the print dialog comes first, false when it is cancelled.
    bool OnPreparePrinting(QPrinter& printer, bool askUser);
    void OnPrint(QPainter& dc, const QRect& pageRect);

    // ---- tablet ----
    // The pressure for the next tool event: the last pen report's, 0.5 without one.
    float ReadTabletPacket();
    void ReadPressureRanges();
    bool tabletContextOpen() const { return m_hTabletContext; }
    bool tabletContextEnabled() const { return tabletEnabled_; }

    const QCursor& cursorFor(CursorRole role) const { return m_cursors[role]; }

    // ---- tools ----
    // A tool command by id (the tool buttons and their keys); false for another id.
    bool OnToolCommand(unsigned id);
    // The check mark and enabled state of a tool command; false for another id.
    bool OnUpdateToolCommand(unsigned id, bool* checked, bool* enabled) const;
    // The checkable action of a tool command (made on first use, owned by the view); null for
    // an id that is no tool command. UpdateToolActions brings all of them up to date.
    QAction* ToolAction(unsigned id);
    void UpdateToolActions();
    // The cursor of the current tool (or of a held zoom key or a pending pick); false when the
    // tool has none and the window's own is kept.
    bool SetToolCursor();
    bool HasScrollBars() const;
    // A paint tool drawing a shape with its brush while quick paint is on, by the brush type.
    bool IsQuickFreehand() const;
    bool IsQuickLine() const;
    bool IsQuickRect() const;
    bool IsQuickEllipse() const;
    bool IsQuickRoundRect() const;
    // Whether the current tool is carried out by the pixel engine's active tool.
    bool IsEngineTool() const;
    void RefreshToolOptions();
    // Clears the selection with an undo step and hides the ants.
    bool Deselect();
    void EndFeedback();
    // One zoom step with the canvas point put at the middle of the client area.
    void ZoomInAt(int x, int y);
    void ZoomOutAt(int x, int y);

    // ---- mouse ----
    // Flags are the button and key bits of the tool events (left 1, right 2, Shift 4, Ctrl 8).
    void OnLButtonDown(unsigned flags, POINT point);
    void OnLButtonUp(unsigned flags, POINT point);
    void OnMouseMove(unsigned flags, POINT point);
    void OnRButtonDown(unsigned flags, POINT point);
    void OnLButtonDblClk(unsigned flags, POINT point);
    void StartEngineTool(unsigned flags, int x, int y);
    void ToolMotion(unsigned flags, int x, int y);
    void ToolButtonUp(unsigned flags, int x, int y);
    void ToolCursorUpdate(int x, int y);
    // Whether the view holds the mouse for a tool (a stroke, a polygon, a freehand line).
    bool hasCapture() const { return capture_; }
    // A rubber band being dragged out (the marquees); Esc or a right click cancels it.
    bool tracking() const { return tracker_.active; }
    void CancelTracking();
    // The current selection combine mode as a channel operation.
    int GetSelectionMode() const;
    void SelectRectangle(int x, int y, int width, int height, int mode);
    void SelectEllipse(int x, int y, int width, int height, int mode);
    void SetCapture(bool capture);

    // ---- coordinates ----
    POINT ClientToCanvas(int x, int y) const;
    RECT ClientRectToCanvas(const RECT& rect) const;
    RECT ClientRectToCanvasSorted(int x1, int y1, int x2, int y2) const;
    POINT ClientToLayer(int x, int y, const CDibImage* image) const;
    void ClientToLayerF(int x, int y, const CDibImage* image, double* outX, double* outY) const;
    POINT ClientToSprite(int x, int y, const CSprite* layer) const;
    // The client point of canvas pixel (x, y).
    QPoint CanvasToClient(int x, int y) const;
    RECT CanvasRectToClient(const RECT& rect) const;
    POINT LayerToClient(int x, int y, const CDibImage* image) const;
    POINT LayerToClientF(double x, double y, const CDibImage* image) const;
    POINT SpriteToClient(int x, int y, const CSprite* layer) const;
    POINT SpriteToClientF(double x, double y, const CSprite* layer) const;
    RECT ScaleRectDown(const RECT& rect) const;
    RECT ScaleRectUp(const RECT& rect) const;
    RECT ClampToCanvas(const RECT& rect) const;

    // ---- zoom ----
    void ZoomInStep();
    void ZoomOutStep();
    void SetZoom(float factor);
    // The zoom (with whether it magnifies) and scroll position a view of the document had.
    void RestoreZoomAndScroll(float zoom, int magnify, POINT scroll);
    // The zoom commands by id (actual pixel, zoom in and out, the magnify and reduce ranges,
    // fit to window, large size); false for another id.
    bool OnZoomCommand(unsigned id);
    // The check mark of a zoom command's menu item.
    bool IsZoomCommandChecked(unsigned id) const;

    // ---- marching ants ----
    // The ants (made on first use) and the layer they are drawn on.
    CSelection* Selection();
    QImage& AntsOverlay();
    void ShowMarchingAnts();
    void HideMarchingAnts();

    // Fields, with their meanings as the zoom commands use them.
    int m_bMagnify = 1; // the zoom is a magnification (m_fMagnify), else a reduction (m_fReduce)
    float m_fMagnify = 1.0f;
    float m_fReduce = 1.0f;
    // A pick of the Color Cast (on the screen) or Lens Flare (on the image) command waits.
    int m_bPickColorCast = 0;
    int m_bPickLensFlare = 0;
    QCursor m_hPrevCursor;
    // Screen pixels per canvas pixel. Every conversion divides by it, so it is 1 even before
    // the initial update sets it.
    float m_fScale = 1.0f;
    int m_bShowGuides = 1;
    int m_bSnapToGuides = 1;
    int m_bRedrawOnIdle = 0;
    POINT m_ptOrigin {};
    POINT m_ptRulerOffset {};
    int m_nWheelScrollLines = 3;
    std::array<QCursor, kCursorRoleCount> m_cursors;
    // The pen: pressure of the last report and the ranges it is scaled by.
    bool m_hTabletContext = false;
    float m_fTiltX = 0, m_fTiltY = 0;
    float m_fPressure = 0;
    unsigned m_nTabletCursor = 0;
    unsigned m_nRangesCursor = 0xFFFFFFFF;
    std::uint8_t m_nPressureButton = 255;
    std::int32_t m_nPressMarkLow = 0, m_nPressMarkRange = 1;
    std::int32_t m_nPressureMin = 0, m_nPressureRange = 1;
    // The device scroll position.
    POINT m_ptScroll {};
    CRectList m_dirtyRects;
    QBrush m_brBackground;
    int m_bPickColor = 0; // a one-shot colour pick is armed
    int m_bLeftButton = 0; // the last press was the left button
    POINT m_ptPolyStart {};
    POINT m_ptStart {}, m_ptEnd {}, m_ptPrev {};
    int m_nPrevTool = 0;
    int m_bDragging = 0;
    int m_bFeedback = 0;
    int m_bShowGrid = 0;
    int m_bKeysHeld = 0;
    int m_bModeOverride = 0;
    int m_nTool = 1;
    // Set by the print commands and left set: the view then keeps printer changes to itself.
    int m_bPrinting = 0;
    int m_bLargeSize = 0;
    std::vector<POINT> m_points;

    // ---- colour picking and adjustment commands ----
    // The answer of a sample that found no readable pixel.
    static constexpr COLORREF kNoColor = static_cast<COLORREF>(-1);
    // The colour of the shown picture (all visible layers) under a client point: the pixel
    // itself, or with ("pick", "sample") n above 1 the average over the 3n x 3n block whose
    // corner lies n pixels above and left of it; clear and unreadable pixels do not count.
    // Clears a one-shot pick. kNoColor when nothing could be read.
    COLORREF SampleCursorColor(POINT client);
    // The sampled colour becomes the foreground (background) colour and the main window is
    // told; kNoColor changes nothing and tells nobody. The one-shot pick and the colour picker
    // tool's left (right) click come here.
    COLORREF PickForegroundColor(POINT client);
    COLORREF PickBackgroundColor(POINT client);
    // The colour, adjustment, one-click effect, grid and image toolbar commands; false for
    // another id.
    bool OnColorCommand(unsigned id);
    bool OnUpdateColorCommand(unsigned id, bool* checked, bool* enabled) const;
    // The "Select Color" sheet on the colour; false when cancelled.
    virtual bool ChooseColorSheet(COLORREF* colour);
    // The presses that an armed Lens Flare or Color Cast pick waits for.
    void LensFlarePick(POINT point);
    void ColorCastPick(POINT point);
    // The red-eye tool's cursor: its own over a pixel of the active layer that may be changed,
    // the no-target cursor elsewhere.
    void RedEyeCursorUpdate(POINT point);
    // A click of the text tool: a text layer under it is edited; elsewhere new text starts at
    // the canvas point, which is kept in m_ptNewText.
    void TextToolPress(POINT point);
    POINT m_ptNewText { -1, -1 };
    // ---- strokes, shapes and paths ----
    // Paints along layer points with the paint tool of a view tool id (the line-draw stroke for
    // the shape tools, the paintbrush for any tool without a stroke of its own).
    bool StrokeWithTool(CDibImage* image, int tool, int count, const StrokePoint* points);
    // Strokes every outline of the selection with the tool. Interactive: one "Stroke" step and
    // a message when a stroke fails. Otherwise the selection is a temporary shape whose step is
    // taken back, and the stroke is recorded under the shape's label.
    bool StrokeSelection(CDibImage* image, int tool, bool interactive);
    // A straight stroke between two client points with the current tool.
    void StrokeLine(int x1, int y1, int x2, int y2);
    // A free curve through points of the active image with the current tool.
    void StrokePoints(const StrokePoint* points, int count);
    // Outlines stroked with the current tool, and fills in the colour of the pressed button;
    // canvas rectangles. The user's selection is the same afterwards.
    void StrokeRectangleOutline(int x, int y, int width, int height);
    void StrokeEllipseOutline(int x, int y, int width, int height);
    void StrokeRoundedRectangleOutline(int x, int y, int width, int height);
    void FillRectangle(int x, int y, int width, int height);
    void FillEllipse(int x, int y, int width, int height);
    void FillRoundedRectangle(int x, int y, int width, int height);
    // Selection Stroke (10857), Path Stroke (10866), Save Path (8732), Load Path (8733), Show Path
    // (8764) and Clear Mask (8795); false for another id.
    bool OnStrokeCommand(unsigned id);
    bool OnUpdateStrokeCommand(unsigned id, bool* enabled) const;
    // The file a path dialog chose, or empty when it was cancelled. Tests put an answer here.
    static std::function<std::string(CImageObjectView* view, bool save, const std::string& folder)> PathFileHook;
    // The feedback shapes drawn over the picture while a line or an ellipse is dragged out.
    void BeginFeedback();
    void DrawLineFeedback(bool skipErase, bool skipDraw);
    void DrawEllipseFeedback(bool skipErase);
    // The mouse steps of the line, rectangle, ellipse and curve tools (and of the paint tools
    // drawing those shapes in quick paint); false when the current tool is none of them.
    bool ShapeButtonDown(unsigned flags, POINT point);
    bool ShapeButtonUp(unsigned flags, POINT point);
    bool ShapeFeedbackMotion();
    bool FreehandMotion(POINT point);
    bool FreehandFinish(POINT point);
    bool FinishShapeTracking(const RECT& canvas);
    // Whether a rectangle being dragged out by a shape tool is kept square (a circle for the
    // ellipse).
    bool ShapeConstrained() const;
    void DrawShapeFeedback(QPainter& dc);
    // The corner ratio of the rounded-rectangle shape.
    static double DrawCornerRatio;
    // Puts the views' answers to the path code's questions in front of the document's.
    static void InstallViewPathServices();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void tabletEvent(QTabletEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void OnDraw(QPainter& dc, const QRect& exposed, bool printing);
    void PaintCanvas(QPainter& dc, const QRect& exposed);
    // The off-screen copy takes the dirty rectangles (all of the canvas when there is none yet).
    void BringOffScreenUpToDate();
    void DrawGrid(QPainter& dc, const QRect& exposed);
    void LoadCursors();
    void OnFitToWindow();
    void OnActualPixel();
    void OnLargeSize();
    // After every zoom change: the scrolled size of the zoomed canvas, and a repaint.
    void RefreshLayout();
    // After a click zoom: the canvas point at the middle of the client area.
    void CentreAfterZoom(int x, int y);
    // The rubber bands and feedback shapes, over the picture.
    void DrawToolOverlay(QPainter& dc);
    void FinishTracking(unsigned flags, POINT point);
    // An empty canvas rectangle deselects (gluing a floating layer); another is selected.
    void SelectMarquee(const RECT& canvas, bool ellipse);
    void SelectShape(bool ellipse, const RECT& canvas, int mode);
    // The rectangle of a marquee from its two corners, made square when the tool's "equal"
    // option is on.
    RECT MarqueeRect(POINT from, POINT to) const;

    bool initialUpdateDone_ = false;
    bool capture_ = false;
    struct Tracker {
        bool active = false;
        POINT anchor {};
        POINT at {};
    };
    Tracker tracker_;
    std::vector<std::pair<unsigned, QAction*>> toolActions_;
    QTimer autoSaveTimer_;
    std::unique_ptr<CSelection> selection_;
    QImage overlay_;
    // The pen's last report, waiting for the next tool event.
    struct TabletPacket {
        unsigned cursor = 0;
        unsigned buttons = 0;
        std::int32_t normalPressure = 0;
    };
    bool tabletEnabled_ = false;
    bool packetWaiting_ = false;
    TabletPacket packet_;
};

} // namespace engine
