// The document's path: records, the exchange with bezier curves, setting it from fitted
// splines, the "[PATH]" file and stroking.
#include "engine/pixel/paths.h"

#include "engine/core/Utilities.h"
#include "engine/pixel/bezier.h"
#include "engine/pixel/channel.h"
#include "platform/files.h"
#include "platform/msgbox.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace engine {

namespace {

constexpr unsigned kSelectionToPathFailed = 10858; // "Failed to convert the selection to path"
constexpr int kPathKind = 1;
constexpr int kStateEditing = 4;
constexpr int kStateAdding = 2;
// A sub-curve started by a type-3 point needs this many points before it, itself included.
constexpr int kPointsBeforeBreak = 6;

constexpr char kUnableToOpen[] = "Unable to open file %s";
constexpr char kFailedToRead[] = "Failed to read from %s";
constexpr char kFailedToReadPath[] = "Failed to read path from %s";
constexpr char kNoPoints[] = "No points specified in path file %s";
constexpr char kFailedToReadPoints[] = "Failed to read path points from %s";
constexpr char kInvalidType[] = "Invalid point type passed\n";
constexpr char kInvalidSingle[] = "Invalid single point in path\n";
constexpr char kNoPathToSave[] = "This image has no path to save. Draw one with the path tool first.";

// Whether a point of this type may follow `count` points of its sub-curve (updated).
enum class PointCheck { Fine, BadType, BadSingle };
PointCheck checkPointType(int type, int* count)
{
    if (type <= 0 || type > 3)
        return PointCheck::BadType;
    ++*count;
    if (type == 3) {
        if (*count < kPointsBeforeBreak)
            return PointCheck::BadSingle;
        *count = 0;
    }
    return PointCheck::Fine;
}

std::int32_t truncatedCoordinate(double value)
{
    if (std::isnan(value))
        return 0;
    return static_cast<std::int32_t>(std::clamp(std::trunc(value), double(std::numeric_limits<std::int32_t>::min()),
        double(std::numeric_limits<std::int32_t>::max())));
}

// Reads the text as the C library's formatted input would, in the C locale whatever the
// user's: blanks in a format skip any run of white space, other characters must match.
class TextScanner {
public:
    explicit TextScanner(std::string_view text)
        : text_(text)
    {
    }
    bool AtEnd() const { return at_ >= text_.size(); }

    // A line of at most `room` characters with its newline; its length counts up to a zero
    // byte, as a C string's would. False at the end of the text.
    bool Line(std::size_t room, std::size_t* length)
    {
        if (AtEnd())
            return false;
        const std::size_t start = at_;
        while (at_ < text_.size() && at_ - start < room) {
            if (text_[at_++] == '\n')
                break;
        }
        const std::string_view line = text_.substr(start, at_ - start);
        const std::size_t zero = line.find('\0');
        *length = zero == std::string_view::npos ? line.size() : zero;
        return true;
    }

    bool Literal(std::string_view format)
    {
        for (char c : format) {
            if (std::isspace(static_cast<unsigned char>(c)))
                SkipSpace();
            else if (at_ < text_.size() && text_[at_] == c)
                ++at_;
            else
                return false;
        }
        return true;
    }

    // A decimal int; one beyond the int range does not read.
    bool Int(int* value)
    {
        SkipSpace();
        std::size_t at = at_;
        if (at < text_.size() && text_[at] == '+')
            ++at;
        long long read = 0;
        const char* begin = text_.data() + at;
        const auto [end, error] = std::from_chars(begin, text_.data() + text_.size(), read);
        if (error != std::errc() || read < std::numeric_limits<int>::min() || read > std::numeric_limits<int>::max())
            return false;
        at_ = std::size_t(end - text_.data());
        *value = int(read);
        return true;
    }

    bool Double(double* value)
    {
        SkipSpace();
        std::size_t at = at_;
        if (at < text_.size() && text_[at] == '+' && at + 1 < text_.size() && text_[at + 1] != '-')
            ++at;
        const char* begin = text_.data() + at;
        const auto [end, error] = std::from_chars(begin, text_.data() + text_.size(), *value);
        if (error != std::errc() && error != std::errc::result_out_of_range)
            return false;
        if (error == std::errc::result_out_of_range)
            *value = std::numeric_limits<double>::infinity(); // refused by the caller
        at_ = std::size_t(end - text_.data());
        return true;
    }

private:
    void SkipSpace()
    {
        while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_])))
            ++at_;
    }
    std::string_view text_;
    std::size_t at_ = 0;
};

std::string withFileName(const char* message, const std::string& fileName)
{
    std::string text = message;
    if (const std::size_t at = text.find("%s"); at != std::string::npos)
        text.replace(at, 2, fileName);
    return text;
}

// The document takes the path, and the view's path tool shows it.
void applyPath(CImageDoc* document, CImageObjectView* view, std::unique_ptr<PathRecord> path)
{
    PathServices& services = GetPathServices();
    const PathRecord* kept = path.get();
    services.ReplaceDocumentPath(document, std::move(path));
    if (!view)
        return;
    if (BezierCurve* curve = BezierFromPath(kept)) {
        services.FinishToolStroke(view);
        BezierLoadPath(view, kept);
        BezierCurveDelete(curve);
    }
}

PathServices g_defaultServices;
PathServices* g_services = &g_defaultServices;

} // namespace

// ---- records ----

PathPoint PathPointNew(int type, double x, double y)
{
    PathPoint point;
    point.type = type;
    point.x = x;
    point.y = y;
    return point;
}

std::unique_ptr<PathRecord> PathNew(int kind, std::vector<PathPoint> points, bool closed, int state, int reserved)
{
    auto path = std::make_unique<PathRecord>();
    path->points = std::move(points);
    path->kind = kind;
    path->closed = closed ? 1 : 0;
    path->state = state;
    path->reserved = reserved;
    return path;
}

std::unique_ptr<PathRecord> PathCopy(const PathRecord* path)
{
    return path ? std::make_unique<PathRecord>(*path) : nullptr;
}

void PathFree(PathRecord* path)
{
    delete path;
}

std::vector<PathPoint> PathPointsCopy(const std::vector<PathPoint>* points)
{
    return points ? *points : std::vector<PathPoint> {};
}

bool PathCoordinateValid(double value)
{
    return std::isfinite(value) && std::fabs(value) <= kPathCoordinateLimit;
}

// ---- bezier curves ----

std::vector<PathPoint> PathFromBezier(const BezierCurve* curve)
{
    std::vector<PathPoint> points;
    if (!curve)
        return points;
    const BezierPoint* p = curve->points;
    bool startsStroke = false;
    for (int i = 0; i < curve->count && p; ++i) {
        points.push_back(PathPointNew(startsStroke ? 3 : p->type, p->x, p->y));
        startsStroke = p->nextCurve != nullptr;
        p = p->nextCurve ? p->nextCurve : p->next;
    }
    return points;
}

BezierCurve* BezierFromPath(const PathRecord* path)
{
    if (!path)
        return nullptr;
    for (const PathPoint& point : path->points)
        if (!PathCoordinateValid(point.x) || !PathCoordinateValid(point.y))
            return nullptr;
    auto* curve = new BezierCurve;
    BezierCurveReset(curve);
    curve->closed = path->closed ? 1 : 0;
    curve->state = path->state;
    BezierAddPathPoints(curve, path->points, path->closed != 0, true);
    return curve;
}

// ---- fitted splines ----

bool PathSetPoints(int, int closed, int n, const double* values, CImageDoc* document)
{
    const int triples = n / 3;
    bool accepted = document && values && n > 5 && (closed ? triples % 3 == 0 : triples % 3 == 2);
    std::vector<PathPoint> points;
    int count = 0;
    for (int i = 0; accepted && i < triples; ++i) {
        const double x = values[3 * i], y = values[3 * i + 1], typeValue = values[3 * i + 2];
        accepted = PathCoordinateValid(x) && PathCoordinateValid(y) && PathCoordinateValid(typeValue);
        if (!accepted)
            break;
        const int type = static_cast<int>(std::trunc(typeValue));
        accepted = type > 0 && checkPointType(type, &count) == PointCheck::Fine;
        if (accepted)
            points.push_back(PathPointNew(type, x, y));
    }
    if (!accepted) {
        platform::MessageBox(LoadResCString(kSelectionToPathFailed));
        return false;
    }
    applyPath(document, GetPathServices().DocumentView(document),
        PathNew(kPathKind, std::move(points), closed != 0, closed ? kStateEditing : kStateAdding, 0));
    return true;
}

// ---- the path file ----

std::string PathWriteText(const PathRecord& path)
{
    std::string text = "[PATH]\n";
    char line[96];
    std::snprintf(line, sizeof line, "POINTS=%d\nCLOSED=%d\nDRAW=%d\nSTATE=%d\n", int(path.points.size()),
        path.closed == 1 ? 1 : 0, 0, int(path.state));
    text += line;
    for (const PathPoint& point : path.points) {
        std::snprintf(line, sizeof line, "TYPE=%d X=%d Y=%d\n", int(point.type), int(truncatedCoordinate(point.x)),
            int(truncatedCoordinate(point.y)));
        text += line;
    }
    return text;
}

PathReadResult PathReadText(std::string_view text)
{
    PathReadResult result;
    TextScanner in(text);
    do {
        std::size_t length = 0;
        if (!in.Line(511, &length) || length < 7) {
            result.failure = kFailedToRead;
            return result;
        }
        int points = 0, closed = 0, draw = 0, state = 0;
        if (!(in.Literal("POINTS=") && in.Int(&points) && in.Literal("\n") && in.Literal("CLOSED=")
                && in.Int(&closed) && in.Literal("\n") && in.Literal("DRAW=") && in.Int(&draw) && in.Literal("\n")
                && in.Literal("STATE=") && in.Int(&state) && in.Literal("\n"))) {
            result.failure = kFailedToReadPath;
            return result;
        }
        if (points <= 0) {
            result.failure = kNoPoints;
            return result;
        }
        // Grown point by point: the count is the file's word, not the number of lines it holds.
        std::vector<PathPoint> read;
        int count = 0;
        for (int i = 0; i < points; ++i) {
            int type = 0;
            double x = 0, y = 0;
            if (!(in.Literal("TYPE=") && in.Int(&type) && in.Literal(" X=") && in.Double(&x) && in.Literal(" Y=")
                    && in.Double(&y) && in.Literal("\n"))
                || !PathCoordinateValid(x) || !PathCoordinateValid(y)) {
                result.failure = kFailedToReadPoints;
                return result;
            }
            switch (checkPointType(type, &count)) {
            case PointCheck::BadType:
                result.failure = kInvalidType;
                return result;
            case PointCheck::BadSingle:
                result.failure = kInvalidSingle;
                return result;
            case PointCheck::Fine:
                break;
            }
            read.push_back(PathPointNew(type, x, y));
        }
        PathRecord block;
        block.points = std::move(read);
        block.kind = kPathKind;
        block.closed = closed != 0 ? 1 : 0;
        block.state = state;
        result.blocks.push_back(std::move(block));
    } while (!in.AtEnd());
    return result;
}

void PathLoadSave(const std::string& fileName, bool load, CImageObjectView* view)
{
    PathServices& services = GetPathServices();
    CImageDoc* document = services.ViewDocument(view);
    if (!load) {
        const PathRecord* path = services.DocumentPath(document);
        if (!path) {
            platform::MessageBox(kNoPathToSave);
            return;
        }
        if (!platform::WriteFileReplacing(fileName, PathWriteText(*path)))
            platform::MessageBox(withFileName(kUnableToOpen, fileName));
        return;
    }
    const std::optional<std::string> bytes = platform::ReadFileBytes(fileName);
    if (!bytes) {
        platform::MessageBox(withFileName(kUnableToOpen, fileName));
        return;
    }
    PathReadResult read = PathReadText(*bytes);
    for (PathRecord& block : read.blocks)
        if (document)
            applyPath(document, view, std::make_unique<PathRecord>(std::move(block)));
    if (!read.failure.empty())
        platform::MessageBox(withFileName(read.failure.c_str(), fileName));
}

void PathStroke(CImageObjectView* view, const PathRecord* path)
{
    BezierCurve* curve = BezierFromPath(path);
    if (!curve)
        return;
    BezierStrokePath(curve, view, !path->closed);
    BezierCurveDelete(curve);
}

// ---- services ----

CImageDoc* PathServices::ViewDocument(CImageObjectView*)
{
    return nullptr;
}
CImageObjectView* PathServices::DocumentView(CImageDoc*)
{
    return nullptr;
}
bool PathServices::CanvasSize(CImageDoc*, int*, int*)
{
    return false;
}
PathRecord* PathServices::DocumentPath(CImageDoc*)
{
    return nullptr;
}
void PathServices::ReplaceDocumentPath(CImageDoc*, std::unique_ptr<PathRecord>) {}
CChannel* PathServices::DocumentSelection(CImageDoc*)
{
    return nullptr;
}
void PathServices::FinishToolStroke(CImageObjectView*) {}
void PathServices::RemoveSelection(CImageObjectView*) {}
void PathServices::SendCommand(CImageObjectView*, unsigned) {}
void PathServices::PaintStrokePoints(CImageObjectView*, CDibImage*, const std::vector<double>&) {}
int PathServices::SelectionMode(CImageObjectView*)
{
    return kChannelReplace;
}
void PathServices::SetSelectionMode(CImageObjectView*, int) {}

void SetPathServices(PathServices* services)
{
    g_services = services ? services : &g_defaultServices;
}

PathServices& GetPathServices()
{
    return *g_services;
}

} // namespace engine
