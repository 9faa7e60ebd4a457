// The image-map view's mouse tools: select and move, the shape tools and the polygon tool. One
// gesture at a time, so their state is shared.
#include "engine/document/CImageDoc.h"
#include "engine/document/DrawObj.h"
#include "engine/document/DrawToolState.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace engine {

using platform::LONG;

namespace {

// None also means that the mouse is merely hovering. The shape and polygon tools set Size
// themselves, so their drawing runs through the select tool's move code.
enum class SelectMode { None, NetSelect, Move, Size };

// Shared by the tools because they hand events to one another: a press in a shape tool fills this
// in, and the select tool reads it on the following moves.
struct GestureState {
    SelectMode mode = SelectMode::None;
    // Meaningful in Size mode. For a polygon being drawn it equals the point count, so it stands
    // for the newest point.
    int handle = 0;
    // The press point in client coordinates. It anchors the net rectangle and tells a click from a
    // drag on release.
    POINT down {};
    POINT last {};
    // The previous mouse position in image coordinates. Moves are measured from it, so they stay
    // right in image units whatever the view's scale.
    POINT lastImage {};
    unsigned downFlags = 0;
    RECT focus {};
    bool focusShown = false;
    // The polygon being drawn and the view it is drawn in.
    CDrawPoly* polygon = nullptr;
    DrawObjView* polygonView = nullptr;
};
GestureState gesture;

// The list is a local static so that it exists when the first tool registers during static
// initialisation. Being complete before that tool is, it is also destroyed after it, so the
// destructors can still erase from it.
std::vector<CDrawTool*>& toolList()
{
    static std::vector<CDrawTool*> tools;
    return tools;
}

bool samePoint(POINT a, POINT b) { return a.x == b.x && a.y == b.y; }

// Puts the corners in order whichever way the mouse went: a press at (40, 10) dragged to (15, 30)
// gives left 15, top 10, right 40, bottom 30.
RECT spanOf(POINT a, POINT b)
{
    return RECT { std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y) };
}

// Relies on a second drawing of the same rectangle taking it off the screen. The old one is
// therefore redrawn from the stored copy before that copy is replaced.
void showFocus(DrawObjView& view, const RECT& rect)
{
    if (gesture.focusShown)
        view.DrawFocusRect(gesture.focus);
    gesture.focus = rect;
    view.DrawFocusRect(rect);
    gesture.focusShown = true;
}

void hideFocus(DrawObjView& view)
{
    if (gesture.focusShown)
        view.DrawFocusRect(gesture.focus);
    gesture.focusShown = false;
}

// Takes an area out of the document and deletes it, repainting where it was.
void discardArea(DrawObjView& view, CDrawObj* area)
{
    // The position has to be read before the area is deleted. The margin of 6 is added after the
    // conversion, so it is in client units: 10 to 50 becomes 4 to 56.
    RECT client = view.ImageToClient(area->GetPosition());
    client.left -= 6, client.top -= 6, client.right += 6, client.bottom += 6;
    if (CImageDoc* doc = view.GetMapDocument())
        doc->RemoveDrawObject(area);
    // The view lets go of the area before Remove deletes it, so its selection holds no dangling
    // pointer when the repaint comes.
    view.ForgetArea(area);
    area->Remove();
    view.InvalidateClientRect(client);
}

class CSelectTool : public CDrawTool {
public:
    CSelectTool() : CDrawTool(kDrawSelect) {}

    // Tries three things in order: a handle of the single selected area, then an area under the
    // mouse, then a net over empty ground. Handles come first so that one lying over another area
    // can still be gripped.
    void OnLButtonDown(DrawObjView& view, unsigned flags, POINT point) override
    {
        const POINT local = view.ClientToImage(point);
        gesture.mode = SelectMode::None;
        const auto& selection = view.Selection();
        if (selection.size() == 1) {
            const int handle = selection.front()->HitTest(local, &view, true);
            if (handle) {
                gesture.mode = SelectMode::Size;
                gesture.handle = handle;
            }
        }
        CImageDoc* doc = view.GetMapDocument();
        if (gesture.mode == SelectMode::None && doc) {
            if (CDrawObj* area = doc->HitTestDrawObject(local)) {
                gesture.mode = SelectMode::Move;
                // Pressing an area that is already selected leaves the selection alone, otherwise
                // a group could not be dragged by one of its members.
                if (!view.IsSelected(area))
                    view.SelectArea(area, (flags & kDrawKeyShift) != 0);
                if (flags & kDrawKeyCtrl)
                    view.DuplicateSelection();
            }
        }
        if (gesture.mode == SelectMode::None) {
            if (!(flags & kDrawKeyShift))
                view.SelectArea(nullptr, false);
            gesture.mode = SelectMode::NetSelect;
            // Clears any leftover flag first, or showFocus would redraw an old rectangle and leave
            // it on the screen.
            gesture.focusShown = false;
            showFocus(view, spanOf(point, point));
        }
        gesture.lastImage = local;
        // The base call takes the mouse capture and stores the press point. Without the capture,
        // the moves and the release would be treated as hovering.
        CDrawTool::OnLButtonDown(view, flags, point);
    }

    void OnLButtonDblClk(DrawObjView& view, unsigned flags, POINT point) override
    {
        if (flags & kDrawKeyShift) {
            CImageDoc* doc = view.GetMapDocument();
            if (CDrawObj* area = doc ? doc->HitTestDrawObject(view.ClientToImage(point)) : nullptr)
                if (view.IsSelected(area))
                    view.DeselectArea(area);
        } else if (view.Selection().size() == 1) {
            view.PostCommand(43501);
        }
        CDrawTool::OnLButtonDblClk(view, flags, point);
    }

    void OnLButtonUp(DrawObjView& view, unsigned flags, POINT point) override
    {
        if (view.HasCapture()) {
            // The net is taken off the screen before the selection changes. Its rectangle is built
            // from the press and release points, both in client coordinates.
            if (gesture.mode == SelectMode::NetSelect) {
                hideFocus(view);
                view.SelectAreasInRect(spanOf(gesture.down, point), true);
            } else if (gesture.mode != SelectMode::None) {
                if (CImageDoc* doc = view.GetMapDocument())
                    doc->UpdateAllViews(kHintRepaintNow, nullptr);
            }
        }
        CDrawTool::OnLButtonUp(view, flags, point);
    }

    void OnMouseMove(DrawObjView& view, unsigned flags, POINT point) override
    {
        // Without capture no drag is running, so this just picks a cursor: that of the handle
        // under the mouse when one area is selected.
        if (!view.HasCapture()) {
            const auto& selection = view.Selection();
            if (gesture.mode == SelectMode::None && selection.size() == 1) {
                const int handle = selection.front()->HitTest(view.ClientToImage(point), &view, true);
                if (handle) {
                    view.SetDrawCursor(selection.front()->GetHandleCursor(handle));
                    return;
                }
            }
            // Shape tools forward their moves here after setting their own cursor. The base call
            // would replace it with the arrow, so it is made just for the select tool.
            if (CurrentDrawShape == kDrawSelect)
                CDrawTool::OnMouseMove(view, flags, point);
            return;
        }
        const POINT local = view.ClientToImage(point);
        switch (gesture.mode) {
        case SelectMode::NetSelect:
            showFocus(view, spanOf(gesture.down, point));
            break;
        case SelectMode::Move: {
            // The step since the previous move, not since the press: from image x 100 to 107 gives
            // 7, and lastImage then becomes 107. Measuring from the press would add the earlier
            // steps again.
            const LONG dx = local.x - gesture.lastImage.x, dy = local.y - gesture.lastImage.y;
            // Works on a copy, so a change to the view's selection while the areas move cannot
            // invalidate the loop.
            const std::vector<CDrawObj*> selection = view.Selection();
            for (CDrawObj* area : selection) {
                RECT p = area->GetPosition();
                p.left += dx, p.right += dx, p.top += dy, p.bottom += dy;
                area->MoveTo(p, &view);
            }
            break;
        }
        // Resizing passes the absolute image position, not a step. It returns early so that the
        // arrow does not replace the handle's cursor, and therefore stores both last positions
        // itself.
        case SelectMode::Size: {
            const std::vector<CDrawObj*> selection = view.Selection();
            for (CDrawObj* area : selection)
                area->MoveHandleTo(gesture.handle, local, &view);
            if (!selection.empty())
                view.SetDrawCursor(selection.front()->GetHandleCursor(gesture.handle));
            gesture.last = point;
            gesture.lastImage = local;
            return;
        }
        default: break;
        }
        gesture.lastImage = local;
        if (CurrentDrawShape == kDrawSelect)
            CDrawTool::OnMouseMove(view, flags, point);
        else
            gesture.last = point;
    }
};

// Rectangles, circles and the other box shapes: a new area sized from its first corner.
class CRectTool : public CDrawTool {
public:
    explicit CRectTool(int shape) : CDrawTool(shape) {}

    void OnLButtonDown(DrawObjView& view, unsigned flags, POINT point) override
    {
        CDrawTool::OnLButtonDown(view, flags, point);
        CImageDoc* doc = view.GetMapDocument();
        if (!doc)
            return;
        const POINT local = view.ClientToImage(point);
        // The area starts empty, with both corners on the press point, and enters the document at
        // once. A release on the same point takes it out again.
        auto* area = new CDrawRect(RECT { local.x, local.y, local.x, local.y });
        switch (m_drawShape) {
        case kDrawLine: area->m_nShape = CDrawRect::kLine; break;
        case kDrawRoundRect: area->m_nShape = CDrawRect::kRoundRectangle; break;
        case kDrawEllipse: area->m_nShape = CDrawRect::kEllipse; break;
        case kDrawArrow:
            area->m_nShape = CDrawRect::kArrowLine;
            area->m_logbrush.lbColor = 0;
            break;
        case kDrawCircle: area->m_nShape = CDrawRect::kCircle; break;
        default: area->m_nShape = CDrawRect::kRectangle; break;
        }
        doc->AddDrawObject(area);
        // Makes the new area the whole selection. The select tool resizes whatever is selected,
        // and the release looks for the new area there.
        view.SelectArea(area, false);
        // Sized by the corner that follows the mouse: the press point stays where it is, so an
        // area drawn towards the top left keeps its corners in drawing order.
        gesture.mode = SelectMode::Size;
        gesture.handle = 5;
        gesture.lastImage = local;
    }

    void OnLButtonDblClk(DrawObjView&, unsigned, POINT) override {}

    void OnLButtonUp(DrawObjView& view, unsigned flags, POINT point) override
    {
        // The cast holds because selectTool is the tool registered for kDrawSelect. It is called
        // directly so that its whole press and release can be replayed for a click.
        CSelectTool& select = static_cast<CSelectTool&>(*FindDrawTool(kDrawSelect));
        if (samePoint(point, gesture.down)) {
            // A click draws nothing: the empty area goes and the click selects instead.
            if (!view.Selection().empty()) {
                CDrawObj* made = view.Selection().back();
                if (CImageDoc* doc = view.GetMapDocument())
                    doc->RemoveDrawObject(made);
                view.ForgetArea(made);
                made->Remove();
            }
            // The replayed press takes the capture, which the replayed release needs to do its
            // work. Both use the same point, so the base release also makes the select tool
            // current.
            select.OnLButtonDown(view, flags, point);
            select.OnLButtonUp(view, flags, point);
            return;
        }
        // Ends the drag and repaints the views. The points differ here, so the shape tool stays
        // current for another area.
        select.OnLButtonUp(view, flags, point);
        if (m_drawShape != kDrawRectangle && m_drawShape != kDrawCircle)
            return;
        const auto& selection = view.Selection();
        if (selection.size() != 1)
            return;
        auto* area = dynamic_cast<CDrawRect*>(selection.front());
        if (!area || !area->m_link[ImageMapAreaLink::kUrl].empty())
            return;
        // A new rectangle stays without a link; a new circle is kept only with one. A kept area
        // joins the map list, as a finished polygon does.
        if (!view.RunAreaSheet(area, false) && m_drawShape == kDrawCircle)
            discardArea(view, area);
        else
            view.RefreshToolPanels();
    }

    void OnMouseMove(DrawObjView& view, unsigned flags, POINT point) override
    {
        view.SetDrawCursor(DrawCursor::Cross);
        FindDrawTool(kDrawSelect)->OnMouseMove(view, flags, point);
    }
};

// Draws across several presses. The last point is provisional and follows the mouse through Size
// mode until the next press fixes it and adds another.
class CPolyTool : public CDrawTool {
public:
    CPolyTool() : CDrawTool(kDrawPolygon) {}

    void OnLButtonDown(DrawObjView& view, unsigned flags, POINT point) override
    {
        CImageDoc* doc = view.GetMapDocument();
        if (!doc)
            return;
        POINT local = view.ClientToImage(point);
        // A polygon left open in another view stays there as it is; this press starts one here.
        if (gesture.polygon && gesture.polygonView != &view) {
            gesture.polygonView->ReleaseCapture();
            gesture.polygon = nullptr;
            gesture.polygonView = nullptr;
        }
        CDrawTool::OnLButtonDown(view, flags, point);
        if (!gesture.polygon) {
            gesture.polygon = new CDrawPoly(RECT { local.x, local.y, local.x, local.y });
            gesture.polygonView = &view;
            doc->AddDrawObject(gesture.polygon);
            view.SelectArea(gesture.polygon, false);
            // The first press adds two points, this one and the provisional one below: a press at
            // (50, 40) gives (50, 40) and (51, 40), with handle 2.
            gesture.polygon->AddPoint(local, &view);
        } else if (samePoint(local, gesture.polygon->GetPoint(0))) {
            // Closed on its first point.
            view.ReleaseCapture();
            // The shared pointer is cleared before any deletion, so the gesture does not keep a
            // pointer to a deleted polygon.
            CDrawPoly* polygon = std::exchange(gesture.polygon, nullptr);
            gesture.polygonView = nullptr;
            // Drops the provisional point, which followed the mouse back to the start: A, B, C, A
            // becomes A, B, C. Two presses on one spot leave a single point, and that polygon is
            // removed.
            polygon->DropLastPoint();
            if (polygon->PointCount() <= 1) {
                doc->RemoveDrawObject(polygon);
                view.ForgetArea(polygon);
                polygon->Remove();
            } else {
                view.InvalidateArea(polygon);
            }
            gesture.mode = SelectMode::None;
            CurrentDrawShape = kDrawSelect;
            return;
        }
        // Neighbouring points must differ.
        local.x += 1;
        gesture.polygon->AddPoint(local, &view);
        gesture.mode = SelectMode::Size;
        gesture.handle = gesture.polygon->PointCount();
        gesture.lastImage = local;
    }

    void OnLButtonDblClk(DrawObjView& view, unsigned, POINT) override
    {
        view.ReleaseCapture();
        // Taken only if it belongs to this view, and before the shared state is cleared. The tool
        // goes back to select even when there was no polygon.
        CDrawPoly* polygon = gesture.polygonView == &view ? gesture.polygon : nullptr;
        gesture.polygon = nullptr;
        gesture.polygonView = nullptr;
        gesture.mode = SelectMode::None;
        CurrentDrawShape = kDrawSelect;
        if (!polygon)
            return;
        const int count = polygon->PointCount();
        if (count > 2) {
            const POINT a = polygon->GetPoint(count - 2), b = polygon->GetPoint(count - 1);
            // The first press of the double-click leaves its point and the provisional one beside
            // it, such as (80, 60) and (81, 60). The extra one goes, unless that would leave fewer
            // than two points.
            if (samePoint(a, b) || (a.y == b.y && std::abs(a.x - b.x) == 1))
                polygon->DropLastPoint();
        }
        const auto& selection = view.Selection();
        auto* selected = selection.size() == 1 ? dynamic_cast<CDrawPoly*>(selection.front()) : nullptr;
        if (!selected || !selected->m_link[ImageMapAreaLink::kUrl].empty())
            return;
        if (view.RunAreaSheet(selected, false))
            view.RefreshToolPanels();
        else
            discardArea(view, selected);
    }

    // Deliberately empty: the base release would drop the capture and the Size mode, and the
    // provisional point would stop following the mouse between presses.
    void OnLButtonUp(DrawObjView&, unsigned, POINT) override {}

    void OnMouseMove(DrawObjView& view, unsigned flags, POINT point) override
    {
        // Dragging with the button down draws freehand, adding points along the way. The handle
        // moves on to the newest point, so plain moves after the release carry that one.
        if (gesture.polygon && gesture.polygonView == &view && (flags & kDrawKeyButton)) {
            gesture.polygon->AddPoint(view.ClientToImage(point), &view);
            gesture.handle = gesture.polygon->PointCount();
            gesture.last = point;
            view.SetDrawCursor(DrawCursor::Polygon);
            return;
        }
        view.SetDrawCursor(DrawCursor::Cross);
        FindDrawTool(kDrawSelect)->OnMouseMove(view, flags, point);
    }

    void OnCancel(DrawObjView& view) override
    {
        CDrawTool::OnCancel(view);
        gesture.polygon = nullptr;
        gesture.polygonView = nullptr;
    }
};

// Constructing these objects registers them. Lookup goes by shape, so their order here does not
// matter.
CSelectTool selectTool;
CRectTool lineTool(kDrawLine);
CRectTool rectTool(kDrawRectangle);
CRectTool roundRectTool(kDrawRoundRect);
CRectTool ellipseTool(kDrawEllipse);
CRectTool arrowTool(kDrawArrow);
CRectTool circleTool(kDrawCircle);
CPolyTool polyTool;

} // namespace

CDrawTool::CDrawTool(int shape) : m_drawShape(shape)
{
    toolList().push_back(this);
}

CDrawTool::~CDrawTool()
{
    auto& tools = toolList();
    tools.erase(std::remove(tools.begin(), tools.end(), this), tools.end());
}

void CDrawTool::OnLButtonDown(DrawObjView& view, unsigned flags, POINT point)
{
    view.SetCapture();
    gesture.downFlags = flags;
    gesture.down = point;
    gesture.last = point;
}

void CDrawTool::OnLButtonDblClk(DrawObjView&, unsigned, POINT) {}

// A release on the press point counts as a click and brings back the select tool; after a drag the
// current tool stays.
void CDrawTool::OnLButtonUp(DrawObjView& view, unsigned, POINT point)
{
    view.ReleaseCapture();
    if (samePoint(point, gesture.down))
        CurrentDrawShape = kDrawSelect;
    gesture.mode = SelectMode::None;
}

void CDrawTool::OnMouseMove(DrawObjView& view, unsigned, POINT point)
{
    gesture.last = point;
    view.SetDrawCursor(DrawCursor::Arrow);
}

void CDrawTool::OnCancel(DrawObjView& view)
{
    view.CancelGesture();
    if (gesture.focusShown)
        hideFocus(view);
    gesture.mode = SelectMode::None;
    CurrentDrawShape = kDrawSelect;
}

// Returns null for a shape without a tool. The shape and polygon tools use the result for
// kDrawSelect unchecked, so selectTool must stay registered while they run.
CDrawTool* FindDrawTool(int shape)
{
    for (CDrawTool* tool : toolList())
        if (tool->m_drawShape == shape)
            return tool;
    return nullptr;
}

// Resets the state alone: it does not release the capture, erase a focus rectangle on the screen
// or delete a polygon being drawn.
void ResetDrawTools()
{
    gesture = GestureState {};
}

void ForgetDrawToolArea(const CDrawObj* area)
{
    // The null test matters: with no polygon being drawn, a null area would equal the stored
    // pointer and end some other gesture. The area is compared by address and not read.
    if (!area || area != gesture.polygon)
        return;
    // The polygon being drawn went (Delete, the map list's delete): its drawing ends, and the
    // polygon tool stays current for the next one.
    if (gesture.polygonView)
        gesture.polygonView->ReleaseCapture();
    gesture.polygon = nullptr;
    gesture.polygonView = nullptr;
    gesture.mode = SelectMode::None;
}

} // namespace engine
