// Framing one photo of the project: crop or fit, scale, picture border, mat, mat frame and
// drop shadow, the effects beyond the plain borders made by the engine's Process.
#pragma once

#include "app/shell/projectsettings.h"
#include "platform/gdi.h"
#include "platform/memory.h"
#include "platform/process_params.h"

#include <string>

namespace app {

class CDibImage;
class CImageDoc;

enum LayoutType : int {
    kLayoutCropToFit = 0,
    kLayoutFitOnMat = 1,
    kLayoutPictureFrame = 2,
    kLayoutMatchPhoto = 3,
};
constexpr int kLayoutTypeCount = 4;
// Button texts and descriptions of the layouts, by value.
extern const char* const kLayoutButtonTexts[kLayoutTypeCount];
extern const char* const kLayoutDescriptions[kLayoutTypeCount];

enum BorderType : int {
    kBorderNone = 0,
    kBorder3D = 1,
    kBorderFlat = 2,
    kBorderBevel = 3,
    kBorderFuzzy = 4,
    kBorderPattern = 5,
    kBorderNeon = 6,
    kBorderFrostedGlass = 7,
    kBorderRoundCorners = 8,
    kBorderPolaroid = 9,
};
constexpr int kBorderTypeCount = 10;
// The style combo's texts, by value.
extern const char* const kBorderTypeTexts[kBorderTypeCount];

// The fields of the Border group or of the Frame group of the settings.
struct BorderGroup {
    int type, width, inner, outer, up, fuzzy, fuzzyWidth, neonWidth, glowWidth, roundCorner, pattern,
        patternWidth, color;
};
BorderGroup PictureBorderGroup(const ProjectSettings& settings);
BorderGroup MatFrameGroup(const ProjectSettings& settings);

// What the style adds around what it frames, so much less space is left for it.
platform::SIZE BorderShrink(const BorderGroup& group);

// Fits (pw, ph) inside (W, H) keeping the proportions, never enlarging; returns the scale.
float FitSizeInFrame(int pw, int ph, int W, int H, int& width, int& height);
// The extra width and height a drop shadow of blur B moved by (x, y) adds around a picture.
platform::SIZE ComputeShadowExtent(int width, int height, int blur, int x, int y);
// The centred part of a (width x height) picture that has the box's proportions; the whole
// picture when the proportions are equal.
platform::RECT CentredCropRect(int width, int height, int boxWidth, int boxHeight);

// Scales the photo with the filtered resampling. A photo with transparency has its colours
// weighted by their alpha and its alpha filtered alike, so that the pixels its edge leaves half
// transparent keep the photo's colour, never the colour hidden under the transparent ones.
int ScalePhoto(CDibImage& image, int width, int height);

// Types 1, 2, 3 and 9; any other type draws nothing and gives 1.
int DrawSimpleBorder(CDibImage& image, int type, platform::COLORREF color, int width, int inner, int outer, int up);
// The Border group around the picture, the Frame group around the mat. 1 when drawn (or
// nothing to draw), 0 when the border could not be made.
int DrawPictureBorder(const ProjectSettings& settings, CDibImage& image);
int DrawMatFrame(const ProjectSettings& settings, CDibImage& image);

// The status line of the step on the way; framing without one shows nothing.
class FramingStatus {
public:
    virtual ~FramingStatus() = default;
    virtual void SetText(const std::string& text) = 0;
};

// A short text that differs whenever a setting that framing reads differs, and only then: kept
// with each framed file, it tells a file framed with other settings than the current ones. Values
// that these settings leave unread (the picture's place in a layout without a mat, the offsets of
// a centred picture, another border type's sizes, a shadow that is off) do not change it.
std::string FramingFingerprint(const ProjectSettings& settings);
// Whether a framed file kept with this fingerprint was framed as these settings frame.
bool FramedAlike(const std::string& kept, const ProjectSettings& settings);

// The whole framing of the document's picture in place; 1 on success, 0 when the photo cannot
// be framed (its picture is then in whatever state the failed step left).
int FramePhoto(const ProjectSettings& settings, CImageDoc& document, FramingStatus* status);

// The same in two halves, so that many photos can be framed at once while the engine, which
// takes one call at a time, sees its calls from one thread. The first half does the pixel work
// of the main program (scale, plain picture border, the mat's background picture) and may run
// on any thread; the second makes the engine's calls and must run on the engine's thread.
struct FramingState {
    FramingState() = default;
    FramingState(const FramingState&) = delete;
    FramingState& operator=(const FramingState&) = delete;
    FramingState(FramingState&& other) noexcept;
    FramingState& operator=(FramingState&& other) noexcept;
    ~FramingState();

    platform::SIZE frame {};  // the frame size the photo is framed for
    bool borderDone = false; // the picture border is drawn already
    platform::HGLOBAL background = nullptr; // the mat's prepared background picture (owned)
};
int FramePhotoPixels(const ProjectSettings& settings, CImageDoc& document, FramingStatus* status, FramingState& state);
int FramePhotoEffects(const ProjectSettings& settings, CImageDoc& document, FramingStatus* status, FramingState& state);

// One engine call: the record goes out in zero-filled movable memory, which is freed after the
// call; the engine takes the two pictures of the record. Null when the engine gives nothing.
platform::HGLOBAL CallProcess(const platform::ProcessParams& params);
// The engine's entry point (tests put a stand-in there); returns the previous one.
using ProcessEntry = platform::HGLOBAL (*)(platform::HGLOBAL params);
ProcessEntry SetProcessEntry(ProcessEntry entry);

// The mat's background when the project names none: a warm, softly grained paper.
platform::HGLOBAL MakeDefaultBackground();

} // namespace app
