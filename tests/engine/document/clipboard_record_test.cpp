// The editor's own image record on the clipboard: what is stored reads back byte for byte, and
// records cut short, claiming more pixels than any reader takes, of a depth no layer holds, or
// of random bytes are refused with their reason and never read past their end.
#include "engine/core/DibImage.h"
#include "engine/core/EngineSettings.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/ClipboardRecord.h"
#include "engine/document/Sprite.h"
#include "tests/engine/document/layer_test_util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <vector>

namespace engine {
namespace {

std::vector<std::uint8_t> recordOf(CDibImage& image)
{
    return StoreClipboardRecord(image);
}

TEST(ClipboardRecordTest, StoredImageReadsBackWithItsAlphaAndPlace)
{
    std::unique_ptr<CDibImage> image(layertest::Patterned(7, 5, true, true));
    image->offsetX = -3, image->offsetY = 11;
    const std::vector<std::uint8_t> record = recordOf(*image);
    ClipboardRecordResult read = LoadClipboardRecord(record, nullptr);
    ASSERT_TRUE(read.image);
    EXPECT_EQ(read.error, ClipboardRecordError::none);
    const CDibImage& back = *read.image;
    ASSERT_EQ(back.width, 7);
    ASSERT_EQ(back.height, 5);
    EXPECT_EQ(back.offsetX, -3);
    EXPECT_EQ(back.offsetY, 11);
    ASSERT_NE(back.alpha, nullptr);
    EXPECT_EQ(std::memcmp(back.alpha, image->alpha, 35), 0);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) {
            platform::COLORREF a = 0, b = 0;
            image->GetPixelRGB(x, y, &a);
            back.GetPixelRGB(x, y, &b);
            ASSERT_EQ(a, b) << x << "," << y;
        }
}

TEST(ClipboardRecordTest, EveryShortenedRecordIsRefusedAsDamaged)
{
    std::unique_ptr<CDibImage> image(layertest::Patterned(6, 4, true, true));
    const std::vector<std::uint8_t> record = recordOf(*image);
    for (std::size_t length = 0; length < record.size(); ++length) {
        // A copy of exactly the shortened length, so that AddressSanitizer sees any read past it.
        std::vector<std::uint8_t> cut(record.begin(), record.begin() + static_cast<std::ptrdiff_t>(length));
        ClipboardRecordResult read = LoadClipboardRecord(cut, nullptr);
        EXPECT_FALSE(read.image) << length;
        EXPECT_EQ(read.error, ClipboardRecordError::damaged) << length;
    }
}

TEST(ClipboardRecordTest, LyingAndForeignRecordsAreRefusedWithTheirReason)
{
    std::unique_ptr<CDibImage> colour(layertest::Patterned(4, 3, true));
    const std::vector<std::uint8_t> sound = recordOf(*colour);
    // The DIB header starts after the version mark and the DIB's size.
    constexpr std::size_t kHeader = 8;
    auto withHeader = [&](int width, int height, int bits) {
        std::vector<std::uint8_t> bytes = sound;
        const std::int32_t w = width, h = height;
        const std::uint16_t b = static_cast<std::uint16_t>(bits);
        std::memcpy(bytes.data() + kHeader + 4, &w, 4);
        std::memcpy(bytes.data() + kHeader + 8, &h, 4);
        std::memcpy(bytes.data() + kHeader + 14, &b, 2);
        return bytes;
    };
    CDibImage mono;
    ASSERT_TRUE(mono.Create(9, 2, 1));
    std::mt19937 random(53);
    std::vector<std::uint8_t> noise(600);
    for (auto& byte : noise)
        byte = static_cast<std::uint8_t>(random());
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        ClipboardRecordError want;
    };
    const Case cases[] = {
        { "100000 x 100000", withHeader(100000, 100000, 24), ClipboardRecordError::tooLarge },
        { "wider than the bytes", withHeader(400, 3, 24), ClipboardRecordError::damaged },
        { "no pixels", withHeader(0, 3, 24), ClipboardRecordError::damaged },
        { "one bit a pixel", recordOf(mono), ClipboardRecordError::unsupported },
        { "random bytes", noise, ClipboardRecordError::none }, // refused for whatever its bytes claim
        { "an empty image", std::vector<std::uint8_t>(4, 0), ClipboardRecordError::damaged },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClipboardRecordResult read = LoadClipboardRecord(c.bytes, nullptr);
        EXPECT_FALSE(read.image);
        EXPECT_NE(read.error, ClipboardRecordError::none);
        if (c.want != ClipboardRecordError::none)
            EXPECT_EQ(read.error, c.want);
    }
}

// Records that once broke a paste: each is read and, when accepted, pasted at its own place and
// floating, as the fuzzer does, with nothing read or written outside a picture.
TEST(ClipboardRecordTest, RecordsThatOnceBrokeAPastePasteSafely)
{
    const EngineSettings saved = GetEngineSettings();
    InstallDocumentServices();
    EngineSettings& settings = GetEngineSettings();
    settings.newDocumentSource = 2;
    settings.newCanvasWidth = 24, settings.newCanvasHeight = 16;
    int walked = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(TESS_TEST_DATA) + "/clipboard/crashers")) {
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        CImageDoc doc;
        ASSERT_TRUE(doc.OnNewDocument());
        ClipboardRecordResult read = LoadClipboardRecord(bytes, &doc);
        if (read.image) {
            InsertImageLayer(&doc, nullptr, 2, read.image.get(), 0, 0, false);
            InsertImageLayer(&doc, doc.GetActiveImage(), 1, read.image.get(), 0, 0, false);
        }
        doc.DeleteContents();
        ++walked;
    }
    EXPECT_GT(walked, 0);
    GetEngineSettings() = saved;
}

} // namespace
} // namespace engine
