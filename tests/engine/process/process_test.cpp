// The engine's entry point reached only through the library's exported symbol, with photos
// made by ImageMagick and results written as BMP files that ImageMagick compares.
#include "platform/gdi.h"
#include "platform/memory.h"
#include "platform/patternart.h"
#include "platform/process_params.h"
#include "tests/crashers.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <malloc.h>
#include <sched.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

extern "C" std::size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

namespace {

namespace fs = std::filesystem;
using platform::HGLOBAL;
using platform::ProcessParams;
using ProcessFn = HGLOBAL (*)(HGLOBAL);

class ProcessTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        library = dlopen(TESS_IMAGE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        process = reinterpret_cast<ProcessFn>(dlsym(library, "Process"));
        ASSERT_NE(process, nullptr);
        // A folder of each test process's own: CTest runs the tests side by side.
        dir = fs::path(TESS_BUILD_DIR) / "process-test-files" / std::to_string(getpid());
        fs::remove_all(dir);
        fs::create_directories(dir);
        // Photos with many colours, a 16-colour palette photo, and a mat background.
        magick("-size 400x300 gradient:navy-orange -swirl 180 -type TrueColor BMP3:" + file("photo24.bmp"));
        magick("-size 400x300 plasma:red-blue -seed 7 -colors 16 -type Palette BMP3:" + file("photo16.bmp"));
        magick("-size 200x100 gradient:yellow-purple -swirl 90 -type TrueColor BMP3:" + file("small.bmp"));
        magick("-size 640x480 radial-gradient:white-teal -type TrueColor BMP3:" + file("mat.bmp"));
    }

    static std::string file(const std::string& name) { return (dir / name).string(); }

    static void magick(const std::string& arguments)
    {
        ASSERT_EQ(std::system(("convert " + arguments).c_str()), 0) << arguments;
    }

    // `compare -metric AE`: the number of differing pixels.
    static long differingPixels(const std::string& a, const std::string& b)
    {
        const std::string out = file("ae.txt");
        std::system(("compare -metric AE " + a + " " + b + " null: 2>" + out).c_str());
        std::ifstream in(out);
        double count = -1;
        in >> count;
        return static_cast<long>(count);
    }

    // A BMP file as a packed DIB in movable memory.
    static HGLOBAL readDib(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::size_t skip = sizeof(platform::BITMAPFILEHEADER);
        HGLOBAL block = platform::GlobalAlloc(platform::GMEM_MOVEABLE, bytes.size() - skip);
        std::memcpy(platform::GlobalLock(block), bytes.data() + skip, bytes.size() - skip);
        platform::GlobalUnlock(block);
        return block;
    }

    // Writes a packed DIB as a BMP file; false for no result.
    static bool writeBmp(HGLOBAL dib, const std::string& path)
    {
        if (!dib)
            return false;
        const auto* data = static_cast<const std::uint8_t*>(platform::GlobalLock(dib));
        const std::size_t size = platform::GlobalSize(dib);
        platform::BITMAPINFOHEADER info {};
        std::memcpy(&info, data, sizeof info);
        const std::uint32_t colours
            = info.biBitCount <= 8 ? (info.biClrUsed ? info.biClrUsed : 1u << info.biBitCount) : 0;
        platform::BITMAPFILEHEADER head {};
        head.bfType = 0x4D42;
        head.bfSize = static_cast<std::uint32_t>(sizeof head + size);
        head.bfOffBits = static_cast<std::uint32_t>(sizeof head + info.biSize + 4 * colours);
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(&head), sizeof head);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        platform::GlobalUnlock(dib);
        return true;
    }

    static platform::BITMAPINFOHEADER header(HGLOBAL dib)
    {
        platform::BITMAPINFOHEADER info {};
        std::memcpy(&info, platform::GlobalLock(dib), sizeof info);
        platform::GlobalUnlock(dib);
        return info;
    }

    static HGLOBAL call(const ProcessParams& p)
    {
        HGLOBAL block = platform::GlobalAlloc(platform::GMEM_MOVEABLE | platform::GMEM_ZEROINIT, sizeof p);
        std::memcpy(platform::GlobalLock(block), &p, sizeof p);
        platform::GlobalUnlock(block);
        HGLOBAL result = process(block);
        platform::GlobalFree(block);
        return result;
    }

    // Runs the call and writes its result; the photo handles go to the engine.
    static bool run(const ProcessParams& p, const std::string& out)
    {
        HGLOBAL result = call(p);
        const bool made = writeBmp(result, file(out));
        platform::GlobalFree(result);
        return made;
    }

    // A border effect on the 400x300 photo in red, with a green background colour.
    static ProcessParams borderParams(int op, int width, int value2)
    {
        ProcessParams p {};
        p.Op = op;
        p.Value1 = width, p.Value2 = value2;
        p.Color = platform::RGB(255, 0, 0);
        p.BackColor = platform::RGB(0, 255, 0);
        p.Image = readDib(file("photo24.bmp"));
        return p;
    }

    static ProcessParams matParams(int mode)
    {
        ProcessParams p {};
        p.Op = platform::kProcessMatCanvas;
        p.Value1 = mode;
        p.BackColor = platform::RGB(0, 255, 0);
        p.CanvasWidth = 600;
        p.CanvasHeight = 400;
        p.Image = readDib(file("small.bmp"));
        return p;
    }

    static void TearDownTestSuite() { fs::remove_all(dir); }

    static inline void* library = nullptr;
    static inline ProcessFn process = nullptr;
    static inline fs::path dir;
};

TEST_F(ProcessTest, UnknownOpReturnsThePhotoUnchangedAt24Bits)
{
    for (const char* name : { "photo24.bmp", "photo16.bmp" }) {
        for (int op : { 0, 8, -3 }) {
            ProcessParams p {};
            p.Op = op;
            p.BackColor = platform::RGB(12, 34, 56);
            p.Image = readDib(file(name));
            HGLOBAL result = call(p);
            ASSERT_NE(result, nullptr) << name << " op " << op;
            EXPECT_EQ(header(result).biBitCount, 24);
            const std::string out = file(std::string("flat-") + name);
            writeBmp(result, out);
            platform::GlobalFree(result);
            EXPECT_EQ(differingPixels(out, file(name)), 0) << name << " op " << op;
        }
    }
    // The 16-colour photo really is a palette picture.
    HGLOBAL palette = readDib(file("photo16.bmp"));
    EXPECT_LE(header(palette).biBitCount, 8);
    platform::GlobalFree(palette);
}

TEST_F(ProcessTest, MatCanvasCentresThePhotoOnTheColour)
{
    ASSERT_TRUE(run(matParams(0), "centred.bmp"));
    magick(file("centred.bmp") + " -crop 200x100+200+150 +repage BMP3:" + file("centred-photo.bmp"));
    EXPECT_EQ(differingPixels(file("centred-photo.bmp"), file("small.bmp")), 0);
    // Everything else is the green canvas.
    magick(file("centred.bmp") + " -fill lime -draw \"rectangle 200,150 399,249\" BMP3:" + file("centred-mat.bmp"));
    magick("-size 600x400 xc:lime -type TrueColor BMP3:" + file("lime.bmp"));
    EXPECT_EQ(differingPixels(file("centred-mat.bmp"), file("lime.bmp")), 0);
}

TEST_F(ProcessTest, MatCanvasPlacesThePhotoAndCutsItAtTheEdges)
{
    struct Place {
        int x, y;
        const char* photoPart; // of the photo, as an ImageMagick crop
        const char* canvasPart;
    };
    const Place places[] = {
        { 10, 20, "200x100+0+0", "200x100+10+20" },
        { 500, 350, "100x50+0+0", "100x50+500+350" },
        { -50, -20, "150x80+50+20", "150x80+0+0" },
    };
    for (const Place& at : places) {
        ProcessParams p = matParams(0);
        p.Value3 = 1;
        p.LayerX = at.x, p.LayerY = at.y;
        ASSERT_TRUE(run(p, "placed.bmp"));
        magick(file("placed.bmp") + " -crop " + at.canvasPart + " +repage BMP3:" + file("placed-part.bmp"));
        magick(file("small.bmp") + " -crop " + at.photoPart + " +repage BMP3:" + file("photo-part.bmp"));
        EXPECT_EQ(differingPixels(file("placed-part.bmp"), file("photo-part.bmp")), 0) << at.x << "," << at.y;
        magick(file("placed.bmp") + " -format %wx%h info: > " + file("size.txt"));
        std::ifstream size(file("size.txt"));
        std::string text;
        size >> text;
        EXPECT_EQ(text, "600x400");
    }
}

TEST_F(ProcessTest, MatBackgroundImageGivesTheCanvasItsSize)
{
    ProcessParams p = matParams(1);
    p.BackImage = readDib(file("mat.bmp"));
    HGLOBAL result = call(p);
    ASSERT_NE(result, nullptr);
    const auto info = header(result);
    EXPECT_EQ(info.biWidth, 640);
    EXPECT_EQ(info.biHeight, 480);
    writeBmp(result, file("on-mat.bmp"));
    platform::GlobalFree(result);
    magick(file("on-mat.bmp") + " -crop 200x100+220+190 +repage BMP3:" + file("on-mat-photo.bmp"));
    EXPECT_EQ(differingPixels(file("on-mat-photo.bmp"), file("small.bmp")), 0);
    magick(file("on-mat.bmp") + " -crop 100x100+0+0 +repage BMP3:" + file("on-mat-corner.bmp"));
    magick(file("mat.bmp") + " -crop 100x100+0+0 +repage BMP3:" + file("mat-corner.bmp"));
    EXPECT_EQ(differingPixels(file("on-mat-corner.bmp"), file("mat-corner.bmp")), 0);
}

TEST_F(ProcessTest, CallsWithoutAUsablePhotoReturnNull)
{
    EXPECT_EQ(process(nullptr), nullptr);
    ProcessParams none {};
    EXPECT_EQ(call(none), nullptr);
    ProcessParams mat = matParams(0);
    platform::GlobalFree(mat.Image);
    mat.Image = nullptr;
    EXPECT_EQ(call(mat), nullptr);
    // A canvas mode below 0 names no canvas: refused before anything is built, without asking
    // the clipboard (whose failure the engine would report in a message box from inside the call).
    testing::internal::CaptureStderr();
    EXPECT_EQ(call(matParams(-1)), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("Fails to paste"), std::string::npos);
    // A block whose header lies about its size is refused, and taken all the same.
    ProcessParams lying {};
    lying.Image = platform::GlobalAlloc(platform::GMEM_MOVEABLE | platform::GMEM_ZEROINIT, 64);
    auto* info = static_cast<platform::BITMAPINFOHEADER*>(platform::GlobalLock(lying.Image));
    info->biSize = 40, info->biWidth = 100000, info->biHeight = 100000, info->biPlanes = 1, info->biBitCount = 24;
    platform::GlobalUnlock(lying.Image);
    EXPECT_EQ(call(lying), nullptr);
}

TEST_F(ProcessTest, PatternCanvasIsThePatternTiledFromTheTopLeft)
{
    struct Case {
        int canvasMode;
        int index; // of the pattern list; Brick is the 60th built-in pattern
        int artNumber; // 0: no such pattern, the canvas stays white
    };
    const Case cases[] = { { 2, 59, 60 }, { 7, 5, 6 }, { 2, 99, 0 } };
    for (const Case& c : cases) {
        ProcessParams p = matParams(c.canvasMode);
        p.Value4 = c.index;
        p.Value3 = 1;
        p.LayerX = 450, p.LayerY = 330;
        ASSERT_TRUE(run(p, "pattern-mat.bmp")) << c.index;
        std::string ground = "xc:white";
        if (c.artNumber) {
            const std::vector<std::uint8_t> art = platform::MakePatternArt(c.artNumber);
            std::ofstream(file("art.bmp"), std::ios::binary)
                .write(reinterpret_cast<const char*>(art.data()), static_cast<std::streamsize>(art.size()));
            ground = "tile:" + file("art.bmp");
        }
        magick("-size 600x400 " + ground + " " + file("small.bmp")
            + " -geometry +450+330 -composite -type TrueColor BMP3:" + file("pattern-want.bmp"));
        EXPECT_EQ(differingPixels(file("pattern-mat.bmp"), file("pattern-want.bmp")), 0) << c.index;
    }
}

// The size of an image file, as `identify` reports it.
std::string sizeOf(const std::string& path)
{
    const std::string out = path + ".size";
    std::system(("identify -format %wx%h " + path + " > " + out).c_str());
    std::ifstream in(out);
    std::string text;
    in >> text;
    return text;
}

// One pixel of an image file as "r,g,b", read by ImageMagick.
std::string pixelAt(const std::string& path, int x, int y)
{
    const std::string at = "p{" + std::to_string(x) + "," + std::to_string(y) + "}";
    const std::string out = path + ".pixel";
    std::system(("convert " + path + " -format \"%[fx:int(255*" + at + ".r+0.5)],%[fx:int(255*" + at
        + ".g+0.5)],%[fx:int(255*" + at + ".b+0.5)]\" info: > " + out)
                    .c_str());
    std::ifstream in(out);
    std::string text;
    in >> text;
    return text;
}

TEST_F(ProcessTest, RoundCornersShowTheBackgroundColourOutsideQuarterCircles)
{
    magick("-size 400x300 xc:white -type TrueColor BMP3:" + file("white.bmp"));
    auto corners = [&](const std::string& photo, int radius, const std::string& out) {
        ProcessParams p {};
        p.Op = platform::kProcessRoundCorners;
        p.Value1 = radius;
        p.BackColor = platform::RGB(255, 0, 0);
        p.Image = readDib(file(photo));
        ASSERT_TRUE(run(p, out)) << radius;
    };
    corners("white.bmp", 20, "round-white.bmp");
    EXPECT_EQ(sizeOf(file("round-white.bmp")), "400x300");
    for (const auto& [x, y] : { std::pair { 0, 0 }, { 399, 0 }, { 0, 299 }, { 399, 299 }, { 4, 4 } })
        EXPECT_EQ(pixelAt(file("round-white.bmp"), x, y), "255,0,0") << x << "," << y;
    for (const auto& [x, y] : { std::pair { 20, 20 }, { 20, 0 }, { 0, 20 }, { 379, 279 }, { 200, 150 } })
        EXPECT_EQ(pixelAt(file("round-white.bmp"), x, y), "255,255,255") << x << "," << y;

    // Only the four corners change: the squares less the quarter circles, about 4 x 86 pixels,
    // and the smoothed arcs.
    corners("photo24.bmp", 20, "round-photo.bmp");
    const long changed = differingPixels(file("round-photo.bmp"), file("photo24.bmp"));
    EXPECT_GT(changed, 4 * 80);
    EXPECT_LT(changed, 4 * 130);
    // A negative radius counts as its size; no radius leaves the photo as it was.
    corners("photo24.bmp", -20, "round-negative.bmp");
    EXPECT_EQ(differingPixels(file("round-negative.bmp"), file("round-photo.bmp")), 0);
    corners("photo24.bmp", 0, "round-none.bmp");
    EXPECT_EQ(differingPixels(file("round-none.bmp"), file("photo24.bmp")), 0);
}

TEST_F(ProcessTest, DropShadowGrowsTheCanvasToHoldTheShadow)
{
    struct Case {
        int dx, dy;
        const char* size;
        int photoX, photoY; // where the photo lands
        int shadowX, shadowY; // a pixel in the shadow beside the photo
    };
    const Case cases[] = {
        { 8, 8, "416x316", 0, 0, 400, 150 },
        { -20, -20, "428x328", 28, 28, 15, 150 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        ProcessParams p {};
        p.Op = platform::kProcessDropShadow;
        p.Value1 = 8, p.Value2 = 60, p.Value3 = c.dx, p.Value4 = c.dy;
        p.Color = platform::RGB(0, 0, 0);
        p.BackColor = platform::RGB(255, 255, 255);
        p.Image = readDib(file("photo24.bmp"));
        ASSERT_TRUE(run(p, "shadow.bmp"));
        EXPECT_EQ(sizeOf(file("shadow.bmp")), c.size);
        magick(file("shadow.bmp") + " -crop 400x300+" + std::to_string(c.photoX) + "+" + std::to_string(c.photoY)
            + " +repage BMP3:" + file("shadow-photo.bmp"));
        EXPECT_EQ(differingPixels(file("shadow-photo.bmp"), file("photo24.bmp")), 0);
        // Well inside the shadow: black at 60 % over white, but for the blur's last trace;
        // far outside it: white.
        const std::string inside = pixelAt(file("shadow.bmp"), c.shadowX, c.shadowY);
        EXPECT_TRUE(inside == "102,102,102" || inside == "103,103,103" || inside == "104,104,104") << inside;
        EXPECT_EQ(pixelAt(file("shadow.bmp"), c.photoX == 0 ? 2 : 425, c.photoY == 0 ? 313 : 2), "255,255,255");
    }
    // A radius too large for any canvas fails cleanly.
    ProcessParams huge {};
    huge.Op = platform::kProcessDropShadow;
    huge.Value1 = 2000000000, huge.Value2 = 60;
    huge.Image = readDib(file("small.bmp"));
    EXPECT_EQ(call(huge), nullptr);
    // Nor is a shadow, or a canvas grown to hold it, that no layer may be (a side past 65535 or
    // more than 2^26 pixels), and nothing of its size is asked for first.
    struct Refused {
        int radius, dx, dy;
    };
    for (const Refused& r :
        { Refused { 40000, 0, 0 }, Refused { 3, 70000, 0 }, Refused { 3, 0, -70000 }, Refused { 3, 9000, 9000 } }) {
        SCOPED_TRACE(testing::Message() << r.radius << " " << r.dx << "," << r.dy);
        ProcessParams p {};
        p.Op = platform::kProcessDropShadow;
        p.Value1 = r.radius, p.Value2 = 60, p.Value3 = r.dx, p.Value4 = r.dy;
        p.Image = readDib(file("small.bmp"));
        HGLOBAL result = nullptr;
        const auto largest = testsupport::LargestAllocation([&] { result = call(p); });
        EXPECT_EQ(result, nullptr);
        platform::GlobalFree(result);
        if (largest)
            EXPECT_LT(*largest, std::size_t { 16 } << 20);
    }
}

// "r,g,b" as three numbers.
std::array<int, 3> rgbOf(const std::string& text)
{
    std::array<int, 3> c {};
    std::sscanf(text.c_str(), "%d,%d,%d", &c[0], &c[1], &c[2]);
    return c;
}

bool near(const std::string& text, std::array<int, 3> want, int tolerance)
{
    const std::array<int, 3> got = rgbOf(text);
    for (int i = 0; i < 3; ++i)
        if (std::abs(got[i] - want[i]) > tolerance)
            return false;
    return true;
}

TEST_F(ProcessTest, BordersKeepOrGrowTheCanvasAroundThePhoto)
{
    struct Case {
        int op, width, value2;
        const char* out;
        const char* size;
        int photoAt; // where the photo's top left corner lands on both axes
    };
    const Case cases[] = {
        { platform::kProcessFuzzyBorder, 16, 4, "fuzzy.bmp", "400x300", 0 },
        { platform::kProcessBorder3D, 10, 0, "border3d.bmp", "420x320", 10 },
        { platform::kProcessNeonBorder, 10, 0, "neon.bmp", "420x320", 10 },
        { platform::kProcessGlowBorder, 10, 0, "glow.bmp", "400x300", 0 },
    };
    const std::array<int, 3> red { 255, 0, 0 }, green { 0, 255, 0 };
    std::string sheet;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        ASSERT_TRUE(run(borderParams(c.op, c.width, c.value2), c.out));
        EXPECT_EQ(sizeOf(file(c.out)), c.size);
        // The middle of the photo is untouched, wherever it landed.
        magick(file(c.out) + " -crop 200x150+" + std::to_string(c.photoAt + 100) + "+" + std::to_string(c.photoAt + 75)
            + " +repage BMP3:" + file("middle.bmp"));
        magick(file("photo24.bmp") + " -crop 200x150+100+75 +repage BMP3:" + file("photo-middle.bmp"));
        EXPECT_EQ(differingPixels(file("middle.bmp"), file("photo-middle.bmp")), 0);
        sheet += " " + file(c.out);
    }
    // The fuzzy band is the border colour at the edge, the glow reddens it; the photo further
    // in is as it was.
    for (const auto& [x, y] : { std::pair { 0, 0 }, { 200, 0 }, { 0, 150 }, { 399, 299 } }) {
        const std::string fuzzy = pixelAt(file("fuzzy.bmp"), x, y);
        EXPECT_TRUE(near(fuzzy, red, 40)) << x << "," << y << " " << fuzzy;
        const std::array<int, 3> glow = rgbOf(pixelAt(file("glow.bmp"), x, y));
        EXPECT_TRUE(glow[0] >= 150 && glow[0] >= 2 * glow[2]) << x << "," << y << " " << glow[0] << "," << glow[2];
    }
    EXPECT_EQ(pixelAt(file("fuzzy.bmp"), 200, 40), pixelAt(file("photo24.bmp"), 200, 40));
    EXPECT_EQ(pixelAt(file("glow.bmp"), 200, 40), pixelAt(file("photo24.bmp"), 200, 40));
    // The neon frame lies on a black margin; the 3D border is the pattern, nowhere the green
    // background colour, which no effect of these fills with.
    EXPECT_TRUE(near(pixelAt(file("neon.bmp"), 0, 0), { 0, 0, 0 }, 0)) << pixelAt(file("neon.bmp"), 0, 0);
    EXPECT_FALSE(near(pixelAt(file("border3d.bmp"), 5, 160), green, 60));
    // A contact sheet of the four for a person to look at.
    std::system(("montage" + sheet + " -tile 4x1 -geometry +4+4 -background gray "
        + (fs::path(TESS_BUILD_DIR) / "process-borders.png").string())
                    .c_str());
}

TEST_F(ProcessTest, BordersThatCannotBeMadeReturnNull)
{
    struct Case {
        int op, width, value2;
    };
    const Case cases[] = {
        { platform::kProcessBorder3D, 10, 9999 }, // no such pattern
        { platform::kProcessBorder3D, 10, -1 },
        { platform::kProcessFuzzyBorder, 10, -4 }, // no size to work at
        { platform::kProcessFuzzyBorder, -3, 4 },
        { platform::kProcessNeonBorder, 2000000000, 0 }, // no canvas could hold it
        { platform::kProcessGlowBorder, -5, 0 },
    };
    for (const Case& c : cases) {
        ProcessParams p {};
        p.Op = c.op;
        p.Value1 = c.width, p.Value2 = c.value2;
        p.Image = readDib(file("small.bmp"));
        EXPECT_EQ(call(p), nullptr) << c.op << " " << c.width << " " << c.value2;
    }
}

// The bytes of a result, empty for null; the handle is freed.
std::vector<std::uint8_t> takeBytes(HGLOBAL dib)
{
    std::vector<std::uint8_t> bytes;
    if (dib) {
        const auto* data = static_cast<const std::uint8_t*>(platform::GlobalLock(dib));
        bytes.assign(data, data + platform::GlobalSize(dib));
        platform::GlobalUnlock(dib);
        platform::GlobalFree(dib);
    }
    return bytes;
}

// The style page's lowest fuzziness, 0, frames the photo as fuzziness 1 does instead of failing
// it. The roughening draws from a generator seeded by the clock's second, so both are made
// within one second (tried again when a second boundary falls between them).
TEST_F(ProcessTest, FuzzinessZeroFramesAsFuzzinessOne)
{
    const auto fuzzy = [](int fuzziness) {
        ProcessParams p = borderParams(platform::kProcessFuzzyBorder, 4, fuzziness);
        platform::GlobalFree(p.Image);
        p.Image = readDib(file("small.bmp"));
        return takeBytes(call(p));
    };
    for (int attempt = 0; attempt < 5; ++attempt) {
        const std::time_t before = std::time(nullptr);
        const std::vector<std::uint8_t> zero = fuzzy(0);
        const std::vector<std::uint8_t> one = fuzzy(1);
        if (std::time(nullptr) != before)
            continue;
        ASSERT_FALSE(zero.empty());
        EXPECT_TRUE(zero == one);
        return;
    }
    GTEST_SKIP() << "no two calls fitted within one second";
}

// A photo-sized drop shadow works its canvas, fill, shadow and merge in slices of rows on
// several threads inside the one call; the picture is byte for byte the one of a single pass.
TEST_F(ProcessTest, ThreadsInsideACallGiveTheBytesOfOnePass)
{
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    if (CPU_COUNT(&all) < 2)
        GTEST_SKIP() << "one processor: nothing runs side by side";
    magick("-size 1600x1200 plasma:red-blue -seed 3 -swirl 120 -type TrueColor BMP3:" + file("large.bmp"));
    auto shadow = [&] {
        ProcessParams p {};
        p.Op = platform::kProcessDropShadow;
        p.Value1 = 10, p.Value2 = 60, p.Value3 = 15, p.Value4 = -12;
        p.Color = platform::RGB(20, 0, 40);
        p.BackColor = platform::RGB(200, 210, 220);
        p.Image = readDib(file("large.bmp"));
        return takeBytes(call(p));
    };
    const std::vector<std::uint8_t> threaded = shadow();
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const std::vector<std::uint8_t> alone = shadow();
    sched_setaffinity(0, sizeof all, &all);
    ASSERT_FALSE(alone.empty());
    EXPECT_TRUE(threaded == alone);
}

// Every width, radius, opacity, offset and position an op reads, at both ends of the 32-bit
// range: each call ends cleanly (the build stops at the first overflow), a value with a nearest
// meaning is clamped to it, and a size no canvas can hold is refused.
TEST_F(ProcessTest, HostileNumbersAreClampedOrRefused)
{
    enum Field { kValue1, kValue2, kValue3, kValue4, kLayerX, kLayerY, kCanvasW, kCanvasH };
    // Whether INT_MIN and INT_MAX in the field are refused.
    struct Case {
        int op;
        Field field;
        bool minRefused, maxRefused;
    };
    const Case table[] = {
        { platform::kProcessFuzzyBorder, kValue1, true, true }, // border widths
        { platform::kProcessBorder3D, kValue1, true, true },
        { platform::kProcessNeonBorder, kValue1, true, true },
        { platform::kProcessGlowBorder, kValue1, true, true },
        { platform::kProcessRoundCorners, kValue1, false, false }, // corner radius
        { platform::kProcessDropShadow, kValue1, false, true }, // blur radius
        { platform::kProcessDropShadow, kValue2, false, false }, // shadow opacity
        { platform::kProcessDropShadow, kValue3, true, true }, // offsets the canvas must follow
        { platform::kProcessDropShadow, kValue4, true, true },
        { platform::kProcessMatCanvas, kLayerX, false, false }, // photo position on the mat
        { platform::kProcessMatCanvas, kLayerY, false, false },
        { platform::kProcessMatCanvas, kValue2, false, false }, // mat opacity
        { platform::kProcessMatCanvas, kCanvasW, true, true }, // mat size
        { platform::kProcessMatCanvas, kCanvasH, true, true },
    };
    for (const Case& c : table)
        for (const int value : { INT_MIN, INT_MAX }) {
            ProcessParams p = c.op == platform::kProcessMatCanvas ? matParams(0) : ProcessParams {};
            p.Op = c.op;
            if (c.op == platform::kProcessMatCanvas)
                p.Value3 = 1, p.LayerX = 5, p.LayerY = 5;
            else
                p.Image = readDib(file("small.bmp"));
            if (c.op == platform::kProcessFuzzyBorder)
                p.Value2 = 4;
            if (c.op == platform::kProcessDropShadow)
                p.Value1 = 3, p.Value2 = 50, p.Value3 = 2, p.Value4 = 2;
            std::int32_t* fields[]
                = { &p.Value1, &p.Value2, &p.Value3, &p.Value4, &p.LayerX, &p.LayerY, &p.CanvasWidth, &p.CanvasHeight };
            *fields[c.field] = value;
            HGLOBAL result = call(p);
            EXPECT_EQ(result == nullptr, value == INT_MIN ? c.minRefused : c.maxRefused)
                << "op " << c.op << " field " << c.field << " value " << value;
            platform::GlobalFree(result);
        }
    // A shadow opacity beyond the percentage is the nearest end of it.
    auto shadow = [&](int opacity) {
        ProcessParams p {};
        p.Op = platform::kProcessDropShadow;
        p.Value1 = 3, p.Value2 = opacity, p.Value3 = 2, p.Value4 = 2;
        p.Image = readDib(file("small.bmp"));
        return takeBytes(call(p));
    };
    EXPECT_EQ(shadow(INT_MAX), shadow(100));
    EXPECT_EQ(shadow(INT_MIN), shadow(0));
}

TEST_F(ProcessTest, BordersWiderThanThePhotoCoverItWithoutHugeWork)
{
    // The fuzzy band and the glow wider than the photo take all of it, in memory of the picture's
    // order whatever the width; the neon and 3D pattern margins would make a canvas no layer may
    // have, so they are refused before anything is allocated.
    struct Case {
        int op, value2;
        bool made;
        const char* out;
        int width = 5000;
    };
    const Case cases[] = {
        { platform::kProcessFuzzyBorder, 4, true, "wide-fuzzy.bmp" },
        { platform::kProcessFuzzyBorder, 4, true, "widest-fuzzy.bmp", 12000 },
        { platform::kProcessFuzzyBorder, 4, true, "largest-fuzzy.bmp", 65536 },
        { platform::kProcessGlowBorder, 0, true, "widest-glow.bmp", 65536 },
        { platform::kProcessGlowBorder, 0, true, "wide-glow.bmp" },
        { platform::kProcessNeonBorder, 0, false, "wide-neon.bmp" },
        { platform::kProcessBorder3D, 0, false, "wide-3d.bmp" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        bool made = false;
        const auto largest
            = testsupport::LargestAllocation([&] { made = run(borderParams(c.op, c.width, c.value2), c.out); });
        ASSERT_EQ(made, c.made);
        if (largest)
            EXPECT_LT(*largest, std::size_t { 200 } << 20);
        if (!made)
            continue;
        EXPECT_EQ(sizeOf(file(c.out)), "400x300");
        for (const auto& [x, y] : { std::pair { 0, 0 }, { 200, 150 }, { 399, 299 } }) {
            const std::array<int, 3> rgb = rgbOf(pixelAt(file(c.out), x, y));
            EXPECT_TRUE(rgb[0] >= 200 && rgb[1] <= 60 && rgb[2] <= 60)
                << x << "," << y << " " << rgb[0] << "," << rgb[1] << "," << rgb[2];
        }
    }
}

std::size_t allocatedBytes()
{
    if (__sanitizer_get_current_allocated_bytes)
        return __sanitizer_get_current_allocated_bytes();
    return mallinfo2().uordblks;
}

TEST_F(ProcessTest, ThousandMixedCallsKeepMemoryLevel)
{
    magick("-size 64x48 gradient:red-blue BMP3:" + file("tiny.bmp"));
    magick("-size 80x60 xc:gray BMP3:" + file("tiny-mat.bmp"));
    auto mixed = [&](int i) {
        ProcessParams p {};
        p.BackColor = static_cast<platform::COLORREF>(i * 2654435761u) & 0xFFFFFF;
        switch (i % 6) {
        case 0:
            p.Op = 0;
            break;
        case 1:
            p.Op = 7, p.Value1 = 0, p.CanvasWidth = 100, p.CanvasHeight = 90, p.Value2 = 40;
            break;
        case 2:
            p.Op = 7, p.Value1 = 1, p.Value3 = 1, p.LayerX = -10 + i % 30, p.LayerY = 5;
            p.BackImage = readDib(file("tiny-mat.bmp"));
            break;
        case 3:
            p.Op = 1 + (i / 6) % 6, p.Value1 = 3, p.Value2 = 2; // the effects
            break;
        case 4:
            p.Op = 7, p.Value1 = 0, p.CanvasWidth = 0, p.CanvasHeight = 10; // no canvas
            break;
        default:
            p.Op = 9;
            break;
        }
        p.Image = i % 10 == 9 ? nullptr : readDib(file("tiny.bmp"));
        platform::GlobalFree(call(p));
    };
    for (int i = 0; i < 100; ++i)
        mixed(i);
    const std::size_t before = allocatedBytes();
    for (int i = 100; i < 1000; ++i)
        mixed(i);
    const std::size_t after = allocatedBytes();
    EXPECT_LT(after, before + 64 * 1024) << before << " -> " << after;
}

} // namespace
