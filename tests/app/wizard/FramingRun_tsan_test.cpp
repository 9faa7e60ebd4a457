// The framing run under ThreadSanitizer: workers open, scale, save and make thumbnails while the
// run's engine thread makes the engine's calls on the same pictures and the driving thread only
// takes the results; a whole run, a stop in the middle with work under way, a run dropped in the
// middle, and a retry. The engine here is a stand-in built into the test
// (the real one is a library built with other sanitizers): it reads every byte it is given and
// writes every byte it returns, so each hand-over between the threads is checked.
#include "app/image/CDibImage.h"
#include "app/image/FileTypeTable.h"
#include "app/shell/projectsettings.h"
#include "app/wizard/CreateFixRun.h"
#include "platform/memory.h"
#include "platform/msgbox.h"
#include "platform/process_params.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;
using namespace app;

namespace {

std::thread::id g_driver;
// The thread of the run's first engine call; every other call of the run must come from it.
std::atomic<std::thread::id> g_engineThread;
std::atomic<int> g_inside {0};
std::atomic<int> g_calls {0};
std::atomic<int> g_strayCalls {0};

// Every byte of the picture, read; the picture is freed.
unsigned readAndFree(platform::HGLOBAL dib)
{
    if (!dib)
        return 0;
    CDibImage image;
    if (!image.Attach(dib)) {
        platform::GlobalFree(dib);
        return 0;
    }
    unsigned sum = 0;
    const std::uint8_t* bits = image.LockBits();
    const std::size_t size = std::size_t(image.GetBytesPerLine()) * std::size_t(image.GetSize().cy);
    for (std::size_t i = 0; bits && i < size; ++i)
        sum += bits[i];
    image.UnlockBits();
    return sum;
}

} // namespace

// The engine's one export as the framing pipeline calls it: a canvas of the asked size, filled
// from what it was given.
extern "C" platform::HGLOBAL Process(platform::HGLOBAL record)
{
    const std::thread::id self = std::this_thread::get_id();
    std::thread::id first;
    const bool fromEngine = g_engineThread.compare_exchange_strong(first, self) || first == self;
    if (self == g_driver || !fromEngine || g_inside.fetch_add(1) != 0)
        ++g_strayCalls;
    ++g_calls;
    platform::ProcessParams params;
    {
        platform::GlobalLockGuard lock(record);
        params = *static_cast<const platform::ProcessParams*>(lock.data());
    }
    const unsigned sum = readAndFree(params.Image) + readAndFree(params.BackImage);
    CDibImage canvas;
    platform::HGLOBAL result = nullptr;
    if (params.CanvasWidth > 0 && params.CanvasHeight > 0
        && canvas.CreateForWriting(params.CanvasWidth, params.CanvasHeight, 24)) {
        std::uint8_t* bits = canvas.LockBits();
        for (int y = 0; bits && y < params.CanvasHeight; ++y) {
            std::uint8_t* row = canvas.RowAddress(y, bits);
            for (int x = 0; x < params.CanvasWidth * 3; ++x)
                row[x] = static_cast<std::uint8_t>(sum + unsigned(x) + unsigned(y));
        }
        canvas.UnlockBits();
        result = canvas.Detach();
    }
    --g_inside;
    return result;
}

namespace {

class FramingRunTsan : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "framing-tsan-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        EmptyResizeFolder();
        setenv("TESSALINE_PROFILE_DIR", (root / "profile").c_str(), 1);
        platform::SetMessageBoxHandler([](const std::string&, const std::string&, unsigned) { return platform::IDOK; });
        BuildFileTypeTable();
        ResetProjectSettings(settings, kDefaultPatternIndex);
        settings.resizeFolder = (root / "Resize").string();
        settings.resolutionX = 120;
        settings.resolutionY = 90;
        settings.layoutType = 1; // on a mat: one engine call, with a background made by a worker
        settings.shadowOn = 1;   // and a second one
        settings.jpegOnly = 0;
        g_driver = std::this_thread::get_id();
        newRun();
        g_calls = 0;
        g_strayCalls = 0;
    }
    void TearDown() override
    {
        std::error_code error;
        fs::remove_all(root, error);
    }

    // Each run has an engine thread of its own.
    static void newRun() { g_engineThread = std::thread::id(); }

    // So that the next run frames every photo again instead of taking up the earlier files.
    void EmptyResizeFolder()
    {
        fs::remove_all(root / "Resize");
        fs::create_directories(root / "Resize");
    }

    std::vector<FramingRun::Photo> makePhotos(int count)
    {
        std::vector<FramingRun::Photo> photos;
        for (int n = 1; n <= count; ++n) {
            const fs::path path = root / ("photo" + std::to_string(n) + ".jpg");
            fs::copy_file(fs::path(TESS_TEST_DATA) / "framing" / "photo.jpg", path, fs::copy_options::overwrite_existing);
            photos.push_back({"/photos/photo" + std::to_string(n) + ".jpg", path.string()});
        }
        return photos;
    }

    fs::path root;
    ProjectSettings settings;
};

} // namespace

TEST_F(FramingRunTsan, RunStopMidwayAndRetry)
{
    // A whole run: every photo back in order, framed, with the engine on one thread that is not
    // this one.
    {
        FramingRun run(settings, 4);
        run.Start(makePhotos(12));
        FramingRun::Outcome outcome;
        std::size_t count = 0;
        int idles = 0;
        // The status line reads the steps the workers and the engine thread note down.
        struct Status : FramingStatus {
            std::size_t texts = 0;
            void SetText(const std::string&) override { ++texts; }
        } status;
        while (run.Next(outcome, [&] { ++idles; }, &status)) {
            ASSERT_EQ(outcome.index, count++);
            ASSERT_NE(outcome.record, nullptr);
            EXPECT_EQ(outcome.record->framed, 1);
            EXPECT_NE(outcome.record->thumbnail, nullptr);
        }
        EXPECT_EQ(count, 12u);
        EXPECT_GT(status.texts, 12u * 2);
    }
    EXPECT_EQ(g_calls, 24);
    EXPECT_EQ(g_strayCalls, 0);

    // A stop after three photos, with others opening, waiting for the engine or saving; the run
    // ends, and its end waits for the work under way.
    EmptyResizeFolder();
    newRun();
    {
        FramingRun run(settings, 4);
        run.Start(makePhotos(16));
        FramingRun::Outcome outcome;
        for (std::size_t i = 0; i < 3; ++i) {
            ASSERT_TRUE(run.Next(outcome, {}));
            EXPECT_EQ(outcome.index, i);
        }
        run.Stop();
        EXPECT_FALSE(run.Next(outcome, {}));
    }
    EXPECT_EQ(g_strayCalls, 0);

    // A run dropped while photos are at the engine and at the workers (its window closed): no
    // engine call outlives it.
    EmptyResizeFolder();
    newRun();
    {
        FramingRun run(settings, 4);
        run.Start(makePhotos(16));
        FramingRun::Outcome outcome;
        ASSERT_TRUE(run.Next(outcome, {}));
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (g_inside == 0 && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::yield();
    }
    EXPECT_EQ(g_inside, 0);
    const int callsAfterDrop = g_calls;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(g_calls, callsAfterDrop);
    EXPECT_EQ(g_strayCalls, 0);

    // A retry frames the photo given last once more while the workers go on with the next ones.
    EmptyResizeFolder();
    newRun();
    {
        FramingRun run(settings, 3);
        run.Start(makePhotos(6));
        FramingRun::Outcome outcome;
        ASSERT_TRUE(run.Next(outcome, {}));
        ASSERT_EQ(outcome.index, 0u);
        ASSERT_NE(outcome.record, nullptr);
        fs::remove(outcome.record->outputPath); // as after a failed photo: nothing to take up
        const int calls = g_calls;
        run.Retry();
        ASSERT_TRUE(run.Next(outcome, {}));
        EXPECT_EQ(outcome.index, 0u);
        ASSERT_NE(outcome.record, nullptr);
        EXPECT_EQ(outcome.workDone, 1);
        EXPECT_GE(g_calls - calls, 2);
        std::size_t count = 1;
        while (run.Next(outcome, {}))
            EXPECT_EQ(outcome.index, count++);
        EXPECT_EQ(count, 6u);
    }
    EXPECT_EQ(g_strayCalls, 0);
}

// Photos given with the framed files they have are framed anew into those files, never taken up
// (Recreate); after a stop, the photos saved all the same come back once each, in order.
TEST_F(FramingRunTsan, FramingAgainIntoGivenFilesAndTheSavedAfterAStop)
{
    std::vector<FramingRun::Photo> photos = makePhotos(10);
    for (std::size_t i = 0; i < photos.size(); ++i) {
        photos[i].framedFile = (root / "Resize" / ("framed" + std::to_string(i) + ".png")).string();
        std::ofstream(photos[i].framedFile) << "an earlier framing";
    }
    {
        FramingRun run(settings, 4);
        run.Start(photos);
        FramingRun::Outcome outcome;
        std::size_t count = 0;
        while (run.Next(outcome, {})) {
            ASSERT_EQ(outcome.index, count++);
            ASSERT_NE(outcome.record, nullptr);
            EXPECT_EQ(outcome.workDone, 1);
            EXPECT_EQ(outcome.record->outputPath, photos[outcome.index].framedFile);
            EXPECT_NE(outcome.record->thumbnail, nullptr);
            EXPECT_GT(fs::file_size(photos[outcome.index].framedFile), 100u);
        }
        EXPECT_EQ(count, 10u);
    }
    EXPECT_EQ(g_calls, 20);
    EXPECT_EQ(g_strayCalls, 0);

    newRun();
    {
        FramingRun run(settings, 4);
        run.Start(photos);
        FramingRun::Outcome outcome;
        EXPECT_FALSE(run.NextSaved(outcome)); // only after a stop
        ASSERT_TRUE(run.Next(outcome, {}));
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (g_inside == 0 && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::yield();
        run.Stop();
        std::size_t last = outcome.index;
        while (run.NextSaved(outcome)) {
            EXPECT_GT(outcome.index, last);
            last = outcome.index;
            ASSERT_NE(outcome.record, nullptr);
            EXPECT_EQ(outcome.record->framed, 1);
            EXPECT_NE(outcome.record->thumbnail, nullptr);
        }
        EXPECT_FALSE(run.NextSaved(outcome));
        EXPECT_LT(last, photos.size() - 1);
    }
    EXPECT_EQ(g_strayCalls, 0);
}
