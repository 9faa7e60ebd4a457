// Repaint rectangles merging, and the recent-file list's profile entries and menu texts.
#include "app/shell/RecentFileList.h"
#include "app/shell/RectList.h"

#include "profile_fixture.h"

#include <gtest/gtest.h>

#include <vector>

using namespace app;
using platform::RECT;

namespace {

std::vector<std::vector<int>> rectsOf(const CRectList& list)
{
    std::vector<std::vector<int>> out;
    for (const RECT& r : list.rects())
        out.push_back({r.left, r.top, r.right, r.bottom});
    return out;
}

} // namespace

TEST(RectList, AddComparesOnlyTheHeadAndMergeJoinsChains)
{
    CRectList list;
    list.AddRect({0, 0, 10, 10});
    list.AddRect({5, 5, 15, 15}); // overlaps the head: grows it
    EXPECT_EQ(rectsOf(list), (std::vector<std::vector<int>> {{0, 0, 15, 15}}));
    list.AddRect({100, 0, 110, 10});
    list.AddRect({14, 14, 20, 20}); // overlaps the second, not the head: a new head
    ASSERT_EQ(list.rects().size(), 3u);
    list.MergeOverlapping();
    EXPECT_EQ(rectsOf(list), (std::vector<std::vector<int>> {{0, 0, 20, 20}, {100, 0, 110, 10}}));
    list.DeleteAll();
    list.MergeOverlapping(); // empty: nothing
    EXPECT_TRUE(list.rects().empty());

    // A chain: A overlaps B, B overlaps C, A does not overlap C; edges that only touch do not merge.
    CRectList chain;
    chain.AddRect({20, 0, 30, 10});  // C
    chain.AddRect({100, 0, 110, 10}); // apart
    chain.AddRect({0, 0, 12, 10});   // A (head, apart from the last added)
    chain.AddRect({110, 0, 120, 10}); // touches the "apart" one only at an edge
    chain.AddRect({10, 0, 22, 10});  // B: the head (the edge one) is apart, so B becomes the head
    chain.MergeOverlapping();
    EXPECT_EQ(rectsOf(chain), (std::vector<std::vector<int>> {{0, 0, 30, 10}, {110, 0, 120, 10}, {100, 0, 110, 10}}));
}

class RecentFiles : public FreshProfile {};

TEST_F(RecentFiles, AddMovesRemoveShiftsAndTheSectionIsRewrittenWhole)
{
    CMyRecentFileList list(0, "Recent File List", "File%d", 4, 24);
    platform::WriteProfileString("Recent File List", "File1", "/a/one.jpg");
    platform::WriteProfileString("Recent File List", "File3", "/a/three.jpg");
    platform::WriteProfileString("Recent File List", "Stale", "x");
    list.ReadList();
    EXPECT_EQ(list.entries(), (std::vector<std::string> {"/a/one.jpg", "", "/a/three.jpg", ""}));

    list.Add("/a/./three.jpg"); // the same path: moved up, not repeated
    EXPECT_EQ(list.entries(), (std::vector<std::string> {"/a/./three.jpg", "/a/one.jpg", "", ""}));
    for (const char* path : {"/b/1", "/b/2", "/b/3"})
        list.Add(path);
    EXPECT_EQ(list.entries(), (std::vector<std::string> {"/b/3", "/b/2", "/b/1", "/a/./three.jpg"}));
    list.Remove(1);
    EXPECT_EQ(list.entries(), (std::vector<std::string> {"/b/3", "/b/1", "/a/./three.jpg", ""}));
    list.Remove(9); // out of range: nothing

    list.WriteList();
    EXPECT_EQ(platform::GetProfileString("Recent File List", "File2"), "/b/1");
    EXPECT_EQ(platform::GetProfileString("Recent File List", "File4"), "");
    EXPECT_EQ(platform::GetProfileString("Recent File List", "Stale"), "");
}

TEST_F(RecentFiles, MenuTextsNumberDoubleAmpersandsAndShorten)
{
    CMyRecentFileList list(8, "R", "F%d", 3, 16);
    EXPECT_TRUE(list.MenuTexts("/x").empty()); // the menu shows its placeholder
    list.Add("/Photos/2008/Summer/Beach/a_very_long_name.jpg");
    list.Add("/here/Tom & Jerry.jpg");
    std::vector<std::string> texts = list.MenuTexts("/here");
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], "&9 Tom && Jerry.jpg");           // in the current folder: bare name
    EXPECT_EQ(texts[1], "&0 a_very_long_n...");            // (1 + 8 + 1) % 10; cut to 16 with dots
    EXPECT_EQ(list.DisplayName(1, "/else").size(), 16u);
}
