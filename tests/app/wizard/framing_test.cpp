// Framing one photo: the geometry, every border type and layout on a real photo, the engine's
// records, and the failures that make a photo unprocessable.
#include "app/document/CImageDoc.h"
#include "app/image/CDibImage.h"
#include "app/image/FileTypeTable.h"
#include "app/wizard/FramePipeline.h"
#include "engine/document/Process.h"
#include "platform/saveformats.h"

#include "../../support/command_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace app;
using platform::ProcessParams;
using platform::RGB;

namespace {

const std::string kPhoto = std::string(TESS_TEST_DATA) + "/framing/photo.jpg";

ProjectSettings defaults()
{
    ProjectSettings s;
    ResetProjectSettings(s, kDefaultPatternIndex);
    return s;
}

void makePhoto(CImageDoc& document, int width, int height, COLORREF colour)
{
    CDibImage& image = *document.GetImage();
    ASSERT_TRUE(image.Create(width, height, 24));
    image.FillColor(nullptr, colour);
}

bool openPhoto(CImageDoc& document, const std::string& path)
{
    LookupFileTypeByExtension(path);
    return document.OnOpenDocument(path);
}

platform::SIZE sizeOf(CImageDoc& document)
{
    return document.GetImage()->GetSize();
}

COLORREF pixelAt(CImageDoc& document, int x, int y)
{
    COLORREF c = 0;
    document.GetImage()->GetPixelRGB(x, y, c);
    return c;
}

// Within a few levels in every channel: resampling a flat colour may round it.
::testing::AssertionResult near(COLORREF got, COLORREF want, int tolerance = 3)
{
    for (int shift : {0, 8, 16}) {
        const int a = int(got >> shift & 0xFF), b = int(want >> shift & 0xFF);
        if (std::abs(a - b) > tolerance) {
            char text[64];
            std::snprintf(text, sizeof text, "0x%06X is not 0x%06X", unsigned(got), unsigned(want));
            return ::testing::AssertionFailure() << text;
        }
    }
    return ::testing::AssertionSuccess();
}

// Stands in for the engine: records every call, and fails the chosen operation; with `echo` it
// gives the photo back unchanged instead of asking the real engine.
struct EngineStandIn {
    static inline std::vector<ProcessParams> calls;
    static inline int failOp = 0;
    static inline bool echo = false;
    static platform::HGLOBAL entry(platform::HGLOBAL record)
    {
        ProcessParams p {};
        {
            platform::GlobalLockGuard lock(record);
            p = *static_cast<const ProcessParams*>(lock.data());
        }
        calls.push_back(p);
        if (p.Op == failOp || echo) {
            platform::GlobalFree(p.BackImage);
            if (p.Op == failOp) {
                platform::GlobalFree(p.Image);
                return nullptr;
            }
            return p.Image;
        }
        return ::Process(record);
    }
};

class Framing : public ::testing::Test {
protected:
    void SetUp() override
    {
        BuildFileTypeTable();
        EngineStandIn::calls.clear();
        EngineStandIn::failOp = 0;
        EngineStandIn::echo = false;
        previous_ = SetProcessEntry(&EngineStandIn::entry);
    }
    void TearDown() override { SetProcessEntry(previous_); }

private:
    ProcessEntry previous_ = nullptr;
};

} // namespace

TEST(FramingGeometry, SizesCropsShadowsAndTheEngineRecord)
{
    // The centred crop of layout 0.
    struct Crop {
        int w, h, boxW, boxH;
        platform::RECT want;
    };
    for (const Crop& c : std::vector<Crop> {
             {3000, 3000, 800, 600, {0, 375, 3000, 2625}},
             {4000, 3000, 800, 600, {0, 0, 4000, 3000}},
             {4000, 2000, 800, 600, {666, 0, 3333, 2000}},
         }) {
        const platform::RECT r = CentredCropRect(c.w, c.h, c.boxW, c.boxH);
        EXPECT_EQ(r.left, c.want.left) << c.w << "x" << c.h;
        EXPECT_EQ(r.top, c.want.top) << c.w << "x" << c.h;
        EXPECT_EQ(r.right, c.want.right) << c.w << "x" << c.h;
        EXPECT_EQ(r.bottom, c.want.bottom) << c.w << "x" << c.h;
    }

    // Fitting never enlarges.
    struct Fit {
        int pw, ph, W, H, w, h;
        float scale;
    };
    for (const Fit& f : std::vector<Fit> {
             {640, 480, 800, 600, 640, 480, 1.0f},
             {4000, 3000, 800, 600, 800, 600, 5.0f},
             {1600, 1000, 800, 600, 800, 500, 2.0f},
             {1000, 3000, 800, 600, 200, 600, 5.0f},
         }) {
        int w = 0, h = 0;
        EXPECT_FLOAT_EQ(FitSizeInFrame(f.pw, f.ph, f.W, f.H, w, h), f.scale) << f.pw << "x" << f.ph;
        EXPECT_EQ(w, f.w) << f.pw << "x" << f.ph;
        EXPECT_EQ(h, f.h) << f.pw << "x" << f.ph;
    }

    // The shadow's extents: an offset within the blur costs twice the blur, a larger one the
    // blur plus the offset.
    struct Shadow {
        int blur, x, y, extraW, extraH;
    };
    for (const Shadow& s : std::vector<Shadow> {{16, 8, 8, 32, 32}, {16, 20, 8, 36, 32}, {16, -40, 0, 56, 32},
             {0, 0, 0, 0, 0}, {10, 0, -30, 20, 40}}) {
        const platform::SIZE e = ComputeShadowExtent(800, 600, s.blur, s.x, s.y);
        EXPECT_EQ(e.cx, s.extraW) << s.blur << " " << s.x;
        EXPECT_EQ(e.cy, s.extraH) << s.blur << " " << s.y;
    }

    // The engine's record: thirteen fields in this order. The two picture handles are
    // pointer-sized here, so they sit at 40 and 48 and the operation after them.
    EXPECT_EQ(offsetof(ProcessParams, Color), 0u);
    EXPECT_EQ(offsetof(ProcessParams, BackColor), 4u);
    EXPECT_EQ(offsetof(ProcessParams, Value1), 8u);
    EXPECT_EQ(offsetof(ProcessParams, Value2), 12u);
    EXPECT_EQ(offsetof(ProcessParams, Value3), 16u);
    EXPECT_EQ(offsetof(ProcessParams, Value4), 20u);
    EXPECT_EQ(offsetof(ProcessParams, LayerX), 24u);
    EXPECT_EQ(offsetof(ProcessParams, LayerY), 28u);
    EXPECT_EQ(offsetof(ProcessParams, CanvasWidth), 32u);
    EXPECT_EQ(offsetof(ProcessParams, CanvasHeight), 36u);
    EXPECT_EQ(offsetof(ProcessParams, Image), 40u);
    EXPECT_EQ(offsetof(ProcessParams, BackImage), 48u);
    EXPECT_EQ(offsetof(ProcessParams, Op), 56u);
    EXPECT_EQ(sizeof(ProcessParams), 64u);
}

// Whole framings on flat-coloured photos: the result's size, and probes of what lies where.
TEST_F(Framing, ResultSizesAndPlacement)
{
    const COLORREF photo = RGB(40, 90, 200), band = RGB(200, 30, 40), mat = RGB(250, 240, 210);
    struct Probe {
        int x, y;
        COLORREF colour;
    };
    struct Case {
        const char* name;
        int photoW, photoH, layout, frameW, frameH, border, width;
        int pictureW, pictureH;
        int wantW, wantH;
        std::vector<Probe> probes;
    };
    const std::vector<Case> cases {
        {"equal proportions, no crop", 4000, 3000, 0, 800, 600, 0, 0, 0, 0, 800, 600, {{400, 300, photo}}},
        {"square photo cropped", 3000, 3000, 0, 800, 600, 0, 0, 0, 0, 800, 600, {{0, 0, photo}, {799, 599, photo}}},
        {"small photo on a mat, not enlarged", 640, 480, 1, 800, 600, 0, 0, 0, 0, 800, 600,
         {{40, 300, mat}, {400, 30, mat}, {80, 60, photo}, {719, 539, photo}, {720, 300, mat}}},
        {"own size, no border", 640, 480, 0, 0, 0, 0, 0, 0, 0, 640, 480, {{0, 0, photo}}},
        {"own size, flat border", 640, 480, 0, 0, 0, 2, 10, 0, 0, 640, 480,
         {{5, 5, band}, {10, 10, photo}, {629, 469, photo}, {634, 474, band}}},
        {"polaroid 10", 1600, 1200, 0, 800, 600, 9, 10, 0, 0, 800, 600,
         {{5, 300, band}, {400, 5, band}, {795, 300, band}, {400, 571, band}, {400, 598, band}, {10, 10, photo},
             {789, 569, photo}}},
        {"match photo dimension", 1600, 1000, 3, 800, 600, 0, 0, 0, 0, 800, 500, {{0, 0, photo}}},
        {"picture frame", 1600, 1200, 2, 800, 600, 0, 0, 400, 300, 800, 600,
         {{100, 100, mat}, {200, 150, photo}, {599, 449, photo}, {600, 450, mat}}},
        {"picture frame with a flat border", 1600, 1200, 2, 800, 600, 2, 10, 400, 300, 800, 600,
         {{207, 155, band}, {220, 170, photo}, {590, 445, band}, {150, 300, mat}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProjectSettings s = defaults();
        s.layoutType = c.layout;
        s.resolutionX = c.frameW;
        s.resolutionY = c.frameH;
        s.pictureX = c.pictureW;
        s.pictureY = c.pictureH;
        s.borderType = c.border;
        s.borderWidth = c.width;
        s.borderColor = int(band);
        s.backgroundType = 0;
        s.backgroundColor = int(mat);
        CImageDoc document;
        makePhoto(document, c.photoW, c.photoH, photo);
        ASSERT_EQ(FramePhoto(s, document, nullptr), 1);
        EXPECT_EQ(sizeOf(document).cx, c.wantW);
        EXPECT_EQ(sizeOf(document).cy, c.wantH);
        for (const Probe& p : c.probes)
            EXPECT_TRUE(near(pixelAt(document, p.x, p.y), p.colour)) << "at " << p.x << "," << p.y;
    }
}

// Every value of the settings reaches the engine at its place in the record, for each kind of call.
TEST_F(Framing, EngineRecordsFromTheSettings)
{
    EngineStandIn::echo = true;
    ProjectSettings s = defaults();
    s.layoutType = 1;
    s.resolutionX = 300;
    s.resolutionY = 200;
    s.borderType = kBorderPattern;
    s.borderPatternWidth = 7;
    s.borderPattern = 12;
    s.borderColor = 0x112233;
    s.frameType = kBorderRoundCorners;
    s.frameRoundCorner = 9;
    s.frameColor = 0x445566;
    s.backgroundType = 2;
    s.backgroundColor = 0x778899;
    s.backgroundOpacity = 60;
    s.backgroundPattern = 21;
    s.picturePos = 1;
    s.pictureIX = 13;
    s.pictureIY = 17;
    s.shadowOn = 1;
    s.shadowColor = 0x010203;
    s.shadowBackgroundColor = 0x0A0B0C;
    s.shadowSize = 6;
    s.shadowOpacity = 70;
    s.shadowX = 4;
    s.shadowY = -9;
    CImageDoc document;
    makePhoto(document, 600, 400, RGB(1, 2, 3));
    ASSERT_EQ(FramePhoto(s, document, nullptr), 1);

    // Mat: the frame less the shadow's extent (12 x 15).
    const std::vector<ProcessParams> want {
        {0x112233, 0, 7, 12, 0, 0, 0, 0, 0, 0, nullptr, nullptr, 2},
        {0x778899, 0x778899, 2, 60, 1, 21, 13, 17, 288, 185, nullptr, nullptr, 7},
        {0, 0x445566, 9, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr, 5},
        {0x010203, 0x0A0B0C, 6, 70, 4, -9, 0, 0, 300, 200, nullptr, nullptr, 6},
    };
    ASSERT_EQ(EngineStandIn::calls.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        const ProcessParams& got = EngineStandIn::calls[i];
        const ProcessParams& w = want[i];
        SCOPED_TRACE("call " + std::to_string(i) + ", operation " + std::to_string(w.Op));
        EXPECT_EQ(got.Op, w.Op);
        EXPECT_EQ(got.Color, w.Color);
        EXPECT_EQ(got.BackColor, w.BackColor);
        EXPECT_EQ(got.Value1, w.Value1);
        EXPECT_EQ(got.Value2, w.Value2);
        EXPECT_EQ(got.Value3, w.Value3);
        EXPECT_EQ(got.Value4, w.Value4);
        EXPECT_EQ(got.LayerX, w.LayerX);
        EXPECT_EQ(got.LayerY, w.LayerY);
        EXPECT_EQ(got.CanvasWidth, w.CanvasWidth);
        EXPECT_EQ(got.CanvasHeight, w.CanvasHeight);
        EXPECT_NE(got.Image, nullptr);
        EXPECT_EQ(got.BackImage, nullptr);
    }
}

// What makes a photo unprocessable, the engine's refusals included: a photo that silently
// lost its mat, border or shadow would be delivered as if it were framed.
TEST_F(Framing, FailuresAreReported)
{
    const std::string broken = (fs::temp_directory_path() / "tess-framing-broken.jpg").string();
    std::ofstream(broken) << "no picture";
    struct Case {
        const char* name;
        int failOp;
        void (*adjust)(ProjectSettings&, const std::string& broken);
    };
    const std::vector<Case> cases {
        {"engine border refused", 1, [](ProjectSettings& s, const std::string&) { s.borderType = kBorderFuzzy; }},
        {"mat refused", 7, [](ProjectSettings& s, const std::string&) { s.layoutType = 1; }},
        {"shadow refused", 6, [](ProjectSettings& s, const std::string&) { s.shadowOn = 1; }},
        {"3D border of lines wider than itself", 0,
         [](ProjectSettings& s, const std::string&) {
             s.borderType = kBorder3D;
             s.borderWidth = 3;
             s.borderInner = 3;
             s.borderOuter = 3;
         }},
        {"undecodable background picture", 0,
         [](ProjectSettings& s, const std::string& broken) {
             s.layoutType = 1;
             s.backgroundType = 1;
             s.backgroundImage = broken;
         }},
        {"border wider than the frame", 0,
         [](ProjectSettings& s, const std::string&) {
             s.borderType = kBorderFlat;
             s.borderWidth = 400;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProjectSettings s = defaults();
        s.resolutionX = 400;
        s.resolutionY = 300;
        c.adjust(s, broken);
        EngineStandIn::failOp = c.failOp;
        CImageDoc document;
        makePhoto(document, 600, 400, RGB(9, 9, 9));
        EXPECT_EQ(FramePhoto(s, document, nullptr), 0);
        // What the engine was handed was a copy: the photo is still there.
        if (c.failOp != 0)
            EXPECT_NE(document.GetImage()->GetHandle(), nullptr);
    }
    fs::remove(broken);
}

// A mat frame that cannot be made leaves it out and keeps the framed photo: a 3D frame whose
// lines are wider than the frame, or an engine frame the engine refuses.
TEST_F(Framing, AMatFrameThatCannotBeMadeIsLeftOut)
{
    const COLORREF photo = RGB(40, 90, 200), mat = RGB(250, 240, 210);
    struct Case {
        const char* name;
        int type, failOp;
    };
    for (const Case& c : { Case { "3D frame of lines wider than itself", kBorder3D, 0 },
             Case { "engine frame refused", kBorderNeon, 3 } }) {
        SCOPED_TRACE(c.name);
        ProjectSettings s = defaults();
        s.layoutType = kLayoutFitOnMat;
        s.resolutionX = 400;
        s.resolutionY = 300;
        s.backgroundType = 0;
        s.backgroundColor = int(mat);
        s.frameType = c.type;
        s.frameWidth = 3;
        s.frameInner = 3;
        s.frameOuter = 3;
        s.frameNeonWidth = 3;
        EngineStandIn::failOp = c.failOp;
        CImageDoc document;
        makePhoto(document, 200, 100, photo);
        ASSERT_EQ(FramePhoto(s, document, nullptr), 1);
        // The mat keeps the room the frame would have taken.
        EXPECT_EQ(sizeOf(document).cx, 394);
        EXPECT_EQ(sizeOf(document).cy, 294);
        EXPECT_TRUE(near(pixelAt(document, 0, 0), mat));
        EXPECT_TRUE(near(pixelAt(document, 197, 147), photo));
    }
}

// The mat behind a photo fitted without cropping: the project's background picture cut to the
// mat, or the built-in paper when none is named or the named file is gone.
TEST_F(Framing, MatBackgroundPictures)
{
    for (const std::string& background : {std::string(), std::string("/nonexistent/background.jpg"), kPhoto}) {
        SCOPED_TRACE(background);
        ProjectSettings s = defaults();
        s.layoutType = 1;
        s.resolutionX = 400;
        s.resolutionY = 400;
        s.backgroundType = 1;
        s.backgroundScale = 1;
        s.backgroundImage = background;
        CImageDoc document;
        makePhoto(document, 300, 200, RGB(0, 0, 0));
        ASSERT_EQ(FramePhoto(s, document, nullptr), 1);
        EXPECT_EQ(sizeOf(document).cx, 400);
        EXPECT_EQ(sizeOf(document).cy, 400);
        EXPECT_TRUE(near(pixelAt(document, 200, 200), RGB(0, 0, 0)));
        const COLORREF top = pixelAt(document, 200, 20);
        if (background == kPhoto) // the photo's middle column, blue above the green disc
            EXPECT_GT(int(top >> 16 & 0xFF), int(top & 0xFF));
        else // warm paper
            EXPECT_GT(int(top & 0xFF), 200);
    }
}

namespace {

// One framing of the photo made by ImageMagick, and where its picture went.
struct PhotoFraming {
    const char* name;
    void (*adjust)(ProjectSettings&);
    int wantW, wantH;
    std::vector<std::pair<platform::POINT, COLORREF>> probes;
};

constexpr COLORREF kBand = RGB(200, 30, 40);
constexpr COLORREF kMat = RGB(250, 240, 210);

ProjectSettings photoSettings()
{
    ProjectSettings s = defaults();
    s.resolutionX = 400;
    s.resolutionY = 300;
    s.borderColor = int(kBand);
    s.frameColor = int(kBand);
    s.backgroundType = 0;
    s.backgroundColor = int(kMat);
    return s;
}

std::string shotPath(const std::string& name)
{
    return std::string(TESS_BUILD_DIR) + "/framing_" + name + ".png";
}

int brightness(COLORREF c)
{
    return int(c & 0xFF) + int(c >> 8 & 0xFF) + int(c >> 16 & 0xFF);
}

// Frames the photo, checks it, saves it as PNG and asks ImageMagick its size. The framed
// document is kept for the contact sheet.
void frameAndCheck(const PhotoFraming& c, std::vector<std::unique_ptr<CImageDoc>>& framed)
{
    SCOPED_TRACE(c.name);
    ProjectSettings s = photoSettings();
    c.adjust(s);
    auto document = std::make_unique<CImageDoc>();
    ASSERT_TRUE(openPhoto(*document, kPhoto));
    ASSERT_EQ(FramePhoto(s, *document, nullptr), 1);
    for (const auto& [at, colour] : c.probes)
        EXPECT_TRUE(near(pixelAt(*document, at.x, at.y), colour)) << "at " << at.x << "," << at.y;
    const std::string path = shotPath(c.name);
    ASSERT_EQ(document->GetImage()->SaveFile(path, platform::kSavePng), 1);
    EXPECT_EQ(testsupport::CommandOutput("identify -format '%w %h' '" + path + "'"),
        std::to_string(c.wantW) + " " + std::to_string(c.wantH));
    framed.push_back(std::move(document));
}

const std::vector<PhotoFraming>& plainFramings()
{
    static const std::vector<PhotoFraming> cases {
        {"borderless", [](ProjectSettings&) {}, 400, 300, {}},
        {"3d", [](ProjectSettings& s) { s.borderType = kBorder3D; }, 400, 300, {{{4, 150}, kBand}, {{200, 4}, kBand}}},
        {"flat", [](ProjectSettings& s) { s.borderType = kBorderFlat; }, 400, 300,
         {{{0, 0}, kBand}, {{9, 150}, kBand}, {{395, 295}, kBand}}},
        {"bevel", [](ProjectSettings& s) { s.borderType = kBorderBevel; }, 400, 300, {}},
        {"polaroid", [](ProjectSettings& s) { s.borderType = kBorderPolaroid; }, 400, 300,
         {{{5, 150}, kBand}, {{200, 5}, kBand}, {{200, 271}, kBand}, {{200, 298}, kBand}}},
        {"layout_crop", [](ProjectSettings& s) { s.borderType = kBorderFlat; }, 400, 300, {{{5, 5}, kBand}}},
        {"layout_fit_on_mat",
         [](ProjectSettings& s) {
             s.layoutType = 1;
             s.borderType = kBorderFlat;
         },
         400, 300, {{{200, 5}, kMat}, {{200, 18}, kBand}, {{200, 294}, kMat}}},
        {"layout_picture_frame",
         [](ProjectSettings& s) {
             s.layoutType = 2;
             s.pictureX = 200;
             s.pictureY = 150;
             s.borderType = kBorderFlat;
         },
         400, 300, {{{50, 50}, kMat}, {{350, 250}, kMat}, {{105, 150}, kBand}}},
        {"mat_frame_flat",
         [](ProjectSettings& s) {
             s.layoutType = 1;
             s.frameType = kBorderFlat;
         },
         400, 300, {{{5, 150}, kBand}, {{200, 12}, kMat}}},
        {"layout_match_photo",
         [](ProjectSettings& s) {
             s.layoutType = 3;
             s.borderType = kBorderFlat;
         },
         400, 273, {{{5, 100}, kBand}, {{200, 268}, kBand}}},
    };
    return cases;
}

} // namespace

TEST_F(Framing, PlainBordersAndLayoutsOnAPhoto)
{
    std::vector<std::unique_ptr<CImageDoc>> framed;
    for (const PhotoFraming& c : plainFramings())
        frameAndCheck(c, framed);
    ASSERT_EQ(framed.size(), plainFramings().size());
    // The raised bevel lightens the photo's own left and top edges and darkens the others.
    CImageDoc& none = *framed[0];
    CImageDoc& bevel = *framed[3];
    EXPECT_GT(brightness(pixelAt(bevel, 1, 150)), brightness(pixelAt(none, 1, 150)) + 30);
    EXPECT_GT(brightness(pixelAt(bevel, 200, 1)), brightness(pixelAt(none, 200, 1)) + 30);
    EXPECT_LT(brightness(pixelAt(bevel, 398, 150)), brightness(pixelAt(none, 398, 150)) - 30);
    EXPECT_EQ(pixelAt(bevel, 200, 150), pixelAt(none, 200, 150));
}

namespace {

constexpr COLORREF kShadowBackground = RGB(190, 200, 210);

const std::vector<PhotoFraming>& shadowAndCornerFramings()
{
    static const std::vector<PhotoFraming> cases {
        {"round_corners", [](ProjectSettings& s) { s.borderType = kBorderRoundCorners; }, 400, 300,
         {{{0, 0}, kBand}, {{399, 299}, kBand}, {{200, 150}, RGB(32, 96, 32)}}},
        // The shadow's blur reaches the canvas edge, where it has faded to the background.
        {"shadow",
         [](ProjectSettings& s) {
             s.shadowOn = 1;
             s.shadowBackgroundColor = int(kShadowBackground);
         },
         400, 300, {{{0, 0}, kShadowBackground}, {{399, 0}, kShadowBackground}}},
        {"shadow_on_mat",
         [](ProjectSettings& s) {
             s.layoutType = 1;
             s.borderType = kBorderFlat;
             s.shadowOn = 1;
             s.shadowBackgroundColor = int(kShadowBackground);
         },
         400, 300, {{{0, 0}, kShadowBackground}, {{200, 12}, kMat}}},
    };
    return cases;
}

const std::vector<PhotoFraming>& engineBorderFramings()
{
    // The engine's borders keep the photo's middle as it was.
    constexpr COLORREF disc = RGB(30, 95, 31);
    static const std::vector<PhotoFraming> cases {
        {"fuzzy", [](ProjectSettings& s) { s.borderType = kBorderFuzzy; }, 400, 300,
         {{{0, 150}, kBand}, {{200, 150}, disc}}},
        {"decorative_pattern", [](ProjectSettings& s) { s.borderType = kBorderPattern; }, 400, 300, {{{200, 150}, disc}}},
        {"neon", [](ProjectSettings& s) { s.borderType = kBorderNeon; }, 400, 300, {{{200, 150}, disc}}},
        {"frosted_glass", [](ProjectSettings& s) { s.borderType = kBorderFrostedGlass; }, 400, 300,
         {{{200, 150}, disc}}},
        {"mat_frame_neon",
         [](ProjectSettings& s) {
             s.layoutType = 1;
             s.frameType = kBorderNeon;
         },
         400, 300, {{{200, 150}, disc}}},
    };
    return cases;
}

} // namespace

TEST_F(Framing, RoundCornersAndShadowsOnAPhoto)
{
    std::vector<std::unique_ptr<CImageDoc>> framed;
    for (const PhotoFraming& c : shadowAndCornerFramings())
        frameAndCheck(c, framed);
    ASSERT_EQ(framed.size(), 3u);
    // The photo sits at the top left, its shadow below and to the right of it.
    EXPECT_LT(brightness(pixelAt(*framed[1], 380, 280)), brightness(kShadowBackground) / 2);
    EXPECT_LT(brightness(pixelAt(*framed[1], 200, 280)), brightness(kShadowBackground) / 2);
    EXPECT_LT(brightness(pixelAt(*framed[1], 380, 150)), brightness(kShadowBackground) / 2);
    EXPECT_TRUE(near(pixelAt(*framed[1], 4, 290), kShadowBackground, 12));
}

TEST_F(Framing, EngineBordersOnAPhoto)
{
    std::vector<std::unique_ptr<CImageDoc>> framed;
    for (const PhotoFraming& c : engineBorderFramings())
        frameAndCheck(c, framed);
}

// Every border type and layout on the photo, side by side in one picture for a person to look
// at, in the order of the tables above, left to right and top to bottom.
TEST_F(Framing, ContactSheet)
{
    std::vector<std::unique_ptr<CImageDoc>> framed;
    for (const auto* table : {&plainFramings(), &shadowAndCornerFramings(), &engineBorderFramings()})
        for (const PhotoFraming& c : *table)
            frameAndCheck(c, framed);
    constexpr int kCell = 420, kColumns = 5;
    const int rows = int(framed.size() + kColumns - 1) / kColumns;
    CDibImage sheet;
    ASSERT_TRUE(sheet.Create(kCell * kColumns, (kCell * 3 / 4) * rows, 24));
    sheet.FillColor(nullptr, RGB(128, 128, 128));
    for (std::size_t i = 0; i < framed.size(); ++i) {
        const platform::SIZE size = framed[i]->GetImage()->GetSize();
        const int x = int(i % kColumns) * kCell + 10, y = int(i / kColumns) * (kCell * 3 / 4) + 7;
        const platform::RECT at {x, y, x + size.cx, y + size.cy};
        ASSERT_TRUE(sheet.PasteRect(*framed[i]->GetImage(), &at));
    }
    const std::string path = std::string(TESS_BUILD_DIR) + "/framing_contact_sheet.png";
    ASSERT_EQ(sheet.SaveFile(path, platform::kSavePng), 1);
    EXPECT_EQ(testsupport::CommandOutput("identify -format '%w' '" + path + "'"), std::to_string(kCell * kColumns));
}

// The frame around the mat takes from the slide what the shrink table says and the photo keeps
// the rest: on the crop layout the whole slide less the frame, on the picture frame layout the
// picture size centred on the mat, with the mat showing on all four edges.
TEST_F(Framing, MatFramesTakeWhatTheyAdd)
{
    const COLORREF photo = RGB(40, 90, 200), band = RGB(200, 30, 40), mat = RGB(250, 240, 210);
    struct Case {
        const char* name;
        int layout, frameType, frameSize, photoW, photoH;
        platform::RECT want; // where the photo lies on the 800 x 600 slide (a half pixel of centring goes down)
    };
    const Case cases[] = {
        {"crop, neon 50", 0, kBorderNeon, 50, 1600, 1200, {50, 50, 750, 550}},
        {"crop, polaroid 50", 0, kBorderPolaroid, 50, 1600, 1200, {50, 50, 750, 450}},
        {"picture frame, bevel 25", 2, kBorderBevel, 25, 1500, 1000, {80, 87, 720, 514}},
        {"picture frame, flat 25", 2, kBorderFlat, 25, 1500, 1000, {80, 87, 720, 514}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProjectSettings s = defaults();
        s.layoutType = c.layout;
        s.resolutionX = 800;
        s.resolutionY = 600;
        s.pictureX = 640;
        s.pictureY = 480;
        s.frameType = c.frameType;
        s.frameWidth = c.frameSize;
        s.frameNeonWidth = c.frameSize;
        s.frameColor = int(band);
        s.backgroundType = 0;
        s.backgroundColor = int(mat);
        CImageDoc document;
        makePhoto(document, c.photoW, c.photoH, photo);
        ASSERT_EQ(FramePhoto(s, document, nullptr), 1);
        ASSERT_EQ(sizeOf(document).cx, 800);
        ASSERT_EQ(sizeOf(document).cy, 600);
        platform::RECT box {800, 600, 0, 0};
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x)
                if (near(pixelAt(document, x, y), photo, 20)) {
                    box.left = std::min<int>(box.left, x);
                    box.top = std::min<int>(box.top, y);
                    box.right = std::max<int>(box.right, x + 1);
                    box.bottom = std::max<int>(box.bottom, y + 1);
                }
        EXPECT_EQ(box.left, c.want.left);
        EXPECT_EQ(box.top, c.want.top);
        EXPECT_EQ(box.right, c.want.right);
        EXPECT_EQ(box.bottom, c.want.bottom);
        if (c.layout == 2)
            for (const platform::POINT at : {platform::POINT {50, 300}, platform::POINT {750, 300},
                                             platform::POINT {400, 50}, platform::POINT {400, 550}})
                EXPECT_FALSE(near(pixelAt(document, at.x, at.y), photo, 20)) << "at " << at.x << "," << at.y;
    }
}
