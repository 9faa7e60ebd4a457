// The order of the show.
#include "player/slideshow.h"

#include <cstdlib>
#include <ostream>
#include <utility>

namespace player {

Slideshow::Slideshow(std::string scriptPath, const ScriptSettings& settings, std::ostream& out)
    : scriptPath_(std::move(scriptPath))
    , settings_(settings)
    , out_(out)
{
}

void Slideshow::StartPass()
{
    state_.list = BuildPictureList(scriptPath_, settings_.count);
    // The place is named, so that a show that finds nothing says where it looked.
    const std::size_t slash = scriptPath_.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : scriptPath_.substr(0, slash);
    out_ << "Found " << state_.list.size() << " pictures at " << folder << "\n" << std::flush;
    if (settings_.random)
        ShufflePictures(state_.list);
    state_.index = 0;
}

AdvanceResult Slideshow::Advance(const PictureLoader& load)
{
    bool passStarted = false;
    for (;;) {
        if (state_.index >= state_.list.size()) {
            // A pass begun in this very advance has ended without a picture: another would fare
            // no better, so the show ends instead of trying again for ever.
            if (passStarted) {
                out_ << kNothingToShowText << std::flush;
                return AdvanceResult::NothingToShow;
            }
            if (!settings_.loop && state_.index != 0)
                return AdvanceResult::EndOfShow;
            StartPass();
            passStarted = true;
            continue;
        }
        const std::string& path = state_.list[state_.index++];
        if (load(path))
            return AdvanceResult::Shown;
    }
}

std::optional<Slideshow> OpenSlideshow(int argc, const char* const* argv, const std::string& programPath,
                                       std::ostream& out)
{
    const std::string scriptPath = ScriptPathFor(argc, argv, programPath);
    const auto settings = ReadScriptSettings(scriptPath);
    if (!settings) {
        out << kNothingToShowText << std::flush;
        return std::nullopt;
    }
    return Slideshow(scriptPath, *settings, out);
}

void ShufflePictures(std::vector<std::string>& list)
{
    for (std::size_t i = list.size(); i > 1; --i) {
        const std::size_t j = static_cast<std::size_t>(std::rand()) % i;
        std::swap(list[i - 1], list[j]);
    }
}

platform::RECT FitPicture(int w, int h, int W, int H)
{
    if (w <= 0 || h <= 0 || W <= 0 || H <= 0)
        return {0, 0, 0, 0};
    // Compare w / h with W / H exactly; a picture of the screen's own shape fills it to the pixel.
    const std::int64_t pictureByScreen = static_cast<std::int64_t>(w) * H;
    const std::int64_t screenByPicture = static_cast<std::int64_t>(W) * h;
    if (pictureByScreen > screenByPicture) {
        const auto height = static_cast<int>(static_cast<std::int64_t>(W) * h / w);
        const int y = (H - height) / 2;
        return {0, y, W, y + height};
    }
    const auto width = static_cast<int>(static_cast<std::int64_t>(H) * w / h);
    const int x = (W - width) / 2;
    return {x, 0, x + width, H};
}

} // namespace player
