// The pattern list: built-in patterns for an empty profile, custom picture files from the
// profile and from the picker, the names, the reset, and a contact sheet of all 63 pictures.
#include "engine/core/DibImage.h"
#include "engine/core/Utilities.h"
#include "engine/pixel/patterns.h"
#include "engine/pixel/regions.h"
#include "engine/res/resource.h"
#include "pixel_test_util.h"
#include "platform/msgbox.h"
#include "platform/patternart.h"
#include "platform/profile.h"

#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

namespace engine {
namespace {

namespace fs = std::filesystem;

// Checks how the pattern list is filled from built-in pictures and profile entries, and how adding
// and resetting change list and profile. The list, the current index and the profile live outside
// the fixture, so SetUp empties the profile section and TearDown frees the list and resets the
// patterns. Tests write profile entries first and then call LoadPatterns, because the entries are
// picked up only at a load. HOME points into the test's own folder, so pictures that get saved
// land there.
class PatternListTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The test's name is part of the folder name, which keeps the pictures of different tests
        // apart.
        dir_ = pixeltest::TempDir(
            std::string("patterns-") + testing::UnitTest::GetInstance()->current_test_info()->name());
        // The patterns folder lies under the user's documents: keep it inside the test folder.
        if (const char* home = std::getenv("HOME"))
            savedHome_ = home;
        setenv("HOME", dir_.c_str(), 1);
        platform::DeleteProfileValue("pattern");
        previous_ = platform::SetMessageBoxHandler([this](const std::string& text, const std::string&, unsigned) {
            asked_.push_back(text);
            // Read when the box is shown, so a test can change answer_ between two calls.
            return answer_;
        });
    }
    void TearDown() override
    {
        FreePatternList();
        ResetPatterns();
        platform::SetMessageBoxHandler(previous_);
        if (savedHome_)
            setenv("HOME", savedHome_->c_str(), 1);
    }

    // A 24-bit BMP of the given size in one colour, written by ImageMagick.
    std::string picture(const std::string& name, int width, int height, const char* colour = "orange")
    {
        const std::string path = (dir_ / name).string();
        // The name's ending chooses the format: .bmp gives a BMP file, anything else a PNG.
        const std::string command = "convert -size " + std::to_string(width) + "x" + std::to_string(height)
            + " xc:" + colour + " -type TrueColor " + (name.ends_with(".bmp") ? "BMP3:" : "PNG24:") + path;
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return path;
    }

    fs::path dir_;
    std::optional<std::string> savedHome_;
    std::vector<std::string> asked_;
    int answer_ = platform::IDYES;
    platform::MessageBoxHandler previous_;
};

// Rebuilds the expected display name, such as "name (40, 30)", with the name taken from the string
// resource that belongs to the slot.
std::string builtInName(int slot, int width, int height)
{
    return LoadResCString(res::IDS_PATTERN_NAME_FIRST + slot) + " (" + std::to_string(width) + ", "
        + std::to_string(height) + ")";
}

TEST_F(PatternListTest, EmptyProfileGivesTheBuiltInPatterns)
{
    // Before the first load there is no list, and lookups must cope with the null.
    EXPECT_EQ(ThePatternList(), nullptr);
    EXPECT_EQ(GetPatternAt(nullptr, 0), nullptr);
    LoadPatterns();
    ASSERT_EQ(PatternCount(), 63);
    EXPECT_EQ(CurrentPatternIndex(), 6);
    EXPECT_EQ(GetPatternName(ThePatternList(), 6).rfind("Tile 2 (", 0), 0u);
    EXPECT_EQ(GetPatternName(ThePatternList(), 62).rfind("Ocean (", 0), 0u);
    for (int slot = 0; slot < 63; ++slot) {
        PatternEntry* entry = GetPatternAt(ThePatternList(), slot);
        ASSERT_NE(entry, nullptr);
        // Slots count from 0 but the art numbers from 1, so slot 0 shows art 1 and slot 62 shows
        // art 63.
        const platform::SIZE size = platform::PatternArtSize(slot + 1);
        ASSERT_TRUE(entry->image->PixelsAddressable());
        EXPECT_EQ(entry->image->width, size.cx);
        EXPECT_EQ(entry->image->height, size.cy);
        EXPECT_EQ(entry->image->bitsPerPixel, 24);
        // An empty file path marks a built-in picture.
        EXPECT_TRUE(entry->filePath.empty());
        EXPECT_EQ(entry->displayName, builtInName(slot, size.cx, size.cy));
    }
    EXPECT_EQ(GetPatternAt(ThePatternList(), 63), nullptr);
    EXPECT_EQ(GetPatternName(ThePatternList(), 63), "");
    const std::string joined = JoinPatternNames(ThePatternList());
    // Each name is followed by a semicolon, the last one too, so the count equals the number of
    // patterns.
    EXPECT_EQ(std::count(joined.begin(), joined.end(), ';'), 63);
    EXPECT_EQ(joined.back(), ';');
    // Resource numbers run from 1 to 63; both neighbours give null.
    EXPECT_EQ(LoadPatternResource(0), nullptr);
    EXPECT_EQ(LoadPatternResource(64), nullptr);
}

TEST_F(PatternListTest, ProfileSlotsTakeCustomPicturesOrFallBack)
{
    platform::WriteProfileInt("pattern", "index", 2);
    // The number in the key is the slot counted from 0, so custom1 fills slot 1.
    platform::WriteProfileString("pattern", "custom1", picture("small.bmp", 40, 30));
    platform::WriteProfileString("pattern", "custom2", picture("leaf.png", 16, 24, "green"));
    platform::WriteProfileString("pattern", "custom3", (dir_ / "gone.bmp").string());
    platform::WriteProfileString("pattern", "custom4", picture("big.bmp", 300, 150));
    // Begins like a bitmap but has no usable header, so it gets past a look at the first two
    // letters and must fail in decoding.
    std::ofstream(dir_ / "junk.bmp") << "BM not a bitmap at all";
    platform::WriteProfileString("pattern", "custom5", (dir_ / "junk.bmp").string());
    LoadPatterns();
    ASSERT_EQ(PatternCount(), 63);
    EXPECT_EQ(CurrentPatternIndex(), 2);
    EXPECT_EQ(GetPatternName(ThePatternList(), 1), "small (40, 30)");
    EXPECT_EQ(GetPatternAt(ThePatternList(), 1)->filePath, (dir_ / "small.bmp").string());
    PatternEntry* leaf = GetPatternAt(ThePatternList(), 2);
    EXPECT_EQ(leaf->displayName, "leaf (16, 24)");
    COLORREF colour = 0;
    ASSERT_TRUE(leaf->image->GetPixelRGB(3, 5, &colour));
    // ImageMagick's "green" is half intensity, 128 and not 255.
    EXPECT_EQ(colour, platform::RGB(0, 128, 0));
    // A missing file, a picture over 200 x 200 and a broken file fall back without a word.
    EXPECT_EQ(GetPatternName(ThePatternList(), 3), builtInName(3, 128, 128));
    EXPECT_EQ(GetPatternName(ThePatternList(), 3).rfind("Metal 4", 0), 0u);
    EXPECT_TRUE(GetPatternAt(ThePatternList(), 4)->filePath.empty());
    EXPECT_TRUE(GetPatternAt(ThePatternList(), 5)->filePath.empty());
    EXPECT_TRUE(asked_.empty());
}

TEST_F(PatternListTest, OversizedPictureIsRefusedOrCutWhenTheUserAgrees)
{
    LoadPatterns();
    const std::string big = picture("wide.bmp", 300, 150, "navy");
    // Position -1 appends. An oversized picture is then refused outright, without the question
    // that replacing a slot brings.
    EXPECT_EQ(AddCustomPattern(big, -1), nullptr);
    EXPECT_EQ(PatternCount(), 63);
    EXPECT_TRUE(asked_.empty()) << "appending never asks";

    answer_ = platform::IDNO;
    EXPECT_EQ(AddCustomPattern(big, 5), nullptr);
    ASSERT_EQ(asked_.size(), 1u);
    EXPECT_EQ(asked_[0],
        "The pattern is over the size limit of 200 X 200.  Lower right part of the image is cut "
        "off.  Do you still want to continue?     ");
    // After a No, neither the slot nor its profile entry has changed.
    EXPECT_TRUE(GetPatternAt(ThePatternList(), 5)->filePath.empty());
    EXPECT_EQ(platform::GetProfileString("pattern", "custom5"), "");

    answer_ = platform::IDYES;
    CDibImage* image = AddCustomPattern(big, 5);
    ASSERT_NE(image, nullptr);
    // Only the width is over the limit, so 300 x 150 is cut to 200 x 150.
    EXPECT_EQ(image->width, 200);
    EXPECT_EQ(image->height, 150);
    PatternEntry* entry = GetPatternAt(ThePatternList(), 5);
    // The returned image belongs to the list entry; the caller must not delete it.
    EXPECT_EQ(entry->image.get(), image);
    EXPECT_EQ(entry->displayName, "wide (200, 150)");
    // The cut picture is kept as a PNG in the patterns folder, and the entry and the profile name
    // that copy instead of the original BMP.
    const fs::path saved = fs::path(GetPatternsFolder()) / "wide.png";
    EXPECT_EQ(entry->filePath, saved.string());
    EXPECT_EQ(platform::GetProfileString("pattern", "custom5"), saved.string());
    // ImageMagick reads the kept picture back at the cut size and colour.
    const std::string identify = (dir_ / "identify.txt").string();
    // Pixel 199,149 is the last one of a 200 x 150 picture. The output goes through a file because
    // system() returns only a status.
    ASSERT_EQ(std::system(
                  ("convert '" + saved.string() + "' -format '%w %h %[pixel:p{199,149}]' info: >" + identify).c_str()),
        0);
    std::ifstream in(identify);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "200 150 srgb(0,0,128)");
    // The next load finds the kept picture in the profile.
    LoadPatterns();
    EXPECT_EQ(GetPatternName(ThePatternList(), 5), "wide (200, 150)");
    // Positions outside the list take nothing.
    EXPECT_EQ(AddCustomPattern(picture("tiny.bmp", 8, 8), 63), nullptr);
    EXPECT_EQ(AddCustomPattern(picture("tiny.bmp", 8, 8), -2), nullptr);
    EXPECT_NE(AddCustomPattern(picture("tiny.bmp", 8, 8), -1), nullptr);
    EXPECT_EQ(PatternCount(), 64);
}

TEST_F(PatternListTest, ResetWritesTheProfileAndKeepsTheLoadedList)
{
    platform::WriteProfileString("pattern", "custom0", picture("small.bmp", 40, 30));
    platform::WriteProfileInt("pattern", "index", 9);
    LoadPatterns();
    // Resets the index and the profile only. The custom picture stays in the loaded list until the
    // next LoadPatterns puts the built-in one back.
    ResetPatterns();
    EXPECT_EQ(CurrentPatternIndex(), 6);
    EXPECT_EQ(platform::GetProfileInt("pattern", "index", -1), 6);
    // The default "x" tells an entry stored as empty from one that is absent.
    EXPECT_EQ(platform::GetProfileString("pattern", "custom0", "x"), "");
    EXPECT_EQ(GetPatternName(ThePatternList(), 0), "small (40, 30)");
    LoadPatterns();
    EXPECT_EQ(GetPatternName(ThePatternList(), 0), builtInName(0, 101, 102));
}

TEST_F(PatternListTest, JoinedNamesOfATwoEntryList)
{
    // Built by hand with display names only, so joining has to work without loaded pictures.
    PatternList list;
    for (const char* name : { "A (1, 1)", "B (2, 2)" }) {
        list.push_back(std::make_unique<PatternEntry>());
        list.back()->displayName = name;
    }
    EXPECT_EQ(JoinPatternNames(&list), "A (1, 1);B (2, 2);");
    EXPECT_EQ(JoinPatternNames(nullptr), "");
}

// All 63 patterns on one sheet, 8 a row in cells of 210 x 210 with a grey gap, saved for a
// person to look at as pattern-contact-sheet.png in the build folder.
TEST_F(PatternListTest, ContactSheetOfAllPatterns)
{
    LoadPatterns();
    ASSERT_EQ(PatternCount(), 63);
    // The grid has 64 cells for 63 patterns; the last one stays grey.
    constexpr int kCell = 210, kColumns = 8, kRows = 8;
    const int width = kCell * kColumns, height = kCell * kRows;
    // Filled with grey in advance, so whatever the patterns do not cover becomes the gap.
    std::vector<std::uint8_t> sheet(std::size_t(width) * height * 3, 128);
    for (int n = 0; n < 63; ++n) {
        ImagePlanes planes;
        ASSERT_TRUE(GetImagePlanes(GetPatternAt(ThePatternList(), n)->image.get(), &planes));
        // The 5 pixels centre a 200-pixel tile in its 210-pixel cell. Pattern 10 is in column 2 of
        // row 1, at left 425 and top 215.
        const int left = n % kColumns * kCell + 5, top = n / kColumns * kCell + 5;
        // Cells show 200 x 200 of the tiled pattern, so the seams show too.
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x)
                std::memcpy(&sheet[(std::size_t(top + y) * width + left + x) * 3],
                    planes.topRow + y % planes.height * planes.rowStep + x % planes.width * 3, 3);
    }
    png_image png {};
    png.version = PNG_IMAGE_VERSION;
    png.width = width;
    png.height = height;
    // The three bytes of a pixel are copied unchanged from the bitmaps, which store blue first.
    png.format = PNG_FORMAT_BGR;
    const fs::path out = fs::path(TESS_BUILD_DIR) / "pattern-contact-sheet.png";
    // A row stride of 0 lets libpng work it out from the width, which fits because the sheet's
    // rows have no padding.
    ASSERT_TRUE(png_image_write_to_file(&png, out.c_str(), 0, sheet.data(), 0, nullptr));
    EXPECT_GT(fs::file_size(out), 10000u);
}

} // namespace
} // namespace engine
