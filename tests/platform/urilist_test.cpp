// File lists as text/uri-list: odd names survive the trip, foreign entries are left out.
#include "platform/urilist.h"

#include <gtest/gtest.h>

#include <algorithm>

using platform::LocalPathsFromUriList;
using platform::UriListFromPaths;

// Paths go to list text and back and must return byte for byte in the same order, including bytes
// that are not valid UTF-8.
TEST(UriList, OddNamesSurviveTheRoundTrip)
{
    const std::vector<std::string> paths = {
        "/tmp/a\";touch X;$(id).jpg",
        "/tmp/line\nbreak",
        "/tmp/-leading dash",
        std::string("/tmp/not utf8 \xff\xfe.png"),
        "/tmp/100% sure#1?.txt",
    };
    const std::string list = UriListFromPaths(paths);
    EXPECT_EQ(list.find('"'), std::string::npos);
    EXPECT_EQ(list.find(' '), std::string::npos);
    // Five paths must give five line breaks: one ends each entry, and the one inside a file name
    // has to be escaped, or the count would be six.
    EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), long(paths.size()));
    EXPECT_EQ(LocalPathsFromUriList(list), paths);
}

TEST(UriList, ForeignAndBrokenEntriesAreLeftOut)
{
    // Only two entries survive: the localhost one, with its outer blanks trimmed and %20 decoded,
    // and the one whose malformed escapes stay as literal text. Both kinds of line ending are
    // accepted.
    const std::string list = "# a comment\r\n"
                             "http://example.com/a.jpg\r\n"
                             "file://otherhost/share/b.jpg\r\n"
                             "file:///with%00nul\r\n"
                             "  file://localhost/home/u/c%20d.jpg  \r\n"
                             "file:///bad%zzescape%4\n"
                             "\n"
                             "file:relative\n";
    EXPECT_EQ(LocalPathsFromUriList(list), (std::vector<std::string> { "/home/u/c d.jpg", "/bad%zzescape%4" }));
    EXPECT_TRUE(LocalPathsFromUriList("").empty());
    EXPECT_TRUE(LocalPathsFromUriList("file://").empty());
}
