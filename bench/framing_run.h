// The framing of framing_settings.h through the Create and Fix run, for bench_framing and the
// one-shot program frame_once.
#pragma once

#include "bench/framing_settings.h"

#include "app/shell/projectsettings.h"
#include "app/wizard/CreateFixRun.h"

#include <string>
#include <vector>

namespace benchframing {

// The photo fits 1600 x 1200 exactly once the frame leaves room for the border (20 on each
// side) and the shadow (blur 10 moved by 15, 15: 25 more in each direction).
inline app::ProjectSettings Settings(const std::string& outputFolder)
{
    app::ProjectSettings s;
    app::ResetProjectSettings(s, app::kDefaultPatternIndex);
    s.resizeFolder = outputFolder;
    s.layoutType = app::kLayoutMatchPhoto;
    s.resolutionX = kFitWidth + 2 * kBorder + kShadowBlur + kShadowOffset;
    s.resolutionY = kFitHeight + 2 * kBorder + kShadowBlur + kShadowOffset;
    s.borderType = app::kBorderFlat;
    s.borderWidth = kBorder;
    s.borderColor = 0xFFFFFF;
    s.frameType = 0;
    s.shadowOn = 1;
    s.shadowSize = kShadowBlur;
    s.shadowOpacity = kShadowOpacity;
    s.shadowX = kShadowOffset;
    s.shadowY = kShadowOffset;
    s.shadowColor = 0;
    s.shadowBackgroundColor = kBackgroundGrey * 0x010101;
    s.jpegOnly = 1;
    return s;
}

// Frames every photo into `outputFolder` (which should hold no framed files, or they are only
// taken again) with the given workers (0: one per usable processor); true when all were framed.
inline bool Frame(const std::vector<std::string>& paths, const std::string& outputFolder, unsigned workers)
{
    std::vector<app::FramingRun::Photo> photos;
    for (std::size_t i = 0; i < paths.size(); ++i)
        photos.push_back({ "/photos/photo" + std::to_string(i) + ".jpg", paths[i] });
    app::FramingRun run(Settings(outputFolder), workers, kQuality);
    run.Start(std::move(photos));
    app::FramingRun::Outcome outcome;
    std::size_t framed = 0;
    while (run.Next(outcome, {}))
        framed += outcome.record && outcome.workDone ? 1 : 0;
    return framed == paths.size();
}

} // namespace benchframing
