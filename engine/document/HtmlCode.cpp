// The HTML code builders.
#include "engine/document/HtmlCode.h"

#include "engine/document/DrawObj.h"
#include "platform/urilist.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace engine {

using platform::LONG;

namespace {

const char* const kAlignments[10] = { "", "left", "right", "texttop", "absmiddle", "baseline", "absbottom", "bottom",
    "middle", "top" };
const char* const kColourPrefixes[7] = { "color=", "bgcolor=", "text=", "link=", "vlink=", "alink=", "" };

// A URL written into a map file line: blanks and control bytes would end or break the line.
std::string lineSafeUrl(const std::string& url)
{
    std::string out;
    for (unsigned char c : url) {
        if (c <= ' ' || c == 0x7F) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string lineSafeComment(const std::string& text)
{
    std::string out = text;
    std::replace_if(out.begin(), out.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    return out;
}

struct Shape {
    enum Kind { Rect, Circle, Poly } kind = Rect;
    std::vector<POINT> points; // rect: two corners; circle: centre and (radius, 0)
};

Shape shapeOf(const CDrawObj& area)
{
    Shape shape;
    if (const auto* poly = dynamic_cast<const CDrawPoly*>(&area)) {
        shape.kind = Shape::Poly;
        shape.points = poly->Points();
        return shape;
    }
    const RECT r = area.GetNormalizedPosition();
    const auto* rect = dynamic_cast<const CDrawRect*>(&area);
    if (rect && rect->m_nShape == CDrawRect::kCircle) {
        const LONG radius = std::min(r.right - r.left, r.bottom - r.top) / 2;
        shape.kind = Shape::Circle;
        shape.points = { POINT { r.left + radius, r.top + radius }, POINT { radius, 0 } };
        return shape;
    }
    shape.points = { POINT { r.left, r.top }, POINT { r.right, r.bottom } };
    return shape;
}

std::string coordinates(const Shape& shape)
{
    std::string out;
    auto add = [&](long v) {
        if (!out.empty())
            out += ',';
        out += std::to_string(v);
    };
    if (shape.kind == Shape::Circle) {
        add(shape.points[0].x), add(shape.points[0].y), add(shape.points[1].x);
        return out;
    }
    for (const POINT& p : shape.points)
        add(p.x), add(p.y);
    return out;
}

} // namespace

std::string HtmlEscape(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        case '\n': out += "&#10;"; break;
        case '\r': out += "&#13;"; break;
        case '\0': break;
        default: out += c; break;
        }
    }
    return out;
}

std::string ConvertCodePath(const std::string& path, int pathType)
{
    std::string converted = path;
    // Only a drive prefix ahead of the first folder goes: a colon or a backslash inside a file
    // name is part of the name and is encoded, not taken for a drive or a separator.
    if (pathType == 0) {
        if (const auto colon = converted.find(':'); colon != std::string::npos && colon < converted.find('/'))
            converted.erase(0, colon + 1);
    } else if (pathType == 2) {
        if (const auto slash = converted.rfind('/'); slash != std::string::npos)
            converted.erase(0, slash + 1);
    }
    return platform::PercentEncodePath(converted);
}

std::string BuildImageCode(const ImageCodeFields& f)
{
    std::string code = "<IMG src=";
    if (!f.source.empty())
        code += "\"file://" + ConvertCodePath(f.source, f.sourcePathType) + "\"";
    else
        code += "\"\"";
    if (!f.lowSource.empty())
        code += " lowsrc=\"file://" + ConvertCodePath(f.lowSource, f.lowPathType) + "\"";
    if (!f.alt.empty())
        code += " alt=\"" + HtmlEscape(f.alt) + "\"";
    if (f.border)
        code += " border=" + std::to_string(f.border) + " ";
    if (f.vspace)
        code += " vspace=" + std::to_string(f.vspace) + " ";
    if (f.hspace)
        code += " hspace=" + std::to_string(f.hspace) + " ";
    if (f.alignment > 0 && f.alignment < 10)
        code += std::string(" align=") + kAlignments[f.alignment];
    if (f.width) {
        code += " width=" + std::to_string(f.width);
        if (f.widthPercent)
            code += "% ";
    }
    if (f.height) {
        code += " height=" + std::to_string(f.height);
        if (f.heightPercent)
            code += "%";
    }
    code += ">";
    return code;
}

std::string BuildColorCode(int colourType, const std::string& colourText)
{
    if (colourText.empty())
        return {};
    if (colourType < 0 || colourType > 6)
        colourType = 0;
    return kColourPrefixes[colourType] + HtmlEscape(colourText);
}

std::string WriteImageMap(const std::list<CDrawObj*>& areas, int format, const std::string& mapName)
{
    std::string out;
    if (format == kMapCsim)
        out += "<map name=\"" + HtmlEscape(mapName) + "\">\n";
    for (auto it = areas.rbegin(); it != areas.rend(); ++it) {
        const CDrawObj& area = **it;
        const Shape shape = shapeOf(area);
        const ImageMapAreaLink& link = area.m_link;
        if (format == kMapCsim) {
            static const char* const kShapes[3] = { "rect", "circle", "poly" };
            out += std::string("<area shape=\"") + kShapes[shape.kind] + "\" coords=\"" + coordinates(shape)
                + "\" href=\"" + HtmlEscape(link[ImageMapAreaLink::kUrl]) + "\"";
            if (!link[ImageMapAreaLink::kTarget].empty())
                out += " target=\"" + HtmlEscape(link[ImageMapAreaLink::kTarget]) + "\"";
            out += " alt=\"" + HtmlEscape(link[ImageMapAreaLink::kComment]) + "\"";
            const std::pair<const char*, int> events[4] = { { "onmouseover", ImageMapAreaLink::kMouseOver },
                { "onmouseout", ImageMapAreaLink::kMouseOut }, { "onfocus", ImageMapAreaLink::kFocus },
                { "onblur", ImageMapAreaLink::kBlur } };
            for (auto [name, index] : events)
                if (!link[index].empty())
                    out += std::string(" ") + name + "=\"" + HtmlEscape(link[index]) + "\"";
            out += ">\n";
            continue;
        }
        if (!link[ImageMapAreaLink::kComment].empty())
            out += "# " + lineSafeComment(link[ImageMapAreaLink::kComment]) + "\n";
        const std::string url = lineSafeUrl(link[ImageMapAreaLink::kUrl]);
        if (format == kMapNcsa) {
            static const char* const kShapes[3] = { "rect", "circle", "poly" };
            out += std::string(kShapes[shape.kind]) + " " + url;
            if (shape.kind == Shape::Circle) {
                const POINT c = shape.points[0];
                out += " " + std::to_string(c.x) + "," + std::to_string(c.y) + " " + std::to_string(c.x + shape.points[1].x)
                    + "," + std::to_string(c.y);
            } else {
                for (const POINT& p : shape.points)
                    out += " " + std::to_string(p.x) + "," + std::to_string(p.y);
            }
        } else {
            static const char* const kShapes[3] = { "rect", "circle", "polygon" };
            out += kShapes[shape.kind];
            if (shape.kind == Shape::Circle)
                out += " (" + std::to_string(shape.points[0].x) + "," + std::to_string(shape.points[0].y) + ") "
                    + std::to_string(shape.points[1].x);
            else
                for (const POINT& p : shape.points)
                    out += " (" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
            out += " " + url;
        }
        out += "\n";
    }
    if (format == kMapCsim)
        out += "</map>\n";
    return out;
}

} // namespace engine
