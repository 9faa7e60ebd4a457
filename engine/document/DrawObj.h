// The areas of an HTML image map: rectangles, circles and polygons over the picture, each with
// a link and script texts, kept in the document's area list, and the mouse tools that draw,
// select, move and resize them in the image-map view.
#pragma once

#include "engine/core/DrawLine.h"
#include "platform/archive.h"
#include "platform/gdi.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class CImageDoc;
class CDrawObj;

// The stored pen and brush records, as the map's stored form lays them out.
struct LOGPEN {
    std::uint32_t lopnStyle = 0; // 0 solid
    POINT lopnWidth { 1, 1 };
    COLORREF lopnColor = 0;
};
static_assert(sizeof(LOGPEN) == 16);
struct LOGBRUSH {
    std::uint32_t lbStyle = 0; // 0 solid
    COLORREF lbColor = 0;
    std::uint32_t lbHatch = 0;
};
static_assert(sizeof(LOGBRUSH) == 12);

// The link of one area: URL, target, comment and the four script texts, in that order.
struct ImageMapAreaLink {
    enum Text { kUrl, kTarget, kComment, kMouseOver, kMouseOut, kFocus, kBlur, kCount };
    std::array<std::string, kCount> texts;
    std::string& operator[](int i) { return texts[static_cast<std::size_t>(i)]; }
    const std::string& operator[](int i) const { return texts[static_cast<std::size_t>(i)]; }
};

// The drawing-tool codes (the process-wide current one is CurrentDrawShape).
enum DrawShape : int {
    kDrawSelect = 0,
    kDrawLine = 1,
    kDrawRectangle = 2,
    kDrawRoundRect = 3,
    kDrawEllipse = 4,
    kDrawPolygon = 5,
    kDrawArrow = 6,
    kDrawCircle = 8,
};
extern int CurrentDrawShape;

// View hints about areas: 6 the listed areas (the selection for null), 7 one area, 8 a list of
// areas leaving the document; 4 repaints the whole view.
constexpr int kHintRepaintNow = 4;
constexpr int kHintAreaList = 6;
constexpr int kHintArea = 7;
constexpr int kHintAreasRemoved = 8;

// Cursors the tools ask the view for.
enum class DrawCursor { Arrow, SizeNWSE, SizeNS, SizeNESW, SizeWE, SizeAll, Cross, Polygon };

// What an area paints on; the view implements it over its painter. Coordinates are image
// coordinates; the painter maps them to the window.
class AreaPainter : public DrawingSurface {
public:
    // A geometric pen of the width and colour (flat caps, mitre joins); off draws no outline.
    virtual void SetPen(bool on, COLORREF colour, int width) = 0;
    // A solid brush; off leaves interiors unfilled.
    virtual void SetBrush(bool on, COLORREF colour) = 0;
    // The interior only, right and bottom exclusive.
    virtual void FillRect(const RECT& rect) = 0;
    virtual void RoundRect(const RECT& rect, int cornerWidth, int cornerHeight) = 0;
    virtual void Ellipse(const RECT& rect) = 0;
    virtual void Polygon(const POINT* points, int count) = 0;
    // Inverts the pixels of the rectangle (the selection handles).
    virtual void InvertRect(const RECT& rect) = 0;
};

// What the area tools and areas need of the image-map view.
class DrawObjView {
public:
    virtual ~DrawObjView() = default;
    virtual CImageDoc* GetMapDocument() = 0;
    virtual POINT ClientToImage(POINT point) = 0;
    virtual POINT ImageToClient(POINT point) = 0;
    // The rectangle's corners converted and normalised.
    virtual RECT ImageToClient(const RECT& rect);
    virtual const std::vector<CDrawObj*>& Selection() const = 0;
    virtual bool IsSelected(const CDrawObj* area) const;
    virtual void SelectArea(CDrawObj* area, bool add) = 0;
    virtual void SelectAreasInRect(const RECT& client, bool add) = 0;
    virtual void DeselectArea(CDrawObj* area) = 0;
    // Drops the area from the selection without repainting (it leaves the document).
    virtual void ForgetArea(CDrawObj* area) = 0;
    virtual void InvalidateArea(CDrawObj* area) = 0;
    virtual void InvalidateClientRect(const RECT& client) = 0;
    virtual void DuplicateSelection() = 0;
    virtual void SetCapture() = 0;
    virtual void ReleaseCapture() = 0;
    virtual bool HasCapture() const = 0;
    virtual void SetDrawCursor(DrawCursor cursor) = 0;
    // Draws the focus rectangle inverted: drawn twice it is gone.
    virtual void DrawFocusRect(const RECT& client) = 0;
    virtual void PostCommand(int id) = 0;
    // The area property sheet (rectangle, circle or polygon pages by the area's shape);
    // hasData fills the link pages from the area, else from the last used values. True on OK.
    virtual bool RunAreaSheet(CDrawObj* area, bool hasData) = 0;
    // After a new polygon's sheet was confirmed: the panels follow.
    virtual void RefreshToolPanels() {}
    // The view's cancel of a gesture.
    virtual void CancelGesture() {}
};

class CDrawObj : public platform::CObject {
    TESS_DECLARE_SERIAL(CDrawObj)
public:
    CDrawObj();
    explicit CDrawObj(const RECT& position);
    ~CDrawObj() override;
    void Serialize(platform::CArchive& ar) override;

    virtual int GetHandleCount() const;
    virtual POINT GetHandle(int handle) const;
    virtual DrawCursor GetHandleCursor(int handle) const;
    virtual void SetLineColor(COLORREF colour);
    virtual void SetFillColor(COLORREF colour);
    virtual void OnOpen() {}
    virtual void Draw(AreaPainter& dc);
    // State 1 or 2: each handle inverted as a 7 x 7 square.
    virtual void DrawTracker(AreaPainter& dc, int state);
    virtual void MoveTo(const RECT& position, DrawObjView* view);
    // Selected: the handle whose 7 x 7 client square holds the point (image coordinates), else
    // 1 when the point lies inside the normalised position (right and bottom exclusive).
    virtual int HitTest(POINT point, DrawObjView* view, bool selected) const;
    virtual bool Intersects(const RECT& rect) const;
    virtual bool IsWithin(const RECT& rect) const;
    virtual void MoveHandleTo(int handle, POINT point, DrawObjView* view);
    // A copy of position, pen, brush and shape data (texts, dash value and dashed flag start
    // empty), appended to the document when one is given.
    virtual CDrawObj* Clone(CImageDoc* document) const;
    virtual void Remove() { delete this; }
    RECT GetPosition() const { return m_position; }
    RECT GetNormalizedPosition() const;
    void Invalidate(DrawObjView* view);

    ImageMapAreaLink m_link;
    RECT m_position {};
    CImageDoc* m_pDocument = nullptr;
    std::int32_t m_bPen = 1;
    LOGPEN m_logpen;
    std::int32_t m_bBrush = 0;
    LOGBRUSH m_logbrush;
    std::int32_t m_nDashValue = 0;
    std::uint8_t m_bDashed = 0;

protected:
    void copyDrawingInto(CDrawObj& copy) const;
    // The dashed-line painter's pattern for this outline.
    int dashPattern(int* lengths) const;
};

class CDrawRect : public CDrawObj {
    TESS_DECLARE_SERIAL(CDrawRect)
public:
    enum Shape { kRectangle = 0, kRoundRectangle = 1, kEllipse = 2, kLine = 3, kArrowLine = 4, kCircle = 5 };

    CDrawRect() = default;
    explicit CDrawRect(const RECT& position) : CDrawObj(position) {}
    void Serialize(platform::CArchive& ar) override;

    int GetHandleCount() const override;
    POINT GetHandle(int handle) const override;
    DrawCursor GetHandleCursor(int handle) const override;
    void Draw(AreaPainter& dc) override;
    bool Intersects(const RECT& rect) const override;
    void MoveHandleTo(int handle, POINT point, DrawObjView* view) override;
    CDrawObj* Clone(CImageDoc* document) const override;
    // Without repainting or marking the document modified.
    void SetPosition(int left, int top, int right, int bottom);

    std::int32_t m_nShape = kRectangle;
    std::int32_t m_nArrowStart = 0;
    std::int32_t m_nArrowEnd = 1;
    std::int32_t m_nArrowLength = 8;
    std::int32_t m_nArrowWidth = 8;
    POINT m_roundness { 16, 16 };

private:
    void drawArrowHead(AreaPainter& dc, int style, POINT tip, POINT base) const;
};

class CDrawPoly : public CDrawObj {
    TESS_DECLARE_SERIAL(CDrawPoly)
public:
    CDrawPoly() = default;
    explicit CDrawPoly(const RECT& position);
    void Serialize(platform::CArchive& ar) override;

    int GetHandleCount() const override;
    POINT GetHandle(int handle) const override;
    DrawCursor GetHandleCursor(int handle) const override;
    void Draw(AreaPainter& dc) override;
    void MoveTo(const RECT& position, DrawObjView* view) override;
    bool Intersects(const RECT& rect) const override;
    void MoveHandleTo(int handle, POINT point, DrawObjView* view) override;
    CDrawObj* Clone(CImageDoc* document) const override;
    // Appends the point unless it equals the last one; the bounds follow.
    void AddPoint(POINT point, DrawObjView* view);
    void ClearPoints();
    POINT GetPoint(int index) const { return m_points[static_cast<std::size_t>(index)]; }
    int PointCount() const { return static_cast<int>(m_points.size()); }
    // Drops the last point (the polygon tool's closing and double-click).
    void DropLastPoint();
    const std::vector<POINT>& Points() const { return m_points; }

private:
    // The bounds of the points; with repaints before and after when they changed.
    void recalcBounds(DrawObjView* view);

    std::vector<POINT> m_points;
    std::uint16_t m_nAllocPoints = 0;
};

// Reads one stored area for the document; null (nothing changed) for a damaged or hostile form.
CDrawObj* LoadDrawObject(platform::CArchive& ar, CImageDoc* document);

// The static mouse tools of the image-map view; each takes the view, the key flags (4 Shift,
// 8 Ctrl) and the client point.
class CDrawTool {
public:
    explicit CDrawTool(int shape);
    virtual ~CDrawTool();
    virtual void OnLButtonDown(DrawObjView& view, unsigned flags, POINT point);
    virtual void OnLButtonDblClk(DrawObjView& view, unsigned flags, POINT point);
    virtual void OnLButtonUp(DrawObjView& view, unsigned flags, POINT point);
    virtual void OnMouseMove(DrawObjView& view, unsigned flags, POINT point);
    virtual void OnCancel(DrawObjView& view);

    const int m_drawShape;
};

// The tool registered for the code; null when none.
CDrawTool* FindDrawTool(int shape);
// Ends a gesture in progress (the view goes or its document closes).
void ResetDrawTools();

constexpr unsigned kDrawKeyShift = 4;
constexpr unsigned kDrawKeyCtrl = 8;
constexpr unsigned kDrawKeyButton = 1;

} // namespace engine
