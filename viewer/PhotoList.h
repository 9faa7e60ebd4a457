// The photo list "tessaline1.xml" that the main program writes beside the photos: the banner,
// the wall's layout and the photo file names, read from text that anyone may have edited.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace viewer {

inline constexpr const char* kPhotoListName = "tessaline1.xml";

struct PhotoList {
    std::string name;     // the project's name
    std::string logo;     // banner image file beside the list; empty for a text banner
    std::string title;    // text banner
    std::string subtitle; // text banner
    unsigned width = 640; // one cell of the wall
    unsigned height = 480;
    unsigned columns = 20;
    unsigned rows = 1;
    bool flip = true; // turn pages with an animation
    // Photo file names in the list's order; names that would leave the folder are dropped.
    std::vector<std::string> photos;
    unsigned refused = 0; // how many names were dropped
};

// Limits that keep a lying list from asking for absurd walls; values beyond them are clamped.
inline constexpr unsigned kMinCellSize = 16;
inline constexpr unsigned kMaxCellSize = 4096;
inline constexpr unsigned kMaxColumns = 1000;
inline constexpr unsigned kMaxRows = 100;
// A larger file is refused before it is read.
inline constexpr std::size_t kMaxPhotoListBytes = 16 * 1024 * 1024;

struct PhotoListResult {
    std::optional<PhotoList> list;
    std::string error; // why there is no list, in words for the person looking at the screen
};

// Parses the text of a photo list: an XML declaration, an element "rsp" holding one element
// "photos" with its attributes and "photo" children with "RelativePath". Missing numbers take
// the defaults above; a number that is not an unsigned decimal, a malformed document or a
// document of another shape is an error.
PhotoListResult ParsePhotoList(std::string_view text);

// Reads and parses the list file at `path`.
PhotoListResult ReadPhotoList(const std::string& path);

// True when `name` names a file directly inside the list's folder: not empty, no "/", not "."
// or "..", no control characters.
bool IsPlainFileName(std::string_view name);

} // namespace viewer
