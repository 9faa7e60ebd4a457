// Reading the show's script and the order of its pictures.
#include "player/slideshow.h"
#include "support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

using namespace player;
using namespace player_test;

namespace {

// Gives the tests a script on disk and a show opened on it. The show does not load pictures
// itself: each Advance is handed a loader, here FakeLoader, so order, skipping and messages can be
// checked with names that are no files.
class SlideshowTest : public TempFolderTest {
protected:
    // The path is the same at each call, so a new script replaces the one before it. A looping
    // show still open on that path would read the new text at its next pass.
    std::string Script(const std::vector<std::pair<std::string, std::string>>& entries)
    {
        const std::string path = Path("show.ini");
        WriteScript(path, entries);
        return path;
    }
    Slideshow Open(const std::string& scriptPath)
    {
        // The script goes in as the first argument, which takes precedence over the program's
        // path, so that path can stay empty.
        const char* argv[] = {"orvix", scriptPath.c_str()};
        auto show = OpenSlideshow(2, argv, "", out);
        EXPECT_TRUE(show.has_value());
        return std::move(*show);
    }
    // The line written each time the list is built, naming the script's folder.
    std::string Found(int count) const
    {
        return "Found " + std::to_string(count) + " pictures at " + folder_.string() + "\n";
    }
    // The show goes on writing here at every Advance that builds the list, so the stream must
    // outlive it. Tests that open several shows clear it in between.
    std::ostringstream out;
};

// A loader that loads what its set names and records every path it was asked for.
struct FakeLoader {
    std::set<std::string> loadable;
    std::vector<std::string> asked;
    PictureLoader Loader()
    {
        // The function keeps a pointer to this object, so the object must outlive it. In return, a
        // change to `loadable` takes effect at the next call.
        return [this](const std::string& path) {
            // Recorded before the answer is known, so refused paths appear too and the tests can
            // see what was skipped.
            asked.push_back(path);
            return loadable.count(path) > 0;
        };
    }
};

} // namespace

TEST(ScriptPath, FirstArgumentElseTheProgramsNameWithIni)
{
    // 609 characters long, to show that no fixed buffer cuts the path. The argument list below
    // holds only a pointer into this string, so it has to live as long as the cases.
    const std::string longArgument = "/tmp/" + std::string(600, 'x') + ".ini";
    struct Case {
        std::vector<const char*> argv;
        std::string program;
        std::string expected;
    };
    // Only a dot inside the file name starts an extension: the one in /my.shows does not count,
    // nor does the leading one of .exe, which gets .ini added instead of replaced. A path without
    // a file name gives no script.
    const Case cases[] = {
        {{"orvix", "/shows/a.ini"}, "/shows/orvix", "/shows/a.ini"},
        {{"orvix", longArgument.c_str()}, "/shows/orvix", longArgument},
        {{"orvix"}, "/shows/orvix", "/shows/orvix.ini"},
        {{"orvix"}, "/shows/orvix.exe", "/shows/orvix.ini"},
        {{"orvix"}, "/my.shows/orvix", "/my.shows/orvix.ini"},
        {{"orvix"}, "/shows/.exe", "/shows/.exe.ini"},
        {{"orvix"}, "", ""},
        {{"orvix"}, "/shows/", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScriptPathFor(static_cast<int>(c.argv.size()), c.argv.data(), c.program), c.expected) << c.program;
}

TEST(PictureFilePath, RelativeNamesStandInTheScriptsFolder)
{
    struct Case {
        const char* script;
        const char* picture;
        const char* expected;
    };
    // The script's folder is put in front of a relative name, subfolders included, and an absolute
    // name is left alone. A relative script path gives a relative result.
    const Case cases[] = {
        {"/shows/trip/orvix.ini", "slide1.jpg", "/shows/trip/slide1.jpg"},
        {"/shows/trip/orvix.ini", "photos/slide1.jpg", "/shows/trip/photos/slide1.jpg"},
        {"/shows/trip/orvix.ini", "/elsewhere/slide1.jpg", "/elsewhere/slide1.jpg"},
        {"trip/orvix.ini", "slide1.jpg", "trip/slide1.jpg"},
        {"orvix.ini", "slide1.jpg", "slide1.jpg"}, // a script in the working folder: so are its pictures
        {"/orvix.ini", "slide1.jpg", "/slide1.jpg"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PictureFilePath(c.script, c.picture), c.expected) << c.script << " " << c.picture;
}

TEST_F(SlideshowTest, ReadsSettingsWithDefaultsAndRefusesScriptsWithoutPictures)
{
    // Random is 2 here to show that a switch is on for other values than 1. The colour 16711680 is
    // 0xFF0000.
    const std::string full = Script({{"Count", "4"}, {"Loop", "1"}, {"Random", "2"}, {"FadeIn", "0"},
                                     {"Effect", "1"}, {"iEffect", "3"}, {"Color", "16711680"}});
    auto settings = ReadScriptSettings(full);
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->count, 4u);
    EXPECT_TRUE(settings->loop);
    EXPECT_TRUE(settings->random);
    EXPECT_FALSE(settings->fadeIn);
    EXPECT_TRUE(settings->effect);
    EXPECT_EQ(settings->effectKind, 3);
    EXPECT_EQ(settings->color, 0xFF0000u);

    settings = ReadScriptSettings(Script({{"Count", "1"}}));
    ASSERT_TRUE(settings);
    EXPECT_FALSE(settings->loop);
    EXPECT_FALSE(settings->random);
    EXPECT_TRUE(settings->fadeIn);
    EXPECT_FALSE(settings->effect);
    // A missing iEffect gives -1, which keeps it apart from kind 0.
    EXPECT_EQ(settings->effectKind, -1);
    EXPECT_EQ(settings->color, 0u);

    // Nothing to play: Count 0 or missing, no file, no path; the program says so.
    EXPECT_FALSE(ReadScriptSettings(Script({{"Count", "0"}, {"1", "a.jpg"}})));
    // A missing Count is treated as 0, even when the script names pictures.
    EXPECT_FALSE(ReadScriptSettings(Script({{"1", "a.jpg"}})));
    EXPECT_FALSE(ReadScriptSettings(Path("missing.ini")));
    EXPECT_FALSE(ReadScriptSettings(""));
    const std::string missing = Path("missing.ini");
    const char* argv[] = {"orvix", missing.c_str()};
    EXPECT_FALSE(OpenSlideshow(2, argv, "", out));
    // The message appears once: reading the settings is silent, and only OpenSlideshow reports.
    EXPECT_EQ(out.str(), "Error: SlideShow\n\n");
}

TEST_F(SlideshowTest, ListTakesNonEmptyNumberedEntriesUpToCount)
{
    const std::string longName = std::string(700, 'p') + ".jpg";
    struct Case {
        const char* count;
        std::vector<std::string> expected;
    };
    // The gaps at 4 and 6 must not end the list, the empty 2 is left out, and 01 is a different
    // key from 1, so zero.jpg never appears.
    const std::vector<std::pair<std::string, std::string>> entries {
        {"1", "a.jpg"}, {"2", ""}, {"3", "c d.jpg"}, {"01", "zero.jpg"}, {"5", longName}, {"7", "g.jpg"}};
    // Count is the highest number looked at, not the number of pictures wanted: 3 takes the
    // entries 1 to 3 and finds two names, and 6 stops short of entry 7.
    const Case cases[] = {
        {"3", {"a.jpg", "c d.jpg"}},
        {"100000", {"a.jpg", "c d.jpg", longName, "g.jpg"}},
        {"-1", {"a.jpg", "c d.jpg", longName, "g.jpg"}}, // read as a huge unsigned count
        {"6", {"a.jpg", "c d.jpg", longName}},
    };
    for (const Case& c : cases) {
        auto withCount = entries;
        // Count is written last, after the pictures, so the result does not depend on the order of
        // the keys.
        withCount.emplace_back("Count", c.count);
        const std::string path = Script(withCount);
        EXPECT_EQ(BuildPictureList(path, ReadScriptSettings(path)->count), c.expected) << c.count;
    }
    EXPECT_TRUE(BuildPictureList(Path("missing.ini"), 5).empty());

    // A script of tens of thousands of pictures is read once, not once a picture; a number
    // written twice keeps its first path.
    std::string many = "[Settings]\nCount=100000\n";
    for (int i = 1; i <= 30000; ++i)
        many += std::to_string(i) + " = p" + std::to_string(i) + ".jpg\n";
    many += "5 = again.jpg\n";
    const std::string manyPath = Path("many.ini");
    std::ofstream(manyPath, std::ios::binary) << many;
    const auto list = BuildPictureList(manyPath, 100000);
    ASSERT_EQ(list.size(), 30000u);
    // Entry 5 stands at index 4 and still has its first path, not the again.jpg at the end of the
    // file.
    EXPECT_EQ(list[4], "p5.jpg");
    EXPECT_EQ(list.back(), "p30000.jpg");
}

TEST_F(SlideshowTest, PlaysInOrderSkipsFailuresAtOnceAndEndsAfterTheLast)
{
    // Entry 3 is empty, so four names are listed: a, bad, b and c.
    Slideshow show = Open(Script({{"Count", "5"}, {"1", "a"}, {"2", "bad"}, {"3", ""}, {"4", "b"}, {"5", "c"}}));
    FakeLoader loader {{"a", "b", "c"}, {}};
    EXPECT_EQ(show.Advance(loader.Loader()), AdvanceResult::Shown);
    // The line is written by the time the first Advance returns.
    EXPECT_EQ(out.str(), Found(4));
    EXPECT_EQ(show.Advance(loader.Loader()), AdvanceResult::Shown); // "bad" skipped in the same advance
    EXPECT_EQ(loader.asked, (std::vector<std::string> {"a", "bad", "b"}));
    EXPECT_EQ(show.Advance(loader.Loader()), AdvanceResult::Shown);
    EXPECT_EQ(show.Advance(loader.Loader()), AdvanceResult::EndOfShow);
    // The fourth Advance finds the list used up and returns without asking the loader, so the four
    // requests are a, bad, b and c.
    EXPECT_EQ(loader.asked.size(), 4u);
    EXPECT_EQ(out.str(), Found(4));
}

TEST_F(SlideshowTest, ShowWithNothingLoadableEndsWithItsMessageInsteadOfSpinning)
{
    struct Case {
        const char* loop;
        std::vector<std::pair<std::string, std::string>> pictures;
        std::string expectedOutput;
    };
    // The number found counts the names in the script, not what can be loaded. With Loop on it
    // still appears once, because one pass without a success is enough to end the show.
    const Case cases[] = {
        {"1", {{"1", "gone"}, {"2", "broken"}}, Found(2) + "Error: SlideShow\n\n"},
        {"0", {{"1", "gone"}}, Found(1) + "Error: SlideShow\n\n"},
        {"1", {{"1", ""}}, Found(0) + "Error: SlideShow\n\n"},
        {"1", {}, Found(0) + "Error: SlideShow\n\n"},
    };
    for (const Case& c : cases) {
        auto entries = c.pictures;
        // A Count above 0 is what lets OpenSlideshow accept even the scripts without a name; that
        // there is nothing to show comes out at the first Advance.
        entries.emplace_back("Count", "3");
        entries.emplace_back("Loop", c.loop);
        out.str("");
        Slideshow show = Open(Script(entries));
        FakeLoader nothing;
        EXPECT_EQ(show.Advance(nothing.Loader()), AdvanceResult::NothingToShow);
        EXPECT_EQ(out.str(), c.expectedOutput);
    }

    // Pictures that vanish during a looping show end it at the next pass.
    Slideshow show = Open(Script({{"Count", "2"}, {"Loop", "1"}, {"1", "a"}, {"2", "b"}}));
    out.str("");
    FakeLoader loader {{"a", "b"}, {}};
    EXPECT_EQ(show.Advance(loader.Loader()), AdvanceResult::Shown);
    EXPECT_EQ(show.Advance(loader.Loader()), AdvanceResult::Shown);
    // Both pictures have been shown, so the next Advance begins a new pass. It builds the list
    // again, which gives the second line, and then finds that neither picture loads.
    loader.loadable.clear();
    EXPECT_EQ(show.Advance(loader.Loader()), AdvanceResult::NothingToShow);
    EXPECT_EQ(out.str(), Found(2) + Found(2) + "Error: SlideShow\n\n");
}

TEST_F(SlideshowTest, LoopingShowRereadsTheScriptAndShufflesEachPass)
{
    const std::vector<std::pair<std::string, std::string>> base {
        {"Count", "9"}, {"Loop", "1"}, {"Random", "1"}, {"1", "a"}, {"2", "b"}, {"3", "c"}, {"4", "d"}, {"5", "e"}};
    const std::string path = Script(base);
    Slideshow show = Open(path);
    FakeLoader loader {{"a", "b", "c", "d", "e", "f"}, {}};
    // A fixed seed for std::rand, so that an order drawn from it is the same at each run.
    std::srand(7);
    std::vector<std::vector<std::string>> passes;
    for (int pass = 0; pass < 4; ++pass) {
        loader.asked.clear();
        // The fourth pass is one longer, because entry 6 is added to the script after the third.
        const std::size_t length = pass < 3 ? 5 : 6;
        for (std::size_t i = 0; i < length; ++i)
            ASSERT_EQ(show.Advance(loader.Loader()), AdvanceResult::Shown);
        passes.push_back(loader.asked);
        auto sorted = loader.asked;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, pass < 3 ? (std::vector<std::string> {"a", "b", "c", "d", "e"})
                                   : (std::vector<std::string> {"a", "b", "c", "d", "e", "f"}));
        // The third pass has just shown its last picture and the fourth has not begun. The list is
        // built again only by the next Advance, so the change comes in time for it.
        if (pass == 2) {
            // The next pass reads the script again.
            auto more = base;
            more.emplace_back("6", "f");
            WriteScript(path, more);
        }
    }
    EXPECT_EQ(out.str(), Found(5) + Found(5) + Found(5) + Found(6));
    // Fails only if all three passes came in the same order; a single repeat is allowed, since a
    // shuffle can produce one.
    EXPECT_TRUE(passes[0] != passes[1] || passes[1] != passes[2]);

    // Without Random the order is the script's.
    out.str("");
    // Names out of alphabetical order, so that a list sorted by name would not pass for the
    // script's order.
    Slideshow ordered = Open(Script({{"Count", "3"}, {"1", "c"}, {"2", "a"}, {"3", "b"}}));
    loader.asked.clear();
    for (int i = 0; i < 3; ++i)
        ordered.Advance(loader.Loader());
    EXPECT_EQ(loader.asked, (std::vector<std::string> {"c", "a", "b"}));
}

TEST(FitPicture, FillsTheScreenOrLeavesEqualMarginsAcrossTheShorterSide)
{
    struct Case {
        int w, h, W, H;
        platform::RECT expected;
    };
    // Right and bottom lie one past the picture. Sizes and margins are rounded down: 16 x 9 on
    // 1366 x 768 is 1365 wide, and the spare pixel stays on the right because half of 1 is 0. For
    // 90 x 160 on 320 x 180 the width is 101, the left edge 219 / 2 = 109 and the right edge 210.
    // A screen of no size gives an empty rectangle.
    const Case cases[] = {
        {1920, 1080, 1920, 1080, {0, 0, 1920, 1080}}, // the screen's shape: no margins
        {16, 9, 1366, 768, {0, 0, 1365, 768}},        // nearly: a 1-pixel margin stays
        {640, 480, 1920, 1080, {240, 0, 1680, 1080}}, // 4:3 on 16:9: margins left and right
        {3000, 1000, 1920, 1080, {0, 220, 1920, 860}}, // panorama: margins top and bottom
        {90, 160, 320, 180, {109, 0, 210, 180}},
        {1, 1, 0, 0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const platform::RECT r = FitPicture(c.w, c.h, c.W, c.H);
        EXPECT_EQ(r.left, c.expected.left) << c.w << "x" << c.h << " on " << c.W << "x" << c.H;
        EXPECT_EQ(r.top, c.expected.top);
        EXPECT_EQ(r.right, c.expected.right);
        EXPECT_EQ(r.bottom, c.expected.bottom);
    }
}
