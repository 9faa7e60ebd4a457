// The image-map areas: geometry, hit tests, drawing, their stored form and the document's list.
#include "engine/document/DrawObj.h"

#include "engine/document/DrawToolState.h"

#include "engine/document/CImageDoc.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace engine {

using platform::ArchiveException;
using platform::CArchive;
using platform::LONG;

TESS_IMPLEMENT_SERIAL(CDrawObj, CObject, 0)
TESS_IMPLEMENT_SERIAL(CDrawRect, CDrawObj, 0)
TESS_IMPLEMENT_SERIAL(CDrawPoly, CDrawObj, 0)

namespace {

// Stored values beyond these come from no picture: the form is refused.
constexpr std::int32_t kLargestCoordinate = 1 << 20;
constexpr std::int32_t kLargestPenWidth = 1000;
constexpr std::int32_t kLargestArrowSize = 1000;

[[noreturn]] void refuse(const char* what)
{
    throw ArchiveException(ArchiveException::generic, what);
}

std::int32_t readCoordinate(CArchive& ar)
{
    std::int32_t v = 0;
    ar >> v;
    if (v < -kLargestCoordinate || v > kLargestCoordinate)
        refuse("image map: coordinate beyond any picture");
    return v;
}

std::int16_t readShort(CArchive& ar)
{
    std::int16_t v = 0;
    ar >> v;
    return v;
}

bool samePoint(POINT a, POINT b) { return a.x == b.x && a.y == b.y; }
bool sameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

RECT normalized(RECT r)
{
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    return r;
}

bool overlap(const RECT& a, const RECT& b)
{
    return std::max(a.left, b.left) < std::min(a.right, b.right) && std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

struct Vec {
    double x, y;
};

bool pointInPolygon(const std::vector<Vec>& poly, Vec p)
{
    // Even-odd, as the alternate fill of the area's region.
    bool inside = false;
    for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const Vec a = poly[i], b = poly[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}

double cross(Vec o, Vec a, Vec b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

bool segmentsMeet(Vec a, Vec b, Vec c, Vec d)
{
    const double d1 = cross(c, d, a), d2 = cross(c, d, b), d3 = cross(a, b, c), d4 = cross(a, b, d);
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0)))
        return true;
    auto onSegment = [](Vec p, Vec q, Vec r) {
        return std::min(p.x, q.x) <= r.x && r.x <= std::max(p.x, q.x) && std::min(p.y, q.y) <= r.y
            && r.y <= std::max(p.y, q.y);
    };
    return (d1 == 0 && onSegment(c, d, a)) || (d2 == 0 && onSegment(c, d, b)) || (d3 == 0 && onSegment(a, b, c))
        || (d4 == 0 && onSegment(a, b, d));
}

// Whether a filled polygon (alternate fill) has any part inside the rectangle.
bool polygonMeetsRect(const std::vector<Vec>& poly, const RECT& rect)
{
    if (poly.size() < 3)
        return false;
    const RECT r = normalized(rect);
    const Vec corners[4] { { double(r.left), double(r.top) }, { double(r.right), double(r.top) },
        { double(r.right), double(r.bottom) }, { double(r.left), double(r.bottom) } };
    for (const Vec& p : poly)
        if (p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom)
            return true;
    for (const Vec& c : corners)
        if (pointInPolygon(poly, c))
            return true;
    for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++)
        for (int k = 0; k < 4; ++k)
            if (segmentsMeet(poly[j], poly[i], corners[k], corners[(k + 1) % 4]))
                return true;
    return false;
}

// Whether the ellipse inscribed in the box meets the rectangle: the rectangle's point nearest
// the centre lies in the ellipse (scaling the axes keeps the nearest point a clamp).
bool ellipseMeetsRect(const RECT& box, const RECT& rect)
{
    const RECT e = normalized(box), r = normalized(rect);
    const double a = (e.right - e.left) / 2.0, b = (e.bottom - e.top) / 2.0;
    if (a <= 0 || b <= 0)
        return false;
    const double cx = e.left + a, cy = e.top + b;
    const double px = std::clamp(cx, double(r.left), double(r.right));
    const double py = std::clamp(cy, double(r.top), double(r.bottom));
    const double dx = (px - cx) / a, dy = (py - cy) / b;
    return dx * dx + dy * dy < 1.0;
}

bool roundRectMeetsRect(const RECT& box, POINT roundness, const RECT& rect)
{
    const RECT e = normalized(box);
    const int rx = std::min<int>(std::abs(roundness.x) / 2, (e.right - e.left) / 2);
    const int ry = std::min<int>(std::abs(roundness.y) / 2, (e.bottom - e.top) / 2);
    // The cross of straight bands, then the four corner ellipses.
    if (overlap(RECT { e.left + rx, e.top, e.right - rx, e.bottom }, rect)
        || overlap(RECT { e.left, e.top + ry, e.right, e.bottom - ry }, rect))
        return true;
    const RECT corners[4] { { e.left, e.top, e.left + 2 * rx, e.top + 2 * ry },
        { e.right - 2 * rx, e.top, e.right, e.top + 2 * ry }, { e.left, e.bottom - 2 * ry, e.left + 2 * rx, e.bottom },
        { e.right - 2 * rx, e.bottom - 2 * ry, e.right, e.bottom } };
    for (const RECT& c : corners)
        if (ellipseMeetsRect(c, rect))
            return true;
    return false;
}

POINT offsetPoint(POINT p, double dx, double dy)
{
    return POINT { static_cast<LONG>(std::lround(p.x + dx)), static_cast<LONG>(std::lround(p.y + dy)) };
}

} // namespace

int CurrentDrawShape = kDrawSelect;

// ---- the view's defaults ----

RECT DrawObjView::ImageToClient(const RECT& rect)
{
    const POINT a = ImageToClient(POINT { rect.left, rect.top });
    const POINT b = ImageToClient(POINT { rect.right, rect.bottom });
    return normalized(RECT { a.x, a.y, b.x, b.y });
}

bool DrawObjView::IsSelected(const CDrawObj* area) const
{
    const auto& list = Selection();
    return std::find(list.begin(), list.end(), area) != list.end();
}

// ---- CDrawObj ----

CDrawObj::CDrawObj()
{
    m_logpen.lopnColor = GetEngineSettings().imageMapColor;
    m_logbrush.lbColor = platform::RGB(192, 255, 255);
}

CDrawObj::CDrawObj(const RECT& position) : CDrawObj()
{
    m_position = position;
}

CDrawObj::~CDrawObj()
{
    // Whatever road deletes an area, the tool drawing it lets go of it.
    ForgetDrawToolArea(this);
}

void CDrawObj::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << m_position.left << m_position.top << m_position.right << m_position.bottom;
        ar << static_cast<std::int16_t>(m_bPen);
        ar << m_logpen.lopnStyle << m_logpen.lopnWidth.x << m_logpen.lopnWidth.y << m_logpen.lopnColor;
        ar << static_cast<std::int16_t>(m_bBrush);
        ar << m_logbrush.lbStyle << m_logbrush.lbColor << m_logbrush.lbHatch;
        ar << static_cast<std::int16_t>(m_bDashed ? 1 : 0) << static_cast<std::int16_t>(m_nDashValue);
        return;
    }
    RECT position;
    position.left = readCoordinate(ar);
    position.top = readCoordinate(ar);
    position.right = readCoordinate(ar);
    position.bottom = readCoordinate(ar);
    const std::int16_t penOn = readShort(ar);
    LOGPEN pen;
    ar >> pen.lopnStyle >> pen.lopnWidth.x >> pen.lopnWidth.y >> pen.lopnColor;
    if (pen.lopnWidth.x < 0 || pen.lopnWidth.x > kLargestPenWidth || pen.lopnWidth.y < 0
        || pen.lopnWidth.y > kLargestPenWidth)
        refuse("image map: pen wider than any outline");
    const std::int16_t brushOn = readShort(ar);
    LOGBRUSH brush;
    ar >> brush.lbStyle >> brush.lbColor >> brush.lbHatch;
    const std::int16_t dashed = readShort(ar);
    const std::int16_t dashValue = readShort(ar);
    m_position = position;
    m_bPen = penOn;
    m_logpen = pen;
    m_bBrush = brushOn;
    m_logbrush = brush;
    m_bDashed = dashed ? 1 : 0;
    m_nDashValue = dashValue;
}

RECT CDrawObj::GetNormalizedPosition() const
{
    return normalized(m_position);
}

int CDrawObj::GetHandleCount() const
{
    return 8;
}

POINT CDrawObj::GetHandle(int handle) const
{
    const RECT& r = m_position;
    const LONG cx = r.left + (r.right - r.left) / 2, cy = r.top + (r.bottom - r.top) / 2;
    switch (handle) {
    case 1: return { r.left, r.top };
    case 2: return { cx, r.top };
    case 3: return { r.right, r.top };
    case 4: return { r.right, cy };
    case 5: return { r.right, r.bottom };
    case 6: return { cx, r.bottom };
    case 7: return { r.left, r.bottom };
    case 8: return { r.left, cy };
    default: return { r.left, r.top };
    }
}

DrawCursor CDrawObj::GetHandleCursor(int handle) const
{
    switch (handle) {
    case 1: case 5: return DrawCursor::SizeNWSE;
    case 2: case 6: return DrawCursor::SizeNS;
    case 3: case 7: return DrawCursor::SizeNESW;
    case 4: case 8: return DrawCursor::SizeWE;
    default: return DrawCursor::Arrow;
    }
}

void CDrawObj::Invalidate(DrawObjView* view)
{
    if (view)
        view->InvalidateArea(this);
    else if (m_pDocument)
        m_pDocument->UpdateAllViews(kHintArea, this);
}

void CDrawObj::SetLineColor(COLORREF colour)
{
    m_logpen.lopnColor = colour;
    Invalidate(nullptr);
    if (m_pDocument)
        m_pDocument->SetModifiedFlag();
}

void CDrawObj::SetFillColor(COLORREF colour)
{
    m_logbrush.lbColor = colour;
    Invalidate(nullptr);
    if (m_pDocument)
        m_pDocument->SetModifiedFlag();
}

int CDrawObj::dashPattern(int* lengths) const
{
    return BuildDashPattern(lengths, m_bDashed != 0, m_logpen.lopnWidth.x + 3, m_nDashValue);
}

void CDrawObj::Draw(AreaPainter& dc)
{
    // The base has no shape of its own: its box.
    dc.SetBrush(m_bBrush != 0, m_logbrush.lbColor);
    dc.SetPen(m_bPen != 0, m_logpen.lopnColor, m_logpen.lopnWidth.x);
    const RECT r = normalized(m_position);
    if (m_bBrush)
        dc.FillRect(r);
}

void CDrawObj::DrawTracker(AreaPainter& dc, int state)
{
    if (state != 1 && state != 2)
        return;
    for (int n = 1, count = GetHandleCount(); n <= count; ++n) {
        const POINT h = GetHandle(n);
        dc.InvertRect(RECT { h.x - 3, h.y - 3, h.x + 4, h.y + 4 });
    }
}

void CDrawObj::MoveTo(const RECT& position, DrawObjView* view)
{
    if (sameRect(position, m_position))
        return;
    Invalidate(view);
    m_position = position;
    Invalidate(view);
    if (m_pDocument)
        m_pDocument->SetModifiedFlag();
}

int CDrawObj::HitTest(POINT point, DrawObjView* view, bool selected) const
{
    if (selected) {
        const POINT at = view ? view->ImageToClient(point) : point;
        for (int n = 1, count = GetHandleCount(); n <= count; ++n) {
            const POINT h = view ? view->ImageToClient(GetHandle(n)) : GetHandle(n);
            if (at.x >= h.x - 3 && at.x < h.x + 4 && at.y >= h.y - 3 && at.y < h.y + 4)
                return n;
        }
        return 0;
    }
    const RECT r = normalized(m_position);
    return point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom ? 1 : 0;
}

bool CDrawObj::Intersects(const RECT& rect) const
{
    return overlap(normalized(m_position), normalized(rect));
}

bool CDrawObj::IsWithin(const RECT& rect) const
{
    const RECT a = normalized(m_position), b = normalized(rect);
    return a.left >= b.left && a.top >= b.top && a.right <= b.right && a.bottom <= b.bottom;
}

void CDrawObj::MoveHandleTo(int handle, POINT point, DrawObjView* view)
{
    RECT p = m_position;
    switch (handle) {
    case 1: p.left = point.x, p.top = point.y; break;
    case 2: p.top = point.y; break;
    case 3: p.right = point.x, p.top = point.y; break;
    case 4: p.right = point.x; break;
    case 5: p.right = point.x, p.bottom = point.y; break;
    case 6: p.bottom = point.y; break;
    case 7: p.left = point.x, p.bottom = point.y; break;
    case 8: p.left = point.x; break;
    default: return;
    }
    MoveTo(p, view);
}

void CDrawObj::copyDrawingInto(CDrawObj& copy) const
{
    copy.m_position = m_position;
    copy.m_bPen = m_bPen;
    copy.m_logpen = m_logpen;
    copy.m_bBrush = m_bBrush;
    copy.m_logbrush = m_logbrush;
}

CDrawObj* CDrawObj::Clone(CImageDoc* document) const
{
    auto* copy = new CDrawObj(m_position);
    copyDrawingInto(*copy);
    if (document)
        document->AddDrawObject(copy);
    return copy;
}

// ---- CDrawRect ----

void CDrawRect::Serialize(CArchive& ar)
{
    CDrawObj::Serialize(ar);
    if (ar.IsStoring()) {
        ar << static_cast<std::int16_t>(m_nShape) << m_roundness.x << m_roundness.y << m_nArrowLength << m_nArrowWidth
           << static_cast<std::int16_t>(m_nArrowStart) << static_cast<std::int16_t>(m_nArrowEnd);
        return;
    }
    const std::int16_t shape = readShort(ar);
    if (shape < kRectangle || shape > kCircle)
        refuse("image map: unknown shape");
    POINT roundness;
    roundness.x = readCoordinate(ar);
    roundness.y = readCoordinate(ar);
    std::int32_t length = 0, width = 0;
    ar >> length >> width;
    if (length < 0 || length > kLargestArrowSize || width < 0 || width > kLargestArrowSize)
        refuse("image map: arrow larger than any picture");
    const std::int16_t start = readShort(ar), end = readShort(ar);
    if (start < 0 || start > 5 || end < 0 || end > 5)
        refuse("image map: unknown arrowhead");
    m_nShape = shape;
    m_roundness = roundness;
    m_nArrowLength = length;
    m_nArrowWidth = width;
    m_nArrowStart = start;
    m_nArrowEnd = end;
}

int CDrawRect::GetHandleCount() const
{
    if (m_nShape == kLine || m_nShape == kArrowLine)
        return 2;
    return m_nShape == kRoundRectangle ? 9 : 8;
}

POINT CDrawRect::GetHandle(int handle) const
{
    if ((m_nShape == kLine || m_nShape == kArrowLine) && handle == 2)
        handle = 5;
    if (m_nShape == kRoundRectangle && handle == 9) {
        const RECT r = normalized(m_position);
        return POINT { r.right - m_roundness.x / 2, r.bottom - m_roundness.y / 2 };
    }
    return CDrawObj::GetHandle(handle);
}

DrawCursor CDrawRect::GetHandleCursor(int handle) const
{
    if ((m_nShape == kLine || m_nShape == kArrowLine) && handle == 2)
        handle = 5;
    if (m_nShape == kRoundRectangle && handle == 9)
        return DrawCursor::SizeAll;
    return CDrawObj::GetHandleCursor(handle);
}

void CDrawRect::MoveHandleTo(int handle, POINT point, DrawObjView* view)
{
    if ((m_nShape == kLine || m_nShape == kArrowLine) && handle == 2)
        handle = 5;
    if (m_nShape == kRoundRectangle && handle == 9) {
        const RECT r = normalized(m_position);
        // Between the centre and the far edge less one.
        point.x = std::clamp<LONG>(point.x, r.left + (r.right - r.left) / 2, std::max(r.left + (r.right - r.left) / 2, r.right - 1));
        point.y = std::clamp<LONG>(point.y, r.top + (r.bottom - r.top) / 2, std::max(r.top + (r.bottom - r.top) / 2, r.bottom - 1));
        m_roundness.x = 2 * (r.right - point.x);
        m_roundness.y = 2 * (r.bottom - point.y);
        if (m_pDocument)
            m_pDocument->SetModifiedFlag();
        Invalidate(view);
        return;
    }
    CDrawObj::MoveHandleTo(handle, point, view);
}

void CDrawRect::SetPosition(int left, int top, int right, int bottom)
{
    m_position = RECT { left, top, right, bottom };
}

void CDrawRect::drawArrowHead(AreaPainter& dc, int style, POINT tip, POINT base) const
{
    const double dx = tip.x - base.x, dy = tip.y - base.y;
    const double length = std::hypot(dx, dy);
    if (style == 0 || length == 0)
        return;
    const double half = m_nArrowWidth / 2.0;
    const double nx = -dy / length * half, ny = dx / length * half;
    const POINT b1 = offsetPoint(base, nx, ny), b2 = offsetPoint(base, -nx, -ny);
    dc.SetBrush(m_bBrush != 0, m_logbrush.lbColor);
    switch (style) {
    case 1: {
        const POINT head[3] { tip, b1, b2 };
        dc.Polygon(head, 3);
        break;
    }
    case 2:
        dc.MoveTo(b1.x, b1.y);
        dc.LineTo(tip.x, tip.y);
        dc.LineTo(b2.x, b2.y);
        break;
    case 3: {
        const POINT head[4] { offsetPoint(base, dx / 2, dy / 2), b1, offsetPoint(base, -dx / 2, -dy / 2), b2 };
        dc.Polygon(head, 4);
        break;
    }
    case 4: {
        const POINT middle = offsetPoint(base, dx / 2, dy / 2);
        const POINT head[4] { tip, offsetPoint(middle, nx, ny), base, offsetPoint(middle, -nx, -ny) };
        dc.Polygon(head, 4);
        break;
    }
    default: {
        const POINT middle = offsetPoint(base, dx / 2, dy / 2);
        const int radius = static_cast<int>(length / 2) + 1;
        dc.Ellipse(RECT { middle.x - radius, middle.y - radius, middle.x + radius, middle.y + radius });
        break;
    }
    }
}

void CDrawRect::Draw(AreaPainter& dc)
{
    const int width = m_logpen.lopnWidth.x;
    dc.SetBrush(m_bBrush != 0, m_logbrush.lbColor);
    dc.SetPen(m_bPen != 0, m_logpen.lopnColor, width);
    int lengths[8];
    const int count = dashPattern(lengths);
    const RECT r = normalized(m_position);
    switch (m_nShape) {
    case kRectangle: {
        if (m_bBrush)
            dc.FillRect(r);
        if (m_bPen) {
            const int inset = m_bDashed ? 0 : width / 2;
            CDashedLine line(dc, lengths, count);
            line.DrawFrame(RECT { r.left + inset, r.top + inset, r.right - 1 - inset, r.bottom - 1 - inset }, 0);
        }
        break;
    }
    case kRoundRectangle: dc.RoundRect(r, m_roundness.x, m_roundness.y); break;
    case kEllipse: dc.Ellipse(r); break;
    case kCircle: {
        const LONG side = std::min(r.right - r.left, r.bottom - r.top);
        dc.Ellipse(RECT { r.left, r.top, r.left + side, r.top + side });
        break;
    }
    case kLine:
    case kArrowLine: {
        if (!m_bPen)
            break;
        POINT a { m_position.left, m_position.top }, b { m_position.right, m_position.bottom };
        const int half = width / 2;
        const auto away = [half](LONG& near, LONG& far) {
            if (near < far)
                near -= half, far += half;
            else if (near > far)
                near += half, far -= half;
        };
        away(a.x, b.x);
        away(a.y, b.y);
        POINT lineA = a, lineB = b;
        const double dx = b.x - a.x, dy = b.y - a.y, length = std::hypot(dx, dy);
        if (m_nShape == kArrowLine && length > 0) {
            const double ux = dx / length * m_nArrowLength, uy = dy / length * m_nArrowLength;
            if (m_nArrowStart)
                lineA = offsetPoint(a, ux, uy);
            if (m_nArrowEnd)
                lineB = offsetPoint(b, -ux, -uy);
        }
        CDashedLine line(dc, lengths, count);
        line.MoveTo(lineA.x, lineA.y);
        line.LineTo(lineB.x, lineB.y);
        if (m_nShape == kArrowLine && length > 0) {
            const double ux = dx / length * m_nArrowLength, uy = dy / length * m_nArrowLength;
            drawArrowHead(dc, m_nArrowStart, a, offsetPoint(a, ux, uy));
            drawArrowHead(dc, m_nArrowEnd, b, offsetPoint(b, -ux, -uy));
        }
        break;
    }
    default: break;
    }
}

bool CDrawRect::Intersects(const RECT& rect) const
{
    const RECT box = normalized(m_position), r = normalized(rect);
    if (m_nShape != kLine && m_nShape != kArrowLine && !overlap(box, r))
        return false;
    switch (m_nShape) {
    case kRectangle: return true;
    case kRoundRectangle: return roundRectMeetsRect(box, m_roundness, r);
    case kEllipse: return ellipseMeetsRect(box, r);
    case kCircle: {
        const LONG side = std::min(box.right - box.left, box.bottom - box.top);
        return ellipseMeetsRect(RECT { box.left, box.top, box.left + side, box.top + side }, r);
    }
    default: {
        // A band around the line, half as wide as the pen plus ten (plus the arrowheads).
        const Vec a { double(m_position.left), double(m_position.top) };
        const Vec b { double(m_position.right), double(m_position.bottom) };
        const double dx = b.x - a.x, dy = b.y - a.y, length = std::hypot(dx, dy);
        double half = (m_logpen.lopnWidth.x + 10) / 2.0;
        if (m_nShape == kArrowLine)
            half += m_nArrowWidth;
        const double nx = length > 0 ? -dy / length * half : half, ny = length > 0 ? dx / length * half : 0;
        const std::vector<Vec> band { { a.x + nx, a.y + ny }, { b.x + nx, b.y + ny }, { b.x - nx, b.y - ny },
            { a.x - nx, a.y - ny } };
        return polygonMeetsRect(band, r);
    }
    }
}

CDrawObj* CDrawRect::Clone(CImageDoc* document) const
{
    auto* copy = new CDrawRect(m_position);
    copyDrawingInto(*copy);
    copy->m_nShape = m_nShape;
    copy->m_nArrowStart = m_nArrowStart;
    copy->m_nArrowEnd = m_nArrowEnd;
    copy->m_nArrowLength = m_nArrowLength;
    copy->m_nArrowWidth = m_nArrowWidth;
    copy->m_roundness = m_roundness;
    if (document)
        document->AddDrawObject(copy);
    return copy;
}

// ---- CDrawPoly ----

CDrawPoly::CDrawPoly(const RECT& position) : CDrawObj(position)
{
    m_bPen = 1;
    m_bBrush = 0;
}

void CDrawPoly::Serialize(CArchive& ar)
{
    CDrawObj::Serialize(ar);
    if (ar.IsStoring()) {
        ar << static_cast<std::uint16_t>(m_points.size()) << m_nAllocPoints;
        for (const POINT& p : m_points)
            ar << p.x << p.y;
        return;
    }
    std::uint16_t count = 0, capacity = 0;
    ar >> count >> capacity;
    if (std::size_t(count) * 8 > ar.Remaining())
        refuse("image map: more points than the data holds");
    std::vector<POINT> points(count);
    for (POINT& p : points) {
        p.x = readCoordinate(ar);
        p.y = readCoordinate(ar);
    }
    m_points = std::move(points);
    m_nAllocPoints = std::max(capacity, count);
    if (!m_points.empty())
        recalcBounds(nullptr);
}

int CDrawPoly::GetHandleCount() const
{
    return PointCount();
}

POINT CDrawPoly::GetHandle(int handle) const
{
    if (handle < 1 || handle > PointCount())
        return POINT { m_position.left, m_position.top };
    return m_points[static_cast<std::size_t>(handle - 1)];
}

DrawCursor CDrawPoly::GetHandleCursor(int) const
{
    return DrawCursor::Arrow;
}

void CDrawPoly::Draw(AreaPainter& dc)
{
    dc.SetBrush(m_bBrush != 0, m_logbrush.lbColor);
    dc.SetPen(m_bPen != 0, m_logpen.lopnColor, m_logpen.lopnWidth.x);
    if (!m_points.empty())
        dc.Polygon(m_points.data(), PointCount());
}

void CDrawPoly::MoveTo(const RECT& position, DrawObjView* view)
{
    if (sameRect(position, m_position))
        return;
    const LONG dx = position.left - m_position.left, dy = position.top - m_position.top;
    for (POINT& p : m_points)
        p.x += dx, p.y += dy;
    CDrawObj::MoveTo(position, view);
}

bool CDrawPoly::Intersects(const RECT& rect) const
{
    std::vector<Vec> poly;
    poly.reserve(m_points.size());
    for (const POINT& p : m_points)
        poly.push_back(Vec { double(p.x), double(p.y) });
    return polygonMeetsRect(poly, rect);
}

void CDrawPoly::MoveHandleTo(int handle, POINT point, DrawObjView* view)
{
    if (handle < 1 || handle > PointCount())
        return;
    POINT& p = m_points[static_cast<std::size_t>(handle - 1)];
    if (samePoint(p, point))
        return;
    p = point;
    recalcBounds(view);
    Invalidate(view);
    if (m_pDocument)
        m_pDocument->SetModifiedFlag();
}

void CDrawPoly::AddPoint(POINT point, DrawObjView* view)
{
    if (!m_points.empty() && samePoint(m_points.back(), point))
        return;
    if (m_points.size() >= m_nAllocPoints) {
        // Grows by ten, as the stored capacity tells; never beyond what the count can hold.
        if (m_points.size() >= std::numeric_limits<std::uint16_t>::max())
            return;
        m_nAllocPoints = static_cast<std::uint16_t>(std::min<int>(m_nAllocPoints + 10, 0xFFFF));
    }
    m_points.push_back(point);
    recalcBounds(view);
    if (m_pDocument)
        m_pDocument->SetModifiedFlag();
}

void CDrawPoly::ClearPoints()
{
    m_points.clear();
    m_position = RECT {};
}

void CDrawPoly::DropLastPoint()
{
    if (!m_points.empty())
        m_points.pop_back();
}

void CDrawPoly::recalcBounds(DrawObjView* view)
{
    if (m_points.empty())
        return;
    RECT bounds { m_points[0].x, m_points[0].y, m_points[0].x, m_points[0].y };
    for (const POINT& p : m_points) {
        bounds.left = std::min(bounds.left, p.x);
        bounds.top = std::min(bounds.top, p.y);
        bounds.right = std::max(bounds.right, p.x);
        bounds.bottom = std::max(bounds.bottom, p.y);
    }
    if (sameRect(bounds, m_position))
        return;
    if (view)
        Invalidate(view);
    m_position = bounds;
    if (view)
        Invalidate(view);
}

CDrawObj* CDrawPoly::Clone(CImageDoc* document) const
{
    auto* copy = new CDrawPoly(m_position);
    copyDrawingInto(*copy);
    copy->m_points = m_points;
    copy->m_nAllocPoints = m_nAllocPoints;
    if (document)
        document->AddDrawObject(copy);
    return copy;
}

// ---- loading ----

CDrawObj* LoadDrawObject(CArchive& ar, CImageDoc* document)
{
    try {
        platform::CObject* object = ar.ReadObject(&CDrawObj::classCDrawObj);
        if (!object)
            return nullptr;
        if (!ar.LastObjectWasNew())
            return nullptr; // a reference to an area read before belongs to its first owner
        auto* area = static_cast<CDrawObj*>(object);
        area->m_pDocument = document;
        return area;
    } catch (const ArchiveException&) {
        return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// ---- the document's list ----

void CImageDoc::AddDrawObject(CDrawObj* area)
{
    if (!area || std::find(drawObjects.begin(), drawObjects.end(), area) != drawObjects.end())
        return;
    drawObjects.push_back(area);
    area->m_pDocument = this;
    SetModifiedFlag();
}

void CImageDoc::RemoveDrawObject(CDrawObj* area)
{
    auto at = std::find(drawObjects.begin(), drawObjects.end(), area);
    if (at == drawObjects.end())
        return;
    drawObjects.erase(at);
    SetModifiedFlag();
    if (imageMapView)
        imageMapView->ForgetArea(area);
}

void CImageDoc::DeleteDrawObject(CDrawObj* area)
{
    if (std::find(drawObjects.begin(), drawObjects.end(), area) == drawObjects.end())
        return;
    RemoveDrawObject(area);
    area->Remove();
}

CDrawObj* CImageDoc::HitTestDrawObject(platform::POINT point) const
{
    // The top area wins: it is drawn last.
    for (auto it = drawObjects.rbegin(); it != drawObjects.rend(); ++it)
        if ((*it)->HitTest(point, nullptr, false))
            return *it;
    return nullptr;
}

void CImageDoc::SelectDrawObject(CDrawObj* area)
{
    if (!imageMapView)
        return;
    imageMapView->SelectArea(nullptr, false);
    imageMapView->SelectArea(area, true);
}

bool CImageDoc::ReorderDrawObject(CDrawObj* area, CDrawObj* reference, bool before)
{
    auto at = std::find(drawObjects.begin(), drawObjects.end(), area);
    if (at == drawObjects.end() || area == reference)
        return false;
    if (reference && std::find(drawObjects.begin(), drawObjects.end(), reference) == drawObjects.end())
        return false;
    drawObjects.erase(at);
    // The stacking decides which area a click in the page opens: a change the map keeps.
    SetModifiedFlag();
    if (!reference) {
        if (before)
            drawObjects.push_front(area);
        else
            drawObjects.push_back(area);
        return true;
    }
    auto ref = std::find(drawObjects.begin(), drawObjects.end(), reference);
    drawObjects.insert(before ? ref : std::next(ref), area);
    return true;
}

} // namespace engine
