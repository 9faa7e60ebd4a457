// The show's window under the offscreen platform: the test drives the timers and grabs frames.
#include "player/ui/loadpicture.h"
#include "player/ui/picturewindow.h"
#include "support.h"
#include "tests/crashers.h"

#include <QApplication>
#include <QResizeEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

using namespace player;
using namespace player_test;

namespace {

// Holds the one QApplication that the widgets of these tests need. GoogleTest calls SetUp before
// the first test and TearDown after the last, so the application outlives each window a fixture
// creates.
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // QApplication takes argc by reference and keeps using it and argv as long as it lives, so
        // they are static rather than locals of SetUp.
        static int argc = 1;
        static char name[] = "test_player";
        static char* argv[] = {name, nullptr};
        app_ = new QApplication(argc, argv);
    }
    void TearDown() override { delete app_; }

private:
    QApplication* app_ = nullptr;
};
// The initializer registers the environment before the tests are run, and GoogleTest takes
// ownership of the object. The variable exists only to make that call happen at namespace scope.
[[maybe_unused]] const auto* const kQtEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

constexpr int kWidth = 320; // a 16:9 screen
constexpr int kHeight = 180;
const QColor kBlue(0, 0, 255);
const char* const kBlueColorRef = "16711680"; // 0x00FF0000: blue in 0x00BBGGRR

// Keeps a frame in the build folder for a person to look at. The result of save() is not checked,
// so a picture that cannot be written does not fail a test.
void SaveFrame(const QImage& frame, const std::string& name)
{
    const fs::path folder = fs::path(TESS_BUILD_DIR) / "tests" / "player" / "frames";
    fs::create_directories(folder);
    frame.save(QString::fromStdString((folder / name).string()));
}

// Compares channel by channel and leaves alpha out. The tolerance leaves room for the small
// differences that decoding, scaling and blending bring; the flat background is compared exactly
// instead.
bool Near(QColor a, QColor b, int tolerance = 6)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

// The colour expected when `over` is drawn at a level of 0 to 255 on `under`. Navy (0, 0, 128) at
// 140 on blue gives a blue channel of (128 * 140 + 255 * 115) / 255 = 185, the fraction being
// dropped.
QColor Blend(QColor over, QColor under, int level)
{
    const auto mix = [&](int o, int u) { return (o * level + u * (255 - level)) / 255; };
    return QColor(mix(over.red(), under.red()), mix(over.green(), under.green()), mix(over.blue(), under.blue()));
}

// The colour at the centre of a fixture picture.
QColor PictureCentre(const std::string& name)
{
    const QImage picture = LoadPictureFile(Fixture(name));
    return picture.pixelColor(picture.width() / 2, picture.height() / 2);
}

// Runs a real window on a real script in the temporary folder. StartShow builds the chain of
// script, show, window and signal spy; after it a test moves time on with OnTimer and
// TransitionTick and reads the result from Frame(), so nothing here depends on the clock.
class PictureWindowTest : public TempFolderTest {
protected:
    // Writes the script, opens the show and starts the window with manual timers.
    bool StartShow(const std::vector<std::pair<std::string, std::string>>& entries)
    {
        const std::string script = Path("orvix.ini");
        WriteScript(script, entries);
        const char* argv[] = {"orvix", script.c_str()};
        // A test may call StartShow several times. The spy goes before the window it watches and
        // the window before the show it was built on, so that none is left with a destroyed
        // object.
        quits_.reset();
        window_.reset();
        show_.reset();
        auto show = OpenSlideshow(2, argv, "", out_);
        EXPECT_TRUE(show.has_value());
        // EXPECT_TRUE only records the failure and carries on, so this return keeps the empty
        // optional from being dereferenced below.
        if (!show)
            return false;
        show_.emplace(std::move(*show));
        window_ = std::make_unique<PictureWindow>(*show_);
        // Must come before Start, which already sets timers going. In this mode IsTimerActive
        // still tells which timers the show wants running, while their ticks come from the test.
        window_->SetManualTimers(true);
        // Also before Start: the first picture is fitted during that call, and the pixel positions
        // in the tests count on 320 x 180.
        window_->resize(kWidth, kHeight);
        // The spy has to listen before Start, because a show with nothing to load asks to quit
        // while Start is still running.
        quits_ = std::make_unique<QSignalSpy>(window_.get(), &PictureWindow::quitRequested);
        return window_->Start();
    }
    // Reads the window's composed frame directly, in window pixels, without a paint event.
    QColor At(int x, int y) const { return window_->Frame().pixelColor(x, y); }

    // The order of these members matters: they are destroyed from the last to the first, so the
    // spy and the window go before the show, and the show before the stream it writes to. The
    // stream is not cleared by StartShow, so its text adds up over several shows in one test.
    std::ostringstream out_;
    std::optional<Slideshow> show_;
    std::unique_ptr<PictureWindow> window_;
    std::unique_ptr<QSignalSpy> quits_;
};

} // namespace

TEST(LoadPictureFile, ReadsByContentAndRefusesBrokenFiles)
{
    EXPECT_EQ(LoadPictureFile(Fixture("landscape.jpg")).size(), QSize(160, 120));
    EXPECT_EQ(LoadPictureFile(Fixture("portrait.bmp")).size(), QSize(90, 160));
    EXPECT_EQ(LoadPictureFile(Fixture("square.gif")).size(), QSize(100, 100));
    for (const char* broken : {"truncated.jpg", "notapicture.png", "no-such-file.jpg"})
        EXPECT_TRUE(LoadPictureFile(Fixture(broken)).isNull()) << broken;
    // The path of a folder is refused like a broken file, with a null image.
    EXPECT_TRUE(LoadPictureFile(std::string(TESS_TEST_DATA) + "/player").isNull());
}

// A PNG whose text chunk claims 1.7 GB: refused before Qt's reader sets the memory aside.
TEST(LoadPictureFile, APngClaimingMoreThanItHoldsIsRefusedWithoutTheMemory)
{
    QImage picture;
    const auto largest = testsupport::LargestAllocation(
        [&picture] { picture = LoadPictureFile(std::string(TESS_TEST_DATA) + "/png/crashers/png-text-length-beyond-file.png"); });
    // The refusal is checked in any case; the limit on memory only where LargestAllocation returns
    // a measurement.
    EXPECT_TRUE(picture.isNull());
    if (largest)
        EXPECT_LT(*largest, testsupport::kCrasherAllocationLimit);
}

// Framed photos keep their source's format, so a show lists TIFF, PCX and TGA files too; each
// must read as the independent tools' rendering of it.
TEST(LoadPictureFile, ReadsTheTiffPcxAndTgaFilesThatFramedPhotosAreWrittenIn)
{
    const std::string data = std::string(TESS_TEST_DATA) + "/";
    for (const char* name : { "tiff/rgb", "tiff/palette", "tiff/rgb_lzw", "tiff/mono", "pcx/rgb24", "pcx/palette8",
             "pcx/packed4", "tga/rgb24rle", "tga/palette8", "tga/grey" }) {
        const std::string stem = data + name;
        const std::string file = stem
            + (stem.find("tiff/") != std::string::npos       ? ".tif"
                    : stem.find("pcx/") != std::string::npos ? ".pcx"
                                                             : ".tga");
        // Both images are brought to one format, so palette, grey and true colour files are
        // compared by the colours they show.
        const QImage picture = LoadPictureFile(file).convertToFormat(QImage::Format_RGB32);
        const QImage expected = QImage(QString::fromStdString(stem + ".ppm")).convertToFormat(QImage::Format_RGB32);
        // A null image measures 0 x 0. Without this check a missing reference and a failed read
        // would agree in size, and the loops below would compare no pixel at all.
        ASSERT_FALSE(expected.isNull()) << name;
        ASSERT_EQ(picture.size(), expected.size()) << name;
        int worst = 0; // a TIFF colour map's 16-bit entries may round either way
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const QColor a = picture.pixelColor(x, y), b = expected.pixelColor(x, y);
                // Keeps the largest difference of a single channel over the whole picture, so one
                // wrong pixel is enough to fail and is not averaged away.
                worst = std::max({ worst, std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                    std::abs(a.blue() - b.blue()) });
            }
        EXPECT_LE(worst, 1) << name;
    }
    // A PCX file cut short gives a null image, not the part that could be read.
    EXPECT_TRUE(LoadPictureFile(data + "pcx/corners8-cut.pcx").isNull());
    // A Targa file under another of its names, in capitals, reads too.
    const fs::path renamed = fs::path(TESS_BUILD_DIR) / "tests" / "player" / "targa.VST";
    fs::create_directories(renamed.parent_path());
    // The build folder survives from one run to the next, and copy_file throws on an existing
    // target unless it is told to overwrite.
    fs::copy_file(data + "tga/rgb24.tga", renamed, fs::copy_options::overwrite_existing);
    EXPECT_EQ(LoadPictureFile(renamed.string()).size(), QImage(QString::fromStdString(data + "tga/rgb24.ppm")).size());
}

TEST_F(PictureWindowTest, PlaysTheScriptFittedOnTheColourFadingEachPictureIn)
{
    // FadeIn is left out and so is on by default, while Loop is off by default. The test therefore
    // sees each picture fade in and the show end after the third.
    ASSERT_TRUE(StartShow({{"Count", "3"}, {"Color", kBlueColorRef}, {"1", Fixture("landscape.jpg")},
                           {"2", Fixture("panorama.png")}, {"3", Fixture("portrait.bmp")}}));
    EXPECT_EQ(out_.str(), "Found 3 pictures at " + folder_.string() + "\n");
    EXPECT_TRUE(window_->isVisible());
    EXPECT_EQ(window_->windowTitle(), "ZarnWindow");
    EXPECT_TRUE(window_->IsTimerActive(PictureWindow::kNextPictureTimer));
    EXPECT_TRUE(window_->IsTimerActive(PictureWindow::kFadeTimer));

    // 4:3 on 16:9: 240 pixels wide, blue margins of 40 on each side; the picture starts at level 140.
    const QColor landscape = PictureCentre("landscape.jpg");
    EXPECT_EQ(window_->FadeLevel(), 140);
    // The picture covers columns 40 to 279, so 39 and 280 are the background columns next to it on
    // either side.
    EXPECT_EQ(At(5, 90), kBlue);
    EXPECT_EQ(At(39, 90), kBlue);
    EXPECT_EQ(At(280, 90), kBlue);
    EXPECT_NE(At(41, 90), kBlue);
    EXPECT_TRUE(Near(At(160, 90), Blend(landscape, kBlue, 140))) << At(160, 90).name().toStdString();
    SaveFrame(window_->grab().toImage(), "first_picture_fading.png");

    std::vector<int> levels;
    while (window_->IsTimerActive(PictureWindow::kFadeTimer)) {
        window_->OnTimer(PictureWindow::kFadeTimer);
        // The level is noted after each tick, so the starting 140 is not in the list. Steps of 20
        // lead to 240; the next would be 260, is held at 255, and the timer stops there.
        levels.push_back(window_->FadeLevel());
    }
    EXPECT_EQ(levels, (std::vector<int> {160, 180, 200, 220, 240, 255}));
    EXPECT_TRUE(Near(At(160, 90), landscape));
    EXPECT_EQ(At(5, 90), kBlue);
    SaveFrame(window_->grab().toImage(), "first_picture.png");
    // What the widget paints must be the frame itself, pixel for pixel. QImage's comparison looks
    // at the format too, hence the conversion of the grab.
    EXPECT_EQ(window_->grab().toImage().convertToFormat(QImage::Format_RGB32), window_->Frame());

    // The panorama is letterboxed: 320 x 106 at y = 37.
    window_->OnTimer(PictureWindow::kNextPictureTimer);
    // Each picture starts its own fade at 140 instead of carrying on from the 255 of the one
    // before.
    EXPECT_EQ(window_->FadeLevel(), 140);
    while (window_->IsTimerActive(PictureWindow::kFadeTimer))
        window_->OnTimer(PictureWindow::kFadeTimer);
    // The height left over is 180 - 106 = 74, half of it on each side. The picture takes rows 37
    // to 142, so row 36 is the last one above it and row 144 lies just below.
    EXPECT_EQ(At(160, 36), kBlue);
    EXPECT_EQ(At(160, 144), kBlue);
    EXPECT_TRUE(Near(At(5, 90), QColor(0x20, 0x80, 0x40)));
    SaveFrame(window_->Frame(), "panorama.png");

    // The portrait stands 101 pixels wide in the middle.
    window_->OnTimer(PictureWindow::kNextPictureTimer);
    while (window_->IsTimerActive(PictureWindow::kFadeTimer))
        window_->OnTimer(PictureWindow::kFadeTimer);
    // 90 x 160 scaled to a height of 180 is 101 wide and starts at (320 - 101) / 2 = 109, so it
    // covers columns 109 to 209.
    EXPECT_EQ(At(108, 90), kBlue);
    EXPECT_EQ(At(211, 90), kBlue);
    EXPECT_NE(At(150, 90), kBlue);

    // Loop is off: after the last picture the show ends with the picture still on screen.
    const QImage last = window_->Frame();
    EXPECT_EQ(quits_->count(), 0);
    window_->OnTimer(PictureWindow::kNextPictureTimer);
    // The quit signal comes with the tick after the last picture, not with the picture itself,
    // which gets its full time on screen.
    EXPECT_EQ(quits_->count(), 1);
    EXPECT_EQ(window_->Frame(), last);
    EXPECT_FALSE(window_->IsTimerActive(PictureWindow::kNextPictureTimer));
    // An ordinary end adds no error message, and without Loop the list is not built a second time.
    EXPECT_EQ(out_.str(), "Found 3 pictures at " + folder_.string() + "\n");
}

TEST_F(PictureWindowTest, NamesOfTheScriptAreFoundBesideItWhateverTheWorkingFolder)
{
    // The show folder holds the script and its pictures under plain names; the test runs in
    // another folder, as a player started from a terminal or a file manager does.
    fs::create_directories(folder_ / "sub");
    fs::copy_file(Fixture("landscape.jpg"), folder_ / "landscape.jpg");
    fs::copy_file(Fixture("square.gif"), folder_ / "sub" / "square.gif");
    // Both checks guard the test itself: if the working folder were the show folder, or held a
    // landscape.jpg of its own, names looked up in the wrong place would be found as well.
    ASSERT_NE(fs::current_path(), folder_);
    ASSERT_FALSE(fs::exists("landscape.jpg"));
    // FadeIn 0 puts a picture up at full strength at once, so its colours can be compared without
    // ticking through a fade.
    ASSERT_TRUE(StartShow({{"Count", "2"}, {"FadeIn", "0"}, {"1", "landscape.jpg"}, {"2", "sub/square.gif"}}));
    EXPECT_EQ(out_.str(), "Found 2 pictures at " + folder_.string() + "\n");
    EXPECT_TRUE(Near(At(160, 90), PictureCentre("landscape.jpg")));
    window_->OnTimer(PictureWindow::kNextPictureTimer);
    EXPECT_EQ(At(160, 90), QColor(0, 0, 128));
    EXPECT_EQ(quits_->count(), 0);
}

TEST_F(PictureWindowTest, ShowsEnhancedAndWindowsMetafilesDrawnAtTheScreensSize)
{
    // 100 x 50, a red rectangle (25..75 by 12..38) on a blue ground, as both kinds of metafile,
    // and a red ellipse (20..80 by 10..40) on the same ground; on the 320 x 180 screen each is
    // drawn 320 x 160 between black bars of 10.
    const std::string metafiles = std::string(TESS_TEST_DATA) + "/metafile/";
    // The scale is 320 / 100 = 3.2, so the rectangle covers about x 80 to 240 and y 48 to 132, and
    // the ellipse starts at y 42. The points checked below therefore fall clearly inside the
    // figure, on the ground or in a bar, whichever file is shown.
    ASSERT_TRUE(StartShow({ { "Count", "3" }, { "FadeIn", "0" }, { "1", metafiles + "rect.emf" },
        { "2", metafiles + "rect.wmf" }, { "3", metafiles + "ellipse.wmf" } }));
    for (const char* name : { "rect.emf", "rect.wmf", "ellipse.wmf" }) {
        SCOPED_TRACE(name);
        // StartShow has already put up the first file, so each round checks first and moves on
        // afterwards. The tick of the last round ends the show.
        ASSERT_TRUE(window_->HasPicture());
        EXPECT_EQ(At(160, 5), QColor(0, 0, 0));
        EXPECT_EQ(At(160, 175), QColor(0, 0, 0));
        EXPECT_TRUE(Near(At(20, 90), QColor(0, 0, 255))) << At(20, 90).name().toStdString();
        EXPECT_TRUE(Near(At(160, 90), QColor(255, 0, 0))) << At(160, 90).name().toStdString();
        EXPECT_TRUE(Near(At(160, 20), QColor(0, 0, 255))) << At(160, 20).name().toStdString();
        SaveFrame(window_->grab().toImage(), std::string("metafile_") + name + ".png");
        window_->OnTimer(PictureWindow::kNextPictureTimer);
    }
}

TEST_F(PictureWindowTest, SkipsEmptyMissingAndBrokenEntriesWithinOneAdvance)
{
    // Entry 2 is empty, and 6 and 8 to 12 are absent, which leaves five names. The count in the
    // message is of names: the missing and the broken files are part of it and are found out only
    // when their turn comes.
    ASSERT_TRUE(StartShow({{"Count", "12"}, {"FadeIn", "0"}, {"1", Path("missing.jpg")}, {"2", ""},
                           {"3", Fixture("landscape.jpg")}, {"4", Fixture("truncated.jpg")},
                           {"5", Fixture("notapicture.png")}, {"7", Fixture("square.gif")}}));
    EXPECT_EQ(out_.str(), "Found 5 pictures at " + folder_.string() + "\n");
    EXPECT_FALSE(window_->IsTimerActive(PictureWindow::kFadeTimer)); // no fade: full strength at once
    EXPECT_TRUE(Near(At(160, 90), PictureCentre("landscape.jpg")));
    // One tick passes over both broken files, 4 and 5, and shows entry 7, so the screen does not
    // wait a full interval for each failure.
    window_->OnTimer(PictureWindow::kNextPictureTimer);
    EXPECT_EQ(At(160, 90), QColor(0, 0, 128)); // the navy square in the middle of square.gif
    EXPECT_EQ(At(5, 90), QColor(0, 0, 0)); // the default colour is black
    window_->OnTimer(PictureWindow::kNextPictureTimer);
    EXPECT_EQ(quits_->count(), 1);
}

TEST_F(PictureWindowTest, ShowsFramedPhotosWrittenAsTiffPcxAndTga)
{
    const std::string data = std::string(TESS_TEST_DATA) + "/";
    ASSERT_TRUE(StartShow({ { "Count", "3" }, { "FadeIn", "0" }, { "1", data + "tiff/rgb.tif" },
        { "2", data + "pcx/rgb24.pcx" }, { "3", data + "tga/rgb24.tga" } }));
    for (const char* name : { "tiff/rgb", "pcx/rgb24", "tga/rgb24" }) {
        EXPECT_TRUE(window_->HasPicture()) << name;
        const QImage expected(QString::fromStdString(data + name + ".ppm"));
        // The centre of the picture lands on the centre of the screen whatever the margins, so one
        // point serves pictures of different shapes.
        EXPECT_TRUE(Near(At(160, 90), expected.pixelColor(expected.width() / 2, expected.height() / 2))) << name;
        window_->OnTimer(PictureWindow::kNextPictureTimer);
    }
    EXPECT_EQ(quits_->count(), 1); // all three were shown: the end of the list comes after the third
}

TEST_F(PictureWindowTest, LoopingShowWithNoLoadablePictureEndsWithItsMessage)
{
    // Start returns false and the signal has already been sent when it does. Loop is on, yet the
    // list is built only once: a whole pass without a picture ends the show instead of starting
    // another.
    EXPECT_FALSE(StartShow({{"Count", "3"}, {"Loop", "1"}, {"1", Fixture("notapicture.png")},
                            {"2", Path("missing.jpg")}}));
    EXPECT_EQ(out_.str(), "Found 2 pictures at " + folder_.string() + "\nError: SlideShow\n\n");
    EXPECT_EQ(quits_->count(), 1);
    EXPECT_FALSE(window_->isVisible());
    EXPECT_FALSE(window_->HasPicture());
}

TEST_F(PictureWindowTest, LoopStartsOverAndRandomShufflesEachPass)
{
    ASSERT_TRUE(StartShow({{"Count", "3"}, {"Loop", "1"}, {"Random", "1"}, {"FadeIn", "0"}, {"Color", kBlueColorRef},
                           {"1", Fixture("landscape.jpg")}, {"2", Fixture("panorama.png")},
                           {"3", Fixture("square.gif")}}));
    // Each picture is known by where its margins lie.
    const auto shown = [&] {
        // The panorama covers rows 37 to 142 only, so row 10 is background there, while the other
        // two fill the height. The square is 180 wide and starts at column 70, the landscape at
        // column 40, so column 60 tells these two apart.
        if (At(160, 10) == kBlue)
            return std::string("panorama");
        return std::string(At(60, 90) == kBlue ? "square" : "landscape");
    };
    std::vector<std::string> order {shown()};
    // With the picture shown by StartShow, five ticks make six pictures, which is two passes of
    // three.
    for (int i = 0; i < 5; ++i) {
        window_->OnTimer(PictureWindow::kNextPictureTimer);
        order.push_back(shown());
    }
    EXPECT_EQ(quits_->count(), 0);
    for (int pass = 0; pass < 2; ++pass) {
        // The order within a pass is random, so each pass is sorted before the comparison. This
        // proves that every picture comes exactly once before any of them returns.
        std::vector<std::string> sorted(order.begin() + pass * 3, order.begin() + pass * 3 + 3);
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, (std::vector<std::string> {"landscape", "panorama", "square"})) << pass;
    }
    // The list is built anew at the start of the second pass, hence the second line.
    EXPECT_EQ(out_.str(), "Found 3 pictures at " + folder_.string() + "\nFound 3 pictures at " + folder_.string() + "\n");
}

TEST_F(PictureWindowTest, CharacterKeysAndLeftClicksEndTheShow)
{
    struct Case {
        const char* name;
        std::function<void(QWidget*)> act;
        bool quits;
    };
    const Case cases[] = {
        {"letter", [](QWidget* w) { QTest::keyClick(w, Qt::Key_A); }, true},
        {"enter", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Return); }, true},
        {"escape", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); }, true},
        {"space", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Space); }, true},
        {"left click", [](QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }, true},
        {"arrow", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Left); }, false},
        {"shift", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Shift); }, false},
        {"right click", [](QWidget* w) { QTest::mouseClick(w, Qt::RightButton); }, false},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh show, since one that has ended cannot be used again. Loop matters
        // for the cases that must not quit: without it the tick below would run past the only
        // picture and end the show by itself.
        ASSERT_TRUE(StartShow({{"Count", "1"}, {"Loop", "1"}, {"1", Fixture("square.gif")}}));
        c.act(window_.get());
        EXPECT_EQ(quits_->count(), c.quits ? 1 : 0) << c.name;
        // After the end nothing runs any more.
        window_->OnTimer(PictureWindow::kNextPictureTimer);
        // The tick must neither send a second signal after the end nor end a show that was still
        // going.
        EXPECT_EQ(quits_->count(), c.quits ? 1 : 0) << c.name;
    }
}

TEST_F(PictureWindowTest, TransitionsInvertOutlinesOverTheOldPictureBeforeTheNewOneShows)
{
    // The settings hold -1 when iEffect is absent, and it must play a transition like the kinds 0
    // to 4.
    for (int kind = -1; kind <= 4; ++kind) {
        SCOPED_TRACE(kind);
        ASSERT_TRUE(StartShow({{"Count", "2"}, {"Loop", "1"}, {"Effect", "1"}, {"iEffect", std::to_string(kind)},
                               {"Color", kBlueColorRef}, {"1", Fixture("landscape.jpg")},
                               {"2", Fixture("square.gif")}}));
        // The first transition plays over the bare background.
        EXPECT_TRUE(window_->IsTransitionRunning());
        EXPECT_FALSE(window_->IsTimerActive(PictureWindow::kFadeTimer)); // the fade waits for the transition
        // TransitionTick does one step and returns false once the transition is over, so the empty
        // loop runs it to its end.
        while (window_->TransitionTick()) {
        }
        EXPECT_TRUE(window_->IsTimerActive(PictureWindow::kFadeTimer));
        // The fade is finished first, so that the frame kept as `before` is the landscape at full
        // strength and does not change again before the transition.
        while (window_->IsTimerActive(PictureWindow::kFadeTimer))
            window_->OnTimer(PictureWindow::kFadeTimer);
        const QImage before = window_->Frame();
        EXPECT_TRUE(Near(before.pixelColor(160, 90), PictureCentre("landscape.jpg")));

        // The next one: outlines over the landscape, every pixel either untouched or inverted.
        window_->OnTimer(PictureWindow::kNextPictureTimer);
        for (int tick = 0; tick < 30; ++tick)
            ASSERT_TRUE(window_->TransitionTick());
        const QImage during = window_->Frame();
        int inverted = 0;
        for (int y = 0; y < kHeight; ++y) {
            const auto* was = reinterpret_cast<const QRgb*>(before.constScanLine(y));
            const auto* now = reinterpret_cast<const QRgb*>(during.constScanLine(y));
            for (int x = 0; x < kWidth; ++x) {
                // The XOR turns over the three colour channels and leaves the alpha byte: blue
                // 0xFF0000FF becomes yellow 0xFFFFFF00. Any other value would mean that the new
                // picture shows through too early.
                ASSERT_TRUE(now[x] == was[x] || now[x] == (was[x] ^ 0x00FFFFFFu)) << x << "," << y;
                inverted += now[x] != was[x];
            }
        }
        // An untouched frame would pass the check of each pixel, so this makes sure that outlines
        // were drawn.
        EXPECT_GT(inverted, 50);
        if (kind >= 0)
            SaveFrame(during, "transition_" + std::to_string(kind) + ".png");
        while (window_->TransitionTick()) {
        }
        // The new picture starts its fade over the background colour and not over the old picture:
        // navy at level 140 on blue.
        EXPECT_TRUE(Near(window_->Frame().pixelColor(160, 90), Blend(QColor(0, 0, 128), kBlue, 140)));
    }

    // A new size in the middle of a transition ends it and fits the picture to the new size.
    window_->OnTimer(PictureWindow::kNextPictureTimer);
    ASSERT_TRUE(window_->IsTransitionRunning());
    window_->resize(480, 270);
    QResizeEvent resize(QSize(480, 270), QSize(kWidth, kHeight));
    // The event is sent by hand, so the window has handled the new size when this call returns,
    // without an event loop.
    QApplication::sendEvent(window_.get(), &resize);
    EXPECT_FALSE(window_->IsTransitionRunning());
    EXPECT_EQ(window_->Frame().size(), QSize(480, 270));
    // The show has looped back to the landscape, which is 360 wide on 480 x 270 with margins of
    // 60: column 10 is background and column 70 lies in the picture.
    EXPECT_EQ(window_->Frame().pixelColor(10, 135), kBlue);
    EXPECT_NE(window_->Frame().pixelColor(70, 135), kBlue);

    // A kind that names no transition shows the picture at once.
    ASSERT_TRUE(StartShow({{"Count", "1"}, {"Effect", "1"}, {"iEffect", "5"}, {"1", Fixture("square.gif")}}));
    EXPECT_FALSE(window_->IsTransitionRunning());
    EXPECT_TRUE(window_->HasPicture());
}

TEST(Transitions, LeaveALoadedPictureExactlyAsItWas)
{
    QImage picture = LoadPictureFile(Fixture("landscape.jpg")).convertToFormat(QImage::Format_RGB32);
    // copy() gives the reference pixels of its own, apart from those that the animator inverts in
    // place.
    const QImage original = picture.copy();
    for (int kind = 0; kind <= 4; ++kind) {
        // The buffer works directly on the image's memory. The picture is not reset between kinds,
        // so each one starts from what the last one left.
        InvertingBuffer surface(picture.bits(), picture.bytesPerLine(), picture.width(), picture.height());
        TransitionAnimator animator(surface);
        animator.SetKind(kind);
        // Inverting a pixel twice restores it, so each outline drawn has to be drawn once more by
        // the end of the run. One left over would show as a difference.
        animator.Run({0, 0, picture.width(), picture.height()});
        EXPECT_EQ(picture, original) << kind;
    }
}
