// Moving dropped photos into place, and the output limits measured on the framed files.
#include "app/wizard/PhotoSequence.h"
#include "app/wizard/ProcessedPhoto.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace app;

namespace {

// One drop onto the photo list. Positions count from 0, and a dropTarget of -1 stands for empty
// space behind the last photo.
struct MoveCase {
    const char* what;
    std::vector<int> selected;
    int dropTarget;
    std::vector<int> expected; // original positions, in the new order
};

TEST(PhotoSequence, MovesDroppedPhotosToTheirPlace)
{
    // Expected orders take the selected photos out, keep their relative order and put them in
    // front of the target. Moving 1 and 3 onto 4 leaves 0, 2, 4 and gives 0, 2, 1, 3, 4. If the
    // target is itself selected, the next unselected photo marks the place, so dropping them onto
    // 3 gives the same order.
    const MoveCase cases[] = {
        {"one photo onto a later one lands just before it", {0}, 3, {1, 2, 0, 3, 4}},
        {"one photo onto an earlier one", {4}, 1, {0, 4, 1, 2, 3}},
        {"one photo onto itself", {2}, 2, {0, 1, 2, 3, 4}},
        {"one photo onto empty space goes to the end", {1}, -1, {0, 2, 3, 4, 1}},
        {"two photos onto a later one keep their order", {1, 3}, 4, {0, 2, 1, 3, 4}},
        {"two photos onto the first", {2, 4}, 0, {2, 4, 0, 1, 3}},
        {"two photos onto one of themselves", {1, 3}, 3, {0, 2, 1, 3, 4}},
        {"several onto empty space", {0, 2}, -1, {1, 3, 4, 0, 2}},
        {"an index past the end changes nothing", {5}, 0, {0, 1, 2, 3, 4}},
        {"a drop place past the end changes nothing", {0}, 5, {0, 1, 2, 3, 4}},
    };
    std::array<ProcessedPhoto, 5> records;
    for (const MoveCase& c : cases) {
        std::vector<ProcessedPhoto*> photos;
        for (ProcessedPhoto& record : records)
            photos.push_back(&record);
        MovePhotos(photos, c.selected, c.dropTarget);
        std::vector<int> order;
        // Every pointer points into records, so its distance from the start is the photo's
        // original position.
        for (ProcessedPhoto* photo : photos)
            order.push_back(int(photo - records.data()));
        EXPECT_EQ(order, c.expected) << c.what;
    }
}

class OutputLimits : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test programs running at the same time out of each other's folder.
        folder = fs::temp_directory_path() / ("tess-sequence-" + std::to_string(getpid()));
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // Framed files of the given sizes in KB (sparse, so large ones cost nothing); a negative
    // size leaves the file missing.
    std::vector<ProcessedPhoto*> photos(std::initializer_list<long long> sizesKb)
    {
        for (long long kb : sizesKb) {
            auto& record = records.emplace_back(std::make_unique<ProcessedPhoto>());
            record->outputPath = (folder / ("framed" + std::to_string(++made) + ".jpg")).string();
            if (kb >= 0) {
                // resize_file needs an existing file, so one byte is written first.
                std::ofstream(record->outputPath).put('x');
                fs::resize_file(record->outputPath, std::uintmax_t(kb) * 1024);
            }
        }
        std::vector<ProcessedPhoto*> out;
        // This returns all records held, not just the new ones, so a caller that wants a fresh
        // list clears records first.
        for (auto& record : records)
            out.push_back(record.get());
        return out;
    }

    fs::path folder;
    // Owns the photos; the returned raw pointers survive growth of this vector but not its
    // clearing.
    std::vector<std::unique_ptr<ProcessedPhoto>> records;
    // Not reset between cases, so a file meant to be missing cannot be found under a name used
    // earlier.
    int made = 0;
};

TEST_F(OutputLimits, SaysWhatIsOverTheLimit)
{
    struct Case {
        const char* what;
        // A limit of 0 means none; units 0, 1 and 2 are KB, MB and GB.
        int limitNumber, limitSize, limitUnit;
        std::initializer_list<long long> sizesKb;
        std::string expected;
    };
    // Three files of 900 KB make 2700 KB, or 2.64 MB; two make 1800 KB and fit into 2048. The 4 GB
    // case matters because 4 GB in bytes is 2 to the power 32, which becomes 0 in 32 bits.
    const Case cases[] = {
        {"no limits", 0, 0, 0, {900, 900}, ""},
        {"too many photos", 2, 0, 0, {1, 1, 1}, "You have 3 photos (over the limit - 2)."},
        {"just as many photos as allowed", 3, 0, 0, {1, 1, 1}, ""},
        {"2 MB against three of 900 KB", 0, 2, 1, {900, 900, 900},
            "The total size of your photos is 2.64MB (over the limit - 2.00MB). Please use only 2 photos for this project."},
        {"exactly at the limit", 0, 2700, 0, {900, 900, 900}, ""},
        {"missing files count nothing", 0, 1, 1, {900, -1, 100}, ""},
        {"4 GB is not 0 and holds a few megabytes", 0, 4, 2, {3000, 3000}, ""},
        {"files above 4 GB are counted whole", 0, 5, 2, {3LL << 20, 3LL << 20},
            "The total size of your photos is 6.00GB (over the limit - 5.00GB). Please use only 1 photos for this project."},
    };
    for (const Case& c : cases) {
        records.clear();
        ProjectSettings project;
        project.limitNumber = c.limitNumber;
        project.limitSize = c.limitSize;
        project.limitUnit = c.limitUnit;
        EXPECT_EQ(CheckOutputLimits(project, photos(c.sizesKb)), c.expected) << c.what;
    }
}

} // namespace
