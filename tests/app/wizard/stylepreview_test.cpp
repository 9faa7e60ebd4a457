// The style page's sample: scaling the settings to the sample area, holding the first photo,
// and framing a copy of it with the framing pipeline.
#include "app/document/CImageDoc.h"
#include "app/image/CDibImage.h"
#include "app/image/DibResample.h"
#include "app/image/FileTypeTable.h"
#include "app/image/PackedDib.h"
#include "app/wizard/FramePipeline.h"
#include "app/wizard/StylePreview.h"
#include "platform/memory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace app;

namespace {

const std::string kPhoto = std::string(TESS_TEST_DATA) + "/framing/photo.jpg";
const std::string kOtherPhoto = std::string(TESS_TEST_DATA) + "/framing/IMG_1.PNG";

ProjectSettings styled()
{
    ProjectSettings s;
    ResetProjectSettings(s, kDefaultPatternIndex);
    s.resolutionX = 1600;
    s.resolutionY = 1200;
    s.layoutType = kLayoutFitOnMat;
    s.frameType = kBorderFlat;
    s.frameWidth = 10;
    s.borderType = kBorder3D;
    s.borderWidth = 24;
    s.borderInner = 5;
    s.borderOuter = 5;
    s.backgroundColor = 0x3366CC;
    s.shadowOn = 1;
    s.shadowX = 8;
    s.shadowY = -8;
    s.shadowSize = 16;
    return s;
}

std::vector<unsigned char> bytesOf(const CImageDoc& document)
{
    platform::HGLOBAL dib = document.GetImage()->GetHandle();
    platform::GlobalLockGuard lock(dib);
    const auto* p = static_cast<const unsigned char*>(lock.data());
    return { p, p + platform::GlobalSize(dib) };
}

class StylePreview : public ::testing::Test {
protected:
    void SetUp() override { BuildFileTypeTable(); }
};

} // namespace

TEST(StylePreviewScale, FactorAndScaledSettings)
{
    struct Case {
        int W, H, w, h;
        float factor;
        int frameWidth, shadowX, shadowY, shadowSize, resolutionX, resolutionY;
    };
    const Case cases[] = {
        // The factor is a float: 1200 / 4.8f lies just under 250 and truncates to 249.
        { 1600, 1200, 400, 250, 4.8f, 2, 1, -1, 3, 333, 249 }, // the height decides
        { 1600, 400, 400, 250, 4.0f, 2, 2, -2, 4, 400, 100 },  // the width decides
        { 0, 0, 400, 250, 1.0f, 10, 8, -8, 16, 0, 0 },         // the photo's own size
        { 400, 250, 400, 250, 1.0f, 10, 8, -8, 16, 400, 250 }, // fits exactly
        { 300, 400, 400, 250, 1.6f, 6, 4, -4, 9, 187, 249 },   // only the height is too large
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.W) + "x" + std::to_string(c.H));
        ProjectSettings current = styled();
        current.resolutionX = c.W;
        current.resolutionY = c.H;
        current.projectName = "trip";
        current.workingFileList = kPhoto + "|";
        current.toWidth = 1234;
        const float factor = PreviewScaleFactor(current, c.w, c.h);
        EXPECT_FLOAT_EQ(factor, c.factor);
        const ProjectSettings scaled = PreviewSettings(current, factor);
        EXPECT_EQ(scaled.frameWidth, c.frameWidth);
        EXPECT_EQ(scaled.shadowX, c.shadowX);
        EXPECT_EQ(scaled.shadowY, c.shadowY);
        EXPECT_EQ(scaled.shadowSize, c.shadowSize);
        EXPECT_EQ(scaled.resolutionX, c.resolutionX);
        EXPECT_EQ(scaled.resolutionY, c.resolutionY);
        // Style values that are no sizes come across; names, lists and output options do not.
        EXPECT_EQ(scaled.borderType, kBorder3D);
        EXPECT_EQ(scaled.backgroundColor, 0x3366CC);
        EXPECT_EQ(scaled.shadowOn, 1);
        EXPECT_TRUE(scaled.projectName.empty());
        EXPECT_TRUE(scaled.workingFileList.empty());
        EXPECT_NE(scaled.toWidth, 1234);
    }
}

TEST(StylePreviewScale, PlacingTheFramedSample)
{
    struct Case {
        int width, height;
        platform::RECT want;
    };
    const platform::RECT placed { 10, 20, 410, 270 };
    const Case cases[] = {
        { 400, 250, { 10, 20, 410, 270 } }, // same size
        { 200, 101, { 110, 94, 310, 195 } }, // centred, halves truncated
        { 500, 300, { 10, 20, 510, 320 } },  // larger: top-left, full size
        { 500, 50, { 10, 120, 510, 170 } },  // wider only: centred in height alone
    };
    for (const Case& c : cases) {
        const platform::RECT got = PlacePreview(placed, c.width, c.height);
        EXPECT_EQ(got.left, c.want.left);
        EXPECT_EQ(got.top, c.want.top);
        EXPECT_EQ(got.right, c.want.right);
        EXPECT_EQ(got.bottom, c.want.bottom);
    }
}

TEST_F(StylePreview, HoldsTheFirstPhotoShrunkToTheArea)
{
    StyleSample sample;
    EXPECT_EQ(sample.LoadSample("", 404, 254), 0);
    EXPECT_EQ(sample.LoadSample(kPhoto, 404, 254), 0); // an entry without its '|' is no entry
    EXPECT_EQ(sample.LoadSample("/no/such/photo.jpg|", 404, 254), 0);
    EXPECT_FALSE(sample.HasSample());

    ASSERT_EQ(sample.LoadSample(kPhoto + "|" + kOtherPhoto + "|", 404, 254), 1);
    const platform::SIZE size = sample.document()->GetImage()->GetSize();
    EXPECT_TRUE((size.cx == 400 && size.cy <= 250) || (size.cy == 250 && size.cx <= 400))
        << size.cx << "x" << size.cy;

    // The same first photo is kept as it is; another first photo replaces it.
    const CImageDoc* held = sample.document();
    EXPECT_EQ(sample.LoadSample(kPhoto + "|", 404, 254), 1);
    EXPECT_EQ(sample.document(), held);
    // A smaller area shrinks it again from the file, so does a larger one.
    ASSERT_EQ(sample.LoadSample(kPhoto + "|", 204, 154), 1);
    EXPECT_LE(sample.document()->GetImage()->GetSize().cx, 200);
    ASSERT_EQ(sample.LoadSample(kPhoto + "|", 404, 254), 1);
    EXPECT_EQ(sample.document()->GetImage()->GetSize().cx, size.cx);
    EXPECT_EQ(sample.document()->GetImage()->GetSize().cy, size.cy);
    ASSERT_EQ(sample.LoadSample(kOtherPhoto + "|" + kPhoto + "|", 404, 254), 1);
    EXPECT_EQ(sample.path(), kOtherPhoto);

    // A first photo that cannot be read leaves no sample.
    EXPECT_EQ(sample.LoadSample("/no/such/photo.jpg|", 404, 254), 0);
    EXPECT_FALSE(sample.HasSample());
}

TEST_F(StylePreview, AMultiPagePhotoGivesItsFirstPageAlone)
{
    StyleSample sample;
    // Two pages: 23 x 9, then 15 x 11.
    ASSERT_EQ(sample.LoadSample(std::string(TESS_TEST_DATA) + "/pcx/two.dcx|", 404, 254), 1);
    const CDibImage& image = *sample.document()->GetImage();
    EXPECT_EQ(image.GetSize().cx, 23);
    EXPECT_EQ(image.GetSize().cy, 9);
    EXPECT_EQ(image.GetNextPage(), nullptr);
}

TEST_F(StylePreview, FramedSampleIsThePipelinesFramingOfTheScaledSettings)
{
    StyleSample sample;
    std::unique_ptr<CImageDoc> framed;
    const ProjectSettings current = styled();
    EXPECT_EQ(sample.Render(current, 400, 250, framed), StyleSample::kNoSample);

    ASSERT_EQ(sample.LoadSample(kPhoto + "|", 404, 254), 1);
    const std::vector<unsigned char> before = bytesOf(*sample.document());
    ASSERT_EQ(sample.Render(current, 400, 250, framed), StyleSample::kFramed);
    ASSERT_TRUE(framed);

    CImageDoc expected;
    ASSERT_TRUE(expected.GetImage()->Attach(DuplicateDib(sample.document()->GetImage()->GetHandle())));
    ASSERT_TRUE(FramePhoto(PreviewSettings(current, 4.8f), expected, nullptr));
    EXPECT_EQ(bytesOf(*framed), bytesOf(expected));
    // Scaled with the frame resolution, the framed sample stays inside the area.
    const platform::SIZE size = framed->GetImage()->GetSize();
    EXPECT_LE(size.cx, 400);
    EXPECT_LE(size.cy, 250);

    // Renderings start from the untouched sample, so a second one gives the same picture.
    EXPECT_EQ(bytesOf(*sample.document()), before);
    std::unique_ptr<CImageDoc> again;
    ASSERT_EQ(sample.Render(current, 400, 250, again), StyleSample::kFramed);
    EXPECT_EQ(bytesOf(*again), bytesOf(*framed));

    // A mat background that is there but cannot be read fails the framing.
    const std::filesystem::path bad = std::filesystem::path(::testing::TempDir()) / "stylepreview-bad.png";
    std::ofstream(bad) << "not a picture";
    ProjectSettings broken = current;
    broken.backgroundType = 1;
    broken.backgroundImage = bad.string();
    std::unique_ptr<CImageDoc> none;
    EXPECT_EQ(sample.Render(broken, 400, 250, none), StyleSample::kFramingFailed);
    EXPECT_FALSE(none);
}

// A picture frame whose picture size is 0 frames the photo at its own size: on a mat smaller than
// the photo the framed file shows a part of it, and the sample shows that same part, not the
// whole photo scaled down.
TEST_F(StylePreview, APictureSizeOfZeroShowsWhatTheFramedFileShows)
{
    ProjectSettings current;
    ResetProjectSettings(current, kDefaultPatternIndex);
    current.resolutionX = 300; // the photo is 600 x 400
    current.resolutionY = 200;
    current.layoutType = kLayoutPictureFrame;
    current.pictureX = 0;
    current.pictureY = 480;
    current.frameType = 0;
    current.borderType = 0;
    current.shadowOn = 0;

    CImageDoc full;
    LookupFileTypeByExtension(kPhoto);
    ASSERT_TRUE(full.OnOpenDocument(kPhoto));
    ASSERT_TRUE(FramePhoto(current, full, nullptr));
    ASSERT_EQ(full.GetImage()->GetSize().cx, 300);
    ASSERT_TRUE(full.GetImage()->Resize(150, 100, RESIZE_FILTERED));

    StyleSample sample;
    ASSERT_EQ(sample.LoadSample(kPhoto + "|", 154, 104), 1);
    std::unique_ptr<CImageDoc> framed;
    ASSERT_EQ(sample.Render(current, 150, 100, framed), StyleSample::kFramed);
    ASSERT_EQ(framed->GetImage()->GetSize().cx, 150);
    ASSERT_EQ(framed->GetImage()->GetSize().cy, 100);
    double sum = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 150; ++x) {
            platform::COLORREF a = 0, b = 0;
            framed->GetImage()->GetPixelRGB(x, y, a);
            full.GetImage()->GetPixelRGB(x, y, b);
            for (int shift : { 0, 8, 16 })
                sum += std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
        }
    EXPECT_LT(sum / (3.0 * 150 * 100), 10.0) << "the sample shows another part of the photo than the framed file";
}

// A transparent photo shows the mat through its clear parts in the framed file; the sample is
// judged against that file, so its clear parts show the same mat, not black.
TEST_F(StylePreview, ATransparentPhotoShowsTheMatAsTheFramedFileDoes)
{
    const std::string photo = std::string(TESS_TEST_DATA) + "/framing/transparent-disc-palette.png"; // 400 x 300
    ProjectSettings current;
    ResetProjectSettings(current, kDefaultPatternIndex);
    // The sample's own size: the framed file is shrunk by the framing as the sample was.
    current.resolutionX = 200;
    current.resolutionY = 150;
    current.layoutType = kLayoutFitOnMat;
    current.backgroundType = 0;
    current.backgroundColor = 0x3366CC;
    current.frameType = 0;
    current.borderType = 0;
    current.shadowOn = 0;

    CImageDoc full;
    LookupFileTypeByExtension(photo);
    ASSERT_TRUE(full.OnOpenDocument(photo));
    ASSERT_TRUE(full.GetImage()->HasAlpha());
    ASSERT_TRUE(FramePhoto(current, full, nullptr));

    StyleSample sample;
    ASSERT_EQ(sample.LoadSample(photo + "|", 204, 154), 1); // shrunk to 200 x 150
    std::unique_ptr<CImageDoc> framed;
    ASSERT_EQ(sample.Render(current, 200, 150, framed), StyleSample::kFramed);
    const platform::SIZE size = framed->GetImage()->GetSize();
    ASSERT_EQ(full.GetImage()->GetSize().cx, size.cx);
    ASSERT_EQ(full.GetImage()->GetSize().cy, size.cy);

    // Only the disc's edge, shrunk in another order, may differ.
    int differing = 0;
    for (int y = 0; y < size.cy; ++y)
        for (int x = 0; x < size.cx; ++x) {
            platform::COLORREF a = 0, b = 0;
            framed->GetImage()->GetPixelRGB(x, y, a);
            full.GetImage()->GetPixelRGB(x, y, b);
            for (int shift : { 0, 8, 16 })
                if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 48) {
                    ++differing;
                    break;
                }
        }
    EXPECT_LT(differing, size.cx * size.cy / 50) << "of " << size.cx << "x" << size.cy;
}
