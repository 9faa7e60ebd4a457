// The show's order of pictures: which picture comes next, when the list is re-read and
// shuffled, and when the show ends. Pictures themselves are loaded by the caller.
#pragma once

#include "platform/gdi.h"
#include "player/script.h"

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace player {

// Written to standard output when there is nothing to show.
inline constexpr const char* kNothingToShowText = "Error: SlideShow\n\n";

struct PictureState {
    std::size_t index = 0; // position of the next picture to try
    std::vector<std::string> list; // picture paths in show order
};

enum class AdvanceResult {
    Shown, // a picture was loaded
    EndOfShow, // the last picture stays on screen and the show ends
    NothingToShow, // no picture of a whole pass loads: the show ends with kNothingToShowText
};

// Loads the picture at the path in place of the one on screen; false when it cannot be read.
using PictureLoader = std::function<bool(const std::string& path)>;

class Slideshow {
public:
    Slideshow(std::string scriptPath, const ScriptSettings& settings, std::ostream& out);

    // One picture advance: tries the list from the current position, skipping pictures that do
    // not load, and starts a new pass (re-read, shuffled when asked) at the end of the list.
    AdvanceResult Advance(const PictureLoader& load);

    const std::string& ScriptPath() const { return scriptPath_; }
    const ScriptSettings& Settings() const { return settings_; }
    const PictureState& State() const { return state_; }

private:
    void StartPass();

    std::string scriptPath_;
    ScriptSettings settings_;
    std::ostream& out_;
    PictureState state_;
};

// The show for the program's arguments; writes kNothingToShowText and gives nothing when the
// script names no pictures.
std::optional<Slideshow> OpenSlideshow(int argc, const char* const* argv, const std::string& programPath,
                                       std::ostream& out);

// Shuffles with the C library's rand(), so that srand() decides the order.
void ShufflePictures(std::vector<std::string>& list);

// Where a w x h picture goes on a W x H screen: as large as fits, centred, aspect kept.
platform::RECT FitPicture(int w, int h, int W, int H);

} // namespace player
