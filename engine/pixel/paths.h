// Operations on the document's path: making and copying it, the exchange with bezier curves,
// setting it from fitted splines, the "[PATH]" text file and stroking it.
#pragma once

#include "engine/core/DibImage.h"
#include "engine/pixel/path.h"

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class CChannel;
class CDibImage;
class CImageDoc;
class CImageObjectView;
struct BezierCurve;

PathPoint PathPointNew(int type, double x, double y);
std::unique_ptr<PathRecord> PathNew(int kind, std::vector<PathPoint> points, bool closed, int state, int reserved);
std::unique_ptr<PathRecord> PathCopy(const PathRecord* path);
void PathFree(PathRecord* path);
// Empty for a null or empty list.
std::vector<PathPoint> PathPointsCopy(const std::vector<PathPoint>* points);

// A path may reach beyond its canvas (control points pulled outside), but no canvas the engine
// makes has a use for a point further out than this; a file that says otherwise is refused.
constexpr double kPathCoordinateLimit = 2.0 * kLargestCanvasSide;
// Whether a coordinate is a finite number within that limit.
bool PathCoordinateValid(double value);

// The curve's points in order, the first point of each later sub-curve typed 3; empty when the
// curve has none.
std::vector<PathPoint> PathFromBezier(const BezierCurve* curve);
// A new curve (the caller deletes it with BezierCurveDelete); null for a null path or one with
// a coordinate that PathCoordinateValid refuses.
BezierCurve* BezierFromPath(const PathRecord* path);

// Replaces the document's path with n / 3 triples (x, y, type) and loads it into the path tool
// of the document's editing view. False, after the message "Failed to convert the selection to
// path", when the values do not make a path; the document keeps its path then.
bool PathSetPoints(int kind, int closed, int n, const double* values, CImageDoc* document);

// Reads ("[PATH]" blocks, each replacing the document's path and loaded into the view's path
// tool) or writes the view's document's path. Failures are shown in a message box.
void PathLoadSave(const std::string& fileName, bool load, CImageObjectView* view);
// The "[PATH]" text of the path.
std::string PathWriteText(const PathRecord& path);

// The reader's outcome for one text: the blocks it accepted in order, and the message (with %s
// for the file name) of the failure that ended it, empty when it read to the end.
struct PathReadResult {
    std::vector<PathRecord> blocks;
    std::string failure;
};
PathReadResult PathReadText(std::string_view text);

// Paints along the path with the view's current paint tool.
void PathStroke(CImageObjectView* view, const PathRecord* path);

// What the path code needs of documents and views. The document subsystem installs the
// document half; the editor window the view half. Defaults stand for no document and no view.
class PathServices {
public:
    virtual ~PathServices() = default;
    virtual CImageDoc* ViewDocument(CImageObjectView* view);
    // The document's editing view, or null.
    virtual CImageObjectView* DocumentView(CImageDoc* document);
    // The canvas size; false without a document.
    virtual bool CanvasSize(CImageDoc* document, int* width, int* height);
    virtual PathRecord* DocumentPath(CImageDoc* document);
    virtual void ReplaceDocumentPath(CImageDoc* document, std::unique_ptr<PathRecord> path);
    virtual CChannel* DocumentSelection(CImageDoc* document);
    // Ends the view's current tool stroke (the selection is cleared with its undo step).
    virtual void FinishToolStroke(CImageObjectView* view);
    // Removes the view's selection before a replacing combine.
    virtual void RemoveSelection(CImageObjectView* view);
    // Sends a command to the view (10860 makes the path tool).
    virtual void SendCommand(CImageObjectView* view, unsigned id);
    // Paints a stroke through the points (x, y pairs in the image's coordinates) with the
    // view's current paint tool.
    virtual void PaintStrokePoints(CImageObjectView* view, CDibImage* image, const std::vector<double>& points);
    // The view's selection combine mode (0 add, 1 subtract, 2 replace, 3 intersect); storing one
    // also refreshes the tool options shown for it.
    virtual int SelectionMode(CImageObjectView* view);
    virtual void SetSelectionMode(CImageObjectView* view, int mode);
};
void SetPathServices(PathServices* services);
PathServices& GetPathServices();

} // namespace engine
