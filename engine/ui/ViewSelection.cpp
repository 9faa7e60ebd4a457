// The editing view's selection work: the Select menu's commands on the document's mask, the
// selections the marquee, lasso, magic wand and red-eye gestures build, and the lassos' mouse
// steps with their inverted-pixel feedback.
#include "engine/core/DibImage.h"
#include "engine/core/DrawLine.h"
#include "engine/core/ProfileValues.h"
#include "engine/core/Utilities.h"
#include "engine/document/AdjustmentTools.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/ScissorsTool.h"
#include "engine/document/Sprite.h"
#include "engine/pixel/bezier_tool.h"
#include "engine/pixel/channel.h"
#include "engine/pixel/fuzzy_select.h"
#include "engine/pixel/scan_convert.h"
#include "engine/pixel/tools.h"
#include "engine/res/resource.h"
#include "engine/ui/CImageObjectView.h"
#include "engine/ui/ServiceWindowsQt.h"
#include "platform/msgbox.h"
#include "platform/profile.h"
#include "platform/waitcursor.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

namespace engine {

CImageObjectView::SelectionToolOptions CImageObjectView::RectSelectOptions;
CImageObjectView::SelectionToolOptions CImageObjectView::RoundRectSelectOptions;
CImageObjectView::SelectionToolOptions CImageObjectView::EllipseSelectOptions;
CImageObjectView::SelectionToolOptions CImageObjectView::LassoSelectOptions;
double CImageObjectView::RoundRectCornerRatio = 1.0;
int CImageObjectView::RedEyeRadius = 25;
int CImageObjectView::RedEyeTolerance = 30;
unsigned CImageObjectView::FeatherRadius = 5;

namespace {

// The command ids of the Select menu and its accelerators.
constexpr unsigned kSelectAll = 43777;
constexpr unsigned kDeselect = 43740;
constexpr unsigned kInverse = 43825;
constexpr unsigned kFeather = 43049;
constexpr unsigned kShrink = 43050;
constexpr unsigned kGrow = 43051;
constexpr unsigned kBorder = 8654;
constexpr unsigned kSharpen = 8655;
constexpr unsigned kFloat = 8657;
constexpr unsigned kMoveLeft = 37100;
constexpr unsigned kMoveRight = 37102;
constexpr unsigned kMoveUp = 37108;
constexpr unsigned kMoveDown = 37110;

// The common start of a gesture: a floating layer goes down first; replacing starts from an
// empty mask (its own "Select" step), the other modes keep the mask under the gesture's label.
bool BeginGesture(CImageObjectView& view, unsigned label, int mode)
{
    CImageDoc& doc = view.GetDocument();
    if (!doc.selection)
        return false;
    // The adjustment in progress (Select By Color's Apply reaches here while one is) ends first:
    // it holds the document's undo record off, so the selection would change with no step of its
    // own, and it would be picked from the adjustment's preview rather than the picture.
    EndAdjustmentInProgress();
    if (doc.floatingLayer)
        doc.floatingLayer->Glue();
    if (mode == kChannelReplace)
        view.Deselect();
    else
        doc.selection->PushUndo(label);
    return true;
}

// Puts a mask made by a gesture (at the offset on the canvas) into the selection in the mode,
// feathered by the radius when there is one.
void CombineIntoSelection(CImageDoc& doc, CChannel& made, int mode, int feather, int offsetX, int offsetY)
{
    const auto op = static_cast<ChannelOp>(mode);
    if (feather > 0)
        made.Feather(doc.selection, feather, feather, op, offsetX, offsetY);
    else
        made.CombineMask(doc.selection, op, offsetX, offsetY);
    doc.selection->InvalidateBounds();
    doc.selection->InvalidateBoundary();
}

// A shape drawn into a mask with an operation.
using ShapeDrawer = std::function<void(CChannel& mask, ChannelOp op)>;

// Feathering and intersecting need the shape on its own mask first; the other modes draw it
// straight into the selection.
void CombineShape(CImageDoc& doc, const ShapeDrawer& draw, int mode, int feather)
{
    CChannel& selection = *doc.selection;
    if (feather > 0 || mode == kChannelIntersect) {
        std::unique_ptr<CChannel> shape(NewSelectionMask(selection.Width(), selection.Height(), &doc));
        if (!shape || !shape->mask)
            return;
        draw(*shape, kChannelAdd);
        CombineIntoSelection(doc, *shape, mode, feather, 0, 0);
        return;
    }
    // Replacing has emptied the mask already; the pieces of a shape add up in it.
    draw(selection, mode == kChannelReplace ? kChannelAdd : static_cast<ChannelOp>(mode));
    selection.InvalidateBoundary();
}

// The layer under the canvas point becomes the active one. False, with the message, when
// another layer lies there while a layer floats.
bool TakeLayerUnderPoint(CImageDoc& doc, int canvasX, int canvasY)
{
    if (doc.activeChannel)
        return true; // a saved channel is the target, whatever layer lies there
    CSprite* hit = doc.LayerAtPoint(canvasX, canvasY);
    if (!hit || hit == doc.activeLayer)
        return true;
    if (doc.floatingLayer) {
        platform::MessageBox(LoadResCString(res::IDS_EMPTY_SELECTION_LAYER));
        return false;
    }
    doc.SetActiveLayer(hit);
    return true;
}

bool InsideImage(const CDibImage& image, int x, int y)
{
    return x >= 0 && y >= 0 && x < image.width && y < image.height;
}

// Draws nothing: the pixel lines are only walked for the pixels they visit.
class NoSurface final : public DrawingSurface {
public:
    COLORREF GetPixel(int, int) override { return 0; }
    void FillSolid(int, int, int, int, COLORREF) override {}
    void MoveTo(int, int) override {}
    void LineTo(int, int) override {}
};

// The client pixels of the one-pixel line between two client points, both ends included.
std::vector<POINT> PixelLine(POINT from, POINT to)
{
    NoSurface surface;
    std::vector<POINT> pixels;
    CDrawLine().DrawPixelLine(surface, from, to, 1, 1.0f, 0, &pixels);
    return pixels;
}

QRect Bounds(POINT a, POINT b)
{
    return QRect(QPoint(a.x, a.y), QPoint(b.x, b.y)).normalized().adjusted(-2, -2, 2, 2);
}

} // namespace

// ---- commands ----

bool CImageObjectView::OnSelectionCommand(unsigned id)
{
    // Command 1000 deselects as well, but as the text panel's New it has a rule of its own and
    // is the paint group's.
    static constexpr unsigned kCommands[] = { kSelectAll, kDeselect, kInverse, kFeather, kShrink, kGrow, kBorder,
        kSharpen, kFloat, kMoveLeft, kMoveRight, kMoveUp, kMoveDown };
    if (std::find(std::begin(kCommands), std::end(kCommands), id) == std::end(kCommands))
        return false;
    CImageDoc& doc = GetDocument();
    CChannel* mask = doc.selection;
    SelectionDialogValues values;
    // The command's routing ended the adjustment in progress for all but the commands asking for
    // values: those end it once answered, so that a Cancel leaves the adjustment as it was.
    auto ask = [&values, id] {
        auto* windows = dynamic_cast<QtServiceWindows*>(GetServiceWindows());
        if (!windows || !windows->RunSelectionDialog(id, values.pixels, values.edge))
            return false;
        EndAdjustmentInProgress();
        return true;
    };
    switch (id) {
    case kSelectAll: {
        const platform::WaitCursor wait;
        Deselect();
        if (mask)
            mask->SelectAll();
        doc.RedrawImageView(false);
        return true;
    }
    case kDeselect:
        Deselect();
        doc.RedrawImageView(false);
        return true;
    case kInverse:
        if (mask)
            mask->Invert();
        update();
        return true;
    case kFeather:
        values.pixels = static_cast<int>(FeatherRadius);
        if (ask())
            FeatherSelection(static_cast<unsigned>(std::max(values.pixels, 0)));
        return true;
    case kShrink:
        values.pixels = platform::GetProfileInt("shrink", "pixel", 5);
        values.edge = platform::GetProfileInt("shrink", "edge", 0) != 0;
        if (ask())
            ShrinkSelection(values.pixels, values.edge);
        return true;
    case kGrow:
        values.pixels = platform::GetProfileInt("grow", "pixel", 5);
        if (ask())
            GrowSelection(values.pixels);
        return true;
    case kBorder:
        values.pixels = platform::GetProfileInt("border", "pixel", 5);
        if (ask())
            BorderSelection(values.pixels);
        return true;
    case kSharpen:
        if (mask)
            mask->Sharpen();
        doc.RedrawImageView(false);
        return true;
    case kFloat:
        FloatActiveSelection();
        return true;
    case kMoveLeft:
        MoveSelectionOrLayer(-1, 0, 0, 0);
        return true;
    case kMoveRight:
        MoveSelectionOrLayer(1, 0, 0, 0);
        return true;
    case kMoveUp:
        MoveSelectionOrLayer(0, -1, 0, 0);
        return true;
    case kMoveDown:
        MoveSelectionOrLayer(0, 1, 0, 0);
        return true;
    default:
        return false;
    }
}

bool CImageObjectView::OnUpdateSelectionCommand(unsigned id, bool* enabled) const
{
    const CImageDoc& doc = GetDocument();
    const bool selected = doc.selection && !doc.selection->IsEmpty();
    switch (id) {
    case kFloat:
        *enabled = selected && !doc.floatingLayer;
        return true;
    case kDeselect:
        *enabled = selected;
        return true;
    case kSelectAll:
    case kInverse:
        *enabled = doc.UpdateEditCommand();
        return true;
    case kMoveLeft:
    case kMoveRight:
    case kMoveUp:
    case kMoveDown:
        *enabled = m_nTool == 10 && !doc.layers.layers.empty();
        return true;
    case kFeather:
    case kShrink:
    case kGrow:
    case kBorder:
    case kSharpen:
        // No rule limits these: on an empty selection they change nothing.
        *enabled = true;
        return true;
    default:
        return false;
    }
}

void CImageObjectView::FeatherSelection(unsigned radius)
{
    FeatherRadius = radius;
    CImageDoc& doc = GetDocument();
    if (CChannel* mask = doc.selection) {
        mask->PushUndo(res::IDS_UNDO_SELECT_FEATHER);
        mask->Feather(mask, radius, radius, kChannelReplace, 0, 0);
    }
    doc.RedrawImageView(false);
}

void CImageObjectView::ShrinkSelection(int pixels, bool edge)
{
    platform::WriteProfileInt("shrink", "pixel", pixels);
    platform::WriteProfileInt("shrink", "edge", edge ? 1 : 0);
    CImageDoc& doc = GetDocument();
    if (doc.selection)
        doc.selection->Shrink(pixels, pixels, edge);
    doc.RedrawImageView(false);
}

void CImageObjectView::GrowSelection(int pixels)
{
    platform::WriteProfileInt("grow", "pixel", pixels);
    CImageDoc& doc = GetDocument();
    if (doc.selection)
        doc.selection->Grow(pixels, pixels);
    doc.RedrawImageView(false);
}

void CImageObjectView::BorderSelection(int pixels)
{
    platform::WriteProfileInt("border", "pixel", pixels);
    CImageDoc& doc = GetDocument();
    if (doc.selection)
        doc.selection->Border(pixels, pixels);
    doc.RedrawImageView(false);
}

bool CImageObjectView::FloatActiveSelection()
{
    CImageDoc& doc = GetDocument();
    doc.FloatSelection(doc.GetActiveImage(), 0, 0);
    update();
    return true;
}

void CImageObjectView::MoveSelectionOrLayer(int dx, int dy, int sdx, int sdy)
{
    if (dx == 0 && dy == 0 && sdx == 0 && sdy == 0)
        return;
    CImageDoc& doc = GetDocument();
    doc.BeginUndoGroup(res::IDS_UNDO_MOVE_SELECTION);
    if (doc.selection && !doc.selection->IsEmpty() && !doc.floatingLayer)
        doc.FloatSelection(doc.GetActiveImage(), 0, 0);
    if ((sdx != 0 || sdy != 0) && doc.selection)
        doc.selection->Translate(sdx, sdy, 0, 0, true); // the outline moves; nothing is added to it
    CSprite* active = doc.activeLayer;
    if ((dx != 0 || dy != 0) && active) {
        CSprite* floating = doc.floatingLayer;
        // A floating layer is put down on its base while it or the layers under it move.
        if (floating)
            floating->DropOntoBase(true);
        if (floating == active) {
            floating->MoveBy(dx, dy, true);
        } else {
            for (CSprite* each : doc.layers.layers)
                if (each != floating && (each == active || each->linked))
                    each->MoveBy(dx, dy, true);
        }
        if (floating)
            floating->LiftFromBase(true);
    }
    doc.EndUndoGroup(res::IDS_UNDO_MOVE_SELECTION);
    doc.RedrawImageView(false);
}

// ---- the gestures' selections ----

void CImageObjectView::LoadMarqueeOptions(bool ellipse)
{
    const char* section = ellipse ? "elliptic" : m_nTool == 2 ? "RRect" : "rect";
    SelectionToolOptions& options = ellipse ? EllipseSelectOptions
        : m_nTool == 2                      ? RoundRectSelectOptions
                                            : RectSelectOptions;
    options.feather = ReadProfileSize(section, "feather", 0, 0, 100);
    if (ellipse || m_nTool == 2)
        options.antialias = ReadProfileSwitch(section, "antialias", 1);
}

void CImageObjectView::SelectRectangle(int x, int y, int width, int height, int mode)
{
    if (!BeginGesture(*this, res::IDS_UNDO_RECT_SELECT, mode))
        return;
    CombineShape(
        GetDocument(), [=](CChannel& mask, ChannelOp op) { mask.CombineRect(op, x, y, width, height); }, mode,
        RectSelectOptions.feather);
    SelectLayerAtPoint(x, y);
}

void CImageObjectView::SelectEllipse(int x, int y, int width, int height, int mode)
{
    if (!BeginGesture(*this, res::IDS_UNDO_ELLIPSE_SELECT, mode))
        return;
    const bool antialias = EllipseSelectOptions.antialias != 0;
    CombineShape(
        GetDocument(),
        [=](CChannel& mask, ChannelOp op) { mask.CombineEllipse(op, x, y, width, height, antialias); }, mode,
        EllipseSelectOptions.feather);
    SelectLayerAtPoint(x, y);
}

void CImageObjectView::SelectRoundedRectangle(int x, int y, int w, int h, int mode)
{
    if (!BeginGesture(*this, res::IDS_UNDO_ROUND_RECT_SELECT, mode))
        return;
    const bool aa = RoundRectSelectOptions.antialias != 0;
    auto draw = [=](CChannel& mask, ChannelOp op) {
        AddRoundedRectangle(mask, x, y, w, h, RoundRectCornerRatio, aa, op);
    };
    CombineShape(GetDocument(), draw, mode, RoundRectSelectOptions.feather);
    SelectLayerAtPoint(x, y);
}

void CImageObjectView::SelectPolygon(int mode)
{
    CImageDoc& doc = GetDocument();
    if (m_points.empty() || !doc.selection)
        return;
    ScanConverter* converter
        = ScanConverterNew(doc.selection->Width(), doc.selection->Height(), LassoSelectOptions.antialias ? 3 : 1);
    if (!converter)
        return;
    std::vector<ScanConvertPoint> points;
    points.reserve(m_points.size());
    for (const POINT& each : m_points)
        points.push_back(ScanConvertPoint { static_cast<double>(each.x), static_cast<double>(each.y) });
    ScanConverterAddPoints(converter, static_cast<int>(points.size()), points.data());
    std::unique_ptr<CChannel> outline(ScanConverterToChannel(converter, &doc));
    ScanConverterFree(converter);
    if (!outline || !BeginGesture(*this, res::IDS_UNDO_LASSO_SELECT, mode))
        return;
    CombineIntoSelection(doc, *outline, mode, LassoSelectOptions.feather, 0, 0);
    SelectLayerAtPoint(m_points.front().x, m_points.front().y);
}

void CImageObjectView::MagicWandSelect(int x, int y, int mode)
{
    CImageDoc& doc = GetDocument();
    CDibImage* image = doc.GetActiveImage();
    if (!image || !doc.selection)
        return;
    // The point stays a canvas point while the layer under it, or the glue, changes the target.
    const int cx = x + image->offsetX, cy = y + image->offsetY;
    if (!TakeLayerUnderPoint(doc, cx, cy))
        return;
    const bool contiguous = platform::GetProfileInt("fuzz", "contiguous", 1) != 0;
    const bool antialias = platform::GetProfileInt("fuzz", "antialias", 1) != 0;
    const int tolerance = platform::GetProfileInt("fuzz", "tolerance", 15);
    const int feather = platform::GetProfileInt("fuzz", "feather", 0);
    image = doc.GetActiveImage();
    if (!image || !InsideImage(*image, cx - image->offsetX, cy - image->offsetY))
        return;
    if (!BeginGesture(*this, res::IDS_UNDO_FUZZY_SELECT, mode))
        return;
    image = doc.GetActiveImage();
    if (!image || !image->PixelsAddressable())
        return;
    const int lx = cx - image->offsetX, ly = cy - image->offsetY;
    std::unique_ptr<CChannel> found;
    if (contiguous) {
        found.reset(FuzzySelect(&doc, image, antialias, tolerance, lx, ly, false));
    } else if (const std::uint8_t* pixel = InsideImage(*image, lx, ly) ? image->GetPixelAddress(lx, ly) : nullptr) {
        const int bytes = std::min(image->bitsPerPixel / 8, 4);
        std::uint8_t seed[5] {};
        std::copy(pixel, pixel + bytes, seed);
        if (image->alpha)
            seed[bytes] = image->GetAlpha(lx, ly);
        found.reset(SelectByColorMask(image, seed, antialias, tolerance, &doc));
    }
    if (found)
        CombineIntoSelection(doc, *found, mode, feather, image->offsetX, image->offsetY);
}

void CImageObjectView::RedEyeSelect(int x, int y)
{
    CImageDoc& doc = GetDocument();
    CDibImage* image = doc.GetActiveImage();
    if (!image)
        return;
    const int cx = x + image->offsetX, cy = y + image->offsetY;
    if (!TakeLayerUnderPoint(doc, cx, cy) || !(image = doc.GetActiveImage()))
        return;
    x = cx - image->offsetX, y = cy - image->offsetY;
    const int r = RedEyeRadius;
    const int x1 = std::max(x - r, 0), y1 = std::max(y - r, 0);
    const int x2 = std::min(x + r + 1, image->width), y2 = std::min(y + r + 1, image->height);
    if (x1 >= x2 || y1 >= y2 || !InsideImage(*image, x, y))
        return;
    FuzzyHueMatched = false;
    std::unique_ptr<CChannel> found(FuzzySelectInRect(&doc, image, false, RedEyeTolerance, x, y, x1, y1, x2, y2, true));
    if (found && FuzzyHueMatched)
        doc.RemoveRedEye(found.get());
}

void CImageObjectView::SelectLayerAtPoint(int x, int y)
{
    CImageDoc& doc = GetDocument();
    if (doc.floatingLayer || doc.activeChannel)
        return;
    CSprite* hit = doc.LayerAtPoint(x, y);
    if (hit && hit != doc.activeLayer)
        doc.SetActiveLayer(hit);
}

void CImageObjectView::SelectByColor(COLORREF colour, int tolerance, int mode, bool antialias, bool feather, int radius)
{
    CImageDoc& doc = GetDocument();
    if (!BeginGesture(*this, res::IDS_UNDO_SELECT_BY_COLOR, mode))
        return;
    CDibImage* image = doc.GetActiveImage();
    if (!image)
        return;
    const std::uint8_t bgr[3] { platform::GetBValue(colour), platform::GetGValue(colour), platform::GetRValue(colour) };
    std::uint8_t seed[5] {};
    CImageDoc::ColorToPixel(image, bgr, seed, 0);
    seed[std::min(image->bitsPerPixel / 8, 4)] = 255;
    std::unique_ptr<CChannel> found(SelectByColorMask(image, seed, antialias, tolerance, &doc));
    if (found)
        CombineIntoSelection(doc, *found, mode, feather ? radius : 0, image->offsetX, image->offsetY);
    update();
}

// ---- mouse ----

void CImageObjectView::MagicWandPress(POINT point)
{
    const CImageDoc& doc = GetDocument();
    const POINT canvas = ClientToCanvas(point.x, point.y);
    if (canvas.x < 0 || canvas.y < 0 || canvas.x >= doc.canvasWidth || canvas.y >= doc.canvasHeight)
        return;
    m_ptStart = m_ptEnd = m_ptPrev = point;
    SettleAdjustmentForTool();
    const POINT at = ClientToLayer(point.x, point.y, doc.GetActiveImage());
    MagicWandSelect(at.x, at.y, GetSelectionMode());
    update();
}

void CImageObjectView::RedEyePress(POINT point)
{
    CImageDoc& doc = GetDocument();
    const POINT canvas = ClientToCanvas(point.x, point.y);
    if (canvas.x < 0 || canvas.y < 0 || canvas.x >= doc.canvasWidth || canvas.y >= doc.canvasHeight)
        return;
    SettleAdjustmentForTool();
    if (!doc.EnsureRasterLayer(true))
        return;
    m_ptStart = m_ptEnd = m_ptPrev = point;
    const POINT at = ClientToLayer(point.x, point.y, doc.GetActiveImage());
    RedEyeSelect(at.x, at.y);
    update();
}

void CImageObjectView::FreehandLassoPress(POINT point)
{
    m_ptStart = m_ptEnd = m_ptPrev = point;
    m_bDragging = 1;
    SetCapture(true);
    m_points.clear();
    m_points.push_back(ClientToCanvas(point.x, point.y));
    lassoTrail_.assign(1, point);
    update(Bounds(point, point));
}

// The pixels of the line from the previous point join the trail and, as canvas points, the
// outline.
void CImageObjectView::AddLassoLine(POINT from, POINT to)
{
    // Pixels of the line far off the canvas cannot change which canvas pixels the outline
    // holds: of each such run only its two ends are kept, so that a drag far outside gives the
    // scan conversion a few points instead of tens of thousands.
    const CImageDoc& doc = GetDocument();
    const int margin = 2 + static_cast<int>(std::ceil(1.0f / m_fScale));
    auto farOff = [&doc, margin](POINT p) {
        return p.x < -margin || p.y < -margin || p.x >= doc.canvasWidth + margin || p.y >= doc.canvasHeight + margin;
    };
    int farRun = 0;
    for (const POINT& pixel : PixelLine(from, to)) {
        const POINT canvas = ClientToCanvas(pixel.x, pixel.y);
        const bool far = farOff(canvas);
        if (rect().contains(pixel.x, pixel.y))
            lassoTrail_.push_back(pixel);
        if (!m_points.empty() && m_points.back().x == canvas.x && m_points.back().y == canvas.y)
            continue;
        if (far && farRun >= 2) {
            m_points.back() = canvas;
            continue;
        }
        m_points.push_back(canvas);
        farRun = far ? farRun + 1 : 0;
    }
    update(Bounds(from, to));
}

void CImageObjectView::FreehandLassoMove(POINT point)
{
    AddLassoLine(m_ptPrev, point);
}

void CImageObjectView::FreehandLassoRelease(POINT point)
{
    // A release without its press (the second half of a double click) has no outline.
    if (!m_bDragging)
        return;
    m_bDragging = 0;
    SetCapture(false);
    if ((point.x != m_ptStart.x || point.y != m_ptStart.y) && !m_points.empty()) {
        AddLassoLine(m_ptPrev, m_ptStart);
        SettleAdjustmentForTool();
        SelectPolygon(GetSelectionMode());
    }
    lassoTrail_.clear();
    update();
}

void CImageObjectView::PolygonLassoPress(POINT point)
{
    if (!hasCapture()) {
        // The rubber edge follows the mouse between clicks, with no button held.
        setMouseTracking(true);
        m_points.clear();
        m_ptPolyStart = m_ptStart = m_ptEnd = m_ptPrev = point;
        m_points.push_back(ClientToCanvas(point.x, point.y));
        lassoTrail_.assign(1, point);
        m_bFeedback = 1;
        SetCapture(true);
        update(Bounds(point, point));
        return;
    }
    if (point.x == m_ptPolyStart.x && point.y == m_ptPolyStart.y) {
        FinishPolygon(point);
        return;
    }
    update(Bounds(m_ptStart, m_ptEnd));
    lassoTrail_.push_back(point);
    m_ptStart = m_ptEnd = m_ptPrev = point;
    m_points.push_back(ClientToCanvas(point.x, point.y));
    update(Bounds(point, point));
}

bool CImageObjectView::FinishPolygon(POINT)
{
    EndFeedback();
    lassoTrail_.clear();
    update();
    if (m_points.size() < 2)
        return false;
    SettleAdjustmentForTool();
    SelectPolygon(GetSelectionMode());
    update();
    return true;
}

// The lasso's outline and the path being drawn live in the view's own tool record, beside an
// adjustment's while one holds the engine's tool; the record an adjustment holds is left alone.
static ToolRecord* OwnEngineToolUnlessAdjusting(CImageObjectView& view)
{
    if (ToolRecord* tool = view.ViewsEngineTool())
        return tool;
    return AnyAdjustmentHoldsARecord() ? nullptr : view.OwnEngineTool();
}

void CImageObjectView::SelectionToolRButtonDown(unsigned flags, POINT point)
{
    ToolRecord* tool = OwnEngineToolUnlessAdjusting(*this);
    if (m_nTool == 45 && tool && !LassoSelectIsClosed(tool)) {
        if (LassoSelectCanClose(tool))
            ToolWillChange(tool, this);
        if (LassoSelectClose(tool)) {
            ToolEvent event;
            event.x = point.x, event.y = point.y;
            event.state = flags;
            LassoSelectFinish(tool, &event, this);
        }
    } else if (m_nTool == 26 && tool) {
        if (BezierCanClose(tool))
            ToolWillChange(tool, this);
        BezierSelectClose(tool);
    } else if (m_nTool == 14 && m_bFeedback) {
        FinishPolygon(point);
    }
}

bool CImageObjectView::SelectionToolDblClk(unsigned flags, POINT point)
{
    ToolRecord* tool = OwnEngineToolUnlessAdjusting(*this);
    if (m_nTool == 14)
        return m_bFeedback && FinishPolygon(point);
    if (m_nTool == 45 && tool) {
        if (LassoSelectCanClose(tool))
            ToolWillChange(tool, this);
        if (!LassoSelectIsClosed(tool) && LassoSelectClose(tool)) {
            ToolEvent event;
            event.x = point.x, event.y = point.y;
            event.state = flags;
            LassoSelectFinish(tool, &event, this);
            return true;
        }
        ToolControl(tool, kToolHalt, this);
        return false;
    }
    if (m_nTool == 26 && tool) {
        // A curve without an outline, or a single click, cannot be closed.
        if (!BezierHasOutline(tool) || BezierIsSingleClick(tool)) {
            ToolControl(tool, kToolHalt, this);
            return false;
        }
        if (BezierCanClose(tool))
            ToolWillChange(tool, this);
        BezierSelectClose(tool);
        return true;
    }
    return false;
}

void CImageObjectView::DrawSelectionFeedback(QPainter& dc)
{
    const bool polygon = m_nTool == 14 && m_bFeedback;
    const bool freehand = m_nTool == 12 && m_bDragging;
    if ((!polygon && !freehand) || lassoTrail_.empty())
        return;
    // Drawn by inversion, as the lines always were, so they show on any colour.
    dc.save();
    dc.setCompositionMode(QPainter::RasterOp_NotDestination);
    dc.setPen(QPen(Qt::black, 1));
    dc.setBrush(Qt::NoBrush);
    if (freehand) {
        for (const POINT& each : lassoTrail_)
            dc.drawPoint(each.x, each.y);
    } else {
        const float s = m_fScale;
        const float d = s > 1 ? -1.0f : 0.0f;
        auto at = [s, d](POINT p) {
            return QPoint(static_cast<int>(p.x + d + s * 0.5f), static_cast<int>(p.y + d + s * 0.5f));
        };
        for (std::size_t i = 1; i < lassoTrail_.size(); ++i)
            dc.drawLine(at(lassoTrail_[i - 1]), at(lassoTrail_[i]));
        if (m_ptEnd.x != m_ptStart.x || m_ptEnd.y != m_ptStart.y)
            dc.drawLine(at(m_ptStart), at(m_ptEnd));
    }
    dc.restore();
}

} // namespace engine
