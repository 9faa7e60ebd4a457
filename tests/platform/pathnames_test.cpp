// The file-name arithmetic both programs share.
#include "platform/pathnames.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(PathNames, OnlyOneEntryInsideAFolderIsASafeChildName)
{
    const struct {
        std::string name;
        bool safe;
    } cases[] = {
        {"", false}, {".", false}, {"..", false}, {"/", false}, {"/abs", false}, {"//abs", false},
        {"a/b", false}, {"../up", false}, {"a/../../b", false}, {"dir/", false}, {"a\\b", false},
        {"\\", false}, {"..\\up", false}, {std::string("a\0b", 3), false}, {std::string(1, '\0'), false},
        {"Trip", true}, {"My Trip 2024", true}, {"..trip", true}, {"a..", true}, {"...", true},
        {"a.b", true}, {"-x", true}, {".hidden", true}, {"caf\xE9.jpg", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsSafeChildName(c.name), c.safe) << '"' << c.name << '"';
}

TEST(PathNames, TheExtensionBelongsToTheFileName)
{
    const struct {
        const char* name;
        std::size_t dot;
        const char* extension;
    } cases[] = {
        {"photo.JPG", 5, "JPG"}, {"archive.tar.gz", 11, "gz"}, {"/dir.x/file", 11, ""},
        {"ends.in.dot.", 11, ""}, {"", 0, ""}, {"/a/.hidden", 3, "hidden"}, {"/dir/", 5, ""},
        {"noext", 5, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FindExtensionDot(c.name), c.dot) << c.name;
        EXPECT_EQ(GetFileExtension(c.name), c.extension) << c.name;
    }
}
