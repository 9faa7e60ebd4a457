// The HTML the editor writes for the user: an IMG element for a picture, a colour attribute,
// and the image map of a document's areas in one of three map formats.
#pragma once

#include <list>
#include <string>

namespace engine {

class CDrawObj;

// Text made safe inside a quoted attribute value or element text.
std::string HtmlEscape(const std::string& text);

// How a path is written in the image code: 0 relative (what follows the first ':'),
// 1 absolute, 2 no path (what follows the last '/'); then percent-encoded for a URL.
std::string ConvertCodePath(const std::string& path, int pathType);

struct ImageCodeFields {
    std::string source;
    int sourcePathType = 0;
    std::string lowSource;
    int lowPathType = 0;
    std::string alt;
    unsigned border = 0;
    unsigned vspace = 0;
    unsigned hspace = 0;
    int alignment = 0; // 0 not set, 1 left .. 9 top
    unsigned width = 0;
    bool widthPercent = false;
    unsigned height = 0;
    bool heightPercent = false;
};
std::string BuildImageCode(const ImageCodeFields& fields);

// Colour type 0 "color=" .. 5 "alink=", 6 the text alone; nothing for an empty text.
std::string BuildColorCode(int colourType, const std::string& colourText);

// Map file formats.
enum MapFormat { kMapNcsa = 0, kMapCern = 1, kMapCsim = 2 };
// The areas (bottom first as the document lists them) as a map of the format; the top area comes
// first, since a browser takes the first area that holds the point.
std::string WriteImageMap(const std::list<CDrawObj*>& areas, int format, const std::string& mapName);

} // namespace engine
