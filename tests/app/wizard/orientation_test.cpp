// A camera portrait through the wizard: its thumbnail and its framed file are upright, and the
// user's turns of it in Add Photos turn what the user sees, leaving a file with no orientation
// left to apply.
#include "app/base/AppGlobals.h"
#include "app/image/CDibImage.h"
#include "app/image/FileTypeTable.h"
#include "app/image/PackedDib.h"
#include "app/imagefiles/JpegFile.h"
#include "app/wizard/CreateFixRun.h"
#include "app/wizard/ProcessedPhoto.h"
#include "platform/files.h"
#include "platform/gif.h"

#include "project_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;
using namespace app;

namespace {

const fs::path kData = fs::path(TESS_TEST_DATA) / "orientation";

using Rgb = std::array<int, 3>;
// The colours at the centres of the four quarters, top left, top right, bottom left, bottom right.
using Quarters = std::array<Rgb, 4>;

// The quarters of an ImageMagick reference (binary PPM with maxval 255).
Quarters referenceQuarters(const std::string& name)
{
    std::ifstream in(kData / name, std::ios::binary);
    std::string magic;
    int width = 0, height = 0, maxval = 0;
    in >> magic >> width >> height >> maxval;
    in.get();
    const std::string pixels((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(pixels.size(), std::size_t(width) * height * 3) << name;
    Quarters quarters {};
    for (int q = 0; q < 4; ++q) {
        const int x = (q % 2 * 2 + 1) * width / 4, y = (q / 2 * 2 + 1) * height / 4;
        for (int c = 0; c < 3; ++c)
            quarters[q][c] = static_cast<unsigned char>(pixels[(std::size_t(y) * width + x) * 3 + c]);
    }
    return quarters;
}

Quarters pictureQuarters(const CDibImage& image)
{
    const platform::SIZE size = image.GetSize();
    Quarters quarters {};
    for (int q = 0; q < 4; ++q) {
        platform::DWORD value = 0;
        image.GetPixel((q % 2 * 2 + 1) * size.cx / 4, (q / 2 * 2 + 1) * size.cy / 4, value);
        quarters[q] = { platform::GetRValue(value), platform::GetGValue(value), platform::GetBValue(value) };
    }
    return quarters;
}

void expectQuarters(const Quarters& got, const Quarters& expected, const std::string& what)
{
    for (int q = 0; q < 4; ++q)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(got[q][c], expected[q][c], 12) << what << " quarter " << q;
}

class Orientation : public ProjectFixture {
protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        BuildFileTypeTable();
        fs::create_directories(root / "work");
    }
    void TearDown() override
    {
        FreeFileTypeTable();
        ProjectFixture::TearDown();
    }
    // A working copy of the fixture with that orientation.
    std::string workingCopy(int orientation) const
    {
        const fs::path path = root / "work" / "portrait.jpg";
        fs::copy_file(
            kData / ("orient" + std::to_string(orientation) + ".jpg"), path, fs::copy_options::overwrite_existing);
        return path.string();
    }
};

} // namespace

TEST_F(Orientation, ThumbnailAndFramedFileAreUpright)
{
    const Quarters upright = referenceQuarters("orient1.ref.ppm");
    ProjectSettings settings;
    ResetProjectSettings(settings, kDefaultPatternIndex);
    settings.resizeFolder = (root / "work").string();
    // Cropped to fill a slide of the upright photo's shape: a photo left on its side would show
    // its middle only.
    settings.layoutType = 0;
    settings.borderType = settings.frameType = settings.shadowOn = 0;
    settings.resolutionX = 64;
    settings.resolutionY = 32;
    for (int orientation = 1; orientation <= 8; ++orientation) {
        const std::string what = "orientation " + std::to_string(orientation);
        const std::string working = workingCopy(orientation);
        platform::SIZE full {}, fitted {};
        CDibImage thumbnail;
        ASSERT_TRUE(thumbnail.Attach(MakePhotoThumbnail(working, &full, &fitted))) << what;
        EXPECT_EQ(full.cx, 32) << what;
        EXPECT_EQ(full.cy, 16) << what;
        expectQuarters(pictureQuarters(thumbnail), upright, what + " thumbnail");

        const std::string framed = (root / "work" / "framed.png").string();
        // Framed anew over the file of the orientation before, as Recreate does.
        FramingRun run(settings, 1);
        run.Start({ FramingRun::Photo(working, working, framed) });
        FramingRun::Outcome outcome;
        ASSERT_TRUE(run.Next(outcome, {})) << what;
        ASSERT_NE(outcome.record, nullptr) << what;
        EXPECT_EQ(outcome.record->framed, 1) << what;
        CDibImage output;
        ASSERT_EQ(output.LoadFile(framed, 209, 1), 1) << what;
        EXPECT_EQ(output.GetSize().cx, 64) << what;
        EXPECT_EQ(output.GetSize().cy, 32) << what;
        expectQuarters(pictureQuarters(output), upright, what + " framed");
    }
}

// Mirror and the two turns of Add Photos on each of the eight orientations give what
// ImageMagick gives for the upright photo mirrored and turned; the file then has orientation 1.
TEST_F(Orientation, TheUsersTurnsTurnWhatIsShown)
{
    const std::pair<int, const char*> operations[] = { { kMirrorPhoto, "mirrored.ref.ppm" },
        { kRotatePhotoRight, "right.ref.ppm" }, { kRotatePhotoLeft, "left.ref.ppm" } };
    for (const auto& [operation, reference] : operations) {
        const Quarters expected = referenceQuarters(reference);
        for (int orientation = 1; orientation <= 8; ++orientation) {
            const std::string what = std::string(reference) + " of orientation " + std::to_string(orientation);
            const std::string working = workingCopy(orientation);
            ASSERT_EQ(TransformPhotoFile(working, operation), 1) << what;
            ASSERT_TRUE(ReadJpegHeader(working)) << what;
            EXPECT_EQ(LastJpegInfo().orientation, 1) << what;
            CDibImage shown;
            ASSERT_EQ(shown.LoadFile(working, 203, 1), 1) << what;
            expectQuarters(pictureQuarters(shown), expected, what);
        }
    }
}

// A GIF whose transparent entry has the colour of an opaque entry before it (both black here, as
// many GIFs have): turned in Add Photos and written back, its opaque black stays opaque and its
// transparent pixels stay transparent.
TEST_F(Orientation, TurnedGifKeepsWhichPixelsAreTransparent)
{
    constexpr int kBlack = 0, kWhite = 1, kTransparent = 2;
    HGLOBAL dib = CreateDib(4, 2, 8);
    {
        platform::GlobalLockGuard lock(dib);
        ASSERT_TRUE(lock);
        auto* table = reinterpret_cast<platform::RGBQUAD*>(lock.bytes() + sizeof(platform::BITMAPINFOHEADER));
        table[kWhite] = { 255, 255, 255, 0 };
        for (int y = 0; y < 2; ++y) {
            auto* row = const_cast<std::uint8_t*>(DibPixelAddress(lock.data(), 0, y));
            row[0] = kBlack;
            row[1] = kWhite;
            row[2] = kTransparent;
            row[3] = kBlack;
        }
    }
    const std::string working = (root / "work" / "clip.gif").string();
    ASSERT_EQ(platform::WriteGifFile(working.c_str(), dib, 0, 0, 0, nullptr), 1);
    platform::GlobalFree(dib);
    // The same file with a graphic control extension that makes entry 2 transparent.
    std::string bytes = *platform::ReadFileBytes(working);
    bytes.replace(3, 3, "89a");
    const char control[8] = { '!', '\xF9', 4, 1, 0, 0, kTransparent, 0 };
    bytes.insert(6 + 7 + 3 * 256, control, sizeof control);
    ASSERT_TRUE(platform::WriteFileReplacing(working, bytes));

    BuildFileTypeTable();
    ASSERT_EQ(TransformPhotoFile(working, kMirrorPhoto), 1);
    FreeFileTypeTable();
    int transparentIndex = -1, transparency = 0;
    HGLOBAL turned
        = platform::ReadGifFile(working.c_str(), &transparentIndex, &transparency, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(turned, nullptr);
    ASSERT_EQ(transparency, 1);
    {
        platform::GlobalLockGuard lock(turned);
        for (int y = 0; y < 2; ++y) {
            const std::uint8_t* row = DibPixelAddress(lock.data(), 0, y);
            // Mirrored: black, transparent, white, black.
            EXPECT_NE(row[0], transparentIndex) << "row " << y;
            EXPECT_EQ(row[1], transparentIndex) << "row " << y;
            EXPECT_NE(row[2], transparentIndex) << "row " << y;
            EXPECT_NE(row[3], transparentIndex) << "row " << y;
        }
    }
    platform::GlobalFree(turned);
}
