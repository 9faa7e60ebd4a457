// The Create and Fix run without its window: framed names and formats, the run over many photos
// with the engine entered from one thread only, reuse of earlier framed files, retry and stop.
#include "app/image/FileTypeTable.h"
#include "app/imagefiles/ThumbnailLoader.h"
#include "app/wizard/CreateFixRun.h"
#include "engine/document/Process.h"
#include "platform/saveformats.h"

#include "../../support/command_output.h"
#include "../../support/declared_density.h"
#include "framed_raster.h"
#include "project_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <functional>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <optional>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using namespace app;

namespace {

const fs::path kData = fs::path(TESS_TEST_DATA) / "framing";

std::string identify(const fs::path& path)
{
    return testsupport::CommandOutput("identify -format '%m %w %h' '" + path.string() + "' 2>/dev/null");
}

// The engine's entry, watched: every call of a run from one thread, never the one that drives
// the run, one at a time.
struct WatchedEngine {
    static inline std::thread::id driver;
    static inline std::atomic<std::thread::id> engine; // of the run's first call
    static inline std::atomic<int> inside {0};
    static inline std::atomic<int> calls {0};
    static inline std::atomic<int> strayCalls {0};
    static platform::HGLOBAL entry(platform::HGLOBAL record)
    {
        const std::thread::id self = std::this_thread::get_id();
        std::thread::id first;
        const bool fromEngine = engine.compare_exchange_strong(first, self) || first == self;
        if (self == driver || !fromEngine || inside.fetch_add(1) != 0)
            ++strayCalls;
        ++calls;
        platform::HGLOBAL result = ::Process(record);
        --inside;
        return result;
    }
};

class CreateFixRun : public ProjectFixture {
protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        BuildFileTypeTable();
        work = root / "work";
        resize = work / "Resize";
        fs::create_directories(resize);
        ResetProjectSettings(settings, kDefaultPatternIndex);
        settings.resizeFolder = resize.string();
        settings.resolutionX = 200;
        settings.resolutionY = 150;
        settings.layoutType = 1;
        settings.shadowOn = 1;
        settings.jpegOnly = 0;
        WatchedEngine::driver = std::this_thread::get_id();
        WatchedEngine::engine = std::thread::id();
        WatchedEngine::calls = 0;
        WatchedEngine::strayCalls = 0;
        previous = SetProcessEntry(&WatchedEngine::entry);
    }
    void TearDown() override
    {
        SetProcessEntry(previous);
        ProjectFixture::TearDown();
    }

    // Working copies photo1.jpg .. photoN.jpg; the ones listed are no pictures.
    std::vector<FramingRun::Photo> makePhotos(int count, std::initializer_list<int> broken = {})
    {
        std::vector<FramingRun::Photo> photos;
        for (int n = 1; n <= count; ++n) {
            const fs::path path = work / ("photo" + std::to_string(n) + ".jpg");
            if (std::find(broken.begin(), broken.end(), n) != broken.end())
                std::ofstream(path) << "not a picture";
            else
                fs::copy_file(kData / "photo.jpg", path, fs::copy_options::overwrite_existing);
            photos.push_back({"/photos/photo" + std::to_string(n) + ".jpg", path.string()});
        }
        return photos;
    }

    std::vector<std::string> resizeFolderNames() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(resize))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path work, resize;
    ProjectSettings settings;
    ProcessEntry previous = nullptr;
};

} // namespace

TEST(CreateFixNames, FramedFileNamesAndFormats)
{
    BuildFileTypeTable();
    struct Case {
        int jpegOnly;
        const char* source;
        const char* framed;
        int format;
    };
    for (const Case& c : std::vector<Case> {
             {1, "/p/IMG_1.PNG", "/r/IMG_1.jpg", platform::kSaveJpeg},
             {1, "/p/a.bmp", "/r/a.jpg", platform::kSaveJpeg},
             {0, "/p/a.bmp", "/r/a.bmp", platform::kSaveBmp},
             {0, "/p/a.DIB", "/r/a.DIB", platform::kSaveDib},
             {0, "/p/a.rle", "/r/a.rle", platform::kSaveRle},
             {0, "/p/a.psd", "/r/a.jpg", platform::kSaveJpeg},
             {0, "/p/photo.jpeg", "/r/photo.jpg", platform::kSaveJpeg},
             {0, "/p/photo.JPG", "/r/photo.jpg", platform::kSaveJpeg},
             {0, "/p/x.PNG", "/r/x.PNG", platform::kSavePng},
             {0, "/p/x.gif", "/r/x.gif", platform::kSaveGif},
             {0, "/p/x.tif", "/r/x.tif", platform::kSaveTiff},
             {0, "/p/x.tga", "/r/x.tga", platform::kSaveTga},
             {0, "/p/x.pcx", "/r/x.pcx", platform::kSavePcx},
             {0, "/p/no_extension", "/r/no_extension.jpg", platform::kSaveJpeg},
             {0, "/p.d/name", "/r/name.jpg", platform::kSaveJpeg},
         }) {
        ProjectSettings s;
        s.resizeFolder = "/r";
        s.jpegOnly = c.jpegOnly;
        const FramedTarget target = FramedFileFor(s, c.source);
        EXPECT_EQ(target.path, c.framed) << c.source;
        EXPECT_EQ(target.format, c.format) << c.source;
    }
}

// Ten photos, the fourth no picture: nine framed files, each complete, and the engine entered
// from the run's engine thread only, however many workers open and save around it.
TEST_F(CreateFixRun, TenPhotosOneUnreadable)
{
    std::vector<FramingRun::Photo> photos = makePhotos(10, {4});
    std::vector<FramingRun::Outcome> outcomes;
    {
        FramingRun run(settings, 4);
        run.Start(photos);
        FramingRun::Outcome outcome;
        while (run.Next(outcome, {}))
            outcomes.push_back(outcome);
    }
    ASSERT_EQ(outcomes.size(), 10u);
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(outcomes[i].index, i);
        if (i == 3) {
            EXPECT_EQ(outcomes[i].record, nullptr);
            continue;
        }
        const PhotoRecordPtr& r = outcomes[i].record;
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(outcomes[i].workDone, 1);
        EXPECT_EQ(r->framed, 1);
        EXPECT_EQ(r->sourcePath, photos[i].sourcePath);
        EXPECT_EQ(r->workingFile, photos[i].workingFile);
        EXPECT_EQ(r->outputPath, (resize / ("photo" + std::to_string(i + 1) + ".jpg")).string());
        EXPECT_NE(r->thumbnail, nullptr);
        EXPECT_EQ(r->imageSize.cx, 200);
        EXPECT_EQ(r->imageSize.cy, 150);
        EXPECT_EQ(r->thumbnailSize.cx, FitSizeToThumbnail(200, 150).cx);
        EXPECT_EQ(r->thumbnailSize.cy, FitSizeToThumbnail(200, 150).cy);
        EXPECT_EQ(identify(r->outputPath), "JPEG 200 150");
    }
    EXPECT_EQ(resizeFolderNames().size(), 9u);
    EXPECT_EQ(WatchedEngine::calls, 18); // mat and shadow of nine photos
    EXPECT_EQ(WatchedEngine::strayCalls, 0);
}

TEST_F(CreateFixRun, JpegOnlyMakesAJpegOfAPng)
{
    settings.jpegOnly = 1;
    const fs::path working = work / "IMG_1.PNG";
    fs::copy_file(kData / "IMG_1.PNG", working);
    FramingRun run(settings, 2);
    run.Start({{"/photos/IMG_1.PNG", working.string()}});
    FramingRun::Outcome outcome;
    ASSERT_TRUE(run.Next(outcome, {}));
    ASSERT_NE(outcome.record, nullptr);
    EXPECT_EQ(outcome.record->outputPath, (resize / "IMG_1.jpg").string());
    EXPECT_EQ(identify(resize / "IMG_1.jpg"), "JPEG 200 150");
    EXPECT_EQ(resizeFolderNames(), std::vector<std::string> {"IMG_1.jpg"});
}

// The JFIF marker's density of a written JPEG: unit, then X and Y; nothing without the marker.
static std::optional<std::array<int, 3>> jfifDensity(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    unsigned char head[18] = {};
    if (!in.read(reinterpret_cast<char*>(head), sizeof head) || head[2] != 0xFF || head[3] != 0xE0
        || std::string(reinterpret_cast<char*>(head + 6), 5) != std::string("JFIF", 5))
        return std::nullopt;
    return std::array<int, 3> { head[13], head[14] << 8 | head[15], head[16] << 8 | head[17] };
}

// A framed photo declares the density its source declared, in its JFIF marker or as its camera
// recorded it in the Exif segment; one whose source declared none (as photo.jpg, JFIF without a
// unit) declares none either, at the aspect 1:1.
TEST_F(CreateFixRun, FramedJpegsKeepTheirSourceDensityOrDeclareNone)
{
    fs::copy_file(kData / "dense.jpg", work / "dense.jpg");
    fs::copy_file(kData / "photo.jpg", work / "plain.jpg");
    fs::copy_file(kData / "camera.jpg", work / "camera.jpg");
    FramingRun run(settings, 2);
    run.Start({ { "/photos/dense.jpg", (work / "dense.jpg").string() },
        { "/photos/plain.jpg", (work / "plain.jpg").string() }, { "/photos/camera.jpg", (work / "camera.jpg").string() } });
    FramingRun::Outcome outcome;
    std::map<std::string, std::array<int, 3>> written;
    while (run.Next(outcome, {})) {
        ASSERT_NE(outcome.record, nullptr);
        const auto density = jfifDensity(outcome.record->outputPath);
        ASSERT_TRUE(density) << outcome.record->outputPath;
        written[fs::path(outcome.record->outputPath).filename().string()] = *density;
    }
    const std::map<std::string, std::array<int, 3>> expected {
        { "dense.jpg", { 1, 300, 150 } }, // dots per inch, as the source
        { "plain.jpg", { 0, 1, 1 } }, // no unit
        { "camera.jpg", { 1, 240, 180 } }, // the camera's Exif resolution
    };
    EXPECT_EQ(written, expected);
}

// A framed file's picture: red, green and blue of each pixel, rows from the top.
struct Raster {
    int width = 0, height = 0;
    std::string rgb;
    std::array<int, 3> At(int x, int y) const
    {
        const std::size_t i = 3 * (std::size_t(y) * std::size_t(width) + std::size_t(x));
        return { std::uint8_t(rgb[i]), std::uint8_t(rgb[i + 1]), std::uint8_t(rgb[i + 2]) };
    }
};

static Raster rasterOf(const fs::path& path)
{
    Raster raster;
    std::istringstream size(testsupport::CommandOutput("identify -format '%w %h' '" + path.string() + "'"));
    size >> raster.width >> raster.height;
    raster.rgb = testsupport::CommandOutput("convert '" + path.string() + "' -depth 8 rgb:-");
    return raster;
}

static bool near(const std::array<int, 3>& a, const std::array<int, 3>& b)
{
    return testsupport::NearColour(a, b);
}

// A photo with transparent parts is framed as it is shown: the mat it lies on shows through its
// transparent parts, or white where nothing lies behind them, and never the colours hidden under
// them (lime here, around an opaque red disc).
TEST_F(CreateFixRun, TransparentPartsOfAPhotoAreFramedAsTheyAreShown)
{
    struct Case {
        const char* name;
        int layout;
        int photoCornerX, photoCornerY; // where the photo's pixel (2, 2) lands in the frame
        std::array<int, 3> behind;
    } cases[] = {
        // 40 x 30, centred on the 200 x 150 blue mat.
        { "on-mat", kLayoutFitOnMat, 82, 62, { 0, 0, 255 } },
        // Scaled five times to fill the frame: nothing behind it.
        { "cropped", kLayoutCropToFit, 10, 10, { 255, 255, 255 } },
    };
    settings.jpegOnly = 1;
    settings.shadowOn = 0;
    settings.borderType = 0;
    settings.frameType = 0;
    settings.backgroundType = 0;
    settings.backgroundColor = 0xFF0000; // blue, 0x00BBGGRR
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings.layoutType = c.layout;
        const fs::path working = work / (std::string(c.name) + ".png");
        fs::copy_file(kData / "transparent-disc.png", working);
        FramingRun run(settings, 2);
        run.Start({ { "/photos/" + working.filename().string(), working.string() } });
        FramingRun::Outcome outcome;
        ASSERT_TRUE(run.Next(outcome, {}));
        ASSERT_NE(outcome.record, nullptr);
        const Raster frame = rasterOf(outcome.record->outputPath);
        ASSERT_EQ(frame.width, 200);
        ASSERT_EQ(frame.height, 150);
        // A copy to look at.
        testsupport::CommandOutput("convert '" + outcome.record->outputPath + "' '" + std::string(TESS_BUILD_DIR)
            + "/framed-transparent-" + c.name + ".png'");
        EXPECT_TRUE(near(frame.At(100, 75), { 255, 0, 0 })) << "the disc";
        EXPECT_TRUE(near(frame.At(c.photoCornerX, c.photoCornerY), c.behind)) << "the photo's transparent corner";
        int green = 0;
        for (int y = 0; y < frame.height; ++y)
            for (int x = 0; x < frame.width; ++x) {
                const std::array<int, 3> p = frame.At(x, y);
                green += p[1] > p[0] + 64 && p[1] > p[2] + 64;
            }
        EXPECT_EQ(green, 0) << "pixels where the hidden lime shows";
    }
}

using testsupport::RgbaRaster;
static RgbaRaster rgbaOf(const fs::path& path)
{
    return testsupport::RgbaOf(path);
}

// A transparent GIF, and a palette PNG with transparency, framed into their own format with every
// setting at its default: the framed file's transparent parts are transparent, and the disc the
// photo shows keeps its colours through the reduction to a palette.
TEST_F(CreateFixRun, ATransparentPalettePhotoFramedInItsOwnFormatStaysTransparent)
{
    ResetProjectSettings(settings, kDefaultPatternIndex);
    settings.resizeFolder = resize.string();
    settings.jpegOnly = 0;
    for (const char* name : { "transparent-disc.gif", "transparent-disc-palette.png" }) {
        SCOPED_TRACE(name);
        const fs::path working = work / name;
        fs::copy_file(kData / name, working);
        const RgbaRaster photo = rgbaOf(working);
        ASSERT_EQ(photo.width, 400);
        FramingRun run(settings, 2);
        run.Start({ { std::string("/photos/") + name, working.string() } });
        FramingRun::Outcome outcome;
        ASSERT_TRUE(run.Next(outcome, {}));
        ASSERT_NE(outcome.record, nullptr);
        EXPECT_EQ(fs::path(outcome.record->outputPath).extension(), fs::path(name).extension());
        const RgbaRaster frame = rgbaOf(outcome.record->outputPath);
        // A copy to look at.
        testsupport::CommandOutput("convert '" + outcome.record->outputPath + "' '" + std::string(TESS_BUILD_DIR)
            + "/framed-" + name + ".png'");
        // The default layout fills the 800 x 600 frame with the photo, twice its size.
        ASSERT_EQ(frame.width, 800);
        ASSERT_EQ(frame.height, 600);
        int clear = 0, lost = 0, opaque = 0, recoloured = 0;
        for (int y = 1; y < frame.height; y += 6)
            for (int x = 1; x < frame.width; x += 6) {
                // Pixels of the photo clear of the disc's edge, where scaling mixes both sides.
                const double fromCentre = std::hypot(x / 2.0 - 200, y / 2.0 - 150);
                if (std::abs(fromCentre - 110) < 4)
                    continue;
                const std::array<int, 4> framed = frame.At(x, y);
                const std::array<int, 4> source = photo.At(x / 2, y / 2);
                if (fromCentre > 110) {
                    ++clear;
                    lost += framed[3] != 0;
                } else {
                    ++opaque;
                    recoloured += framed[3] != 255
                        || !near({ framed[0], framed[1], framed[2] }, { source[0], source[1], source[2] });
                }
            }
        ASSERT_GT(clear, 1000);
        ASSERT_GT(opaque, 1000);
        EXPECT_EQ(lost, 0) << "of " << clear << " transparent pixels of the photo, opaque in the framed file";
        EXPECT_EQ(recoloured, 0) << "of " << opaque << " pixels of the disc, not its colour in the framed file";
    }
}

// A photo's density survives framing into its own format: 300-dpi PNG and BMP photos become framed
// files that declare 300 dpi again (11811 pixels per metre), not a dot fewer.
TEST_F(CreateFixRun, FramedPngsAndBmpsKeepTheirSourceDensity)
{
    for (const char* name : { "dense300.png", "dense300.bmp" }) {
        SCOPED_TRACE(name);
        const fs::path working = work / name;
        fs::copy_file(kData / name, working);
        ASSERT_EQ(testsupport::DeclaredPixelsPerMetre(working.string()), 11811);
        FramingRun run(settings, 2);
        run.Start({ { std::string("/photos/") + name, working.string() } });
        FramingRun::Outcome outcome;
        ASSERT_TRUE(run.Next(outcome, {}));
        ASSERT_NE(outcome.record, nullptr);
        EXPECT_EQ(fs::path(outcome.record->outputPath).filename(), name);
        EXPECT_EQ(testsupport::DeclaredPixelsPerMetre(outcome.record->outputPath), 11811);
    }
}

// TIFF photos kept in a coding the writer cannot use for the framed picture (JPEG in strips of
// fewer than 8 rows, Group 4 fax coding, which takes bilevel pictures only) are framed into
// TIFFs all the same.
TEST_F(CreateFixRun, TiffPhotosInJpegOrFaxCodingAreFramedIntoTiffs)
{
    std::vector<FramingRun::Photo> photos;
    for (const auto& [name, making] : {std::pair<std::string, std::string> {"jpeg.tif", "gradient:red-blue -compress JPEG"},
             {"fax.tif", "pattern:checkerboard -monochrome -compress Group4"}}) {
        const fs::path path = work / name;
        testsupport::CommandOutput("convert -size 120x90 " + making + " '" + path.string() + "'");
        photos.push_back({"/photos/" + name, path.string()});
    }
    FramingRun run(settings, 2);
    run.Start(photos);
    for (std::size_t i = 0; i < photos.size(); ++i) {
        FramingRun::Outcome outcome;
        ASSERT_TRUE(run.Next(outcome, {}));
        EXPECT_NE(outcome.record, nullptr) << photos[outcome.index].workingFile << " can not be processed";
    }
    EXPECT_EQ(identify(resize / "jpeg.tif"), "TIFF 200 150");
    EXPECT_EQ(identify(resize / "fax.tif"), "TIFF 200 150");
}

// A photo of several pages is framed from its first page; its other pages are let go with the
// photo (the leak check at the end of this test's process sees any page kept).
TEST_F(CreateFixRun, AMultiPagePhotoIsFramedFromItsFirstPage)
{
    const fs::path working = work / "pages.dcx";
    fs::copy_file(fs::path(TESS_TEST_DATA) / "pcx" / "two.dcx", working);
    FramingRun run(settings, 2);
    run.Start({{"/photos/pages.dcx", working.string()}});
    FramingRun::Outcome outcome;
    ASSERT_TRUE(run.Next(outcome, {}));
    ASSERT_NE(outcome.record, nullptr);
    EXPECT_EQ(outcome.record->framed, 1);
    EXPECT_EQ(outcome.record->imageSize.cx, 200);
    EXPECT_EQ(outcome.record->imageSize.cy, 150);
    EXPECT_TRUE(fs::exists(outcome.record->outputPath));
}

// A framed file of an earlier run is taken as it is; a folder in its place fails the photo.
TEST_F(CreateFixRun, EarlierFramedFilesAndFolders)
{
    std::vector<FramingRun::Photo> photos = makePhotos(2);
    fs::copy_file(kData / "photo.jpg", resize / "photo1.jpg");
    fs::create_directory(resize / "photo2.jpg");
    const auto before = fs::last_write_time(resize / "photo1.jpg");
    FramingRun run(settings, 2);
    run.Start(photos);
    FramingRun::Outcome first, second;
    ASSERT_TRUE(run.Next(first, {}));
    ASSERT_TRUE(run.Next(second, {}));
    ASSERT_NE(first.record, nullptr);
    EXPECT_EQ(first.workDone, 0);
    EXPECT_EQ(first.record->framed, 1);
    EXPECT_EQ(first.record->imageSize.cx, 600);
    EXPECT_NE(first.record->thumbnail, nullptr);
    EXPECT_EQ(fs::last_write_time(resize / "photo1.jpg"), before);
    EXPECT_EQ(second.record, nullptr);
    EXPECT_EQ(WatchedEngine::calls, 0);
}

// Framed files already there (here the unframed photo, 600 by 400) are taken up when the
// settings record them as framed with these settings or record nothing about them, and framed
// again when they were framed with other settings.
TEST_F(CreateFixRun, AFramedFileOfOtherSettingsIsFramedAgain)
{
    std::vector<FramingRun::Photo> photos = makePhotos(3);
    for (int n = 1; n <= 3; ++n)
        fs::copy_file(kData / "photo.jpg", resize / ("photo" + std::to_string(n) + ".jpg"));
    settings.framedWith[(resize / "photo1.jpg").string()] = FramingFingerprint(settings);
    ProjectSettings other = settings;
    other.layoutType = kLayoutCropToFit;
    settings.framedWith[(resize / "photo2.jpg").string()] = FramingFingerprint(other);
    FramingRun run(settings, 2);
    run.Start(photos);
    FramingRun::Outcome outcome;
    const int framedAgain[] = { 0, 1, 0 };
    for (int n = 1; n <= 3; ++n) {
        ASSERT_TRUE(run.Next(outcome, {})) << n;
        ASSERT_NE(outcome.record, nullptr) << n;
        EXPECT_EQ(outcome.workDone, framedAgain[n - 1]) << n;
        EXPECT_EQ(identify(outcome.record->outputPath), framedAgain[n - 1] ? "JPEG 200 150" : "JPEG 600 400") << n;
    }
}

// The fingerprint changes with every value that framing reads, and only with those: a value the
// settings leave unread (another border type's width, a pattern under a solid mat, the offsets of
// a centred picture, a shadow that is off, anything of a layout without a mat) changes nothing.
TEST(FramingFingerprint, FollowsWhatFramingReads)
{
    ProjectSettings base;
    ResetProjectSettings(base, kDefaultPatternIndex);
    base.layoutType = kLayoutFitOnMat;
    EXPECT_EQ(FramingFingerprint(base).size(), 16u);
    const auto as = [](auto... tweaks) {
        return [=](ProjectSettings& p) { (tweaks(p), ...); };
    };
    const auto flatBorder = [](ProjectSettings& p) { p.borderType = kBorderFlat; };
    const auto flatFrame = [](ProjectSettings& p) { p.frameType = kBorderFlat; };
    const auto shadowOn = [](ProjectSettings& p) { p.shadowOn = 1; };
    const auto crop = [](ProjectSettings& p) { p.layoutType = kLayoutCropToFit; };
    const auto placed = [](ProjectSettings& p) { p.picturePos = 1; };
    const auto background = [](int type) { return [type](ProjectSettings& p) { p.backgroundType = type; }; };
    const auto nothing = [](ProjectSettings&) {};
    struct Case {
        const char* what;
        std::function<void(ProjectSettings&)> start, change;
        bool differs;
    };
    const Case cases[] = {
        { "layout", nothing, [](ProjectSettings& p) { p.layoutType = kLayoutMatchPhoto; }, true },
        { "border", nothing, [](ProjectSettings& p) { p.borderType = kBorderNeon; }, true },
        { "flat border's width", flatBorder, [](ProjectSettings& p) { p.borderWidth += 1; }, true },
        { "flat border's neon width", flatBorder, [](ProjectSettings& p) { p.borderNeonWidth += 1; }, false },
        { "no border's width", nothing, [](ProjectSettings& p) { p.borderWidth += 1; }, false },
        { "flat frame's colour", flatFrame, [](ProjectSettings& p) { p.frameColor ^= 1; }, true },
        { "flat frame's pattern", flatFrame, [](ProjectSettings& p) { p.framePattern += 1; }, false },
        { "pattern frame's colour", [](ProjectSettings& p) { p.frameType = kBorderPattern; },
          [](ProjectSettings& p) { p.frameColor ^= 1; }, false },
        { "pattern mat's pattern", background(2), [](ProjectSettings& p) { p.backgroundPattern += 1; }, true },
        { "solid mat's pattern", background(0), [](ProjectSettings& p) { p.backgroundPattern += 1; }, false },
        { "picture mat's picture", background(1),
          [](ProjectSettings& p) { p.backgroundImage = "/pictures/paper.png"; }, true },
        { "picture mat's scale", background(1), [](ProjectSettings& p) { p.backgroundScale ^= 1; }, true },
        { "solid mat's picture", background(0),
          [](ProjectSettings& p) {
              p.backgroundImage = "/pictures/paper.png";
              p.backgroundScale ^= 1;
          },
          false },
        { "mat colour", nothing, [](ProjectSettings& p) { p.backgroundColor ^= 1; }, true },
        { "mat colour without a mat", crop, [](ProjectSettings& p) { p.backgroundColor ^= 1; }, false },
        { "placed picture's offset", placed, [](ProjectSettings& p) { p.pictureIX += 5; }, true },
        { "centred picture's offset", nothing, [](ProjectSettings& p) { p.pictureIY += 5; }, false },
        { "picture place without a mat", as(crop, placed), [](ProjectSettings& p) { p.pictureIX += 5; }, false },
        { "shadow", nothing, [](ProjectSettings& p) { p.shadowOn = !p.shadowOn; }, true },
        { "shadow offset", shadowOn, [](ProjectSettings& p) { p.shadowX += 2; }, true },
        { "offset of a shadow that is off", nothing,
          [](ProjectSettings& p) {
              p.shadowX += 2;
              p.shadowColor ^= 1;
          },
          false },
        { "size", nothing, [](ProjectSettings& p) { p.resolutionX += 10; }, true },
        // The picture size is read by the picture frame layout only.
        { "picture size", nothing, [](ProjectSettings& p) { p.pictureX += 10; }, false },
        { "picture frame's picture size", [](ProjectSettings& p) { p.layoutType = kLayoutPictureFrame; },
          [](ProjectSettings& p) { p.pictureX += 10; }, true },
        { "slideshow options", nothing,
          [](ProjectSettings& p) {
              p.toEffect += 1;
              p.title = "Holiday";
          },
          false },
        { "photo lists", nothing, [](ProjectSettings& p) { p.workingFileList = "/w/a.jpg|"; }, false },
    };
    for (const Case& c : cases) {
        ProjectSettings start = base;
        c.start(start);
        ProjectSettings changed = start;
        c.change(changed);
        EXPECT_EQ(FramingFingerprint(changed) != FramingFingerprint(start), c.differs) << c.what;
        EXPECT_EQ(FramedAlike(FramingFingerprint(start), changed), !c.differs) << c.what;
    }
    // Projects saved before kept the fingerprint of every value: a file framed with settings
    // equal in every value still counts as framed with them.
    constexpr const char* kEveryValueOfBase = "7a883df35b0f1aa8";
    EXPECT_TRUE(FramedAlike(kEveryValueOfBase, base)) << FramingFingerprint(base);
    ProjectSettings other = base;
    other.resolutionX += 10;
    EXPECT_FALSE(FramedAlike(kEveryValueOfBase, other));
}

TEST_F(CreateFixRun, RetryFramesThePhotoAgain)
{
    std::vector<FramingRun::Photo> photos = makePhotos(3, {2});
    FramingRun run(settings, 2);
    run.Start(photos);
    FramingRun::Outcome outcome;
    ASSERT_TRUE(run.Next(outcome, {}));
    ASSERT_TRUE(run.Next(outcome, {}));
    EXPECT_EQ(outcome.index, 1u);
    EXPECT_EQ(outcome.record, nullptr);
    fs::copy_file(kData / "photo.jpg", photos[1].workingFile, fs::copy_options::overwrite_existing);
    run.Retry();
    ASSERT_TRUE(run.Next(outcome, {}));
    EXPECT_EQ(outcome.index, 1u);
    ASSERT_NE(outcome.record, nullptr);
    ASSERT_TRUE(run.Next(outcome, {}));
    EXPECT_EQ(outcome.index, 2u);
    EXPECT_FALSE(run.Next(outcome, {}));
    EXPECT_EQ(resizeFolderNames().size(), 3u);
}

// The status line names the photo waited for and then each of its steps in order, the ones the
// workers did before the engine's as well.
TEST_F(CreateFixRun, StatusLineFollowsEveryFramingStep)
{
    struct Recorder : FramingStatus {
        std::vector<std::string> texts;
        void SetText(const std::string& text) override { texts.push_back(text); }
    } status;
    settings.layoutType = 0;
    settings.resolutionX = 300;
    settings.resolutionY = 100;
    settings.borderType = 2;
    settings.borderWidth = 4;
    settings.frameType = 0;
    std::vector<FramingRun::Photo> photos = makePhotos(2);
    FramingRun run(settings, 2);
    run.Start(photos);
    FramingRun::Outcome outcome;
    while (run.Next(outcome, {}, &status))
        ASSERT_NE(outcome.record, nullptr);
    const std::vector<std::string> steps { "Open...", "Crop...", "Scale...", "Create Picture Border...",
        "Create Mat Shadow...", "Save...", "Create Thumbnail..." };
    std::vector<std::string> want;
    for (const char* name : { "photo1.jpg: ", "photo2.jpg: " })
        for (const std::string& step : steps)
            want.push_back(name + step);
    EXPECT_EQ(status.texts, want);
}

// Stopping after the first photo: nothing more is written, and what is there is whole.
TEST_F(CreateFixRun, StopLeavesOnlyWholeFiles)
{
    std::vector<FramingRun::Photo> photos = makePhotos(12);
    {
        FramingRun run(settings, 4);
        run.Start(photos);
        FramingRun::Outcome outcome;
        ASSERT_TRUE(run.Next(outcome, {}));
        run.Stop();
        EXPECT_FALSE(run.Next(outcome, {}));
    }
    const std::vector<std::string> names = resizeFolderNames();
    EXPECT_GE(names.size(), 1u);
    EXPECT_LT(names.size(), 12u);
    for (const std::string& name : names)
        EXPECT_EQ(identify(resize / name), "JPEG 200 150") << name;
}

// Photos whose framed names would meet: two cameras' IMG_0001.JPG from two folders, and
// pictures of one name in two formats framed as JPEGs. Each keeps a framed file of its own
// with its own picture, and later runs, with the photos reordered or only some of them still
// to make, take those files up again without framing anything.
TEST_F(CreateFixRun, PhotosOfOneNameKeepFramedFilesApart)
{
    struct Source {
        const char* path; // under the test's folder
        const char* colour;
        const char* framed;
    };
    struct Case {
        int jpegOnly;
        std::vector<Source> sources;
    };
    const std::vector<Case> cases {
        {0, {{"cam1/IMG_0001.JPG", "red", "IMG_0001.jpg"}, {"cam2/IMG_0001.JPG", "blue", "IMG_0001 (2).jpg"}}},
        {1, {{"p/IMG_1.PNG", "red", "IMG_1 (2).jpg"}, {"p/IMG_1.JPG", "blue", "IMG_1.jpg"}}},
        {1, {{"p/IMG_1.jpeg", "red", "IMG_1 (3).jpg"}, {"p/IMG_1 (2).jpg", "lime", "IMG_1 (2).jpg"},
                {"p/IMG_1.PNG", "blue", "IMG_1.jpg"}}},
    };
    // The colour at the middle of the framed picture, which the photo covers.
    const auto middle = [](const fs::path& path) {
        return testsupport::CommandOutput("convert '" + path.string()
            + "' -format '%[fx:p{100,75}.r>0.5] %[fx:p{100,75}.g>0.5] %[fx:p{100,75}.b>0.5]' info: 2>/dev/null");
    };
    const std::map<std::string, std::string> looks {{"red", "1 0 0"}, {"lime", "0 1 0"}, {"blue", "0 0 1"}};
    for (std::size_t c = 0; c < cases.size(); ++c) {
        SCOPED_TRACE(c);
        fs::remove_all(work);
        fs::create_directories(resize);
        settings.jpegOnly = cases[c].jpegOnly;
        // The working copies named as the Add Photos step names them.
        std::vector<PhotoRecordPtr> added;
        const auto owner = [&added](const std::string& working) -> std::optional<std::string> {
            for (const PhotoRecordPtr& record : added)
                if (record->workingFile == working)
                    return record->sourcePath;
            return std::nullopt;
        };
        std::vector<FramingRun::Photo> photos;
        for (const Source& source : cases[c].sources) {
            const fs::path path = root / "sources" / std::to_string(c) / source.path;
            fs::create_directories(path.parent_path());
            testsupport::CommandOutput("convert -size 120x90 xc:" + std::string(source.colour) + " '" + path.string() + "'");
            added.push_back(CreatePhotoRecord(path.string(), work.string(), owner));
            ASSERT_TRUE(fs::is_regular_file(added.back()->workingFile)) << source.path;
            photos.push_back({path.string(), added.back()->workingFile});
        }

        // The project's list in the given order; the run is given the photos of `order`.
        const auto run = [&](const std::vector<std::size_t>& project, const std::vector<std::size_t>& order,
                             int workDone) {
            settings.workingFileList.clear();
            for (std::size_t i : project)
                settings.workingFileList += photos[i].workingFile + "|";
            std::vector<FramingRun::Photo> given;
            for (std::size_t i : order)
                given.push_back(photos[i]);
            FramingRun framing(settings, 2);
            framing.Start(given);
            FramingRun::Outcome outcome;
            for (std::size_t i : order) {
                const Source& source = cases[c].sources[i];
                ASSERT_TRUE(framing.Next(outcome, {})) << source.path;
                ASSERT_NE(outcome.record, nullptr) << source.path;
                EXPECT_EQ(outcome.workDone, workDone) << source.path;
                EXPECT_EQ(outcome.record->outputPath, (resize / source.framed).string()) << source.path;
                EXPECT_EQ(middle(outcome.record->outputPath), looks.at(source.colour)) << source.path;
            }
            EXPECT_FALSE(framing.Next(outcome, {}));
        };
        std::vector<std::size_t> order(photos.size());
        std::iota(order.begin(), order.end(), 0);
        run(order, order, 1);
        const int framingCalls = WatchedEngine::calls;
        // Reordered as on the sequence page, then resumed with one photo still to make.
        std::vector<std::size_t> reversed(order.rbegin(), order.rend());
        run(reversed, reversed, 0);
        run(reversed, {0}, 0);
        EXPECT_EQ(WatchedEngine::calls, framingCalls);
        EXPECT_EQ(resizeFolderNames().size(), photos.size());
    }
}

// A photo taken out of the list leaves its working copy behind; another photo of that name
// added later gets a copy of its own instead of taking up the old picture.
TEST_F(CreateFixRun, APhotoAddedAfterOneOfItsNameWasRemovedKeepsItsOwnPicture)
{
    fs::create_directories(work);
    const fs::path first = root / "sources" / "a" / "IMG_1.png";
    const fs::path second = root / "sources" / "b" / "IMG_1.png";
    for (const auto& [path, colour] : {std::pair {first, "red"}, std::pair {second, "blue"}}) {
        fs::create_directories(path.parent_path());
        testsupport::CommandOutput("convert -size 20x10 xc:" + std::string(colour) + " '" + path.string() + "'");
    }
    const auto nobody = [](const std::string&) -> std::optional<std::string> { return std::nullopt; };
    const PhotoRecordPtr removed = CreatePhotoRecord(first.string(), work.string(), nobody);
    ASSERT_NE(removed, nullptr);
    const PhotoRecordPtr added = CreatePhotoRecord(second.string(), work.string(), nobody);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->workingFile, (work / "IMG_1 (2).png").string());
    EXPECT_EQ(testsupport::CommandOutput("cmp -s '" + added->workingFile + "' '" + second.string() + "' && echo same"),
              "same\n");
    // The photo itself, added again while it is still in the list, keeps its copy.
    const auto holds = [&](const std::string& working) -> std::optional<std::string> {
        if (working == added->workingFile)
            return second.string();
        return std::nullopt;
    };
    EXPECT_EQ(CreatePhotoRecord(second.string(), work.string(), holds)->workingFile, added->workingFile);
}
