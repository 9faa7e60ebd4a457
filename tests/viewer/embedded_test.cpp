// The programs built into the main program are byte for byte the ones the build made.
#include "app/res/EmbeddedPrograms.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Compares each program built into the main program with the file on disk it was made from:
// FileBytes loads the file whole, and the embedded copy is fetched by its index.
std::vector<unsigned char> FileBytes(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

} // namespace

TEST(EmbeddedProgramsTest, BytesEqualTheBuiltFiles)
{
    const struct {
        int which;
        const char* file;
    } cases[] = {
        { app::kEmbeddedPlayer, ORVIX_PROGRAM },
        { app::kEmbeddedViewer, VIEWER_PROGRAM },
        { app::kEmbeddedViewerSettings, VIEWER_SETTINGS },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::vector<unsigned char> expected = FileBytes(c.file);
        // FileBytes gives an empty vector for a file it cannot open, so without this stop an empty
        // embedded copy would equal it and the test would pass on nothing.
        ASSERT_FALSE(expected.empty());
        const auto bytes = app::EmbeddedProgramBytes(c.which);
        EXPECT_TRUE(std::vector<unsigned char>(bytes.begin(), bytes.end()) == expected);
    }
    EXPECT_TRUE(app::EmbeddedProgramBytes(3).empty());
    EXPECT_TRUE(app::EmbeddedProgramBytes(-1).empty());
}
