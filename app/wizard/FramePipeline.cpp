// Framing one photo: the geometry, the plain borders, and the engine calls for the rest.
#include "app/wizard/FramePipeline.h"

#include "app/document/CImageDoc.h"
#include "app/image/CDibImage.h"
#include "app/image/DibResample.h"
#include "app/image/FileTypeTable.h"
#include "app/image/PackedDib.h"
#include "app/image/paths.h"
#include "app/imagefiles/DepthConversion.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string_view>
#include <utility>

// The engine library's one export, which the program links against.
extern "C" platform::HGLOBAL Process(platform::HGLOBAL params);

namespace app {

const char* const kLayoutButtonTexts[kLayoutTypeCount] = {
    "CROP PHOTO FOR BEST FIT",
    "BEST FIT WITHOUT CROPPING",
    "PICTURE FRAME STYLE",
    "MATCH PHOTO DIMENSION",
};
const char* const kLayoutDescriptions[kLayoutTypeCount] = {
    "Crop photo to fit entire slide",
    "Best fit photo to slide without cropping\nNote: May show background",
    "Display photo with background on all four edges",
    "Create slide to match photo dimension to fit into frame",
};
const char* const kBorderTypeTexts[kBorderTypeCount] = {
    "Borderless", "3D", "Flat", "Bevel", "Fuzzy", "Decorative Pattern", "Neon", "Frosted Glass", "Round Corners",
    "Polaroid",
};

namespace {

std::atomic<ProcessEntry> g_processEntry { &::Process };

void show(FramingStatus* status, const char* text)
{
    if (status)
        status->SetText(text);
}

bool isPlainBorder(int type)
{
    return type == kBorder3D || type == kBorderFlat || type == kBorderBevel || type == kBorderPolaroid;
}

bool isEngineBorder(int type)
{
    return type >= kBorderFuzzy && type <= kBorderRoundCorners;
}

bool hasMat(int layout)
{
    return layout == kLayoutFitOnMat || layout == kLayoutPictureFrame;
}

void shrink(platform::SIZE& size, platform::SIZE by)
{
    size.cx -= by.cx;
    size.cy -= by.cy;
}

// The frame size: the project's, or the photo's own when either side is 0.
platform::SIZE frameSizeOf(const ProjectSettings& s, platform::SIZE photo)
{
    if (s.resolutionX == 0 || s.resolutionY == 0)
        return photo;
    return { s.resolutionX, s.resolutionY };
}

// The mat: the frame less what the mat frame and the shadow add around it.
platform::SIZE matSizeOf(const ProjectSettings& s, platform::SIZE frame)
{
    platform::SIZE mat = frame;
    shrink(mat, BorderShrink(MatFrameGroup(s)));
    if (s.shadowOn)
        shrink(mat, ComputeShadowExtent(mat.cx, mat.cy, s.shadowSize, s.shadowX, s.shadowY));
    return mat;
}

// Replaces the picture by the engine's result; the alpha plane of the old picture would not
// match the new size, and the result is flattened anyway. The engine may answer with another
// depth: the borders that follow are drawn on true colour.
int attachResult(CDibImage& image, platform::HGLOBAL result)
{
    if (!result)
        return 0;
    if (!image.Attach(result, nullptr)) {
        platform::GlobalFree(result);
        return 0;
    }
    image.FreeAlpha();
    return image.GetDepth() == 24 || image.ConvertTo24Bit() ? 1 : 0;
}

// What shows through the transparent parts of a photo before the mat is under it: the mat's
// colour where the mat is one colour, else white, as on paper.
COLORREF shownBehind(const ProjectSettings& s)
{
    return hasMat(s.layoutType) && s.backgroundType == 0 ? COLORREF(s.backgroundColor) : platform::RGB(255, 255, 255);
}

// Whether the true-colour photo has an alpha plane that covers it.
bool seeThrough(const CDibImage& image)
{
    const platform::SIZE size = image.GetSize();
    return image.HasAlpha() && image.GetDepth() == 24
        && std::int64_t(image.GetAlphaSize()) == std::int64_t(size.cx) * size.cy;
}

// The colours under fully transparent pixels are never shown; they become what shows behind the
// photo, so that no later step that ignores the alpha brings them out.
void paintUnderTransparency(CDibImage& image, COLORREF behind)
{
    if (!seeThrough(image))
        return;
    std::uint8_t* bits = image.LockBits();
    if (!bits)
        return;
    const platform::SIZE size = image.GetSize();
    for (int y = 0; y < size.cy; ++y) {
        std::uint8_t* row = image.RowAddress(y, bits);
        const std::uint8_t* a = image.GetAlphaBuffer() + std::size_t(y) * std::size_t(size.cx);
        for (int x = 0; x < size.cx; ++x)
            if (a[x] == 0) {
                row[3 * x] = platform::GetBValue(behind);
                row[3 * x + 1] = platform::GetGValue(behind);
                row[3 * x + 2] = platform::GetRValue(behind);
            }
    }
    image.UnlockBits();
}

struct HandleFreer {
    void operator()(platform::GlobalBlock* h) const { platform::GlobalFree(h); }
};
using HandlePtr = std::unique_ptr<platform::GlobalBlock, HandleFreer>;

// Three true-colour copies of a see-through photo: its colours each weighted by the pixel's
// alpha, its alpha as grey, and the whole picture opaque (white).
bool weightedCopies(const CDibImage& image, HandlePtr& weighted, HandlePtr& cover, HandlePtr& whole)
{
    const platform::SIZE size = image.GetSize();
    weighted.reset(CreateDibForWriting(size.cx, size.cy, 24));
    cover.reset(CreateDibForWriting(size.cx, size.cy, 24));
    whole.reset(CreateDibForWriting(size.cx, size.cy, 24));
    if (!weighted || !cover || !whole)
        return false;
    platform::GlobalLockGuard from(image.GetHandle()), colours(weighted.get()), alphas(cover.get()),
        white(whole.get());
    if (!from || !colours || !alphas || !white)
        return false;
    for (int y = 0; y < size.cy; ++y) {
        const std::uint8_t* in = DibPixelAddress(from.data(), 0, y);
        std::uint8_t* c = DibPixelAddress(colours.data(), 0, y);
        std::uint8_t* g = DibPixelAddress(alphas.data(), 0, y);
        const std::uint8_t* a = image.GetAlphaBuffer() + std::size_t(y) * std::size_t(size.cx);
        for (int i = 0; i < 3 * size.cx; ++i) {
            const unsigned alpha = a[i / 3];
            c[i] = static_cast<std::uint8_t>((in[i] * alpha + 127) / 255);
            g[i] = static_cast<std::uint8_t>(alpha);
        }
        std::fill_n(DibPixelAddress(white.data(), 0, y), 3 * size.cx, std::uint8_t(255));
    }
    return true;
}

// The true-colour picture with its alpha in each pixel's fourth byte, as the mat takes a photo.
platform::HGLOBAL withAlphaBytes(const CDibImage& image)
{
    const platform::SIZE size = image.GetSize();
    platform::HGLOBAL dib = CreateDibForWriting(size.cx, size.cy, 32);
    if (!dib)
        return nullptr;
    bool copied = false;
    {
        platform::GlobalLockGuard from(image.GetHandle()), to(dib);
        for (int y = 0; from && to && y < size.cy; ++y) {
            const std::uint8_t* in = DibPixelAddress(from.data(), 0, y);
            std::uint8_t* out = DibPixelAddress(to.data(), 0, y);
            const std::uint8_t* a = image.GetAlphaBuffer() + std::size_t(y) * std::size_t(size.cx);
            for (int x = 0; x < size.cx; ++x, in += 3, out += 4) {
                std::copy_n(in, 3, out);
                out[3] = a[x];
            }
        }
        copied = from && to;
    }
    if (!copied) {
        platform::GlobalFree(dib);
        return nullptr;
    }
    return dib;
}

// The photo as the engine gets it. The engine keeps a photo's transparency only where it puts
// the photo on the mat (which then shows through); for every other effect the transparent parts
// are first flattened over what shows behind them, so that their hidden colours never appear.
platform::HGLOBAL photoForEngine(const CDibImage& image, int op, COLORREF behind)
{
    const bool transparent = seeThrough(image);
    if (transparent && op == platform::kProcessMatCanvas)
        return withAlphaBytes(image);
    platform::HGLOBAL copy = DuplicateDib(image.GetHandle());
    if (copy && transparent)
        ApplyTransparencyMatte(copy, static_cast<std::int32_t>(behind), image.GetAlphaBuffer());
    return copy;
}

// One engine effect on the picture: the engine takes a copy, and its result replaces the
// picture. When the engine gives nothing back the picture stays as it was.
int applyEffect(CDibImage& image, platform::ProcessParams params, COLORREF behind)
{
    params.Image = photoForEngine(image, params.Op, behind);
    if (!params.Image) {
        platform::GlobalFree(params.BackImage);
        return 0;
    }
    return attachResult(image, CallProcess(params));
}

} // namespace

int ScalePhoto(CDibImage& image, int width, int height)
{
    const platform::SIZE size = image.GetSize();
    if (!seeThrough(image) || (size.cx == width && size.cy == height))
        return image.Resize(width, height, RESIZE_FILTERED);
    if (width <= 0 || height <= 0 || std::int64_t(width) * height > INT_MAX)
        return 0;
    HandlePtr weighted, cover, whole;
    if (!weightedCopies(image, weighted, cover, whole))
        return 0;
    HandlePtr scaledColours(ResizeDib(weighted.get(), width, height, RESIZE_FILTERED));
    HandlePtr scaledCover(ResizeDib(cover.get(), width, height, RESIZE_FILTERED));
    HandlePtr scaledWhole(ResizeDib(whole.get(), width, height, RESIZE_FILTERED));
    HandlePtr scaled(CreateDibForWriting(width, height, 24));
    auto* plane = static_cast<std::uint8_t*>(std::malloc(std::size_t(width) * std::size_t(height)));
    if (!scaledColours || !scaledCover || !scaledWhole || !scaled || !plane) {
        std::free(plane);
        return 0;
    }
    {
        platform::GlobalLockGuard colours(scaledColours.get()), alphas(scaledCover.get()), white(scaledWhole.get()),
            out(scaled.get());
        if (!colours || !alphas || !white || !out) {
            std::free(plane);
            return 0;
        }
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* c = DibPixelAddress(colours.data(), 0, y);
            const std::uint8_t* g = DibPixelAddress(alphas.data(), 0, y);
            const std::uint8_t* w = DibPixelAddress(white.data(), 0, y);
            std::uint8_t* o = DibPixelAddress(out.data(), 0, y);
            std::uint8_t* a = plane + std::size_t(y) * std::size_t(width);
            for (int x = 0; x < width; ++x) {
                // The filter's weights need not add up to one: what it makes of an opaque
                // picture is opaque.
                const unsigned full = std::max<unsigned>(1, w[3 * x + 1]);
                const unsigned alpha = std::min(255u, (g[3 * x + 1] * 255u + full / 2) / full);
                a[x] = static_cast<std::uint8_t>(alpha);
                // The filter's overshoot may leave a weighted colour above its alpha.
                const unsigned weight = g[3 * x + 1];
                for (int k = 3 * x; k < 3 * x + 3; ++k)
                    o[k] = weight == 0 ? 0 : static_cast<std::uint8_t>(std::min(255u, (c[k] * 255u + weight / 2) / weight));
            }
        }
    }
    if (!image.Attach(scaled.get())) {
        std::free(plane);
        return 0;
    }
    scaled.release();
    image.SetAlpha(plane, width * height);
    return 1;
}

namespace {

int drawBorderGroup(const BorderGroup& g, CDibImage& image, COLORREF behind)
{
    if (g.type <= 0 || g.type >= kBorderTypeCount)
        return 1;
    if (isPlainBorder(g.type))
        return DrawSimpleBorder(image, g.type, COLORREF(g.color), g.width, g.inner, g.outer, g.up);
    platform::ProcessParams p {};
    p.Op = g.type - 3;
    p.Color = COLORREF(g.color);
    switch (g.type) {
    case kBorderFuzzy:
        p.Value1 = g.fuzzyWidth;
        p.Value2 = g.fuzzy;
        break;
    case kBorderPattern:
        p.Value1 = g.patternWidth;
        p.Value2 = g.pattern;
        break;
    case kBorderNeon: p.Value1 = g.neonWidth; break;
    case kBorderFrostedGlass: p.Value1 = g.glowWidth; break;
    case kBorderRoundCorners:
        p.Color = 0;
        p.BackColor = COLORREF(g.color);
        p.Value1 = g.roundCorner;
        break;
    }
    return applyEffect(image, p, behind);
}

// The mat's background picture cut to the mat; null with nothing to show. False when the
// project's background file is there but cannot be read.
bool prepareBackground(const ProjectSettings& s, platform::SIZE mat, platform::HGLOBAL& background)
{
    CImageDoc document;
    CDibImage* image = document.GetImage();
    if (!s.backgroundImage.empty() && GetPathType(s.backgroundImage) == kPathFile) {
        LookupFileTypeByExtension(s.backgroundImage);
        if (!document.OnOpenDocument(s.backgroundImage))
            return false;
    } else if (platform::HGLOBAL dib = MakeDefaultBackground(); dib && !image->Attach(dib)) {
        platform::GlobalFree(dib);
    }
    if (!image->GetHandle())
        return true;
    const platform::SIZE size = image->GetSize();
    if (s.backgroundScale == 0) {
        image->Crop({ 0, 0, mat.cx, mat.cy });
    } else {
        image->Crop(CentredCropRect(size.cx, size.cy, mat.cx, mat.cy));
        image->Resize(mat.cx, mat.cy, RESIZE_FILTERED);
    }
    background = image->Detach();
    return true;
}

} // namespace

BorderGroup PictureBorderGroup(const ProjectSettings& s)
{
    return { s.borderType, s.borderWidth, s.borderInner, s.borderOuter, s.borderUp, s.borderFuzzy,
        s.borderFuzzyWidth, s.borderNeonWidth, s.borderGlowWidth, s.borderRoundCorner, s.borderPattern,
        s.borderPatternWidth, s.borderColor };
}

BorderGroup MatFrameGroup(const ProjectSettings& s)
{
    return { s.frameType, s.frameWidth, s.frameInner, s.frameOuter, s.frameUp, s.frameFuzzy, s.frameFuzzyWidth,
        s.frameNeonWidth, s.frameGlowWidth, s.frameRoundCorner, s.framePattern, s.framePatternWidth, s.frameColor };
}

platform::SIZE BorderShrink(const BorderGroup& g)
{
    switch (g.type) {
    case kBorder3D:
    case kBorderFlat: return { 2 * g.width, 2 * g.width };
    case kBorderPattern: return { 2 * g.patternWidth, 2 * g.patternWidth };
    case kBorderNeon: return { 2 * g.neonWidth, 2 * g.neonWidth };
    case kBorderPolaroid: return { 2 * g.width, 4 * g.width };
    default: return { 0, 0 };
    }
}

float FitSizeInFrame(int pw, int ph, int W, int H, int& width, int& height)
{
    if (pw <= W && ph <= H) {
        width = pw;
        height = ph;
        return 1.0f;
    }
    const float sx = float(pw) / float(W);
    const float sy = float(ph) / float(H);
    const float s = std::max(sx, sy);
    width = int(float(pw) / s + 0.5f);
    height = int(float(ph) / s + 0.5f);
    return s;
}

platform::SIZE ComputeShadowExtent(int, int, int blur, int x, int y)
{
    return { std::max(0, blur + x) + std::max(0, blur - x), std::max(0, blur + y) + std::max(0, blur - y) };
}

platform::RECT CentredCropRect(int width, int height, int boxWidth, int boxHeight)
{
    const float box = float(boxWidth) / float(boxHeight);
    const float photo = float(width) / float(height);
    if (box < photo) {
        const int cw = int(float(height) * box + 0.5f);
        const int left = (width - cw) / 2;
        return { left, 0, left + cw, height };
    }
    if (box > photo) {
        const int ch = int(float(width) / box + 0.5f);
        const int top = (height - ch) / 2;
        return { 0, top, width, top + ch };
    }
    return { 0, 0, width, height };
}

int DrawSimpleBorder(CDibImage& image, int type, COLORREF color, int width, int inner, int outer, int up)
{
    const platform::SIZE size = image.GetSize();
    int k = 2;
    switch (type) {
    case kBorder3D: break;
    case kBorderFlat: inner = outer = 0; break;
    case kBorderPolaroid:
        k = 4;
        inner = outer = 0;
        break;
    case kBorderBevel: return image.DrawBevelBorder(width, width, up == 0 ? 1 : 0, nullptr);
    default: return 1;
    }
    BorderSpec spec;
    spec.leftWidth = width;
    spec.topWidth = width;
    spec.newWidth = size.cx + 2 * width;
    spec.newHeight = size.cy + k * width;
    spec.innerBevel = inner;
    spec.outerBevel = outer;
    platform::RECT place {};
    return image.DrawLinedBorder(spec, color, nullptr, place);
}

int DrawPictureBorder(const ProjectSettings& settings, CDibImage& image)
{
    return drawBorderGroup(PictureBorderGroup(settings), image, shownBehind(settings));
}

int DrawMatFrame(const ProjectSettings& settings, CDibImage& image)
{
    return drawBorderGroup(MatFrameGroup(settings), image, shownBehind(settings));
}

FramingState::FramingState(FramingState&& other) noexcept
    : frame(other.frame), borderDone(other.borderDone), background(std::exchange(other.background, nullptr))
{
}

FramingState& FramingState::operator=(FramingState&& other) noexcept
{
    if (this != &other) {
        platform::GlobalFree(background);
        frame = other.frame;
        borderDone = other.borderDone;
        background = std::exchange(other.background, nullptr);
    }
    return *this;
}

FramingState::~FramingState()
{
    platform::GlobalFree(background);
}

int FramePhotoPixels(const ProjectSettings& s, CImageDoc& document, FramingStatus* status, FramingState& state)
{
    CDibImage& image = *document.GetImage();
    if (!image.GetHandle())
        return 0;
    // The borders are drawn on true-colour pictures; a palette photo becomes one first.
    if (image.GetDepth() != 24 && !image.ConvertTo24Bit())
        return 0;
    const platform::SIZE photo = image.GetSize();
    state.frame = frameSizeOf(s, photo);
    platform::SIZE picture = state.frame;
    if (s.layoutType == kLayoutPictureFrame)
        picture = (s.pictureX == 0 || s.pictureY == 0) ? photo : platform::SIZE { s.pictureX, s.pictureY };
    if (s.borderType != 0)
        shrink(picture, BorderShrink(PictureBorderGroup(s)));
    if (s.layoutType != kLayoutPictureFrame) {
        shrink(picture, BorderShrink(MatFrameGroup(s)));
        if (s.shadowOn)
            shrink(picture, ComputeShadowExtent(picture.cx, picture.cy, s.shadowSize, s.shadowX, s.shadowY));
    }
    // Borders and shadow wider than the frame leave no room for the photo.
    if (picture.cx <= 0 || picture.cy <= 0)
        return 0;

    platform::SIZE target {};
    if (s.layoutType == kLayoutCropToFit) {
        const platform::RECT crop = CentredCropRect(photo.cx, photo.cy, picture.cx, picture.cy);
        if (crop.right - crop.left != photo.cx || crop.bottom - crop.top != photo.cy) {
            show(status, "Crop...");
            if (!image.Crop(crop))
                return 0;
        }
        target = picture;
    } else {
        int w = 0, h = 0;
        FitSizeInFrame(photo.cx, photo.cy, picture.cx, picture.cy, w, h);
        target = { w, h };
    }
    if (target.cx <= 0 || target.cy <= 0)
        return 0;
    show(status, "Scale...");
    const platform::SIZE now = image.GetSize();
    if ((now.cx != target.cx || now.cy != target.cy) && !ScalePhoto(image, target.cx, target.cy))
        return 0;
    paintUnderTransparency(image, shownBehind(s));

    state.borderDone = !isEngineBorder(s.borderType);
    if (s.borderType != 0 && isPlainBorder(s.borderType)) {
        show(status, "Create Picture Border...");
        if (!DrawPictureBorder(s, image))
            return 0;
    }
    if (hasMat(s.layoutType) && s.backgroundType == 1) {
        platform::GlobalFree(state.background);
        state.background = nullptr;
        if (!prepareBackground(s, matSizeOf(s, state.frame), state.background))
            return 0;
    }
    return 1;
}

int FramePhotoEffects(const ProjectSettings& s, CImageDoc& document, FramingStatus* status, FramingState& state)
{
    CDibImage& image = *document.GetImage();
    if (!state.borderDone) {
        show(status, "Create Picture Border...");
        if (!DrawPictureBorder(s, image))
            return 0;
        state.borderDone = true;
    }
    if (hasMat(s.layoutType)) {
        show(status, "Create Mat...");
        const platform::SIZE mat = matSizeOf(s, state.frame);
        platform::ProcessParams p {};
        p.Op = platform::kProcessMatCanvas;
        p.Color = COLORREF(s.backgroundColor);
        p.BackColor = COLORREF(s.backgroundColor);
        p.Value1 = s.backgroundType;
        p.Value2 = s.backgroundOpacity;
        p.Value3 = s.picturePos;
        p.Value4 = s.backgroundPattern;
        p.LayerX = s.pictureIX;
        p.LayerY = s.pictureIY;
        p.CanvasWidth = mat.cx;
        p.CanvasHeight = mat.cy;
        p.BackImage = s.backgroundType == 1 ? std::exchange(state.background, nullptr) : nullptr;
        if (!applyEffect(image, p, shownBehind(s)))
            return 0;
    }
    if (s.frameType != 0) {
        show(status, "Create Mat Frame...");
        // A mat frame that cannot be drawn (lines wider than the frame itself, which the Style
        // page lets through) leaves the framed photo without it.
        DrawMatFrame(s, image);
    }
    if (s.shadowOn) {
        show(status, "Create Mat Shadow...");
        platform::ProcessParams p {};
        p.Op = platform::kProcessDropShadow;
        p.Color = COLORREF(s.shadowColor);
        p.BackColor = COLORREF(s.shadowBackgroundColor);
        p.Value1 = s.shadowSize;
        p.Value2 = s.shadowOpacity;
        p.Value3 = s.shadowX;
        p.Value4 = s.shadowY;
        p.CanvasWidth = state.frame.cx;
        p.CanvasHeight = state.frame.cy;
        if (!applyEffect(image, p, shownBehind(s)))
            return 0;
    }
    return 1;
}

namespace {

// The fields of a Border or Frame group that drawing it reads; the others are 0, so that what a
// style keeps for the other types does not count. A type that draws nothing reads nothing.
BorderGroup readByDrawing(const BorderGroup& g)
{
    using B = BorderGroup;
    using Fields = std::initializer_list<int B::*>;
    static const Fields kRead[kBorderTypeCount] = {
        {},                                             // borderless
        { &B::width, &B::inner, &B::outer, &B::color }, // 3D
        { &B::width, &B::color },                       // flat
        { &B::width, &B::up },                          // bevel
        { &B::fuzzyWidth, &B::fuzzy, &B::color },       // fuzzy
        { &B::patternWidth, &B::pattern },              // decorative pattern, drawn without a colour
        { &B::neonWidth, &B::color },                   // neon
        { &B::glowWidth, &B::color },                   // frosted glass
        { &B::roundCorner, &B::color },                 // round corners
        { &B::width, &B::color },                       // polaroid
    };
    BorderGroup read {};
    if (g.type <= 0 || g.type >= kBorderTypeCount)
        return read;
    read.type = g.type;
    for (int B::*field : kRead[g.type])
        read.*field = g.*field;
    return read;
}

// FNV-1a over the style's values and the background picture's path, ended by its length so that
// no two different paths run into the same bytes. `onlyRead` leaves out (as 0 and an empty path)
// every value that framing with these settings does not read: what the layout sets by itself,
// the offsets of a centred picture, a background or border style's values for another type, a
// shadow that is off. Without it every value counts, as in the fingerprints that projects saved
// by earlier versions keep.
std::string fingerprintOf(const ProjectSettings& s, bool onlyRead)
{
    const bool mat = hasMat(s.layoutType);
    // The picture's own size counts only where framing reads it: the style step sets it to the
    // frame size for the other layouts.
    const bool pictureSized = s.layoutType == kLayoutPictureFrame;
    BorderGroup frame = MatFrameGroup(s);
    BorderGroup border = PictureBorderGroup(s);
    int background[] = { s.backgroundType, s.backgroundColor, s.backgroundPattern, s.backgroundScale,
        s.backgroundOpacity };
    int& backgroundPattern = background[2];
    int& backgroundScale = background[3];
    int place[] = { s.picturePos, s.pictureIX, s.pictureIY };
    int shadow[] = { s.shadowOn, s.shadowOpacity, s.shadowX, s.shadowY, s.shadowSize, s.shadowColor,
        s.shadowBackgroundColor };
    std::string_view backgroundImage = s.backgroundImage;
    if (onlyRead) {
        frame = readByDrawing(frame);
        border = readByDrawing(border);
        if (!mat) {
            std::fill(std::begin(background), std::end(background), 0);
            std::fill(std::begin(place), std::end(place), 0);
        }
        if (place[0] == 0)
            place[1] = place[2] = 0; // a centred picture
        if (background[0] == 0 || background[0] == 1)
            backgroundPattern = 0; // only the pattern canvases fill with one
        if (background[0] != 1) {
            backgroundScale = 0;
            backgroundImage = {};
        }
        if (!s.shadowOn)
            std::fill(std::begin(shadow), std::end(shadow), 0);
    }
    const int values[] = { s.layoutType, background[0], background[1], backgroundPattern, backgroundScale,
        background[4], s.resolutionX, s.resolutionY, pictureSized ? s.pictureX : 0, pictureSized ? s.pictureY : 0,
        place[0], place[1], place[2], frame.type, frame.width, frame.outer, frame.inner, frame.up, frame.fuzzy,
        frame.fuzzyWidth, frame.neonWidth, frame.glowWidth, frame.roundCorner, frame.pattern, frame.patternWidth,
        frame.color, border.type, border.width, border.outer, border.inner, border.up, border.fuzzy,
        border.fuzzyWidth, border.neonWidth, border.glowWidth, border.roundCorner, border.pattern,
        border.patternWidth, border.color, shadow[0], shadow[1], shadow[2], shadow[3], shadow[4], shadow[5],
        shadow[6] };
    std::uint64_t hash = 0xcbf29ce484222325u;
    auto add = [&hash](std::uint8_t byte) {
        hash ^= byte;
        hash *= 0x100000001b3u;
    };
    for (int value : values)
        for (int shift = 0; shift < 32; shift += 8)
            add(std::uint8_t(std::uint32_t(value) >> shift));
    for (char c : backgroundImage)
        add(std::uint8_t(c));
    for (int shift = 0; shift < 64; shift += 8)
        add(std::uint8_t(std::uint64_t(backgroundImage.size()) >> shift));
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

} // namespace

std::string FramingFingerprint(const ProjectSettings& s)
{
    return fingerprintOf(s, true);
}

bool FramedAlike(const std::string& kept, const ProjectSettings& settings)
{
    // Settings equal in every value frame alike too: so the fingerprints of every value that
    // older project files keep still tell their frames as made with these settings.
    return kept == FramingFingerprint(settings) || kept == fingerprintOf(settings, false);
}

int FramePhoto(const ProjectSettings& settings, CImageDoc& document, FramingStatus* status)
{
    FramingState state;
    return FramePhotoPixels(settings, document, status, state)
        && FramePhotoEffects(settings, document, status, state) ? 1 : 0;
}

platform::HGLOBAL CallProcess(const platform::ProcessParams& params)
{
    platform::HGLOBAL record = platform::GlobalAlloc(platform::GMEM_MOVEABLE | platform::GMEM_ZEROINIT,
        sizeof(platform::ProcessParams));
    if (!record) {
        platform::GlobalFree(params.Image);
        platform::GlobalFree(params.BackImage);
        return nullptr;
    }
    {
        platform::GlobalLockGuard lock(record);
        *static_cast<platform::ProcessParams*>(lock.data()) = params;
    }
    platform::HGLOBAL result = g_processEntry.load()(record);
    platform::GlobalFree(record);
    return result;
}

ProcessEntry SetProcessEntry(ProcessEntry entry)
{
    return g_processEntry.exchange(entry ? entry : &::Process);
}

platform::HGLOBAL MakeDefaultBackground()
{
    constexpr int kWidth = 1024, kHeight = 768;
    CDibImage paper;
    if (!paper.CreateForWriting(kWidth, kHeight, 24))
        return nullptr;
    std::uint8_t* bits = paper.LockBits();
    if (!bits)
        return nullptr;
    // A fixed grain from a small integer hash, a touch darker towards the edges.
    std::uint32_t seed = 0x2545F491u;
    for (int y = 0; y < kHeight; ++y) {
        std::uint8_t* row = paper.RowAddress(y, bits);
        const int dy = 2 * y - kHeight;
        for (int x = 0; x < kWidth; ++x) {
            seed ^= seed << 13;
            seed ^= seed >> 17;
            seed ^= seed << 5;
            const int dx = 2 * x - kWidth;
            const int edge = int((std::int64_t(dx) * dx + std::int64_t(dy) * dy) * 14 / (std::int64_t(kWidth) * kWidth));
            const int grain = int(seed % 9) - 4 - edge;
            row[3 * x + 0] = std::uint8_t(std::clamp(212 + grain, 0, 255));
            row[3 * x + 1] = std::uint8_t(std::clamp(228 + grain, 0, 255));
            row[3 * x + 2] = std::uint8_t(std::clamp(238 + grain, 0, 255));
        }
    }
    paper.UnlockBits();
    return paper.Detach();
}

} // namespace app
