// The editing view of a document frame: shows the document's composed canvas at a zoom from
// its off-screen copy with the grid over it, converts between client and canvas coordinates for
// the tools, collects the document's change notices as dirty rectangles, shows the selection's
// marching ants, fills the frame's status panes and prints the picture.
#pragma once

#include "engine/document/CImageDoc.h"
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
class QMenu;
class QScrollBar;
class QWheelEvent;
class QContextMenuEvent;
class QMouseEvent;
class QTabletEvent;
class QWidget;

namespace engine {

class CDibImage;
class CDockChildWnd;
class CSelection;
class CSprite;
struct CCmdUI;
struct StrokePoint;
struct ToolRecord;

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
    // Runs every "Auto Save Time" minutes while the auto-save switch is on; when it fires it
    // saves only if the switch is still on.
    const QTimer& autoSaveTimer() const { return autoSaveTimer_; }
    // The auto-save switch or its minutes changed: every open view starts its timer again from
    // the settings as they are now (or stops it).
    static void AutoSaveSettingsChanged();

    // The document frame holding the view (null while it has none).
    CDockChildWnd* GetParentFrame() const;
    // The frame's four status panes: "Image", the zoom in percent (the view's own for 0), the
    // canvas size and the source file's size.
    void UpdateStatusPanes(double percent);
    // The rulers follow the scroll position, zoom and canvas size.
    void RefreshRulers();
    // A window opened on the picture shows all of it at the view's zoom, as room allows.
    QSize sizeHint() const override;
    void UpdateRulers(int reason, int scrollX, int scrollY, int x, int y, int forceRepaint);
    // The colour of the canvas pixel under the mouse and that pixel; false over a clear pixel,
    // off the canvas or without a picture.
    bool GetColorUnderCursor(COLORREF* colour, int* x, int* y);
    // The same at a client point.
    bool GetColorAt(QPoint client, COLORREF* colour, int* x, int* y);
    // Grid spacing in canvas pixels, by the grid unit and the document's resolution.
    double GridSpacing() const;

    // ---- printing ----
    // Print (57607, with the print dialog) and Print Direct (57608, to the default printer).
    void OnFilePrint(unsigned id);
    void OnFilePrintPreview();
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
    // The main frame's drop-down buttons follow the variants just chosen.
    static void RefreshFrameToolButtons();
    // The cursor of the current tool (or of a held zoom key or a pending pick); false when the
    // tool has none and the window's own is kept.
    bool SetToolCursor();
    // The cursor asked for as the mouse moves over the view without a button held, and as a key
    // goes down or up: the tool's, or the window's own when the tool has none.
    void OnSetCursor();
    bool HasScrollBars() const;
    // A paint tool drawing a shape with its brush while quick paint is on, by the brush type.
    bool IsQuickFreehand() const;
    bool IsQuickLine() const;
    bool IsQuickRect() const;
    bool IsQuickEllipse() const;
    bool IsQuickRoundRect() const;
    // Whether the current tool is carried out by the pixel engine's active tool.
    bool IsEngineTool() const;
    // Whether the engine's active tool is this view's own: of the type its tool drives, bound to
    // no other view and to no other document's picture (true for a tool the view carries out).
    bool OwnsActiveTool() const;
    // Before a press, right click, double click or arrow key reaches the engine's tool: the
    // view's own tool record, made current afresh when another view's tool or an adjustment
    // holds the active tool. Null when the view's tool drives no engine tool.
    ToolRecord* OwnEngineTool();
    // The record the view's presses, moves, releases and keys go to, taking none: the view's own
    // record beside an adjustment's, else the active record when it is the view's own; null
    // when neither.
    ToolRecord* ViewsEngineTool() const;
    // The record a press or an arrow key goes to: the view's own record, beside an adjustment
    // dialog's when the tool says when it changes the picture, else made current (OwnEngineTool).
    ToolRecord* EngineToolForPress();
    // Ends the adjustment in progress before a tool acts on the picture; see the definition.
    void SettleAdjustmentForTool();
    bool ToolOnlyLooks() const;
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
    // False when the release goes on to the default handling (the context menu).
    bool OnRButtonUp(unsigned flags, POINT point);
    void OnLButtonDblClk(unsigned flags, POINT point);
    void StartEngineTool(unsigned flags, int x, int y);
    void ToolMotion(unsigned flags, int x, int y);
    void ToolButtonUp(unsigned flags, int x, int y);
    void ToolCursorUpdate(int x, int y);
    // A press on a ruler: the move tool becomes current and drags out a new guide, horizontal
    // from the horizontal ruler; false when the tool could not start one. The ruler hands the
    // moves on as the view's own while the button is down, and the release to EndGuideDrag.
    bool BeginGuideDrag(bool horizontalGuide);
    void EndGuideDrag(QPoint point, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);
    // Whether the view holds the mouse for a tool (a stroke, a polygon, a freehand line).
    bool hasCapture() const { return capture_; }
    // A rubber band being dragged out (the marquees); Esc or a right click cancels it.
    bool tracking() const { return tracker_.active; }
    // The rubber band as it stands, in canvas pixels.
    RECT TrackedCanvasRect() const;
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
    // Ctrl+Alt paused and hid the ants: the next key release gives them back. A selection mode
    // set by the path tools also holds the keys, but leaves the ants as they are.
    bool antsHeldByKeys_ = false;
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
    // ---- keyboard, wheel, scrolling, context menu, guides and tool commands ----
    // Scroll-bar actions, as the scroll bars and the scrolling keys send them.
    enum ScrollCode : int {
        kSbLineUp = 0,
        kSbLineDown = 1,
        kSbPageUp = 2,
        kSbPageDown = 3,
        kSbThumbPosition = 4,
        kSbThumbTrack = 5,
        kSbTop = 6,
        kSbBottom = 7,
        kSbEndScroll = 8,
    };
    // One scroll-bar action across or down; a direction whose bar is not shown stays at 0. The
    // rulers follow.
    void OnHScroll(int code, int position = 0);
    void OnVScroll(int code, int position = 0);
    void OnSize(int width, int height);
    bool HasHorizontalScrollBar() const;
    bool HasVerticalScrollBar() const;
    // The largest scroll position in each direction (0 without that bar).
    POINT GetScrollLimit() const;
    // A line is a tenth of a page and a page a tenth of the zoomed canvas (one pixel at least).
    QSize ScrollLineSize() const;
    QSize ScrollPageSize() const;
    // Scrolls to the position, kept within 0 and the limit.
    void ScrollToPosition(POINT position);
    // Scroll bars beside the view (its frame owns them) that follow and drive the scrolling.
    void AttachScrollBars(QScrollBar* horizontal, QScrollBar* vertical);
    // Keys (virtual-key codes) going down and up, after the key state has recorded them.
    void OnKeyDown(int virtualKey);
    void OnKeyUp(int virtualKey);
    // Held Ctrl, Shift or both over a selection tool: subtract, add or intersect until a key
    // goes up, shown on the tool-options bar (nothing without the bar or with its switch off).
    void OverrideSelectionMode(bool ctrl, bool shift);
    // The key events: Shift+F10 opens the context menu, the scrolling and guide keys run their
    // commands (true: the key was taken), the others go to OnKeyDown and OnKeyUp.
    bool HandleKeyPress(QKeyEvent* event);
    void HandleKeyRelease(QKeyEvent* event);
    // A wheel turn at a client point (delta 120 a notch, forward positive); always handled.
    bool OnMouseWheel(unsigned flags, int delta, POINT point);
    // The view's context menu: the Edit items, "Select" and "Zoom" popups.
    void OnContextMenu(QPoint screenPoint);
    std::unique_ptr<QMenu> BuildContextMenu();
    // The zoom popup's text of a zoom command; empty for another id.
    static QString ZoomMenuText(unsigned id);
    // Runs a context menu at a screen point; tests put a reader of the menu here. Empty: the
    // menu runs.
    static std::function<void(QMenu& menu, QPoint screenPoint)>& ContextMenuRunner();
    // A command of the context menu or a key, through the view and then its document; false
    // when nothing ran (no handler, or disabled).
    bool OnViewCommand(unsigned id);
    // Whether the view or its document takes the command and it can run now.
    bool IsViewCommandEnabled(unsigned id);
    // Home, End, Page Up and Down, with Ctrl across and Shift by ten lines.
    bool OnScrollCommand(unsigned id);
    // The guide commands: Guides (8815), Snap to Guides (8816) and the rulers' state (8796).
    bool OnGuideCommand(unsigned id);
    bool OnUpdateGuideCommand(unsigned id, bool* checked, bool* enabled) const;
    void InvalidateGuide(const CImageDoc::Guide* guide);
    // Marks a guide as highlighted (or back to normal) and repaints its line.
    void DrawGuide(CImageDoc::Guide* guide, bool highlighted);
    void DrawGuides(QPainter& dc);
    CImageDoc::Guide* HitTestGuide(double x, double y) const;
    bool SnapPointToGuides(double x, double y, double* outX, double* outY) const;
    void SnapRectToGuides(double x1, double y1, double x2, double y2, double* outX, double* outY) const;
    // The idle step: a redraw asked for, or the text window closed when another tool is current;
    // false when there was nothing to do.
    bool OnIdleUpdate();
    // The view's answers to the document's move and crop tools (its document, area and guides).
    static void InstallToolViewServices();
    // The hand tool drags the picture with the mouse.
    void HandPress(POINT point);
    void HandMove(POINT point);
    void HandRelease();
    bool handTracking() const { return hand_.active; }
    // The painting tools' kinds and option commands (Tool Options 8666, the option dialogs 8663
    // and 8664, the tolerance 8777 and 8778, the one-time colour pick 10884, Starts new text
    // 1000); false for another id.
    bool OnPaintCommand(unsigned id);
    bool OnUpdatePaintCommand(unsigned id, bool* checked, bool* enabled) const;
    // The option dialogs of the blur and dodge tools and the tolerance dialog come from their
    // own windows; until one is installed the command does nothing. The panel hook gets the
    // command id and says whether OK was pressed.
    static std::function<bool(unsigned id, CImageObjectView& view)>& OptionDialogRunner();
    // With an open tablet context, the pen's pressure and tilts for the next tool event; false
    // when the pen reports no pressure at all (a motion then goes nowhere). Without one the
    // values are left as they are (0.5 and 0).
    bool TakeTabletPacket(double* pressure, double* xTilt, double* yTilt);
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // The bars show the scroll position after each change.
    void SyncScrollBars();
    struct HandDrag {
        bool active = false;
        POINT last {};
    };
    HandDrag hand_;
    const CImageDoc::Guide* highlightedGuide_ = nullptr;
    QScrollBar* hBar_ = nullptr;
    QScrollBar* vBar_ = nullptr;
    // A right press that cancelled a rubber band opens no menu.
    bool menuSwallowed_ = false;
    // ---- selection commands ----
    // The Select menu's commands by id (all, deselect, inverse, feather, shrink, grow, border,
    // sharpen, float and the one-pixel moves); false for another id.
    bool OnSelectionCommand(unsigned id);
    // The enabled state of a selection command; false for another id.
    bool OnUpdateSelectionCommand(unsigned id, bool* enabled) const;
    // What the Feather, Shrink, Grow and Border dialogs give back: a pixel count and, for
    // Shrink, the edge flag.
    struct SelectionDialogValues {
        int pixels = 0;
        bool edge = false;
    };
    // The changes the dialogs' OK makes: one mask undo step each, the values kept.
    void FeatherSelection(unsigned radius);
    void ShrinkSelection(int pixels, bool edge);
    void GrowSelection(int pixels);
    void BorderSelection(int pixels);
    bool FloatActiveSelection();
    // Moves the active (and linked) layers by (dx, dy) and the mask by (sdx, sdy) as one
    // "Move" step, floating a selection first.
    void MoveSelectionOrLayer(int dx, int dy, int sdx, int sdy);
    // The gestures' selections, in canvas pixels (magic wand and red eye: layer pixels of the
    // active image).
    void SelectRoundedRectangle(int x, int y, int width, int height, int mode);
    void SelectPolygon(int mode);
    void MagicWandSelect(int x, int y, int mode);
    void RedEyeSelect(int x, int y);
    void SelectLayerAtPoint(int x, int y);
    // Every pixel of the colour in the active image, fed into the selection (Select By Color).
    void SelectByColor(COLORREF colour, int tolerance, int mode, bool antialias, bool feather, int radius);
    // Closes the polygon lasso at the point; false with fewer than two points.
    bool FinishPolygon(POINT point);
    // The mouse steps of the selection tools.
    void MagicWandPress(POINT point);
    void RedEyePress(POINT point);
    void FreehandLassoPress(POINT point);
    void FreehandLassoMove(POINT point);
    void FreehandLassoRelease(POINT point);
    void PolygonLassoPress(POINT point);
    // Tools 14, 26 and 45 finish their outline on a right press.
    void SelectionToolRButtonDown(unsigned flags, POINT point);
    // True when the double click was taken by tool 14, 26 or 45.
    bool SelectionToolDblClk(unsigned flags, POINT point);
    void DrawSelectionFeedback(QPainter& dc);
    // The selection tools' options, as their option panels keep them.
    struct SelectionToolOptions {
        int feather = 0; // radius in pixels, 0 none
        int antialias = 1;
    };
    static SelectionToolOptions RectSelectOptions, RoundRectSelectOptions, EllipseSelectOptions, LassoSelectOptions;
    static double RoundRectCornerRatio;
    static int RedEyeRadius;
    static int RedEyeTolerance;
    // The Feather dialog's value, kept while the engine is loaded.
    static unsigned FeatherRadius;
    void AddLassoLine(POINT from, POINT to);
    // The client points of the lasso being drawn: the polygon's corners or the freehand pixels.
    std::vector<POINT> lassoTrail_;
    // ---- clipboard commands ----
    // Copy, Copy Merged, Cut, Clear, Paste, Paste to Same Location and Paste Into Selection by
    // command id; false for another id.
    bool OnClipboardCommand(unsigned id);
    // Whether a clipboard command is enabled; false for another id.
    bool OnUpdateClipboardCommand(unsigned id, bool* enabled);
    // Copy and Cut take the selected part of the active image cut to its opaque pixels; Copy
    // Merged takes it from the composite, uncut and with alpha. Nothing to take shows a message
    // and leaves the clipboard as it was; a cut that fails is taken back.
    void CopyToClipboard();
    void OnCopyMerged();
    void CutToClipboard();
    // Clears the selected part of the active image (all of it with nothing selected): clear on
    // an image with alpha, the background colour on one without. One undo step.
    void ClearSelection();
    // The clipboard's image as a new layer: placed by the document, at the place it was copied
    // from, or floating over the active image on the selection.
    void PasteAsLayer();
    void OnPasteSameLocation();
    void OnPasteIntoSelection();
    // Puts the picture and the editor's own record of the image on the clipboard in one step.
    // Memory failures throw, and the clipboard is then as it was.
    bool PutImageOnClipboard(CDibImage* image);
    // A new image (the caller's) from the clipboard: the editor's own record when there is one,
    // else the picture, with an alpha plane either way. Null when there is none; then the message
    // to show, when the clipboard held something that could not be read, goes to `failure`.
    CDibImage* GetClipboardImage(std::string* failure = nullptr);
    // The image of the editor's own record; null without a record or for a refused one.
    CDibImage* ReadClipboardImage(std::string* failure = nullptr);
    // The clipboard commands' shared parts: a copy made by `extract` put on the clipboard, and
    // a paste with the layer placement (0 by the document, 1 floating on the selection, 2 at
    // the image's own position).
    void CopyOut(CDibImage* (*extract)(CImageDoc&));
    void PasteFromClipboardAs(int placement);
    // ---- command routing ----
    // The view's commands, its handler groups asked in turn: whether the view has a handler for
    // the id (filling the record when it has), and running it (false for an id it has none for).
    bool OnUpdateCommand(unsigned id, CCmdUI& ui);
    bool OnCommand(unsigned id);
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
    void PaintStrokePoints(const StrokePoint* points, int count);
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

    // ---- the tools' outline canvas ----
    // The pixel engine's tools draw their outlines on the view through this canvas.
    static void InstallOutlineCanvas();
    // Inverts the pixels of the line (end point left out) on the outline layer over the picture.
    void InvertOutlineLine(int x1, int y1, int x2, int y2);
    // Whether the outline layer inverts the client pixel.
    bool OutlineInverted(int x, int y) const
    {
        return outlineMask_.valid(x, y) && outlineMask_.constScanLine(y)[x] != 0;
    }
    void DrawOutlineMask(QPainter& dc, const QRect& exposed);
    QImage outlineMask_;
    long outlineInverted_ = 0; // pixels the mask inverts now

    // ---- tool-option panels ----
    // The chosen tool's panel in the tool-options window (made on the first tool command).
    void ShowToolPanel(unsigned command);
    // A transform or move tool just bound to the view shows its frame or outline at once.
    void ShowBoundTool(ToolRecord* tool);
    // Commands 8663 and 8664: the air-brush or paint-brush panel run modally, its tool's options
    // read again after OK; false when no panel window can be had.
    bool RunOptionPanel(unsigned command);

    // ---- selection dialogs ----
    // Command 43052: the view's own Select By Color dialog, made the first time and shown again
    // by each later command. The Feather, Shrink, Grow and Border commands ask their dialogs
    // through the editor's service windows; without them every one counts as cancelled.
    void OnSelectByColor();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void tabletEvent(QTabletEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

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
    // The auto-save timer from the settings as they are now: started for their minutes, or
    // stopped with the switch off.
    void RestartAutoSaveTimer();
    // Once a view has written the frame's status panes, they follow this view's zoom and canvas.
    void KeepStatusPanesCurrent();
    // The scroll range the canvas takes at the current zoom.
    QSize CanvasScrollSize() const;
    // After a click zoom: the canvas point at the middle of the client area.
    void CentreAfterZoom(int x, int y);
    // The rubber bands and feedback shapes, over the picture.
    void DrawToolOverlay(QPainter& dc);
    void FinishTracking(unsigned flags, POINT point);
    // An empty canvas rectangle deselects (gluing a floating layer); another is selected.
    void SelectMarquee(const RECT& canvas, bool ellipse);
    // The marquee's feather and antialias as its panel stored them, read whether or not the
    // tool-options window was ever made.
    void LoadMarqueeOptions(bool ellipse);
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
