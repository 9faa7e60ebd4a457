// The photo document's per-file values and its list of named data blocks.
#include "app/document/CImageDoc.h"
#include "app/shell/RecentFileList.h"

#include <gtest/gtest.h>

using namespace app;

namespace {

std::unique_ptr<NamedDataBlock> block(const char* name, std::uint8_t first)
{
    auto b = std::make_unique<NamedDataBlock>();
    b->name = name;
    b->flags = 1;
    b->data = { first, 0 };
    return b;
}

} // namespace

TEST(CImageDoc, BlocksFoundByNameWithoutCaseFirstMatchWins)
{
    CImageDoc doc;
    doc.AddMetadataBlock(nullptr);
    doc.AddMetadataBlock(block("Comment", 'a'));
    doc.AddMetadataBlock(block("comment", 'b'));
    auto tagged = std::make_unique<NamedDataBlock>();
    tagged->name = "APP1";
    tagged->kind = NamedDataBlock::kTagged;
    tagged->tagged = { "APP1", { 1, 2, 3 } };
    doc.AddMetadataBlock(std::move(tagged));

    NamedDataBlock* found = doc.FindMetadataBlock("COMMENT");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->data[0], 'a');
    EXPECT_EQ(found->ByteCount(), 2u);
    ASSERT_NE(doc.FindMetadataBlock("app1"), nullptr);
    EXPECT_EQ(doc.FindMetadataBlock("app1")->ByteCount(), 3u);
    EXPECT_EQ(doc.FindMetadataBlock("comments"), nullptr);
    EXPECT_EQ(doc.FindMetadataBlock(""), nullptr);
}

TEST(CImageDoc, ResolutionFromTheSettingsBlockAndResetWithTheContents)
{
    ASSERT_TRUE(AllocAppGlobalBlock(nullptr));
    GetAppGlobalBlock()->defaultResolutionX = 72;
    GetAppGlobalBlock()->defaultResolutionY = 96;
    {
        CImageDoc doc;
        EXPECT_EQ(doc.m_resolutionX, 72);
        EXPECT_EQ(doc.m_resolutionY, 96);
        EXPECT_EQ(doc.m_pageCount, 1);
        EXPECT_EQ(doc.m_tiffCompression, 1);
        EXPECT_EQ(doc.m_channelFlags[3], 1);
        EXPECT_EQ(doc.GetImage()->GetDocument(), &doc);

        doc.m_resolutionX = 300;
        doc.m_pageCount = 4;
        doc.GetImage()->Create(4, 4, 24);
        doc.GetImage()->CreateAlpha(0);
        doc.AddMetadataBlock(block("comment", 'x'));
        doc.DeleteContents();
        EXPECT_EQ(doc.m_resolutionX, 72);
        EXPECT_EQ(doc.m_pageCount, 1);
        EXPECT_EQ(doc.GetImage()->GetHandle(), nullptr);
        EXPECT_FALSE(doc.GetImage()->HasAlpha());
        EXPECT_EQ(doc.FindMetadataBlock("comment"), nullptr);
    }
    FreeAppGlobalBlock();
    CImageDoc withoutStart;
    EXPECT_EQ(withoutStart.m_resolutionX, 0);
}

TEST(CImageDoc, TitleIsTheShortenedPathAndOpenedFilesGoToTheRecentList)
{
    CMyRecentFileList recent(0, "Recent File List", "File%d", 4);
    SetApplicationRecentFileList(&recent);
    CImageDoc doc;
    const std::string deep = "/home/someone/Pictures/2008/Summer holidays at the sea/Beach/img_001.jpg";
    doc.SetPathName(deep);
    EXPECT_EQ(doc.GetPathName(), deep);
    EXPECT_EQ(doc.GetTitle(), "/home/.../2008/Summer holidays at the sea/Beach/img_001.jpg");
    EXPECT_LE(doc.GetTitle().size(), 60u);
    doc.SetPathName("/short/b.png", false);
    EXPECT_EQ(doc.GetTitle(), "/short/b.png");
    SetApplicationRecentFileList(nullptr);
    doc.SetPathName("/short/c.png");
    EXPECT_EQ(recent.entries()[0], deep);
    EXPECT_EQ(recent.entries()[1], "");
}

TEST(CImageDoc, RedrawReachesTheFirstViewOrEveryViewWhenForced)
{
    struct RecordingView : CImageDocView {
        std::vector<int> hints;
        void OnUpdate(CImageDocView*, int hint, const platform::RECT*) override { hints.push_back(hint); }
    };
    CImageDoc doc;
    doc.RedrawImageView(false); // no view: nothing to tell, nothing breaks
    RecordingView first, second;
    doc.AddView(&first);
    doc.AddView(&second);
    doc.RedrawImageView(false);
    EXPECT_EQ(first.hints, std::vector<int> { 5 });
    EXPECT_TRUE(second.hints.empty());
    doc.RedrawImageView(true);
    EXPECT_EQ(first.hints, (std::vector<int> { 5, 5 }));
    EXPECT_EQ(second.hints, std::vector<int> { 5 });
    doc.RemoveView(&first);
    doc.RemoveView(&second);
}
