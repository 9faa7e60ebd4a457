// The editing view's tools: choosing one by command, the check marks and enabling of the tool
// commands, the cursor of each tool, the view's half of the paint core's services, and the mouse
// presses, moves and releases handed to the pixel engine's tools.
#include "engine/core/DibImage.h"
#include "engine/core/EngineSettings.h"
#include "engine/document/AdjustmentTools.h"
#include "engine/document/BuiltInBrushes.h"
#include "engine/document/CloneSmudgeTools.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/MoveTool.h"
#include "engine/document/ServiceWindows.h"
#include "engine/document/TransformTools.h"
#include "engine/document/Sprite.h"
#include "engine/document/TextLayers.h"
#include "engine/pixel/channel.h"
#include "engine/pixel/curve_stroke.h"
#include "engine/pixel/measure_tool.h"
#include "engine/pixel/paint_core.h"
#include "engine/pixel/tools.h"
#include "engine/ui/CImageObjectView.h"
#include "engine/ui/CMainFrame.h"
#include "engine/ui/EngineWindows.h"
#include "engine/ui/ToolOptionsHost.h"
#include "platform/keystate.h"
#include "platform/profile.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

constexpr const char* kDefault = "Default";

// Key and button bits of a mouse message, as the tool events carry them.
constexpr unsigned kMkLeft = kToolEventLeftButton;
constexpr unsigned kMkRight = kToolEventRightButton;
constexpr unsigned kMkShift = kToolEventShift;
constexpr unsigned kMkControl = kToolEventCtrl;
constexpr unsigned kMkMiddle = kToolEventMiddleButton;
constexpr unsigned kMkAlt = kToolEventAlt;

enum EnableRule : int {
    kAlwaysEnabled,
    kWithScrollBars,
    kEditingState,
    kRasterEditing,
    kTextTool, // an active layer, and the Text dialog not open
};

// The steps of choosing a tool a command leaves out.
enum StepFlags : int {
    kAllSteps = 0,
    kKeepEngineTool = 1, // the engine's active tool stays; no feedback is ended
    kIdOnly = 2,
    kBindTool = 4, // the new engine tool is bound to the view and the active image
};

struct ToolCommand {
    unsigned id;
    const char* tip;
    int tool; // 0: chosen by a variant in code
    int engineType; // -1: none
    int steps;
    EnableRule rule;
};

// The tool commands and the tools they choose. Commands whose tool depends on a kept variant
// (lasso kind, transform kind, draw shape, blur kind) are resolved in ResolveCommand.
constexpr ToolCommand kToolCommands[] = {
    { 43646, "Rectangular Marquee Tool (Shift+R)", 1, -1, kAllSteps, kEditingState },
    { 10870, "Rounded Rectangular Marquee Tool (Shift+R)", 2, -1, kAllSteps, kEditingState },
    { 43642, "Pick a Color Tool (Ctrl+Shift+I)", 3, -1, kKeepEngineTool, kAlwaysEnabled },
    { 43643, "Zoom Tool (Shift+Z)", 4, -1, kKeepEngineTool, kAlwaysEnabled },
    { 8734, "Hand Tool (Shift+H)", 25, -1, kKeepEngineTool, kWithScrollBars },
    { 30245, "Set Composition Transparent Color", 15, -1, kIdOnly, kEditingState },
    { 43645, "Draw Line Tool (Shift+J)", 6, -1, kAllSteps, kEditingState },
    { 8787, "Draw Curve Tool (Shift+J)", 46, -1, kAllSteps, kEditingState },
    { 43648, "Draw Tools (Shift+J)", 0, -1, kAllSteps, kEditingState },
    { 43638, "Pixel Tool (Shift+X)", 8, kToolPencil, kAllSteps, kEditingState },
    { 43644, "Fill Tool (Shift+K)", 23, kToolBucketFill, kAllSteps, kEditingState },
    { 10806, "Gradient Tool (Shift+G)", 30, kToolBlend, kAllSteps, kEditingState },
    { 10860, "Path Creation Tool (Shift+P)", 26, kToolBezierSelection, kAllSteps, kEditingState },
    { 10872, "Measure Tool (Shift+M)", 44, kToolMeasure, kAllSteps, kEditingState },
    { 10879, "Crop Tool (Shift+C)", 38, kToolCrop, kBindTool, kRasterEditing },
    { 43798, "Select and Move Tool(Ctrl+M)", 10, kToolMove, kBindTool, kAlwaysEnabled },
    { 43649, "Rotate Tool (Shift+I)", 39, kToolRotate, kBindTool, kRasterEditing },
    { 8661, "Scale Tool (Ctrl+Shift+R)", 40, kToolScale, kBindTool, kRasterEditing },
    { 10869, "Skew Tool (Shift+J)", 41, kToolSkew, kBindTool, kRasterEditing },
    { 10885, "Transform Tools (Shift+Q)", 0, -1, kAllSteps, kEditingState },
    { 43647, "Lasso Tool (Shift+L)", 0, -1, kAllSteps, kEditingState },
    // The painting tools and the remaining selection tools follow the same pattern.
    { 43640, "", 9, kToolPaintbrush, kAllSteps, kEditingState },
    { 43637, "", 16, kToolEraser, kAllSteps, kEditingState },
    { 8769, "", 19, kToolAirbrush, kAllSteps, kEditingState },
    { 11002, "", 20, kToolConvolve, kAllSteps, kEditingState },
    { 11003, "", 21, kToolDodgeBurn, kAllSteps, kEditingState },
    { 8667, "", 22, kToolClone, kAllSteps, kRasterEditing },
    { 42982, "", 17, -1, kAllSteps, kEditingState },
    { 10855, "", 24, -1, kAllSteps, kEditingState },
    { 32856, "", 43, -1, kAllSteps, kRasterEditing },
    { 43693, "", 11, -1, kAllSteps, kTextTool },
    { 10863, "", 27, -1, kAllSteps, kEditingState },
    { 10864, "", 28, -1, kAllSteps, kEditingState },
    { 10865, "", 29, -1, kAllSteps, kEditingState },
};

const ToolCommand* FindCommand(unsigned id)
{
    for (const ToolCommand& each : kToolCommands)
        if (each.id == id)
            return &each;
    return nullptr;
}

int ReadVariant(const char* key) { return platform::GetProfileInt(kDefault, key, 0); }

int LassoKind() { return ReadVariant("freehand"); }
int TransformKind() { return ReadVariant("rotate"); }
int DrawShape() { return ReadVariant("draw tool"); }
int BlurKind() { return platform::GetProfileInt("bss", "type", 0); }

// The command a variant command stands for.
unsigned ResolveVariantCommand(unsigned id)
{
    if (id == 10885) {
        const int kind = TransformKind();
        return kind == 0 ? 8661 : kind == 2 ? 10869 : 43649;
    }
    if (id == 43648) {
        static constexpr unsigned kShapes[] = { 43645, 10863, 10864, 10865 };
        const int shape = DrawShape();
        return shape >= 0 && shape <= 3 ? kShapes[shape] : 8787;
    }
    return id;
}

// The tool of the lasso command by the lasso kind: 0 polygon, 2 intelligent, others freehand.
int LassoTool(int kind) { return kind == 0 ? 14 : kind == 2 ? 45 : 12; }

bool IsPaintTool(int tool) { return tool == 8 || tool == 9 || tool == 16 || tool == 19 || tool == 20 || tool == 21; }

// The engine tool a view's tool drives, and whether choosing it binds the new record to the view
// and its picture at once.
struct EngineToolOfView {
    int type = -1; // none: the view carries the tool out itself
    bool bind = false;
};

// The transform tool reads its kind from the profile when it is made: 0 rotate, 1 scale, 2 skew.
void KeepTransformKind(int tool)
{
    if (tool >= 39 && tool <= 41)
        platform::WriteProfileInt(kDefault, "transform", tool - 39);
}

EngineToolOfView EngineToolOf(int tool)
{
    switch (tool) {
    case 20:
        return { BlurKind() == 2 ? kToolSmudge : kToolConvolve, false };
    case 31:
        return { kToolCurves, false };
    case 45:
        return { kToolIntelligentScissors, false };
    default:
        break;
    }
    for (const ToolCommand& each : kToolCommands)
        if (each.tool == tool && each.engineType >= 0)
            return { each.engineType, (each.steps & kBindTool) != 0 };
    return {};
}

// Whether an adjustment dialog's record (the histogram's too) is the engine's active tool.
bool AdjustmentHoldsTheEngineTool()
{
    const ToolRecord* tool = ActiveTool();
    return tool && tool->type >= kToolColorBalance && tool->type <= kToolHistogram;
}

// The tools that say when they are about to change the picture (ToolWillChange): a press of
// theirs leaves an adjustment in progress as it is, and while an adjustment dialog holds the
// engine's tool they work on a record of their own beside it. The painting tools change the
// picture at their press, so the adjustment ends there.
bool ToolTellsItsChanges(int type)
{
    switch (type) {
    case kToolBezierSelection:
    case kToolIntelligentScissors:
    case kToolCrop:
    case kToolRotate:
    case kToolScale:
    case kToolSkew:
    case kToolBucketFill:
    case kToolBlend:
    case kToolMeasure:
    case kToolMove:
        return true;
    default:
        return false;
    }
}

// The view's record beside the active one while it is of the view's tool and works on one of its
// document's pictures; one left over from another tool, or on a picture that went, is freed.
ToolRecord* OwnBesideTool(const CImageObjectView& view)
{
    ToolRecord* beside = BesideToolOf(&view);
    if (!beside)
        return nullptr;
    if (beside->type == EngineToolOf(view.m_nTool).type
        && (!beside->drawable || view.GetDocument().OwnsImage(beside->drawable)))
        return beside;
    BesideToolFree(&view);
    return nullptr;
}

// A tool is about to change the picture: the adjustment in progress ends first, and a record the
// tool worked on beside the adjustment's becomes the active one, so that the work goes on as it
// would have with no adjustment.
void SettleForToolChange(ToolRecord* tool, CImageObjectView* view)
{
    if (!view) {
        EndAdjustmentInProgress();
        return;
    }
    view->SettleAdjustmentForTool();
    if (tool && BesideToolOf(view) == tool)
        BesideToolAdopt(view);
}

// Whether a fill press at the client point lies inside the selection's bounds.
bool FillPressInside(const CImageObjectView& view, int x, int y)
{
    const POINT canvas = view.ClientToCanvas(x, y);
    const RECT b = view.GetDocument().GetSelectionBounds();
    return canvas.x >= b.left && canvas.x < b.right && canvas.y >= b.top && canvas.y < b.bottom;
}

int QuickBrushType()
{
    if (!QuickPaintOn)
        return 0;
    return platform::GetProfileInt("brushmask", "brush type", 0);
}

bool KeyDown(int key) { return platform::IsKeyDown(key); }

// ---- cursors ----

// Every role's cursor is drawn here: a cross-hair with a small sign of the tool beside it, so
// that each tool can be told by its cursor. The hot spot is the cross's middle.
QCursor DrawRoleCursor(int role)
{
    QPixmap picture(32, 32);
    picture.fill(Qt::transparent);
    QPainter dc(&picture);
    dc.setRenderHint(QPainter::Antialiasing, false);
    auto outlined = [&dc](const auto& draw) {
        dc.setPen(QPen(Qt::white, 3));
        draw();
        dc.setPen(QPen(Qt::black, 1));
        draw();
    };
    outlined([&] {
        dc.drawLine(1, 8, 6, 8), dc.drawLine(10, 8, 15, 8);
        dc.drawLine(8, 1, 8, 6), dc.drawLine(8, 10, 8, 15);
    });
    dc.setBrush(Qt::NoBrush);
    const QRect mark(16, 16, 13, 13);
    QFont font = dc.font();
    font.setPixelSize(11);
    font.setBold(true);
    dc.setFont(font);
    // A letter per role, on a box that differs with the role's number, keeps every picture
    // its own.
    static constexpr const char* kLetters[] = { "+", "-", "P", "R", "O", "E", "B", "X", "F", "M", "T", "L", "Y", "A",
        "", "r", "S", "e", "b", "s", "m", "D", "U", "W", "I", "N", "H", "p", "C", "1", "2" };
    static_assert(std::size(kLetters) == kCursorRoleCount);
    dc.setPen(QPen(Qt::black, 1));
    dc.fillRect(mark.adjusted(0, 0, 1, 1), Qt::white);
    dc.drawRect(mark);
    dc.drawText(mark, Qt::AlignCenter, QString::fromLatin1(kLetters[role]));
    // A row of dots under the box, one bit of the role each.
    for (int bit = 0; bit < 5; ++bit)
        if (role & (1 << bit))
            dc.drawPoint(17 + bit * 2, 30);
    dc.end();
    return QCursor(picture, 8, 8);
}

// ---- the view's services ----

// Every editing view answers the paint core's questions about views; the document's answers
// are passed through to the services that were installed before.
class ViewPaintServices final : public PaintCoreServices {
public:
    PaintCoreServices* inner = nullptr;
    int views = 0;

    CChannel* SelectionMask(CImageDoc* document) override { return inner->SelectionMask(document); }
    void ComponentSwitches(CImageDoc* document, int switches[4]) override
    {
        inner->ComponentSwitches(document, switches);
    }
    bool TransparencyLocked(const CDibImage* image) override { return inner->TransparencyLocked(image); }
    void PushRectUndo(CImageDoc* document, CDibImage* image, const platform::RECT& rect, unsigned captionId) override
    {
        inner->PushRectUndo(document, image, rect, captionId);
    }
    void InvalidateArea(CImageDoc* document, const platform::RECT& rect) override
    {
        inner->InvalidateArea(document, rect);
    }

    bool MakeActiveLayerPaintable(CImageObjectView* view) override
    {
        return view ? view->GetDocument().EnsureRasterLayer(true) : inner->MakeActiveLayerPaintable(view);
    }
    void ClientToLayer(CImageObjectView* view, int x, int y, double* layerX, double* layerY) override
    {
        if (!view)
            return inner->ClientToLayer(view, x, y, layerX, layerY);
        view->ClientToLayerF(x, y, view->GetDocument().GetActiveImage(), layerX, layerY);
    }
    void LayerToClient(CImageObjectView* view, double layerX, double layerY, int* x, int* y) override
    {
        if (!view)
            return inner->LayerToClient(view, layerX, layerY, x, y);
        const platform::POINT p = view->LayerToClientF(layerX, layerY, view->GetDocument().GetActiveImage());
        *x = p.x, *y = p.y;
    }
    double Zoom(CImageObjectView* view) override { return view ? view->m_fScale : inner->Zoom(view); }
    void CaptureMouse(CImageObjectView* view, bool capture) override
    {
        if (view)
            view->SetCapture(capture);
    }
    void PauseMarchingAnts(CImageObjectView* view, bool pause) override
    {
        if (!view)
            return;
        if (pause)
            view->HideMarchingAnts();
        else
            view->ShowMarchingAnts();
    }
    void PickColor(CImageObjectView* view, int x, int y, bool foreground) override
    {
        if (!view)
            return;
        // The view's own picking: its averaging over the "pick" sample size, and the colour
        // bars told.
        if (foreground)
            view->PickForegroundColor(POINT { x, y });
        else
            view->PickBackgroundColor(POINT { x, y });
    }
    void InvalidateView(CImageObjectView* view) override
    {
        if (view)
            view->update();
    }
    int ActiveLayerKind(CImageObjectView* view) override
    {
        if (!view)
            return inner->ActiveLayerKind(view);
        const CSprite* layer = view->GetDocument().activeLayer;
        return layer ? layer->kind : -1;
    }
    CDibImage* ActiveImage(CImageObjectView* view) override
    {
        return view ? view->GetDocument().GetActiveImage() : inner->ActiveImage(view);
    }
    bool PointPaintable(CImageObjectView* view, int x, int y) override
    {
        if (!view)
            return inner->PointPaintable(view, x, y);
        CImageDoc& doc = view->GetDocument();
        CDibImage* image = doc.GetActiveImage();
        if (!image)
            return false;
        const platform::POINT p = view->ClientToLayer(x, y, image);
        if (p.x < 0 || p.y < 0 || p.x >= image->width || p.y >= image->height)
            return false;
        CChannel* mask = SelectionMask(&doc);
        if (!mask)
            return true;
        const platform::POINT c = view->ClientToCanvas(x, y);
        return mask->Value(c.x, c.y) != 0;
    }
    void SetCursor(CImageObjectView* view, int cursor) override
    {
        if (!view)
            return;
        switch (cursor) {
        case kPaintCursorPicker:
            view->setCursor(view->cursorFor(kCursorPick));
            break;
        case kPaintCursorTool:
            if (!view->SetToolCursor())
                view->unsetCursor();
            break;
        case kPaintCursorNoEntry:
            view->setCursor(view->cursorFor(kCursorNoTarget));
            break;
        case kPaintCursorLayerMove:
        case kPaintCursorSelectionMove:
            view->setCursor(view->cursorFor(kCursorMove));
            break;
        case kPaintCursorGuide:
            view->setCursor(Qt::SizeAllCursor);
            break;
        default:
            view->setCursor(Qt::ArrowCursor);
            break;
        }
    }
    void KillTimer(CImageObjectView* view, int timerId) override { inner->KillTimer(view, timerId); }
    void ClientToCanvas(CImageObjectView* view, int x, int y, double* canvasX, double* canvasY) override
    {
        if (!view)
            return inner->ClientToCanvas(view, x, y, canvasX, canvasY);
        view->ClientToLayerF(x, y, nullptr, canvasX, canvasY);
    }
    void CanvasToClient(CImageObjectView* view, double canvasX, double canvasY, int* x, int* y) override
    {
        if (!view)
            return inner->CanvasToClient(view, canvasX, canvasY, x, y);
        const platform::POINT p = view->LayerToClientF(canvasX, canvasY, nullptr);
        *x = p.x, *y = p.y;
    }
    TransformPanelHost* TransformPanels() override { return GetToolOptionsHost(); }
};

ViewPaintServices& ViewServices()
{
    static ViewPaintServices services;
    return services;
}

// Puts the view's services in front of whatever the document side installed (again, when the
// document side was installed after the last view came).
void InstallViewServices()
{
    ViewPaintServices& services = ViewServices();
    PaintCoreServices& current = GetPaintCoreServices();
    if (&current == &services)
        return;
    services.inner = &current;
    SetPaintCoreServices(&services);
}

unsigned MouseFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    unsigned flags = 0;
    if (buttons & Qt::LeftButton)
        flags |= kMkLeft;
    if (buttons & Qt::RightButton)
        flags |= kMkRight;
    if (buttons & Qt::MiddleButton)
        flags |= kMkMiddle;
    if (modifiers & Qt::ShiftModifier)
        flags |= kMkShift;
    if (modifiers & Qt::ControlModifier)
        flags |= kMkControl;
    if (modifiers & Qt::AltModifier)
        flags |= kMkAlt;
    return flags;
}

QSet<int>& HeldKeys()
{
    static QSet<int> keys;
    return keys;
}

int VirtualKeyOf(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Space:
        return platform::kVkSpace;
    case Qt::Key_Escape:
        return platform::kVkEscape;
    case Qt::Key_Insert:
        return platform::kVkInsert;
    default:
        return 0;
    }
}

// The keys a mouse action asks about, followed in every window of the application: a Space let
// go while another window has the keyboard is let go for every view, which would otherwise take
// each later Ctrl+click for a zoom. Once the application has lost the keyboard, no key it saw go
// down is known to be held any more.
class HeldKeyWatch final : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
            const auto* key = static_cast<const QKeyEvent*>(event);
            if (const int held = VirtualKeyOf(key->key()); held != 0 && !key->isAutoRepeat())
                NoteKeyEvent(held, type == QEvent::KeyPress);
        } else if (type == QEvent::ApplicationStateChange
            && static_cast<const QApplicationStateChangeEvent*>(event)->applicationState() != Qt::ApplicationActive) {
            HeldKeys().clear();
        }
        return QObject::eventFilter(watched, event);
    }
};

// The last client point a view's mouse-move handling accepted.
platform::POINT g_lastMousePoint { -1, -1 };

} // namespace

int SelectionCombineMode = kChannelReplace;

QCursor DrawToolCursor(int role)
{
    return DrawRoleCursor(role);
}

void InstallEditingViewServices()
{
    InstallViewServices();
    CImageObjectView::InstallViewPathServices();
    CImageObjectView::InstallOutlineCanvas();
    SetToolChangeHook(SettleForToolChange);
    // The keys a mouse action asks about while it runs: the modifiers come from the
    // application, the other keys from the key events it has seen, in any of its windows.
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!application)
        return;
    static QPointer<HeldKeyWatch> watch;
    if (!watch) {
        watch = new HeldKeyWatch(application);
        application->installEventFilter(watch);
    }
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    platform::SetKeyStateSource([](int key) {
        const Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
        switch (key) {
        case platform::kVkShift:
            return (held & Qt::ShiftModifier) != 0;
        case platform::kVkControl:
            return (held & Qt::ControlModifier) != 0;
        case platform::kVkMenu:
            return (held & Qt::AltModifier) != 0;
        default:
            return HeldKeys().contains(key);
        }
    });
}

void NoteKeyEvent(int virtualKey, bool down)
{
    if (down)
        HeldKeys().insert(virtualKey);
    else
        HeldKeys().remove(virtualKey);
}

// ---- tool selection ----

bool CImageObjectView::IsQuickFreehand() const { return IsPaintTool(m_nTool) && QuickBrushType() == 1; }
bool CImageObjectView::IsQuickLine() const { return IsPaintTool(m_nTool) && QuickBrushType() == 2; }
bool CImageObjectView::IsQuickRect() const { return IsPaintTool(m_nTool) && QuickBrushType() == 3; }
bool CImageObjectView::IsQuickEllipse() const { return IsPaintTool(m_nTool) && QuickBrushType() == 4; }
bool CImageObjectView::IsQuickRoundRect() const { return IsPaintTool(m_nTool) && QuickBrushType() == 5; }

bool CImageObjectView::IsEngineTool() const
{
    static constexpr int kEngineTools[] = { 8, 9, 10, 16, 19, 20, 21, 22, 23, 26, 30, 31, 38, 39, 40, 41, 44, 45 };
    return std::find(std::begin(kEngineTools), std::end(kEngineTools), m_nTool) != std::end(kEngineTools);
}

bool CImageObjectView::HasScrollBars() const
{
    const QSize total = GetTotalSize();
    return total.width() > width() || total.height() > height();
}

bool CImageObjectView::OnToolCommand(unsigned commandId)
{
    const unsigned id = ResolveVariantCommand(commandId);
    const ToolCommand* command = FindCommand(id);
    if (!command)
        return false;
    int tool = command->tool;
    int engineType = command->engineType;
    if (id == 43647) {
        tool = LassoTool(LassoKind());
        engineType = tool == 45 ? kToolIntelligentScissors : -1;
    }
    // The tool already chosen stays as it is, unless something else (an adjustment, another
    // picture's view) has taken the engine's tool from it: then its record is made afresh.
    if (tool == m_nTool && (OwnsActiveTool() || OwnBesideTool(*this)))
        return true;
    // A curve left open ends unpainted with the tool it belongs to.
    CurveStrokeAbandon(this, true);
    BesideToolFree(this);
    if (command->steps & kIdOnly) {
        m_nTool = tool;
        GetDocument().toolId = m_nTool;
        return true;
    }
    // Variants kept for the next time (and for the transform tool, which reads "transform").
    switch (id) {
    case 43646:
    case 10870:
        platform::WriteProfileInt(kDefault, "round rect", id == 10870 ? 1 : 0);
        break;
    case 43645:
    case 8787:
        platform::WriteProfileInt(kDefault, "draw tool", id == 43645 ? 0 : 4);
        break;
    case 43649:
        platform::WriteProfileInt(kDefault, "rotate", 1);
        break;
    case 8661:
        platform::WriteProfileInt(kDefault, "rotate", 0);
        break;
    case 10869:
        platform::WriteProfileInt(kDefault, "rotate", 2);
        break;
    case 10863:
    case 10864:
    case 10865:
        platform::WriteProfileInt(kDefault, "draw tool", static_cast<int>(id - 10862));
        break;
    default:
        break;
    }
    const bool keepEngine = (command->steps & kKeepEngineTool) != 0;
    if (!keepEngine)
        ActiveToolFree();
    m_nTool = tool;
    KeepTransformKind(tool);
    if (!keepEngine) {
        if (tool == 20)
            engineType = BlurKind() == 2 ? kToolSmudge : kToolConvolve;
        // A paint tool drawing a quick shape keeps the engine's tool as it is.
        if (IsPaintTool(tool) && QuickBrushType() != 0)
            engineType = -1;
        if (engineType >= 0) {
            ToolRecord* record = ActiveToolNew(engineType);
            if (tool == 20 && record)
                record->toggled = BlurKind() == 1 ? 1 : 0;
            if (command->steps & kBindTool) {
                CImageDoc& doc = GetDocument();
                ActiveToolInit(engineType, this, doc.GetActiveImage());
            }
        }
        EndFeedback();
    }
    GetDocument().toolId = m_nTool;
    UpdateToolActions();
    SetToolCursor();
    ShowToolPanel(id);
    // The frame (and the rotate tool's centre) shows at once, in the panel just shown, and the
    // move tool's outline is up before its first press.
    if (ToolRecord* bound = ActiveTool(); bound && (command->steps & kBindTool) && !keepEngine
        && bound->type == engineType)
        ShowBoundTool(bound);
    RefreshFrameToolButtons();
    return true;
}

void CImageObjectView::ShowBoundTool(ToolRecord* tool)
{
    if (tool->type == kToolRotate || tool->type == kToolScale || tool->type == kToolSkew)
        TransformToolActivate(tool, this);
    else if (tool->type == kToolMove)
        MoveToolShowOutline(tool, this);
}

bool CImageObjectView::OwnsActiveTool() const
{
    const int type = EngineToolOf(m_nTool).type;
    if (type < 0)
        return true;
    const ToolRecord* tool = ActiveTool();
    if (!tool || tool->type != type)
        return false;
    // Bound to no view yet (chosen, not pressed) or to this one, and on none of another
    // document's pictures.
    return (!tool->view || tool->view == this) && (!tool->drawable || GetDocument().OwnsImage(tool->drawable));
}

ToolRecord* CImageObjectView::OwnEngineTool()
{
    const EngineToolOfView own = EngineToolOf(m_nTool);
    if (own.type < 0)
        return nullptr;
    if (OwnsActiveTool())
        return ActiveTool();
    // The work the tool began beside an adjustment goes on as the active tool once the
    // adjustment has ended.
    if (!AdjustmentHoldsTheEngineTool())
        if (OwnBesideTool(*this))
            return BesideToolAdopt(this);
    // Another view's tool, or an adjustment's, would otherwise take this view's press: the
    // view's own tool is made again, as choosing it does.
    KeepTransformKind(m_nTool);
    ToolRecord* tool = ActiveToolNew(own.type);
    if (!tool)
        return nullptr;
    if (m_nTool == 20)
        tool->toggled = BlurKind() == 1 ? 1 : 0;
    if (own.bind) {
        ActiveToolInit(own.type, this, GetDocument().GetActiveImage());
        ShowBoundTool(tool);
    }
    return tool;
}

ToolRecord* CImageObjectView::EngineToolForPress()
{
    // A tool that says when it changes the picture works beside an adjustment dialog's record,
    // which keeps its preview and its values until the tool's first change.
    const EngineToolOfView own = EngineToolOf(m_nTool);
    if (!ToolTellsItsChanges(own.type) || m_nTool == 31 || !AdjustmentHoldsTheEngineTool())
        return OwnEngineTool();
    if (ToolRecord* beside = OwnBesideTool(*this))
        return beside;
    KeepTransformKind(m_nTool);
    ToolRecord* tool = BesideToolNew(own.type, this);
    if (own.bind) {
        BesideToolInit(tool, this, GetDocument().GetActiveImage());
        ShowBoundTool(tool);
    }
    return tool;
}

ToolRecord* CImageObjectView::ViewsEngineTool() const
{
    if (ToolRecord* beside = OwnBesideTool(*this))
        return beside;
    return OwnsActiveTool() ? ActiveTool() : nullptr;
}

void CImageObjectView::RefreshFrameToolButtons()
{
    // A variant chosen from a drop-down makes its button send that variant from now on.
    if (QtEngineWindowHost* windows = EngineWindows(); windows && windows->mainFrame())
        windows->mainFrame()->UpdateToolButtons();
}

bool CImageObjectView::OnUpdateToolCommand(unsigned id, bool* checked, bool* enabled) const
{
    const ToolCommand* command = FindCommand(id);
    if (!command)
        return false;
    int tool = command->tool;
    if (id == 43647)
        tool = LassoTool(LassoKind());
    else if (id == 10885 || id == 43648)
        tool = FindCommand(ResolveVariantCommand(id))->tool;
    *checked = m_nTool == tool;
    const CImageDoc& doc = GetDocument();
    switch (command->rule) {
    case kAlwaysEnabled:
        *enabled = true;
        break;
    case kWithScrollBars:
        *enabled = HasScrollBars();
        break;
    case kEditingState:
        *enabled = doc.UpdateEditCommand();
        break;
    case kRasterEditing:
        *enabled = doc.UpdateRasterCommand();
        break;
    case kTextTool:
        *enabled = doc.activeLayer != nullptr
            && !(GetTextLayerEditor() && GetTextLayerEditor()->IsTextDialogOpen(doc));
        break;
    }
    return true;
}

QAction* CImageObjectView::ToolAction(unsigned id)
{
    for (const auto& [each, action] : toolActions_)
        if (each == id)
            return action;
    const ToolCommand* command = FindCommand(id);
    if (!command)
        return nullptr;
    auto* action = new QAction(QString::fromUtf8(command->tip), this);
    action->setCheckable(true);
    action->setToolTip(QString::fromUtf8(command->tip));
    connect(action, &QAction::triggered, this, [this, id] {
        OnToolCommand(id);
        UpdateToolActions();
    });
    toolActions_.emplace_back(id, action);
    UpdateToolActions();
    return action;
}

void CImageObjectView::UpdateToolActions()
{
    for (const auto& [id, action] : toolActions_) {
        bool checked = false, enabled = false;
        OnUpdateToolCommand(id, &checked, &enabled);
        action->setChecked(checked);
        action->setEnabled(enabled);
    }
}

bool CImageObjectView::SetToolCursor()
{
    if (m_bPickLensFlare || m_bPickColorCast)
        return true;
    const bool space = KeyDown(0x20);
    if (space && KeyDown(platform::kVkControl)) {
        setCursor(m_cursors[kCursorZoomIn]);
        return true;
    }
    if (space && KeyDown(platform::kVkMenu)) {
        setCursor(m_cursors[kCursorZoomOut]);
        return true;
    }
    if (m_bPickColor) {
        setCursor(m_cursors[kCursorPick]);
        return true;
    }
    int role = -1;
    if ((IsPaintTool(m_nTool) || m_nTool == 22) && QuickPaintOn && QuickBrushType() != 0) {
        role = QuickBrushType() == 1 ? kCursorScale : kCursorCross;
    } else {
        switch (m_nTool) {
        case 1: role = kCursorRectMarquee; break;
        case 2: role = kCursorRoundMarquee; break;
        case 3: role = kCursorPick; break;
        case 4: role = KeyDown(platform::kVkMenu) ? kCursorZoomOut : kCursorZoomIn; break;
        case 6: case 15: case 27: case 28: case 29: case 30: case 38: case 44: role = kCursorCross; break;
        case 8: role = kCursorPixel; break;
        case 9: role = kCursorBrush; break;
        case 10: role = kCursorMove; break;
        case 11: role = kCursorText; break;
        case 12: role = kCursorLasso; break;
        case 14: role = kCursorPolygon; break;
        case 16: role = kCursorEraser; break;
        case 17: role = kCursorEllipseMarquee; break;
        case 19: role = kCursorAirBrush; break;
        case 20: {
            const int kind = BlurKind();
            role = kind == 1 ? kCursorSharpen : kind == 2 ? kCursorSmudge : kCursorBlur;
            break;
        }
        case 21: {
            const int kind = platform::GetProfileInt("db", "type", 0);
            role = kind == 0 ? kCursorDodge : kind == 1 ? kCursorBurn : -1;
            break;
        }
        case 22: role = TheCloneState().sourceImage ? kCursorClone2 : kCursorClone1; break;
        case 23: role = kCursorFill; break;
        case 24: role = kCursorFuzzy; break;
        case 25: role = kCursorHand; break;
        case 26: role = kCursorPath; break;
        case 39: role = kCursorRotate; break;
        case 40: case 41: role = kCursorScale; break;
        case 43: role = kCursorRedEye; break;
        case 45: role = kCursorScissors; break;
        default: break;
        }
    }
    if (role < 0)
        return false;
    setCursor(m_cursors[static_cast<std::size_t>(role)]);
    return true;
}

void CImageObjectView::OnSetCursor()
{
    if (!SetToolCursor())
        unsetCursor();
}

void CImageObjectView::RefreshToolOptions()
{
    m_bKeysHeld = 1;
    if (ToolOptionsHost* host = GetToolOptionsHost())
        host->RefreshShownPanel();
}

bool CImageObjectView::Deselect()
{
    CImageDoc& doc = GetDocument();
    if (doc.selection)
        doc.selection->Clear(true);
    HideMarchingAnts();
    return true;
}

void CImageObjectView::EndFeedback()
{
    if (!m_bFeedback)
        return;
    m_bFeedback = 0;
    SetCapture(false);
    update();
}

void CImageObjectView::SetCapture(bool capture)
{
    capture_ = capture;
    // While the view holds the mouse every press comes here, also one outside the view (an
    // armed pick's, the next corner of a polygon lasso).
    if (capture && isVisible() && QWidget::mouseGrabber() != this)
        grabMouse();
    else if (!capture && QWidget::mouseGrabber() == this)
        releaseMouse();
}

void CImageObjectView::hideEvent(QHideEvent* event)
{
    // A hidden view lets the mouse go: nothing could end the hold on the screen.
    if (QWidget::mouseGrabber() == this)
        releaseMouse();
    COffScreenObjectDIBView::hideEvent(event);
}

// ---- click zoom ----

void CImageObjectView::ZoomInAt(int x, int y)
{
    ZoomInStep();
    CentreAfterZoom(x, y);
}

void CImageObjectView::ZoomOutAt(int x, int y)
{
    ZoomOutStep();
    CentreAfterZoom(x, y);
}

void CImageObjectView::CentreAfterZoom(int x, int y)
{
    RefreshLayout();
    ScrollToPosition(POINT { std::max(0, static_cast<int>(x * m_fScale - width() / 2)),
        std::max(0, static_cast<int>(y * m_fScale - height() / 2)) });
    UpdateStatusPanes(m_fScale * 100);
    update();
}

// ---- mouse ----

void CImageObjectView::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton)
        OnLButtonDown(MouseFlags(event->buttons(), event->modifiers()), POINT { at.x(), at.y() });
    else if (event->button() == Qt::RightButton && tracker_.active)
        CancelTracking(), menuSwallowed_ = true;
    else if (event->button() == Qt::RightButton)
        OnRButtonDown(MouseFlags(event->buttons(), event->modifiers()), POINT { at.x(), at.y() });
    else
        COffScreenObjectDIBView::mousePressEvent(event);
}

void CImageObjectView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click comes only as the double click, as the tools expect.
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton)
        OnLButtonDblClk(MouseFlags(event->buttons(), event->modifiers()), POINT { at.x(), at.y() });
    else
        mousePressEvent(event);
}

void CImageObjectView::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton)
        OnLButtonUp(MouseFlags(event->buttons(), event->modifiers()), POINT { at.x(), at.y() });
    else if (event->button() != Qt::RightButton
        || !OnRButtonUp(MouseFlags(event->buttons(), event->modifiers()), POINT { at.x(), at.y() }))
        COffScreenObjectDIBView::mouseReleaseEvent(event);
}

void CImageObjectView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    // A drag holds the mouse: its tool decides the cursor until the button comes up.
    if (event->buttons() == Qt::NoButton)
        OnSetCursor();
    OnMouseMove(MouseFlags(event->buttons(), event->modifiers()), POINT { at.x(), at.y() });
}

void CImageObjectView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && tracker_.active) {
        CancelTracking();
        return;
    }
    const bool handled = HandleKeyPress(event);
    if (!QApplication::mouseButtons())
        OnSetCursor();
    if (handled)
        return;
    COffScreenObjectDIBView::keyPressEvent(event);
}

void CImageObjectView::keyReleaseEvent(QKeyEvent* event)
{
    HandleKeyRelease(event);
    if (!QApplication::mouseButtons())
        OnSetCursor();
    COffScreenObjectDIBView::keyReleaseEvent(event);
}

bool CImageObjectView::ToolOnlyLooks() const
{
    // No press of the colour picker, the zoom, the hand, Curves' own pick or the measure changes
    // the picture.
    return m_nTool == 3 || m_nTool == 4 || m_nTool == 25 || m_nTool == 31 || m_nTool == 44;
}

void CImageObjectView::SettleAdjustmentForTool()
{
    // Each road of a press, double click or nudge comes here right before it changes the picture,
    // its selection, its path or its active layer, and never when it only looks (a zoom, a scroll,
    // a colour picked, a measure, a rubber band let go of where nothing changes, a right click
    // with nothing to finish). The adjustment in progress then ends: an open adjustment dialog as
    // its Cancel ends it, a pending dark-room move as a step of its own. The dialog holds the undo
    // record off, so the tool's step would be lost and the dialog's preview would later be put
    // back over what the tool did.
    EndAdjustmentInProgress();
}

void CImageObjectView::OnLButtonDown(unsigned flags, POINT point)
{
    if (m_bPickLensFlare) {
        LensFlarePick(point);
        return;
    }
    if (m_bPickColorCast) {
        ColorCastPick(point);
        return;
    }
    // Until the first full update has made the off-screen picture there is no canvas to work
    // on: a press then does nothing.
    if (!offScreen())
        return;
    m_bLeftButton = 1;
    const POINT canvas = ClientToCanvas(point.x, point.y);
    const bool space = KeyDown(0x20);
    if (space && KeyDown(platform::kVkControl)) {
        ZoomInAt(canvas.x, canvas.y);
        SetToolCursor();
        m_bLeftButton = 0;
        return;
    }
    if (space && KeyDown(platform::kVkMenu)) {
        ZoomOutAt(canvas.x, canvas.y);
        SetToolCursor();
        m_bLeftButton = 0;
        return;
    }
    if (m_bPickColor) {
        PickForegroundColor(point);
        m_bLeftButton = 0;
        return;
    }
    if (m_nTool == 25) {
        HandPress(point);
        return;
    }
    if (m_nTool == 3) {
        PickForegroundColor(point);
        return;
    }
    if (ShapeButtonDown(flags, point))
        return;
    if (m_nTool == 4) {
        if (KeyDown(platform::kVkMenu))
            ZoomOutAt(canvas.x, canvas.y);
        else
            ZoomInAt(canvas.x, canvas.y);
        return;
    }
    if (m_nTool == 1 || m_nTool == 2) {
        // The rubber band follows the mouse until the release; the view's own events drive it.
        tracker_ = Tracker { true, point, point };
        SetCapture(true);
        update();
        return;
    }
    if (m_nTool == 17) {
        m_ptStart = m_ptEnd = m_ptPrev = point;
        m_bFeedback = 1;
        SetCapture(true);
        update();
        return;
    }
    if (IsEngineTool()) {
        StartEngineTool(flags, point.x, point.y);
        return;
    }
    if (m_nTool == 24) {
        MagicWandPress(point);
        return;
    }
    if (m_nTool == 43) {
        RedEyePress(point);
        return;
    }
    if (m_nTool == 12) {
        FreehandLassoPress(point);
        return;
    }
    if (m_nTool == 14) {
        PolygonLassoPress(point);
        return;
    }
    if (m_nTool == 11)
        TextToolPress(point);
}

void CImageObjectView::CancelTracking()
{
    if (!tracker_.active)
        return;
    tracker_.active = false;
    SetCapture(false);
    update();
}

platform::RECT CImageObjectView::MarqueeRect(POINT from, POINT to) const
{
    RECT r { from.x, from.y, to.x, to.y };
    const char* section = m_nTool == 1 ? "rect" : m_nTool == 2 ? "RRect" : nullptr;
    if ((section && platform::GetProfileInt(section, "equal", 0)) || ShapeConstrained()) {
        const int w = r.right - r.left, h = r.bottom - r.top;
        if (w < h)
            r.bottom = r.top + w;
        else
            r.right = r.left + h;
    }
    return r;
}

platform::RECT CImageObjectView::TrackedCanvasRect() const
{
    const RECT band = MarqueeRect(tracker_.anchor, tracker_.at);
    return ClientRectToCanvasSorted(band.left, band.top, band.right, band.bottom);
}

void CImageObjectView::FinishTracking(unsigned, POINT point)
{
    tracker_.at = point;
    tracker_.active = false;
    SetCapture(false);
    const RECT canvas = TrackedCanvasRect();
    if (FinishShapeTracking(canvas))
        return;
    SelectMarquee(canvas, false);
}

void CImageObjectView::SelectMarquee(const RECT& canvas, bool ellipse)
{
    CImageDoc& doc = GetDocument();
    LoadMarqueeOptions(ellipse);
    // Selecting and letting go of the selection both take an undo step, even where nothing was
    // selected.
    SettleAdjustmentForTool();
    if (canvas.right <= canvas.left || canvas.bottom <= canvas.top) {
        // A click without a drag lets go of what was selected.
        if (doc.floatingLayer)
            doc.floatingLayer->Glue();
        Deselect();
    } else if (ellipse) {
        SelectEllipse(canvas.left, canvas.top, canvas.right - canvas.left, canvas.bottom - canvas.top, GetSelectionMode());
    } else if (m_nTool == 2) {
        SelectRoundedRectangle(canvas.left, canvas.top, canvas.right - canvas.left, canvas.bottom - canvas.top,
            GetSelectionMode());
    } else {
        SelectRectangle(canvas.left, canvas.top, canvas.right - canvas.left, canvas.bottom - canvas.top,
            GetSelectionMode());
    }
    update();
}

int CImageObjectView::GetSelectionMode() const
{
    return SelectionCombineMode >= kChannelAdd && SelectionCombineMode <= kChannelIntersect ? SelectionCombineMode
                                                                                            : kChannelReplace;
}

void CImageObjectView::DrawToolOverlay(QPainter& dc)
{
    // What was drawn by inversion is drawn over the picture instead: black and white dashes
    // show on any colour.
    auto dashed = [&dc](const auto& draw) {
        dc.setBrush(Qt::NoBrush);
        dc.setPen(QPen(Qt::white, 1));
        draw();
        dc.setPen(QPen(Qt::black, 1, Qt::DashLine));
        draw();
    };
    if (tracker_.active) {
        const RECT r = MarqueeRect(tracker_.anchor, tracker_.at);
        const QRect band = QRect(QPoint(r.left, r.top), QPoint(r.right, r.bottom)).normalized();
        dashed([&] { dc.drawRect(band.adjusted(0, 0, -1, -1)); });
    }
    DrawShapeFeedback(dc);
    if (m_bFeedback && m_nTool == 17) {
        const float s = m_fScale;
        const QRect box = QRect(QPoint(m_ptStart.x, m_ptStart.y), QPoint(m_ptEnd.x, m_ptEnd.y)).normalized();
        dashed([&] {
            dc.drawEllipse(QRect(box.left(), box.top(), static_cast<int>(box.width() + s), static_cast<int>(box.height() + s)));
        });
    }
    DrawSelectionFeedback(dc);
}

void CImageObjectView::OnLButtonUp(unsigned flags, POINT point)
{
    if (hand_.active) {
        HandRelease();
        return;
    }
    if (tracker_.active) {
        FinishTracking(flags, point);
        return;
    }
    if (ShapeButtonUp(flags, point))
        return;
    if (m_nTool == 17 && m_bFeedback) {
        EndFeedback();
        RECT box { std::min(m_ptStart.x, m_ptEnd.x), std::min(m_ptStart.y, m_ptEnd.y), std::max(m_ptStart.x, m_ptEnd.x),
            std::max(m_ptStart.y, m_ptEnd.y) };
        if (platform::GetProfileInt("elliptic", "equal", 0)) {
            const int side = std::min(box.right - box.left, box.bottom - box.top);
            box.right = box.left + side, box.bottom = box.top + side;
        }
        SelectMarquee(ClientRectToCanvas(box), true);
        return;
    }
    if (IsEngineTool() && !IsQuickFreehand() && !IsQuickLine() && !IsQuickRect() && !IsQuickEllipse()
        && !IsQuickRoundRect())
        ToolButtonUp(flags, point.x, point.y);
    if (m_nTool == 12)
        FreehandLassoRelease(point);
}

void CImageObjectView::OnRButtonDown(unsigned flags, POINT point)
{
    // A right press that finishes a polygon, a lasso, a path or a curve ends the adjustment in
    // progress where it finishes it. One that picks the background colour, finds nothing to
    // finish or only opens the menu leaves it; the command chosen from the menu decides for itself.
    m_bLeftButton = 0;
    if (m_bPickColor) {
        PickBackgroundColor(point);
        return;
    }
    if (m_nTool == 3)
        PickBackgroundColor(point);
    if (FreehandFinish(point))
        return;
    if (m_nTool == 45 || m_nTool == 26 || m_nTool == 14)
        SelectionToolRButtonDown(flags, point);
}

bool CImageObjectView::OnRButtonUp(unsigned, POINT)
{
    // These tools finish on the press; their release opens no menu.
    return m_nTool == 3 || m_nTool == 14 || m_nTool == 26 || m_nTool == 45 || m_nTool == 46 || IsQuickFreehand();
}

void CImageObjectView::OnLButtonDblClk(unsigned flags, POINT point)
{
    // What finishes a polygon, a lasso, a path or a curve ends the adjustment in progress where
    // it finishes it; letting go of the floating layer or the selection changes the picture
    // under any tool.
    CImageDoc& doc = GetDocument();
    if (SelectionToolDblClk(flags, point))
        return;
    if (FreehandFinish(point))
        return;
    // Whatever did not take the double click lets go of the floating layer and the selection.
    if (doc.floatingLayer || (doc.selection && !doc.selection->IsEmpty()))
        SettleAdjustmentForTool();
    if (doc.floatingLayer) {
        doc.floatingLayer->Glue();
        doc.RedrawImageView(false);
    }
    if (doc.selection && !doc.selection->IsEmpty())
        Deselect();
}

void CImageObjectView::OnMouseMove(unsigned flags, POINT point)
{
    UpdateRulers(3, m_ptScroll.x, m_ptScroll.y, point.x, point.y, 0);
    if (hand_.active) {
        HandMove(point);
        return;
    }
    if (m_nTool == 4)
        setCursor(m_cursors[KeyDown(platform::kVkMenu) ? kCursorZoomOut : kCursorZoomIn]);
    if (tracker_.active) {
        tracker_.at = point;
        // The information bar reads out the rectangle being dragged, in canvas pixels.
        const RECT canvas = TrackedCanvasRect();
        if (ServiceWindows* windows = GetServiceWindows())
            windows->ShowRectInfo(&canvas);
        update();
        return;
    }
    if (m_bFeedback) {
        if (point.x == g_lastMousePoint.x && point.y == g_lastMousePoint.y)
            return;
        m_ptEnd = point;
        if (!ShapeFeedbackMotion())
            update();
    } else if (FreehandMotion(point)) {
        return;
    } else if (IsEngineTool()) {
        ToolCursorUpdate(point.x, point.y);
        ToolMotion(flags, point.x, point.y);
        return;
    } else if (m_nTool == 43) {
        RedEyeCursorUpdate(point);
        return;
    }
    if (point.x == g_lastMousePoint.x && point.y == g_lastMousePoint.y)
        return;
    if (m_bDragging && m_nTool == 12)
        FreehandLassoMove(point);
    m_ptPrev = point;
    g_lastMousePoint = point;
}

void CImageObjectView::StartEngineTool(unsigned flags, int x, int y)
{
    if (m_bDragging)
        ToolButtonUp(flags, x, y);
    m_ptStart = m_ptEnd = m_ptPrev = POINT { x, y };
    ToolEvent event;
    event.x = x, event.y = y;
    event.state = flags;
    TakeTabletPacket(&event.pressure, &event.xTilt, &event.yTilt);
    InstallEditingViewServices();
    CImageDoc& doc = GetDocument();
    CDibImage* image = doc.GetActiveImage();
    if (!image)
        return;
    const EngineToolOfView own = EngineToolOf(m_nTool);
    const bool tells = ToolTellsItsChanges(own.type) && m_nTool != 31;
    // The painting tools change the picture at their press; the others say when they do.
    if (!tells && !ToolOnlyLooks()) {
        SettleAdjustmentForTool();
        if (!(image = doc.GetActiveImage()))
            return;
    }
    const ToolRecord* before = ViewsEngineTool();
    const int beforeId = before ? before->id : -1;
    ToolRecord* tool = EngineToolForPress();
    if (!tool)
        return;
    const bool beside = tool == BesideToolOf(this);
    auto initialise = [&] {
        if (beside)
            BesideToolInit(tool, this, image);
        else
            ActiveToolInit(tool->type, this, image);
    };
    // The view's own tool is current: its options are read again for this press.
    if (m_nTool != 31)
        initialise();
    unsigned label = 0;
    switch (m_nTool) {
    case 8:
        label = 8713;
        break;
    case 9:
        label = 8676;
        break;
    case 16:
        label = 8677;
        // An eraser that was current already reads its brush from the profile again.
        if (tool->id == beforeId && !QuickPaintOn)
            CurrentBrushIndex = platform::GetProfileInt("brush", "10877", 5);
        break;
    case 19:
        label = 8675;
        break;
    case 20: {
        const int kind = BlurKind();
        label = kind == 1 ? 8679 : kind == 2 ? 8680 : 8678;
        break;
    }
    case 21:
        label = platform::GetProfileInt("db", "type", 0) == 0 ? 8681 : 8682;
        break;
    case 22:
        label = 8684;
        break;
    case 23:
        if (!FillPressInside(*this, x, y)) {
            if (doc.floatingLayer) {
                ToolWillChange(tool, this);
                doc.floatingLayer->Glue();
            }
            if (!FillPressInside(*this, x, y))
                return;
        }
        break;
    default:
        break;
    }
    // A painting tool asks for a text layer to become pixels before its undo step is taken: the
    // conversion gives the layer a new image, and the step and the stroke belong on that one.
    if (label != 0) {
        if (!doc.EnsureRasterLayer(true) || !(image = doc.GetActiveImage()))
            return;
    }
    // An adjustment (tool id 31) keeps what was edited in its dialog: its press takes a new
    // layer itself, reopening only its image map there.
    if (m_nTool != 31 && (tool->drawable != image || tool->view != this))
        initialise();
    if (label != 0)
        image->PushUndo(label, true, RECT {}); // an empty rectangle keeps the whole image
    m_bDragging = 1;
    SetCapture(true);
    if (tool->buttonPress)
        tool->buttonPress(tool, &event, this);
}

void CImageObjectView::ToolMotion(unsigned flags, int x, int y)
{
    ToolRecord* tool = ViewsEngineTool();
    if (!tool || !m_bDragging || (x == m_ptPrev.x && y == m_ptPrev.y))
        return;
    m_ptEnd = m_ptPrev = POINT { x, y };
    ToolEvent event;
    event.x = x, event.y = y;
    event.state = flags;
    if (!TakeTabletPacket(&event.pressure, &event.xTilt, &event.yTilt))
        return;
    // A press the tool refused (a text layer the user chose not to rasterise) leaves it
    // inactive: its moves must not paint on from where the last stroke ended.
    if (tool->state == kToolActive && tool->motion)
        tool->motion(tool, &event, this);
}

void CImageObjectView::ToolButtonUp(unsigned flags, int x, int y)
{
    double pressure = 0.5, xTilt = 0, yTilt = 0;
    TakeTabletPacket(&pressure, &xTilt, &yTilt);
    if (!m_bDragging)
        return;
    m_bDragging = 0;
    SetCapture(false);
    ToolRecord* tool = ViewsEngineTool();
    if (!tool || !GetDocument().GetActiveImage() || tool->state != kToolActive)
        return;
    ToolEvent event;
    event.x = x, event.y = y;
    event.pressure = pressure, event.xTilt = xTilt, event.yTilt = yTilt;
    event.state = flags;
    if (tool->buttonRelease)
        tool->buttonRelease(tool, &event, this);
    update();
}

bool CImageObjectView::BeginGuideDrag(bool horizontalGuide)
{
    // The guide is a change of the picture with a step of its own: an open adjustment dialog ends
    // as its Cancel ends it, a pending move is committed first.
    EndAdjustmentInProgress();
    constexpr unsigned kMoveToolCommand = 43798;
    OnToolCommand(kMoveToolCommand);
    // The move tool already chosen may work on its record beside the adjustment's, made by a
    // press that changed nothing (a locked layer): the guide is dragged with that record.
    ToolRecord* tool = ViewsEngineTool();
    if (m_nTool != 10 || !tool || tool->type != kToolMove)
        return false;
    MoveToolStartGuide(tool, this, !horizontalGuide);
    m_bDragging = 1;
    m_ptPrev = POINT { -1, -1 };
    // The ruler pressed keeps the mouse while its button is down and hands the moves on.
    capture_ = true;
    return true;
}

void CImageObjectView::EndGuideDrag(QPoint point, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    SetCapture(false);
    m_bDragging = 0;
    ToolRecord* tool = ViewsEngineTool();
    if (!tool || tool->state != kToolActive || (tool->type != kToolMove && GetDocument().guides.empty()))
        return;
    double x = point.x(), y = point.y();
    if (m_bSnapToGuides)
        SnapPointToGuides(point.x(), point.y(), &x, &y);
    ToolEvent event;
    event.x = static_cast<int>(std::lround(x)), event.y = static_cast<int>(std::lround(y));
    event.state = MouseFlags(buttons, modifiers);
    if (tool->buttonRelease)
        tool->buttonRelease(tool, &event, this);
    update();
}

void CImageObjectView::ToolCursorUpdate(int x, int y)
{
    // Passing over the picture takes no tool from another view: only the view's own shows.
    ToolRecord* tool = ViewsEngineTool();
    if (!tool || !tool->cursorUpdate)
        return;
    ToolEvent event;
    event.x = x, event.y = y;
    if (KeyDown(platform::kVkShift))
        event.state |= kToolKeyShift;
    if (KeyDown(platform::kVkControl))
        event.state |= kToolKeyCtrl;
    if (KeyDown(platform::kVkMenu))
        event.state |= kToolKeyAlt;
    tool->cursorUpdate(tool, &event, this);
}

} // namespace engine
