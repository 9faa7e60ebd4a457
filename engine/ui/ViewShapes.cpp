// The editing view's strokes and shapes: lines, free curves and the outlines of the selection
// painted with the current tool, the rectangle, ellipse and rounded-rectangle shapes (outlined or
// filled), the path commands, the mouse steps that drag these shapes out, and the view's answers
// to the path code.
#include "engine/core/DibImage.h"
#include "engine/core/EngineSettings.h"
#include "engine/core/Utilities.h"
#include "engine/document/AdjustmentTools.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/CloneSmudgeTools.h"
#include "engine/document/PaintTools.h"
#include "engine/document/Sprite.h"
#include "engine/pixel/bezier.h"
#include "engine/pixel/boundary.h"
#include "engine/pixel/channel.h"
#include "engine/pixel/convolve_tools.h"
#include "engine/pixel/curve_stroke.h"
#include "engine/pixel/fills.h"
#include "engine/pixel/paint_core.h"
#include "engine/pixel/paint_funcs.h"
#include "engine/pixel/paths.h"
#include "engine/pixel/tools.h"
#include "engine/res/strings.h"
#include "engine/ui/CImageObjectView.h"
#include "engine/ui/ServiceWindowsQt.h"
#include "platform/keystate.h"
#include "platform/msgbox.h"
#include "platform/profile.h"

#include <QApplication>
#include <QFileDialog>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <memory>

namespace engine {

namespace {

// Undo labels and texts of the string table.
constexpr unsigned kUndoLine = 1027;
constexpr unsigned kUndoEllipseSelect = 1062;
constexpr unsigned kUndoRectangleSelect = 1080;
constexpr unsigned kUndoDeleteMask = 10862;
constexpr unsigned kUndoStroke = 11004;
constexpr unsigned kStrokeFailed = 11005;
constexpr unsigned kUndoRectangle = 11006;
constexpr unsigned kUndoEllipse = 11007;
constexpr unsigned kUndoRoundedRectangle = 11016;
constexpr unsigned kUndoDrawCurve = 37330;
constexpr unsigned kSavePathTitle = 575;
constexpr unsigned kLoadPathTitle = 65224;
constexpr unsigned kPathFilter = 43545;

// The commands.
constexpr unsigned kSelectionStroke = 10857;
constexpr unsigned kPathStroke = 10866;
constexpr unsigned kSavePath = 8732;
constexpr unsigned kLoadPath = 8733;
constexpr unsigned kShowPath = 8764;
constexpr unsigned kClearMask = 8795;

// The longest a file dialog's title may be.
constexpr int kLoadTitleChars = 30;
// Rows of colour laid down at a time by a shape fill.
constexpr int kFillBandRows = 64;

// The shape picks the mask call in AddShape, the undo label and, in FillShape, the tool number
// that goes with it: 27 for the rectangle, 28 for the rounded one, 29 for the ellipse.
enum class Shape { Rectangle, Ellipse, RoundedRectangle };

using StrokeFunction = bool (*)(CImageObjectView*, CDibImage*, int, const StrokePoint*);

// The stroke of a painting tool; null for a tool that has none.
StrokeFunction PaintToolStroke(int tool)
{
    switch (tool) {
    case 8:
        return PencilStroke;
    case 9:
        return PaintbrushStroke;
    case 16:
        return EraserStroke;
    case 19:
        return AirbrushStroke;
    case 20:
        // Tool 20 has two strokes. The profile is read at each lookup, so a changed type takes
        // effect with the next stroke: 2 smudges, another value convolves.
        return platform::GetProfileInt("bss", "type", 0) == 2 ? SmudgeStroke : ConvolveStroke;
    case 21:
        return DodgeBurnStroke;
    case 22:
        return CloneStroke;
    default:
        // Callers treat null differently: StrokeWithTool falls back on the paintbrush, while
        // StrokeLine and PaintStrokePoints skip the painting.
        return nullptr;
    }
}

// Asks for the key's state now instead of an event's flags, so ShapeConstrained can also be asked
// while the view repaints.
bool ShiftDown() { return platform::IsKeyDown(platform::kVkShift); }

// Adds the shape to whatever the mask already holds, so a caller that wants the shape alone must
// pass an empty mask.
void AddShape(CChannel& channel, Shape shape, int x, int y, int width, int height)
{
    switch (shape) {
    case Shape::Rectangle:
        channel.CombineRect(kChannelAdd, x, y, width, height);
        break;
    case Shape::Ellipse:
        channel.CombineEllipse(kChannelAdd, x, y, width, height, DrawAntialias != 0);
        break;
    case Shape::RoundedRectangle:
        AddRoundedRectangle(channel, x, y, width, height, CImageObjectView::DrawCornerRatio, DrawAntialias != 0);
        break;
    }
    // The mask has changed under its cached bounds and boundary. Both are dropped so that the
    // caller's next question about emptiness, rectangle or outline is answered with the shape
    // included.
    channel.InvalidateBounds();
    channel.InvalidateBoundary();
}

// The user's selection while a shape outline borrows the selection, and the undo step that
// recorded the borrowing.
struct BorrowedSelection {
    // Null while nothing is borrowed; otherwise ReturnBorrowedSelection acts only for this same
    // document.
    CImageDoc* document = nullptr;
    std::unique_ptr<CChannel> saved;
    // Not owned, and only compared by address with the newest undo record. Null when the borrowing
    // recorded no step.
    const UndoRecord* step = nullptr;
};
// There is one for all views, so only one outline can be borrowing at a time. StrokeShapeOutline
// fills it and ReturnBorrowedSelection empties it.
BorrowedSelection g_borrowed;

// Gives the user's selection back. The borrowing step is taken off the undo list and not kept
// for redo; the selection is copied back as well, so that it returns even when no step could be
// recorded (undo switched off), and nothing else is ever undone in its place.
void ReturnBorrowedSelection(CImageDoc& doc)
{
    // This makes a second call harmless. StrokeSelection normally gives the selection back first,
    // and the call at the end of StrokeShapeOutline then finds nothing to do.
    if (g_borrowed.document != &doc || !g_borrowed.saved)
        return;
    const auto& steps = doc.undoRecords();
    if (g_borrowed.step && !steps.empty() && steps.back().get() == g_borrowed.step)
        doc.UndoSteps(false, false, nullptr);
    if (doc.selection) {
        doc.selection->CopyFrom(*g_borrowed.saved);
        doc.selection->InvalidateBounds();
        doc.selection->InvalidateBoundary();
    }
    g_borrowed = {};
}

// The colour of the pressed button as a pixel of the image, alpha 255 after the colour bytes.
int ShapeColourPixel(const CImageObjectView& view, const CDibImage* image, std::uint8_t pixel[4])
{
    if (view.m_bLeftButton)
        CImageDoc::ForegroundColorToPixel(image, pixel);
    else
        CImageDoc::BackgroundColorToPixel(image, pixel);
    // An image of 8 bits or fewer has one colour byte and puts the 255 at index 1; deeper ones
    // count three and put it at index 3, the last place in the array. A fourth byte of a 32-bit
    // pixel is not counted as colour.
    const int bytes = image->bitsPerPixel <= 8 ? 1 : 3;
    pixel[bytes] = 255;
    return bytes;
}

// Fills by narrowing the document's selection to the shape, laying the colour down through it and
// then copying the user's selection back. The selection is restored before the function returns,
// so it gets no undo step of its own, unlike in StrokeShapeOutline.
void FillShape(CImageObjectView& view, Shape shape, int x, int y, int width, int height)
{
    CImageDoc& doc = view.GetDocument();
    CChannel* selection = doc.selection;
    CDibImage* image = doc.GetActiveImage();
    // Every refusal comes before the selection is touched, so these returns have nothing to
    // restore.
    if (!selection || !image || width <= 0 || height <= 0 || !image->PixelsAddressable())
        return;
    // From here on there must be no early return: the copy is put back only at the end of the
    // function.
    const CChannel saved(*selection);
    // With nothing selected the shape is the whole area; otherwise only the overlap.
    if (selection->IsEmpty()) {
        if (shape == Shape::Ellipse)
            selection->Clear(false);
        AddShape(*selection, shape, x, y, width, height);
    } else {
        // The shape needs a mask of its own, because adding it to the selection would enlarge the
        // selection instead of cutting it. CombineMask writes into its argument, so the overlap
        // lands in the selection: columns 0 to 50 selected and a shape over 30 to 80 leave 30 to
        // 50.
        std::unique_ptr<CChannel> drawn(NewSelectionMask(selection->Width(), selection->Height(), &doc));
        AddShape(*drawn, shape, x, y, width, height);
        drawn->CombineMask(selection, kChannelIntersect, 0, 0);
        selection->InvalidateBounds();
        selection->InvalidateBoundary();
    }

    // A shape wholly outside the user's selection leaves no overlap; then no undo step is made and
    // only the restoring below runs.
    if (!selection->IsEmpty()) {
        std::uint8_t pixel[4] {};
        const int bytes = ShapeColourPixel(view, image, pixel);
        RECT area = doc.GetSelectionRectIn(image);
        // The selection is as large as the canvas but the layer may be smaller or shifted, so the
        // rectangle can reach past the image. With a layer offset of 40, a selection starting at
        // canvas column 10 starts at -30 in the image and is raised to 0.
        area.left = std::max<platform::LONG>(area.left, 0), area.top = std::max<platform::LONG>(area.top, 0);
        area.right = std::min<platform::LONG>(area.right, image->width);
        area.bottom = std::min<platform::LONG>(area.bottom, image->height);
        const int tool = shape == Shape::Ellipse ? 29 : shape == Shape::Rectangle ? 27 : 28;
        // The shape tool's own settings count only while that tool is active and quick paint is
        // off; otherwise the quick paint settings are read.
        const char* section = view.m_nTool == tool && !QuickPaintOn ? "draw" : "qpaint";
        // The limits keep the opacity handed on below within a byte: percent * 255 / 100 gives 0
        // for 0, 127 for 50 and 255 for 100.
        const int percent = std::clamp(platform::GetProfileInt(section, "opacity", 100), 0, 100);
        const int mode = PaintModeFromList(platform::GetProfileInt(section, "paint mode", 0), kPaintNormal);
        const unsigned label = shape == Shape::Ellipse ? kUndoEllipse
            : shape == Shape::Rectangle                ? kUndoRectangle
                                                       : kUndoRoundedRectangle;
        // Clipping can leave nothing when the selection lies beside the layer. The undo step is
        // pushed inside this test, so such a fill records none.
        if (area.left < area.right && area.top < area.bottom) {
            const int w = area.right - area.left, h = area.bottom - area.top;
            // One step for the whole area; the colour goes down in bands, so no buffer of the
            // picture's size is made for one plain colour.
            GetPaintCoreServices().PushRectUndo(&doc, image, area, label);
            const PaintColorMask colourMask = ReadPaintColorMask();
            SetPaintColorMask(colourMask);
            const int band = std::min(h, kFillBandRows);
            const bool alpha = image->alpha != nullptr;
            // One more byte a pixel is asked for when the image has alpha. The region reaches that
            // part through its alpha pointer and not as a colour byte, which is why
            // PixelRegionInitBuffer is given the count without it.
            std::unique_ptr<TempBuf, void (*)(TempBuf*)> buffer(
                TempBufNew(w, band, bytes + (alpha ? 1 : 0), area.left, area.top, nullptr, false), TempBufFree);
            if (buffer) {
                PixelRegion fill;
                PixelRegionInitBuffer(&fill, TempBufData(buffer.get()), 0, 0, w, band, bytes, true);
                fill.alpha = alpha ? TempBufAlpha(buffer.get()) : nullptr;
                // The buffer is coloured once and used again for each band, since all rows are
                // alike.
                ColorRegion(&fill, pixel);
                for (int row = area.top; row < area.bottom; row += band) {
                    // The last band may be shorter than the buffer: 150 rows go down as 64, 64 and
                    // 22. Without this limit the last one would run past the area recorded for
                    // undo.
                    fill.height = std::min<int>(band, area.bottom - row);
                    ApplyRegionToImage(image, &doc, &fill, false, label, percent * 255 / 100, mode, area.left, row,
                        nullptr, colourMask.type);
                }
            }
            image->InvalidateArea(area.left, area.top, w, h);
        }
    }
    // This runs whether or not something was painted. The cached bounds and boundary still
    // describe the shape, so they are dropped with it.
    selection->CopyFrom(saved);
    selection->InvalidateBounds();
    selection->InvalidateBoundary();
    view.update();
}

// Makes the shape the selection for a moment so that StrokeSelection can trace its edge.
// StrokeSelection gives the user's selection back between tracing and painting, so the strokes are
// laid down with that selection in place and not with the shape.
void StrokeShapeOutline(CImageObjectView& view, Shape shape, int x, int y, int width, int height)
{
    CImageDoc& doc = view.GetDocument();
    CChannel* selection = doc.selection;
    CDibImage* image = doc.GetActiveImage();
    if (!selection || !image || width <= 0 || height <= 0)
        return;
    g_borrowed = {};
    g_borrowed.document = &doc;
    g_borrowed.saved = std::make_unique<CChannel>(*selection);
    // Comparing the sizes tells whether PushUndo recorded anything. Without that test the last
    // record could be an older step of the user's, and it would be taken for the borrowing.
    const std::size_t before = doc.undoRecords().size();
    selection->PushUndo(shape == Shape::Rectangle ? kUndoRectangleSelect : kUndoEllipseSelect);
    if (doc.undoRecords().size() > before)
        g_borrowed.step = doc.undoRecords().back().get();
    selection->Clear(false);
    AddShape(*selection, shape, x, y, width, height);
    // The false marks a shape's outline and not the user's Stroke command: it makes
    // StrokeSelection return the borrowed selection, choose the label by tool and show no message
    // on failure.
    view.StrokeSelection(image, view.m_nTool, false);
    // A stroke that stopped early still gives the selection back.
    ReturnBorrowedSelection(doc);
    view.update();
}

// The feedback point of a client point: the middle of its zoomed pixel, one up and left above
// zoom 1 so that the line stays inside the pixel.
QPoint FeedbackPoint(platform::POINT p, float scale)
{
    // At zoom 4 a point at 10 becomes 10 - 1 + 2 = 11; at zoom 1 it becomes 10.5, cut to 10.
    const double d = scale > 1 ? -1.0 : 0.0;
    return QPoint(static_cast<int>(p.x + d + scale * 0.5), static_cast<int>(p.y + d + scale * 0.5));
}

QRect LineBounds(QPoint a, QPoint b)
{
    // The two ends may lie in any direction from each other, so the rectangle is normalized before
    // it is grown by a pixel on each side for the pen.
    return QRect(a, b).normalized().adjusted(-1, -1, 1, 1);
}

// The view's answers to the path code; the document's answers come from the services that
// were installed before.
class ViewPathServices final : public PathServices {
public:
    // Not owned. It must be set before this object is installed, because the forwarding methods
    // use it unchecked.
    PathServices* inner = nullptr;

    CImageDoc* ViewDocument(CImageObjectView* view) override
    {
        return view ? &view->GetDocument() : inner->ViewDocument(view);
    }
    CImageObjectView* DocumentView(CImageDoc* document) override
    {
        if (!document)
            return nullptr;
        // The document is matched by address among all the application's widgets. When several
        // views show it, the first one found answers.
        for (QWidget* widget : QApplication::allWidgets())
            if (auto* view = qobject_cast<CImageObjectView*>(widget); view && &view->GetDocument() == document)
                return view;
        return inner->DocumentView(document);
    }
    bool CanvasSize(CImageDoc* document, int* width, int* height) override
    {
        return inner->CanvasSize(document, width, height);
    }
    PathRecord* DocumentPath(CImageDoc* document) override { return inner->DocumentPath(document); }
    void ReplaceDocumentPath(CImageDoc* document, std::unique_ptr<PathRecord> path) override
    {
        inner->ReplaceDocumentPath(document, std::move(path));
    }
    CChannel* DocumentSelection(CImageDoc* document) override { return inner->DocumentSelection(document); }
    void FinishToolStroke(CImageObjectView* view) override
    {
        if (view && view->GetDocument().selection)
            view->GetDocument().selection->Clear(true);
    }
    void RemoveSelection(CImageObjectView* view) override
    {
        if (view)
            view->Deselect();
    }
    void SendCommand(CImageObjectView* view, unsigned id) override
    {
        // The tool commands get the id first and the stroke commands only when those refuse it. An
        // id that neither knows is dropped silently.
        if (view && !view->OnToolCommand(id))
            view->OnStrokeCommand(id);
    }
    void PaintStrokePoints(CImageObjectView* view, CDibImage* image, const std::vector<double>& points) override
    {
        // The view's own PaintStrokePoints takes no image and paints on the active one, so a
        // request for another image must be refused here or it would land on the wrong layer.
        if (!view || !image || image != view->GetDocument().GetActiveImage())
            return;
        std::vector<StrokePoint> list;
        list.reserve(points.size() / 2);
        // The values are x and y in turn. The test on i + 1 leaves out an unpaired last value:
        // five values make two points.
        for (std::size_t i = 0; i + 1 < points.size(); i += 2)
            list.push_back(StrokePoint { points[i], points[i + 1] });
        view->PaintStrokePoints(list.data(), static_cast<int>(list.size()));
    }
    int SelectionMode(CImageObjectView* view) override
    {
        return view ? view->GetSelectionMode() : inner->SelectionMode(view);
    }
    void SetSelectionMode(CImageObjectView* view, int mode) override
    {
        if (!view)
            return;
        // The mode is shared by all views; the view is needed only to refresh its tool options.
        // Without one the mode stays as it was.
        SelectionCombineMode = mode;
        view->RefreshToolOptions();
    }
};

} // namespace

// Shared by all views and used for drawn shapes only; the rounded selection marquee has its own
// ratio in RoundRectCornerRatio.
double CImageObjectView::DrawCornerRatio = 1.0;
// When set, it is asked in place of the file dialog, with the view, whether to save, and the
// folder to offer. An empty answer counts as a cancel.
std::function<std::string(CImageObjectView*, bool, const std::string&)> CImageObjectView::PathFileHook;

void CImageObjectView::InstallViewPathServices()
{
    static ViewPathServices services;
    PathServices& current = GetPathServices();
    // This may be called again and again. Without the test a second call would make the services
    // their own inner ones, and each forwarded question would call itself without end.
    if (&current == &services)
        return;
    services.inner = &current;
    SetPathServices(&services);
}

// ---- strokes ----

bool CImageObjectView::StrokeWithTool(CDibImage* image, int tool, int count, const StrokePoint* points)
{
    StrokeFunction stroke = PaintToolStroke(tool);
    if (tool == 27 || tool == 28 || tool == 29)
        stroke = DrawStroke;
    // A tool with no stroke of its own, a selection tool for instance, strokes with the
    // paintbrush, so a selection can be stroked whatever tool is active.
    if (!stroke)
        stroke = PaintbrushStroke;
    return stroke(this, image, count, points);
}

// Traces the selection into closed polygons and paints each with the tool. The Stroke command
// (interactive) stops with a message at the first stroke that fails; a shape's outline goes on
// with the next polygon. False means there was nothing to trace or an interactive stroke failed.
bool CImageObjectView::StrokeSelection(CDibImage* image, int tool, bool interactive)
{
    CImageDoc& doc = GetDocument();
    CChannel* selection = doc.selection;
    std::vector<BoundarySegment> sorted;
    int polygons = 0;
    if (selection && image) {
        // The outline of the whole selected area (all of it inside a clip of the whole mask),
        // whatever part of it the ants last drew.
        selection->InvalidateBoundary();
        const std::vector<BoundarySegment>* outline = nullptr;
        selection->Boundary(&outline, nullptr, 0, 0, selection->Width(), selection->Height());
        std::vector<BoundarySegment> segments = outline ? *outline : std::vector<BoundarySegment> {};
        sorted = SortBoundary(segments, &polygons);
        // The outline just traced covers the whole mask. It is dropped so that the next drawing of
        // the ants traces for its own clip.
        selection->InvalidateBoundary();
    }
    // The outline is in local lists by now, so the mask may change. This must come before the
    // image's undo step below, or the borrowing step would no longer be the newest and would stay
    // in the list. It also comes before the return for an empty outline.
    if (!interactive)
        ReturnBorrowedSelection(doc);
    if (polygons == 0 || !image)
        return false;

    // Zero means that no undo step is pushed here.
    unsigned label = 0;
    if (interactive) {
        label = kUndoStroke;
    } else if (tool == 27) {
        label = kUndoRectangle;
    } else if (tool == 29) {
        label = kUndoEllipse;
    } else if (tool == 28) {
        label = kUndoRoundedRectangle;
    } else if (tool == 46) {
        label = kUndoDrawCurve;
    } else if (QuickPaintOn
        && (m_nTool == 8 || m_nTool == 9 || m_nTool == 16 || m_nTool == 19 || m_nTool == 20 || m_nTool == 21)) {
        // In quick paint the brush type tells which shape is being drawn, and the step is named
        // after it; other types leave the label at zero.
        switch (platform::GetProfileInt("brushmask", "brush type", 0)) {
        case 3: label = kUndoRectangle; break;
        case 5: label = kUndoRoundedRectangle; break;
        case 4: label = kUndoEllipse; break;
        default: break;
        }
    }
    if (label != 0)
        image->PushUndo(label, true, RECT {});

    std::vector<StrokePoint> points;
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        const BoundarySegment& s = sorted[i];
        // Points gather until a separator ends their polygon, and only then is it painted. This
        // relies on a separator after the last polygon too. With an image offset of 5, a segment
        // starting at canvas column 12 gives 12 + 0.5 - 5 = 7.5.
        if (!IsGroupSeparator(s)) {
            // Pixel centres, in the image's coordinates.
            points.push_back(StrokePoint { s.x1 + 0.5 - image->offsetX, s.y1 + 0.5 - image->offsetY });
            continue;
        }
        // Two separators in a row leave no points, and front() below must not be asked of an empty
        // list.
        if (points.empty())
            continue;
        // The first point is repeated to close the outline: four corners make five points.
        points.push_back(points.front());
        const bool stroked = StrokeWithTool(image, tool, static_cast<int>(points.size()), points.data());
        points.clear();
        // Polygons painted before the failure stay in the picture; the step pushed above covers
        // them.
        if (!stroked && interactive) {
            platform::MessageBox(LoadResCString(kStrokeFailed));
            update();
            return false;
        }
    }
    update();
    return true;
}

void CImageObjectView::StrokeLine(int x1, int y1, int x2, int y2)
{
    CDibImage* image = GetDocument().GetActiveImage();
    if (!image)
        return;
    image->PushUndo(kUndoLine, true, RECT {});
    StrokePoint points[2] {};
    // The ends come in client coordinates and are converted to fractions of the layer's pixels, so
    // a line drawn at high zoom keeps its exact ends.
    ClientToLayerF(x1, y1, image, &points[0].x, &points[0].y);
    ClientToLayerF(x2, y2, image, &points[1].x, &points[1].y);
    // Tool 6 is the line tool proper; a quick line is painted with the stroke of the painting tool
    // that is active.
    const StrokeFunction stroke = m_nTool == 6 ? DrawStroke : PaintToolStroke(m_nTool);
    if (stroke)
        stroke(this, image, 2, points);
    update();
}

// Unlike StrokeLine it converts nothing: the points must already be in the active image's
// coordinates.
void CImageObjectView::PaintStrokePoints(const StrokePoint* points, int count)
{
    CDibImage* image = GetDocument().GetActiveImage();
    // An empty list is refused before the undo step is pushed, so it leaves no step that changes
    // nothing.
    if (!image || !points || count <= 0)
        return;
    image->PushUndo(kUndoDrawCurve, true, RECT {});
    const StrokeFunction stroke = m_nTool == 46 ? DrawStroke : PaintToolStroke(m_nTool);
    if (stroke)
        stroke(this, image, count, points);
    update();
}

// The shape methods from here on take canvas coordinates, because the shape is first drawn into
// the canvas-sized selection mask. The layer's offset is allowed for later, when the outline or
// the filled area is moved into the image.
void CImageObjectView::StrokeRectangleOutline(int x, int y, int width, int height)
{
    StrokeShapeOutline(*this, Shape::Rectangle, x, y, width, height);
}

void CImageObjectView::StrokeEllipseOutline(int x, int y, int width, int height)
{
    StrokeShapeOutline(*this, Shape::Ellipse, x, y, width, height);
}

void CImageObjectView::StrokeRoundedRectangleOutline(int x, int y, int width, int height)
{
    StrokeShapeOutline(*this, Shape::RoundedRectangle, x, y, width, height);
}

void CImageObjectView::FillRectangle(int x, int y, int width, int height)
{
    FillShape(*this, Shape::Rectangle, x, y, width, height);
}

void CImageObjectView::FillEllipse(int x, int y, int width, int height)
{
    FillShape(*this, Shape::Ellipse, x, y, width, height);
}

void CImageObjectView::FillRoundedRectangle(int x, int y, int width, int height)
{
    FillShape(*this, Shape::RoundedRectangle, x, y, width, height);
}

// ---- commands ----

namespace {

// The path file the user picks, or empty. The folder offered is the last one used, else the
// editor's path folder.
std::string AskPathFile(CImageObjectView* view, bool save)
{
    std::string folder = platform::GetProfileString("path", "dir", "");
    if (folder.empty())
        folder = GetPathFolder();
    // The hook is asked only after the folder is settled, so it is offered the same one as the
    // dialog.
    if (CImageObjectView::PathFileHook)
        return CImageObjectView::PathFileHook(view, save, folder);
    QString title = QString::fromStdString(LoadResCString(save ? kSavePathTitle : kLoadPathTitle));
    if (!save)
        title = title.left(kLoadTitleChars);
    QFileDialog dialog(view, title, QString::fromStdString(folder));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontResolveSymlinks);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilters(NameFiltersFromTable(LoadResCString(kPathFilter)));
    dialog.setDefaultSuffix(QStringLiteral("pth"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().front().toStdString();
}

void LoadOrSavePath(CImageObjectView* view, bool save)
{
    const std::string file = AskPathFile(view, save);
    // A cancel leaves both the adjustment in progress and the remembered folder as they were.
    if (file.empty())
        return;
    // Loading ends the adjustment before the path arrives; saving only reads the path and lets it
    // go on.
    if (!save)
        EndAdjustmentInProgress();
    PathLoadSave(file, !save, view);
    platform::WriteProfileString("path", "dir", GetFolderOfPath(file));
    view->update();
}

} // namespace

bool CImageObjectView::OnStrokeCommand(unsigned id)
{
    InstallEditingViewServices();
    CImageDoc& doc = GetDocument();
    bool enabled = false;
    // The update method also decides which ids belong here, so a new command must be added there
    // as well as in the switch below.
    if (!OnUpdateStrokeCommand(id, &enabled))
        return false;
    // A disabled command is reported as handled, so that it is not offered to another handler.
    if (!enabled)
        return true;
    // All but saving the path change the picture, its selection or its mask: the adjustment in
    // progress ends first, since while it holds the record the document records no step. Loading
    // a path ends it once a file is chosen.
    if (id != kSavePath && id != kLoadPath)
        EndAdjustmentInProgress();
    switch (id) {
    case kSelectionStroke:
        StrokeSelection(doc.GetActiveImage(), m_nTool, true);
        break;
    case kPathStroke:
        doc.NewLayerOverTextLayer(true);
        PathStroke(this, doc.pathRecord.get());
        break;
    case kSavePath:
        LoadOrSavePath(this, true);
        break;
    case kLoadPath:
        LoadOrSavePath(this, false);
        break;
    case kShowPath:
        if (doc.floatingLayer)
            doc.floatingLayer->Glue();
        Deselect();
        // This curve only tests whether the stored path can become one, and it is deleted at once;
        // BezierLoadPath is given the path record itself. When it cannot, the selection has still
        // been dropped.
        if (BezierCurve* curve = BezierFromPath(doc.pathRecord.get())) {
            BezierLoadPath(this, doc.pathRecord.get());
            BezierCurveDelete(curve);
        }
        update();
        break;
    case kClearMask: {
        // The image and its alpha are used unchecked because the command counts as enabled only
        // when both are there and the alpha holds width x height bytes.
        CDibImage* image = doc.GetActiveImage();
        image->PushUndo(kUndoDeleteMask, true, RECT {});
        // Every alpha byte becomes 255. The cast makes the product a size_t, so a large picture
        // does not overflow an int.
        std::fill(image->alpha, image->alpha + static_cast<std::size_t>(image->width) * image->height, 255);
        image->InvalidateArea(0, 0, image->width, image->height);
        update();
        break;
    }
    default:
        break;
    }
    return true;
}

// The result tells whether the id is one of these commands; *enabled is written only then.
bool CImageObjectView::OnUpdateStrokeCommand(unsigned id, bool* enabled) const
{
    CImageDoc& doc = GetDocument();
    switch (id) {
    case kSelectionStroke:
        *enabled = doc.selection && !doc.selection->IsEmpty();
        return true;
    case kPathStroke:
    case kSavePath:
    case kShowPath:
        *enabled = doc.pathRecord != nullptr;
        return true;
    case kLoadPath:
        *enabled = true;
        return true;
    // The size is compared because the command fills width x height bytes: an image of 100 by 50
    // needs at least 5000 of alpha.
    case kClearMask: {
        const CDibImage* image = doc.GetActiveImage();
        *enabled = image && image->imageRole == 0 && image->alpha && image->alphaSize
            >= static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height);
        return true;
    }
    default:
        return false;
    }
}

// ---- feedback shapes ----

void CImageObjectView::BeginFeedback()
{
    // The flag lets the feedback be drawn and lets ShapeButtonUp accept the release. The start and
    // end points must be set before, since a repaint reads them.
    m_bFeedback = 1;
    SetCapture(true);
}

// Paints nothing itself: it asks for a repaint of the old line's box, up to m_ptPrev, and of the
// new one's, up to m_ptEnd, and DrawShapeFeedback draws the line then. A press has no old line to
// erase, and a release wants no new one.
void CImageObjectView::DrawLineFeedback(bool skipErase, bool skipDraw)
{
    if (!m_bFeedback)
        return;
    const QPoint start = FeedbackPoint(m_ptStart, m_fScale);
    if (!skipErase)
        update(LineBounds(start, FeedbackPoint(m_ptPrev, m_fScale)));
    if (!skipDraw)
        update(LineBounds(start, FeedbackPoint(m_ptEnd, m_fScale)));
}

namespace {

// The ellipse's box from the press to a point: corners sorted, a circle when constrained, the
// far sides one zoomed pixel out.
QRect EllipseBox(platform::POINT from, platform::POINT to, bool circle, float scale)
{
    int left = std::min(from.x, to.x), right = std::max(from.x, to.x);
    int top = std::min(from.y, to.y), bottom = std::max(from.y, to.y);
    // The longer side is cut to the shorter, measured from the top-left corner: (10,10) to (50,30)
    // becomes 10 to 30 both ways. ShapeButtonUp cuts its box in the same way, and the two must
    // agree for the drawn ellipse to match the feedback.
    if (circle) {
        if (right - left < bottom - top)
            bottom = top + (right - left);
        else
            right = left + (bottom - top);
    }
    // A QRect made of two points includes both, hence the -1: at zoom 4 a right side of 30 becomes
    // 33, the last client pixel of that zoomed pixel.
    return QRect(QPoint(left, top), QPoint(static_cast<int>(right + scale) - 1, static_cast<int>(bottom + scale) - 1));
}

} // namespace

void CImageObjectView::DrawEllipseFeedback(bool skipErase)
{
    if (!m_bFeedback)
        return;
    const bool circle = ShapeConstrained();
    if (!skipErase)
        update(EllipseBox(m_ptStart, m_ptPrev, circle, m_fScale).adjusted(-1, -1, 1, 1));
    update(EllipseBox(m_ptStart, m_ptEnd, circle, m_fScale).adjusted(-1, -1, 1, 1));
}

void CImageObjectView::DrawShapeFeedback(QPainter& dc)
{
    if (!m_bFeedback)
        return;
    const bool line = m_nTool == 6 || IsQuickLine();
    const bool ellipse = m_nTool == 29 || IsQuickEllipse();
    // The rectangle shapes are not drawn here; their drag is kept in tracker_.
    if (!line && !ellipse)
        return;
    // Inverting what lies under it, the shape shows on any colour.
    dc.save();
    // Exclusive-or with white flips each colour byte, so 0x30 turns into 0xCF.
    dc.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    // Antialiasing would give edge pixels only part of the white and so not invert them fully.
    dc.setRenderHint(QPainter::Antialiasing, false);
    dc.setPen(QPen(Qt::white, 1));
    dc.setBrush(Qt::NoBrush);
    if (line)
        dc.drawLine(FeedbackPoint(m_ptStart, m_fScale), FeedbackPoint(m_ptEnd, m_fScale));
    else
        dc.drawEllipse(EllipseBox(m_ptStart, m_ptEnd, ShapeConstrained(), m_fScale));
    dc.restore();
}

// Applies to the rectangle, rounded-rectangle and ellipse shapes only; a line is never constrained
// here. Either Shift or the saved setting is enough.
bool CImageObjectView::ShapeConstrained() const
{
    const bool shape = m_nTool == 27 || m_nTool == 28 || m_nTool == 29 || IsQuickRect() || IsQuickRoundRect()
        || IsQuickEllipse();
    return shape && (ShiftDown() || platform::GetProfileInt("draw", "equal", 0) != 0);
}

// ---- mouse ----

bool CImageObjectView::ShapeButtonDown(unsigned, POINT point)
{
    if (m_nTool == 46 || IsQuickFreehand()) {
        InstallEditingViewServices();
        // A curve is continued only in the view it was begun in. A curve left open by a right
        // click on its single point has let go of the mouse: this click takes it back, so that
        // a right click can end the curve.
        if (CurveStrokeOpenOn(this) && hasCapture()) {
            // The false adds to the curve without ending it; FreehandFinish passes true.
            FreehandStrokeTrack(point, false, this);
        } else {
            // Only a new curve may need a layer of its own over a text layer; an open one is
            // already past that step. When no text layer is in the way, the adjustment is left for
            // FreehandFinish to settle.
            if (!CurveStrokeOpenOn(this) && GetDocument().ActiveTextLayerInTheWay()) {
                SettleAdjustmentForTool();
                GetDocument().NewLayerOverTextLayer(true);
            }
            CurveStrokeBegin(point, this);
            // The curve's last point follows the pointer with no button held.
            setMouseTracking(true);
        }
        return true;
    }
    if (m_nTool == 6 || IsQuickLine()) {
        // All three points start at the press, so that the first motion erases an empty line there
        // and a click without a move has a valid end.
        m_ptStart = m_ptEnd = m_ptPrev = point;
        BeginFeedback();
        DrawLineFeedback(true, false);
        return true;
    }
    if (m_nTool == 27 || m_nTool == 28 || IsQuickRect() || IsQuickRoundRect()) {
        // These shapes set no m_bFeedback, and ShapeButtonUp leaves their release alone.
        // FinishShapeTracking makes the shape from the tracked rectangle.
        tracker_ = Tracker { true, point, point };
        SetCapture(true);
        update();
        return true;
    }
    if (m_nTool == 29 || IsQuickEllipse()) {
        m_ptStart = m_ptEnd = m_ptPrev = point;
        BeginFeedback();
        DrawEllipseFeedback(true);
        return true;
    }
    return false;
}

// True means the gesture belonged to a shape, even when it drew nothing; false leaves the
// rectangle to the caller.
bool CImageObjectView::FinishShapeTracking(const RECT& canvas)
{
    const bool rectangle = m_nTool == 27 || IsQuickRect();
    if (!rectangle && m_nTool != 28 && !IsQuickRoundRect())
        return false;
    CImageDoc& doc = GetDocument();
    if (canvas.right <= canvas.left || canvas.bottom <= canvas.top) {
        SelectMarquee(canvas, false); // an empty rectangle lets go of the selection
        return true;
    }
    SettleAdjustmentForTool();
    // When no layer can be had to draw on, the gesture still counts as used up.
    if (!doc.NewLayerOverTextLayer(true))
        return true;
    const int x = canvas.left, y = canvas.top, w = canvas.right - canvas.left, h = canvas.bottom - canvas.top;
    // Quick shapes are outlined whatever the setting; the shape tools fill when the saved value is
    // not 0.
    const bool outline = platform::GetProfileInt("draw", "fill", 0) == 0 || IsQuickRect() || IsQuickRoundRect();
    if (rectangle)
        outline ? StrokeRectangleOutline(x, y, w, h) : FillRectangle(x, y, w, h);
    else
        outline ? StrokeRoundedRectangleOutline(x, y, w, h) : FillRoundedRectangle(x, y, w, h);
    update();
    return true;
}

bool CImageObjectView::ShapeButtonUp(unsigned flags, POINT)
{
    if (m_nTool == 46 || IsQuickFreehand())
        return true; // the curve ends with the right button or a double click
    const bool line = m_nTool == 6 || IsQuickLine();
    const bool ellipse = m_nTool == 29 || IsQuickEllipse();
    if (!line && !ellipse)
        return false;
    // A release without its press (one the view ignored) draws nothing.
    if (!m_bFeedback)
        return true;
    CImageDoc& doc = GetDocument();
    if (line) {
        // The erasing has to come before EndFeedback, as DrawLineFeedback does nothing once the
        // feedback flag is down.
        DrawLineFeedback(false, true);
        EndFeedback();
        SettleAdjustmentForTool();
        if (doc.NewLayerOverTextLayer(true))
            StrokeLine(m_ptStart.x, m_ptStart.y, m_ptEnd.x, m_ptEnd.y);
        return true;
    }
    EndFeedback();
    // Shift counts if the event carried it or if it is still down now, so letting go of the key
    // together with the button still gives a circle.
    const bool circle = ShapeConstrained() || (flags & kToolEventShift) != 0;
    RECT box { std::min(m_ptStart.x, m_ptEnd.x), std::min(m_ptStart.y, m_ptEnd.y), std::max(m_ptStart.x, m_ptEnd.x),
        std::max(m_ptStart.y, m_ptEnd.y) };
    if (circle) {
        // A drag from (10,10) to (50,30) has sides 40 and 20, so the box ends at (30,30). This is
        // done in client pixels, before the conversion to the canvas.
        const int side = std::min(box.right - box.left, box.bottom - box.top);
        box.right = box.left + side, box.bottom = box.top + side;
    }
    const RECT canvas = ClientRectToCanvas(box);
    const bool empty = canvas.right <= canvas.left || canvas.bottom <= canvas.top;
    // An empty ellipse draws nothing; only the layer made over a text layer changes the picture.
    if (!empty || doc.ActiveTextLayerInTheWay())
        SettleAdjustmentForTool();
    if (!doc.NewLayerOverTextLayer(true))
        return true;
    doc.InvalidateAreas(&canvas, nullptr);
    if (empty)
        return true;
    const int x = canvas.left, y = canvas.top, w = canvas.right - canvas.left, h = canvas.bottom - canvas.top;
    if (platform::GetProfileInt("draw", "fill", 0) == 0 || IsQuickEllipse())
        StrokeEllipseOutline(x, y, w, h);
    else
        FillEllipse(x, y, w, h);
    return true;
}

// The caller must already have moved m_ptPrev to the last drawn end and m_ptEnd to the new one,
// since the erasing and the drawing go by these two.
bool CImageObjectView::ShapeFeedbackMotion()
{
    if (m_nTool == 6 || IsQuickLine()) {
        DrawLineFeedback(false, false);
        return true;
    }
    if (m_nTool == 29 || IsQuickEllipse()) {
        DrawEllipseFeedback(false);
        return true;
    }
    return false;
}

// No button or capture is asked for, because the curve's last point follows the pointer between
// clicks.
bool CImageObjectView::FreehandMotion(POINT point)
{
    if (m_nTool != 46 && !IsQuickFreehand())
        return false;
    CurveStrokeTrack(point, this);
    return true;
}

bool CImageObjectView::FreehandFinish(POINT point)
{
    // Without the capture no curve is being followed, and the click is left to other handlers.
    if ((m_nTool != 46 && !IsQuickFreehand()) || !hasCapture())
        return false;
    InstallEditingViewServices();
    // The adjustment is settled only when the curve will really be painted. Ending one that cannot
    // finish yet leaves it alone.
    if (CurveStrokeCanFinish(this))
        SettleAdjustmentForTool();
    FreehandStrokeTrack(point, true, this);
    // Released after the last point is handled. A curve that is still open is then taken up again
    // by the next press, which finds no capture and begins through CurveStrokeBegin.
    SetCapture(false);
    return true;
}

} // namespace engine
