// The editing view's guides: drawn over the picture with the two-colour guide pen, found under
// the mouse, snapped to; the guide commands, the idle redraw, and the view's answers to the
// document's interactive tools.
#include "engine/document/CImageDoc.h"
#include "engine/document/TextLayers.h"
#include "engine/document/ToolViewServices.h"
#include "engine/res/resource.h"
#include "engine/ui/CDockChildWnd.h"
#include "engine/ui/CImageObjectView.h"
#include "engine/ui/CTwoColorLine.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Draws, finds and snaps to the document's guides, working in client coordinates so that
// tolerances are in screen pixels at every zoom. Guides belong to the document, while the show and
// snap switches and the highlighted guide belong to the view. DrawGuide only records the highlight
// and asks for a repaint; the painting happens in DrawGuides. The document's tools reach all this
// through EditingViewToolServices, which has to be registered by InstallToolViewServices. A
// position of -1 marks a guide to be passed over, and orientation 1 means vertical.
constexpr platform::COLORREF kGuideColour = platform::RGB(0, 127, 255);
constexpr platform::COLORREF kHighlightedGuideColour = platform::RGB(255, 0, 0);
constexpr int kGuideDashes[4] = { 30, 20, 30, 20 };
// In client pixels and exclusive: at scale 2 a guide is caught from less than 2.5 picture pixels
// away.
constexpr double kSnapDistance = 5;

// The guide's line position in client coordinates, along x for a vertical guide and along y
// for a horizontal one.
double GuideClientPosition(const CImageObjectView& view, const CImageDoc::Guide& guide)
{
    const bool vertical = guide.orientation == 1;
    // Scale first, then take off the scroll and add the origin: position 100 at scale 2, scroll 30
    // and origin 10 gives 200 - 30 + 10 = 180. The result stays fractional, so hit tests are not
    // rounded.
    return static_cast<double>(view.m_fScale) * guide.position - (vertical ? view.m_ptScroll.x : view.m_ptScroll.y)
        + (vertical ? view.m_ptOrigin.x : view.m_ptOrigin.y);
}

void PaintGuide(CImageObjectView& view, QPainter& dc, const CImageDoc::Guide& guide, bool highlighted)
{
    if (guide.position == -1)
        return;
    const CImageDoc& doc = view.GetDocument();
    const platform::POINT topLeft = view.LayerToClient(0, 0, nullptr);
    const platform::POINT bottomRight = view.LayerToClient(doc.canvasWidth, doc.canvasHeight, nullptr);
    // The line is cut to the part of the canvas inside the view. With a view 800 wide and the
    // canvas ending at 1200, a horizontal guide stops at 800.
    const int left = std::max(0, topLeft.x), top = std::max(0, topLeft.y);
    const int right = std::min(view.width(), bottomRight.x), bottom = std::min(view.height(), bottomRight.y);
    // The painter is shared with the caller, so its pen is put back after the guide is drawn.
    const QPen before = dc.pen();
    CTwoColorLine line(&dc, highlighted ? kHighlightedGuideColour : kGuideColour, platform::RGB(0, 0, 0), 1,
        kGuideDashes, CTwoColorLine::ScreenPixelsPerMm(&view));
    if (guide.orientation == 1) {
        const int x = view.LayerToClient(guide.position, 0, nullptr).x;
        line.MoveTo(x, top);
        line.LineTo(x, bottom);
    } else {
        const int y = view.LayerToClient(0, guide.position, nullptr).y;
        line.MoveTo(left, y);
        line.LineTo(right, y);
    }
    dc.setPen(before);
}

// The editing view's answers to the move and crop tools.
class EditingViewToolServices final : public ToolViewServices {
public:
    platform::RECT ClientRect(CImageObjectView* view) override
    {
        // A null view is accepted by every method here; this one then gives an empty rectangle.
        return view ? platform::RECT { 0, 0, view->width(), view->height() } : platform::RECT {};
    }
    CImageDoc::Guide* HitTestGuide(CImageObjectView* view, double x, double y) override
    {
        return view ? view->HitTestGuide(x, y) : nullptr;
    }
    void DrawGuide(CImageObjectView* view, CImageDoc::Guide* guide, bool highlighted) override
    {
        if (view)
            view->DrawGuide(guide, highlighted);
    }
    // Reports the snap switch alone. SnapPointToGuides also wants the guides to be shown.
    bool SnapsToGuides(CImageObjectView* view) override { return view && view->m_bSnapToGuides; }
    void SnapRectToGuides(
        CImageObjectView* view, double x1, double y1, double x2, double y2, double* x, double* y) override
    {
        // Without a view the corner comes back unmoved, so the outputs are set on both paths.
        if (view)
            view->SnapRectToGuides(x1, y1, x2, y2, x, y);
        else
            *x = x1, *y = y1;
    }
    // The move tool's arrow keys: the same move as the one-pixel move commands.
    void Nudge(CImageObjectView* view, int layerDx, int layerDy, int selectionDx, int selectionDy) override
    {
        if (view)
            view->MoveSelectionOrLayer(layerDx, layerDy, selectionDx, selectionDy);
    }
    void RedrawImage(CImageObjectView* view) override
    {
        if (view)
            view->GetDocument().RedrawImageView(false);
    }
};

} // namespace

void CImageObjectView::InstallToolViewServices()
{
    // One object without state serves all views, since each call names its view. Being static, it
    // outlives this call, and the registered pointer stays valid; installing again registers the
    // same object.
    static EditingViewToolServices services;
    SetToolViewServices(&services);
}

void CImageObjectView::InvalidateGuide(const CImageDoc::Guide* guide)
{
    if (!guide || guide->position == -1)
        return;
    // Only a strip one pixel thick is marked, but over the full height or width of the view. It is
    // computed from the current position, so a guide being moved needs one call before the move
    // and one after.
    if (guide->orientation == 1)
        update(QRect(LayerToClient(guide->position, 0, nullptr).x, 0, 1, height()));
    else
        update(QRect(0, LayerToClient(0, guide->position, nullptr).y, width(), 1));
}

void CImageObjectView::DrawGuide(CImageDoc::Guide* guide, bool highlighted)
{
    if (!guide)
        return;
    // Turning the highlight off clears it only if this guide holds it, so a late call for one
    // guide cannot remove the highlight of another.
    if (highlighted)
        highlightedGuide_ = guide;
    else if (highlightedGuide_ == guide)
        highlightedGuide_ = nullptr;
    InvalidateGuide(guide);
}

void CImageObjectView::DrawGuides(QPainter& dc)
{
    if (!m_bShowGuides)
        return;
    // The highlighted guide is only compared with the listed ones, never followed: it may have
    // been removed since.
    for (const CImageDoc::Guide* guide : GetDocument().guides)
        if (guide)
            PaintGuide(*this, dc, *guide, guide == highlightedGuide_);
}

CImageDoc::Guide* CImageObjectView::HitTestGuide(double x, double y) const
{
    // The first guide in list order within reach wins, even if a later one is nearer. A guide
    // exactly 5 pixels away is missed.
    for (CImageDoc::Guide* guide : GetDocument().guides) {
        if (!guide || guide->position == -1)
            continue;
        const double g = GuideClientPosition(*this, *guide);
        const double at = guide->orientation == 1 ? x : y;
        if (at - kSnapDistance < g && g < at + kSnapDistance)
            return guide;
    }
    return nullptr;
}

bool CImageObjectView::SnapPointToGuides(double x, double y, double* outX, double* outY) const
{
    *outX = x, *outY = y;
    // The outputs already hold the input point, so callers can use them even when the result is
    // false.
    if (!m_bShowGuides || !m_bSnapToGuides)
        return false;
    bool snapped = false;
    // The axes are judged apart, so a point can snap to a vertical and a horizontal guide in one
    // call.
    int nearestX = static_cast<int>(kSnapDistance), nearestY = static_cast<int>(kSnapDistance);
    for (const CImageDoc::Guide* guide : GetDocument().guides) {
        if (!guide || guide->position == -1)
            continue;
        const double g = GuideClientPosition(*this, *guide);
        const bool vertical = guide->orientation == 1;
        const double from = vertical ? x : y;
        if (!(from - kSnapDistance < g && g < from + kSnapDistance))
            continue;
        // Distances are compared as whole pixels: 4.6 becomes 4, which beats the starting 5, but a
        // later guide at 4.2 is also 4 and does not replace it. On a tie the earlier guide stays.
        const int distance = static_cast<int>(std::fabs(g - from));
        int& nearest = vertical ? nearestX : nearestY;
        if (distance >= nearest)
            continue;
        nearest = distance;
        (vertical ? *outX : *outY) = g;
        snapped = true;
    }
    return snapped;
}

void CImageObjectView::SnapRectToGuides(double x1, double y1, double x2, double y2, double* outX, double* outY) const
{
    *outX = x1, *outY = y1;
    double ax = 0, ay = 0, bx = 0, by = 0;
    const bool first = SnapPointToGuides(x1, y1, &ax, &ay);
    const bool second = SnapPointToGuides(x2, y2, &bx, &by);
    if (!first && !second)
        return;
    // The corner x1, y1 has priority. If only the opposite side snaps, the rectangle is shifted by
    // the same amount and keeps its size: x1 = 100, x2 = 200 and a guide at 203 give bx - x2 = 3,
    // so *outX is 103. This relies on SnapPointToGuides returning its input on an axis that did
    // not snap.
    if (ax != x1)
        *outX = ax;
    else if (bx != x2)
        *outX = x1 + (bx - x2);
    if (ay != y1)
        *outY = ay;
    else if (by != y2)
        *outY = y1 + (by - y2);
}

bool CImageObjectView::OnGuideCommand(unsigned id)
{
    if (id == res::ID_VIEW_GUIDES) {
        m_bShowGuides = !m_bShowGuides;
        GetDocument().UpdateAllViews(kHintRedrawImageView, nullptr);
        update();
        return true;
    }
    if (id == res::ID_VIEW_SNAP_TO_GUIDES) {
        // Nothing drawn here depends on this switch, so no repaint is asked for.
        m_bSnapToGuides = !m_bSnapToGuides;
        return true;
    }
    if (id == res::ID_VIEW_RULERS) {
        // The rulers belong to the parent frame, and they are refreshed only when ToggleRulers
        // returns true. Without a frame the command still counts as handled.
        if (CDockChildWnd* frame = GetParentFrame(); frame && frame->ToggleRulers())
            RefreshRulers();
        return true;
    }
    return false;
}

bool CImageObjectView::OnUpdateGuideCommand(unsigned id, bool* checked, bool* enabled) const
{
    *enabled = true;
    if (id == res::ID_VIEW_GUIDES)
        *checked = m_bShowGuides != 0;
    else if (id == res::ID_VIEW_SNAP_TO_GUIDES)
        *checked = m_bSnapToGuides != 0;
    else if (id == res::ID_VIEW_RULERS) {
        // With no parent frame the item is shown unchecked.
        const CDockChildWnd* frame = GetParentFrame();
        *checked = frame && frame->rulersVisible();
    } else
        return false;
    return true;
}

bool CImageObjectView::OnIdleUpdate()
{
    // The Text window belongs to the text tool: it closes once another tool is current.
    if (m_nTool != 11)
        if (TextLayerEditor* editor = GetTextLayerEditor())
            editor->CloseTextDialog(GetDocument());
    if (m_bRedrawOnIdle) {
        // Cleared before the views are told, so a redraw requested during the update is kept for
        // the next idle pass.
        m_bRedrawOnIdle = 0;
        GetDocument().UpdateAllViews(kHintRedrawImageView, nullptr);
        return true;
    }
    return m_nTool != 11;
}

} // namespace engine
