// The background pattern list: built-ins, custom patterns and their limits, the reset, and the
// built-in artwork itself (saved as a strip and a contact sheet for a person to look at).
#include "app/imagefiles/Patterns.h"

#include "app/image/FileTypeTable.h"
#include "app/imagefiles/SaveDispatcher.h"
#include "image_file_test_support.h"
#include "platform/msgbox.h"
#include "platform/patternart.h"
#include "platform/profile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <fstream>

using namespace app;
using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// Drives the pattern list through its public functions against a profile and home folder that live
// in a scratch folder. The fixture points the environment there, builds the file type table and
// replaces the message box with a recorder that returns a preset answer. LoadPatterns must run
// before a slot can be set, and it rebuilds the shared list from the profile, so a second call
// stands in for a restart. The list and the current index are global, which is why the fixture
// frees the list after each test. The text here is compared exactly, trailing spaces included.
const char* kOverSize = "The pattern is over the size limit of 200 X 200.  Lower right part of the image is cut off.  "
                        "Do you still want to continue?     ";

// A test reads questions to see what was asked and sets answer before the call that may ask.
class Patterns : public ::testing::Test {
protected:
    void SetUp() override
    {
        home = fs::path(scratch.File("home"));
        fs::create_directories(home / ".config");
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
        // $HOME is written literally, for the reader of the file to expand. The test of a large
        // picture relies on this entry when it looks for its cut copy under Documents.
        std::ofstream(home / ".config" / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n";
        setenv("TESSALINE_PROFILE_DIR", scratch.File("profile").c_str(), 1);
        platform::SetRegistryKey("Korvelline");
        platform::SetProfileName("Tessaline");
        // Reloading comes after the folder, key and name are set, so that values held from an
        // earlier test do not leak into this one.
        platform::ReloadProfile();
        BuildFileTypeTable();
        // The handler captures this, so it must not stay installed once the fixture is gone;
        // TearDown puts back the one saved here.
        previousBox = platform::SetMessageBoxHandler([this](const std::string& text, const std::string&, unsigned) {
            questions.push_back(text);
            return answer;
        });
    }
    void TearDown() override
    {
        FreePatternList();
        FreeFileTypeTable();
        platform::SetMessageBoxHandler(previousBox);
        platform::ReloadProfile();
    }

    // A 24-bit PNG of the given size in the scratch folder, a colour ramp so crops can be told apart.
    std::string Picture(const std::string& name, int width, int height)
    {
        CDibImage picture;
        EXPECT_EQ(picture.Create(width, height, 24), 1);
        // Red follows x and green follows y, each wrapping at 256, with blue fixed at 77. Below
        // 256 a pixel therefore names its own position: (9, 19) is RGB(9, 19, 77).
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                picture.SetPixelRGB(x, y, platform::RGB(x % 256, y % 256, 77));
        std::string path = scratch.File(name);
        EXPECT_EQ(picture.SaveFile(path, kSavePng), 1);
        return path;
    }

    ScratchFolder scratch;
    fs::path home;
    std::vector<std::string> questions;
    // Agreeing is the default; a test that wants a refusal sets IDNO first.
    int answer = platform::IDYES;
    platform::MessageBoxHandler previousBox;
};

// Returns the format and size as ImageMagick sees them, such as "PNG 200x200". The result is empty
// if the pipe cannot be opened or the tool prints nothing, since its error output is discarded.
std::string Identify(const std::string& path)
{
    std::string out;
    if (FILE* pipe = ::popen(("identify -format '%m %wx%h' " + Quoted(path) + " 2>/dev/null").c_str(), "r")) {
        char buffer[128];
        while (std::fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        ::pclose(pipe);
    }
    return out;
}

} // namespace

TEST_F(Patterns, AnEmptyProfileGivesTheBuiltInsAndIndexSix)
{
    LoadPatterns();
    ASSERT_NE(GetPatternList(), nullptr);
    ASSERT_EQ(GetPatternList()->size(), 63u);
    EXPECT_EQ(g_currentPatternIndex, 6);
    EXPECT_EQ(GetPatternLabel(6), "Tile 2 (96, 94)");
    EXPECT_EQ(GetPatternLabel(59), "Brick (61, 97)");
    EXPECT_EQ(GetPatternLabel(62), "Ocean (68, 74)");
    EXPECT_EQ(GetPatternLabel(63), "");
    EXPECT_EQ(GetPatternLabel(-1), "");
    std::string names = GetPatternNameList();
    // Searching backwards from position 0 can match only at the start, so a result of 0 means the
    // list begins with these two names.
    EXPECT_EQ(names.rfind("Metal 1 (101, 102);Metal 2 (101, 102);", 0), 0u);
    // As many semicolons as patterns means the last name is closed by one too.
    EXPECT_EQ(std::count(names.begin(), names.end(), ';'), 63);
    for (std::size_t i = 0; i < 63; ++i) {
        const PatternEntry& entry = *(*GetPatternList())[i];
        EXPECT_TRUE(entry.path.empty());
        EXPECT_EQ(entry.picture->GetDepth(), 24);
        // Artwork numbers start at 1 and list slots at 0, so slot 6 is artwork 7.
        platform::SIZE size = platform::PatternArtSize(int(i) + 1);
        EXPECT_EQ(entry.picture->GetSize().cx, size.cx);
        EXPECT_EQ(entry.picture->GetSize().cy, size.cy);
        EXPECT_TRUE(entry.label.ends_with("(" + std::to_string(size.cx) + ", " + std::to_string(size.cy) + ")"))
            << entry.label;
    }
    // Loading again rebuilds rather than appends.
    LoadPatterns();
    EXPECT_EQ(GetPatternList()->size(), 63u);
}

TEST_F(Patterns, ResourceIsThePackedDibOfTheArtwork)
{
    // The first and last numbers and one between them; 0 and 64 below are the nearest numbers
    // outside the range.
    for (int n : { 1, 60, 63 }) {
        std::vector<std::uint8_t> file = platform::MakePatternArt(n);
        Handle dib(LoadPatternResource(n));
        ASSERT_NE(dib.h, nullptr);
        // The artwork is a whole BMP file, and a packed DIB is the same bytes without the 14-byte
        // file header.
        ASSERT_EQ(platform::GlobalSize(dib.h), file.size() - 14);
        platform::GlobalLockGuard lock(dib.h);
        EXPECT_EQ(std::memcmp(lock.data(), file.data() + 14, file.size() - 14), 0);
    }
    EXPECT_EQ(LoadPatternResource(0), nullptr);
    EXPECT_EQ(LoadPatternResource(64), nullptr);
}

TEST_F(Patterns, ASmallPictureReplacesItsSlotAndIsRecordedWhereItIs)
{
    LoadPatterns();
    std::string path = Picture("harbour view.png", 150, 120);
    CDibImage* picture = SetCustomPattern(path, 3);
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(questions.empty());
    // The returned pointer is the one the list entry owns, so the caller must not delete it.
    EXPECT_EQ((*GetPatternList())[3]->picture.get(), picture);
    // Within 200 by 200 no copy is made: the entry and the profile both name the user's own file.
    EXPECT_EQ((*GetPatternList())[3]->path, path);
    EXPECT_EQ(GetPatternLabel(3), "harbour view (150, 120)");
    EXPECT_EQ(platform::GetProfileString("pattern", "custom3"), path);
    EXPECT_EQ(GetPatternList()->size(), 63u);

    // The next start finds it again in its slot.
    LoadPatterns();
    EXPECT_EQ(GetPatternLabel(3), "harbour view (150, 120)");
    // The slot after the custom one still holds its built-in, so the stored picture has replaced
    // one entry and shifted none.
    EXPECT_EQ(GetPatternLabel(4), "Metal 5 (96, 120)");
}

TEST_F(Patterns, ALargePictureIsCutToTwoHundredSquareAsPngWhenTheUserAgrees)
{
    LoadPatterns();
    // Two extensions show that only the last is dropped for the label, which becomes "wide.bmp",
    // while the written file keeps its full name.
    std::string path = Picture("wide.bmp.png", 640, 480);
    CDibImage* picture = SetCustomPattern(path, 10);
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], kOverSize);
    std::string written = (home / "Documents" / "Tessaline" / "Patterns" / "wide.bmp.png").string();
    EXPECT_EQ((*GetPatternList())[10]->path, written);
    EXPECT_EQ(platform::GetProfileString("pattern", "custom10"), written);
    EXPECT_EQ(GetPatternLabel(10), "wide.bmp (200, 200)");
    EXPECT_EQ(picture->GetSize().cx, 200);
    // The far corner of the cut tells cropping from scaling: a scaled copy would take this pixel
    // from near x = 638, where the ramp has wrapped to about 126, not 199.
    platform::COLORREF corner = 0;
    ASSERT_TRUE(picture->GetPixelRGB(199, 199, corner));
    EXPECT_EQ(corner, platform::RGB(199, 199, 77)); // the top-left part, not a scaled copy
    if (HaveTool("identify")) {
        EXPECT_EQ(Identify(written), "PNG 200x200");
    }

    // Declining leaves the slot as it was and writes nothing.
    answer = platform::IDNO;
    // Only the height is over the limit here, and that is enough to raise the question.
    std::string other = Picture("tall.png", 120, 900);
    EXPECT_EQ(SetCustomPattern(other, 11), nullptr);
    EXPECT_EQ(questions.size(), 2u);
    EXPECT_EQ(GetPatternLabel(11), "Tile 7 (72, 72)");
    EXPECT_FALSE(fs::exists(home / "Documents" / "Tessaline" / "Patterns" / "tall.png"));
    EXPECT_EQ(platform::GetProfileString("pattern", "custom11"), "");
}

TEST_F(Patterns, BadCustomPatternsFallBackToTheBuiltInsWithoutAQuestion)
{
    // Over the limit in both directions, the height by a single row. Read from the profile during
    // a load, such a picture gives way to the built-in, whereas SetCustomPattern would ask about
    // it.
    std::string big = Picture("big.png", 300, 201);
    std::string notAPicture = scratch.File("notes.png");
    std::ofstream(notAPicture) << "these are shopping notes, not a picture\n";
    // A PNG header that claims a picture of 100000 by 100000 pixels, with no data behind it.
    std::string huge = scratch.File("huge.png");
    {
        // The sizes are big-endian, as PNG requires: 0, 1, 0x86, 0xA0 is 65536 + 34304 + 160 =
        // 100000. The array ends with the checksum of the IHDR chunk.
        const unsigned char header[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                         0, 1, 0x86, 0xA0, 0, 1, 0x86, 0xA0, 8, 2, 0, 0, 0, 0x6B, 0x1B, 0x6A, 0x07 };
        std::ofstream(huge, std::ios::binary).write(reinterpret_cast<const char*>(header), sizeof header);
    }
    platform::WriteProfileString("pattern", "custom0", big);
    platform::WriteProfileString("pattern", "custom1", notAPicture);
    platform::WriteProfileString("pattern", "custom2", scratch.File("gone.png"));
    platform::WriteProfileString("pattern", "custom3", huge);
    platform::WriteProfileInt("pattern", "index", 12);

    LoadPatterns();
    EXPECT_TRUE(questions.empty());
    ASSERT_EQ(GetPatternList()->size(), 63u);
    // The stored index is honoured even though four custom entries failed to load.
    EXPECT_EQ(g_currentPatternIndex, 12);
    EXPECT_EQ(GetPatternLabel(0), "Metal 1 (101, 102)");
    EXPECT_EQ(GetPatternLabel(1), "Metal 2 (101, 102)");
    EXPECT_EQ(GetPatternLabel(2), "Metal 3 (120, 96)");
    EXPECT_EQ(GetPatternLabel(3), "Metal 4 (128, 128)");
    EXPECT_EQ(platform::GetProfileString("pattern", "custom0"), big); // the profile keeps the path

    // Chosen by the user: refused with a null and no message.
    for (const std::string& path : { notAPicture, huge, scratch.File("gone.png") })
        EXPECT_EQ(SetCustomPattern(path, 5), nullptr) << path;
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(GetPatternLabel(5), "Tile 1 (64, 64)");
}

TEST_F(Patterns, ASlotOutsideTheListChangesNothing)
{
    std::string path = Picture("small.png", 40, 40);
    EXPECT_EQ(SetCustomPattern(path, 0), nullptr); // no list yet
    LoadPatterns();
    // Valid slots run from 0 to 62, so 63 is the first one past the end. Only -1 has a meaning
    // below 0, which is why -2 is tried next.
    EXPECT_EQ(SetCustomPattern(path, 63), nullptr);
    EXPECT_EQ(SetCustomPattern(path, -2), nullptr);
    EXPECT_EQ(platform::GetProfileString("pattern", "custom63"), "");
    EXPECT_EQ(GetPatternList()->size(), 63u);
    ASSERT_NE(SetCustomPattern(path, -1), nullptr); // appending is how the load adds one
    // The appended entry lands at index 63, right behind the built-ins.
    EXPECT_EQ(GetPatternLabel(63), "small (40, 40)");
}

TEST_F(Patterns, ResetForgetsEveryCustomPattern)
{
    LoadPatterns();
    // The first and last slots are filled, so a reset that misses either end of the range would
    // show.
    ASSERT_NE(SetCustomPattern(Picture("a.png", 50, 60), 0), nullptr);
    ASSERT_NE(SetCustomPattern(Picture("b.png", 70, 80), 62), nullptr);
    // The running index and the stored one are both moved off 6, so the checks below fail unless
    // the reset changes each of them.
    g_currentPatternIndex = 40;
    platform::WriteProfileInt("pattern", "index", 40);

    ResetAllPatterns();
    EXPECT_EQ(g_currentPatternIndex, 6);
    EXPECT_EQ(platform::GetProfileInt("pattern", "index", 0), 6);
    // The fallback "x" differs from the expected result, so an empty string here comes from the
    // profile and not from the default.
    for (int slot = 0; slot < 63; ++slot)
        EXPECT_EQ(platform::GetProfileString("pattern", "custom" + std::to_string(slot), "x"), "");
    LoadPatterns();
    EXPECT_EQ(GetPatternLabel(0), "Metal 1 (101, 102)");
    EXPECT_EQ(GetPatternLabel(62), "Ocean (68, 74)");
}

// The artwork: same bytes every time, sizes inside the built-ins' range, and pictures that tile
// without a visible seam. The strip and the contact sheet are saved for a person to look at.
TEST_F(Patterns, ArtworkIsStableTilesAndIsSavedForViewing)
{
    LoadPatterns();
    for (int n = 1; n <= 63; ++n) {
        EXPECT_EQ(platform::MakePatternArt(n), platform::MakePatternArt(n));
        platform::SIZE size = platform::PatternArtSize(n);
        EXPECT_GE(size.cx, 30);
        EXPECT_LE(size.cx, 337);
        EXPECT_GE(size.cy, 54);
        EXPECT_LE(size.cy, 215);
    }

    // Each pattern repeated 2 x 2 in a cell of the sheet, so a seam would show as a line
    // through the cell's middle.
    const int columns = 9, cellW = 2 * 337 + 8, cellH = 2 * 215 + 8;
    // Nine columns by seven rows give exactly 63 cells. A cell is 682 by 438: two of the widest
    // and two of the tallest allowed pattern, plus 8 pixels of gap.
    CDibImage sheet;
    ASSERT_EQ(sheet.Create(columns * cellW, 7 * cellH, 24), 1);
    sheet.FillColor(nullptr, platform::RGB(255, 255, 255));
    double seamSum = 0, innerSum = 0;
    for (int i = 0; i < 63; ++i) {
        CDibImage& tile = *(*GetPatternList())[i]->picture;
        const int w = tile.GetSize().cx, h = tile.GetSize().cy;
        // The 4 centres the gap around the largest pattern. Slot 10 falls in column 1 of row 1, so
        // its copies start at (686, 442).
        const int cx = (i % columns) * cellW + 4, cy = (i / columns) * cellH + 4;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                platform::COLORREF c = 0;
                tile.GetPixelRGB(x, y, c);
                for (int ty = 0; ty < 2; ++ty)
                    for (int tx = 0; tx < 2; ++tx)
                        sheet.SetPixelRGB(cx + tx * w + x, cy + ty * h + y, c);
            }
        // Colour step across the wrap (last column to first) against the step inside the picture.
        auto step = [&](int xa, int xb, int y) {
            // The step is the sum of the red, green and blue differences, from 0 for equal pixels
            // to 765 for black against white.
            platform::COLORREF a = 0, b = 0;
            tile.GetPixelRGB(xa, y, a);
            tile.GetPixelRGB(xb, y, b);
            return std::abs(int(platform::GetRValue(a)) - platform::GetRValue(b))
                 + std::abs(int(platform::GetGValue(a)) - platform::GetGValue(b))
                 + std::abs(int(platform::GetBValue(a)) - platform::GetBValue(b));
        };
        // Each row adds one step to both sums, so they cover the same number of pixel pairs and
        // can be compared directly. They measure the left-right wrap; the sheet shows the
        // top-bottom one as well.
        for (int y = 0; y < h; ++y) {
            seamSum += step(w - 1, 0, y);
            innerSum += step(w / 2 - 1, w / 2, y);
        }
    }
    // The limit applies to the totals over all patterns, not to each one, so a single poor tile
    // can be outweighed by the rest.
    EXPECT_LT(seamSum, innerSum * 2.5) << "patterns show a seam when repeated";
    EXPECT_EQ(sheet.SaveFile(std::string(TESS_BUILD_DIR) + "/patterns-sheet.png", kSavePng), 1);
}

TEST_F(Patterns, StripHoldsEveryPatternUprightInItsCell)
{
    LoadPatterns();
    ASSERT_NE(SetCustomPattern(Picture("tiny.png", 10, 20), 1), nullptr);
    std::unique_ptr<CDibImage> strip = BuildPatternStrip();
    ASSERT_NE(strip, nullptr);
    // 63 cells of 28 pixels side by side make 1764, and the strip is one cell high.
    EXPECT_EQ(strip->GetSize().cx, 1764);
    EXPECT_EQ(strip->GetSize().cy, 28);
    EXPECT_EQ(strip->GetDepth(), 24);
    // Takes strip coordinates: slot n starts at x = 28 * n, so slot 1 covers 28 to 55.
    auto at = [&](int x, int y) {
        platform::COLORREF c = 0;
        strip->GetPixelRGB(x, y, c);
        return c;
    };
    // A small pattern sits in the middle of its cell on black: offsets (28 - 10) / 2 and (28 - 20) / 2.
    EXPECT_EQ(at(28 + 8, 4), platform::RGB(0, 0, 0));
    EXPECT_EQ(at(28 + 9, 4), platform::RGB(0, 0, 77));
    // The picture's bottom right pixel. Green is 0 in its top row and 19 here, so a strip drawn
    // upside down would swap the two and fail.
    EXPECT_EQ(at(28 + 9 + 9, 4 + 19), platform::RGB(9, 19, 77));
    // The ten columns of the picture take offsets 9 to 18, which makes 19 the first black column
    // on its right.
    EXPECT_EQ(at(28 + 19, 4), platform::RGB(0, 0, 0));
    // A large one is cut to its middle: the brick's (61 - 28) / 2 = 16, (97 - 28) / 2 = 34.
    const CDibImage& brick = *(*GetPatternList())[59]->picture;
    // Both corners of the cell and a point inside it: (27, 27) must match the brick's pixel (43,
    // 61).
    for (auto [x, y] : { std::pair { 0, 0 }, { 27, 27 }, { 13, 5 } }) {
        platform::COLORREF expected = 0;
        brick.GetPixelRGB(16 + x, 34 + y, expected);
        EXPECT_EQ(at(59 * 28 + x, y), expected) << x << "," << y;
    }
    EXPECT_EQ(strip->SaveFile(std::string(TESS_BUILD_DIR) + "/patterns-strip.png", kSavePng), 1);

    // Drawing one cell again replaces only that cell.
    CDibImage red;
    // Exactly the size of a cell, so it is neither centred nor cut and must cover the old picture
    // completely.
    ASSERT_EQ(red.Create(28, 28, 24), 1);
    red.FillColor(nullptr, platform::RGB(255, 0, 0));
    // Read before the drawing, as the first column of the next cell is where a picture drawn too
    // wide would spill.
    const platform::COLORREF neighbour = at(2 * 28, 0);
    DrawPatternCell(*strip, red, 1);
    EXPECT_EQ(at(28, 0), platform::RGB(255, 0, 0));
    EXPECT_EQ(at(2 * 28, 0), neighbour);
}
