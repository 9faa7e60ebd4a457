// The photo document's per-file values and its list of named data blocks.
#include "app/document/CImageDoc.h"
#include "app/shell/RecentFileList.h"

#include <gtest/gtest.h>

using namespace app;

namespace {

// Builds an untagged block whose payload is two bytes, the given one and a closing zero. ByteCount
// is therefore 2, and tests tell blocks apart by data[0]. The caller owns the block until it moves
// it into a document.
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
    // A null block goes in first, so each lookup below also shows that it does no harm.
    doc.AddMetadataBlock(nullptr);
    doc.AddMetadataBlock(block("Comment", 'a'));
    doc.AddMetadataBlock(block("comment", 'b'));
    auto tagged = std::make_unique<NamedDataBlock>();
    tagged->name = "APP1";
    tagged->kind = NamedDataBlock::kTagged;
    // The three bytes go into the tagged part while data stays empty, so the count of 3 checked
    // below has to come from the tagged payload.
    tagged->tagged = { "APP1", { 1, 2, 3 } };
    doc.AddMetadataBlock(std::move(tagged));

    // Both "Comment" and "comment" match this spelling; 'a' rather than 'b' proves that the block
    // added earlier is returned.
    NamedDataBlock* found = doc.FindMetadataBlock("COMMENT");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->data[0], 'a');
    EXPECT_EQ(found->ByteCount(), 2u);
    ASSERT_NE(doc.FindMetadataBlock("app1"), nullptr);
    EXPECT_EQ(doc.FindMetadataBlock("app1")->ByteCount(), 3u);
    // One letter too many is no match, so a stored name that is merely a prefix of the request
    // doesn't count. An empty name finds nothing.
    EXPECT_EQ(doc.FindMetadataBlock("comments"), nullptr);
    EXPECT_EQ(doc.FindMetadataBlock(""), nullptr);
}

TEST(CImageDoc, ResolutionFromTheSettingsBlockAndResetWithTheContents)
{
    // The settings block must exist before the document is constructed, because the constructor
    // already takes its resolution from it. The values 72 and 96 differ so that swapped axes would
    // show.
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

        // Each value is moved away from its starting state first, so the reset is visible:
        // resolution 300 returns to 72 and page count 4 returns to 1.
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
    // The inner scope has ended, so the first document is gone before the block is freed. A
    // document built without a block falls back to a resolution of 0.
    FreeAppGlobalBlock();
    CImageDoc withoutStart;
    EXPECT_EQ(withoutStart.m_resolutionX, 0);
}

TEST(CImageDoc, NewDocumentTakesTheWaitingPictureOrFillsTheNewSize)
{
    ASSERT_TRUE(AllocAppGlobalBlock(nullptr));
    AppGlobalBlock& settings = *GetAppGlobalBlock();
    settings.newImageWidth = 5;
    settings.newImageHeight = 3;
    GetCurrentColors().first = platform::RGB(10, 20, 30);
    CDibImage waiting;
    ASSERT_EQ(waiting.Create(7, 2, 24), 1);
    // Pixel (6, 1) is the last one of the 7 by 2 picture, the same corner the loop reads back from
    // each document.
    waiting.SetPixel(6, 1, platform::RGB(1, 2, 3));

    struct Case {
        const char* name;
        std::uint16_t source;
        bool dibWaits;
        int transparent, transparentIndex;
        int wantWidth; // 0: no picture
        platform::COLORREF wantColour;
        bool wantAlpha;
        int wantResolution; // a picture made from the settings takes the information area's
    };
    // Width tells the sources apart: 7 is the waiting picture, 5 the size from the settings. With
    // nothing waiting, OnNewDocument still succeeds but leaves no picture. The second colour is
    // not set in this test, so its row relies on that colour being black already.
    const Case cases[] = {
        { "waiting picture", kNewDocumentFromDib, true, 1, 4, 7, platform::RGB(1, 2, 3), false, 72 },
        { "nothing waits", kNewDocumentFromDib, false, 0, -1, 0, 0, false, 72 },
        { "first colour", 1, false, 0, -1, 5, platform::RGB(10, 20, 30), false, 150 },
        { "second colour", 2, false, 0, -1, 5, platform::RGB(0, 0, 0), false, 150 },
        { "white, transparent", 0, false, 1, -1, 5, platform::RGB(255, 255, 255), true, 150 },
    };
    // Two different resolutions show which source was used: 72 is the default, 150 comes from the
    // information area.
    settings.defaultResolutionX = settings.defaultResolutionY = 72;
    settings.imageInfo.resolution = 150;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings.newDocumentSource = c.source;
        settings.imageInfo.dib = c.dibWaits ? waiting.GetHandle() : nullptr;
        settings.imageInfo.transparent = c.transparent;
        settings.imageInfo.transparentIndex = c.transparentIndex;
        settings.imageInfo.fileSize = 1234;
        SetCurrentFileType(203);
        CImageDoc doc;
        // The old path is there to be cleared by OnNewDocument; passing false keeps it off the
        // recent list.
        doc.SetPathName("/photos/old.jpg", false);
        ASSERT_TRUE(doc.OnNewDocument());
        EXPECT_TRUE(doc.GetPathName().empty());
        EXPECT_EQ(doc.m_fileType, 203);
        EXPECT_EQ(doc.m_transparent, c.transparent);
        EXPECT_EQ(doc.m_transparentValue, c.transparentIndex);
        EXPECT_TRUE(doc.IsModified());
        EXPECT_EQ(doc.m_resolutionX, c.wantResolution);
        EXPECT_EQ(doc.m_resolutionY, c.wantResolution);
        const CDibImage& image = *doc.GetImage();
        if (c.wantWidth == 0) {
            EXPECT_EQ(image.GetHandle(), nullptr);
            continue;
        }
        ASSERT_NE(image.GetHandle(), nullptr);
        // A copy: the waiting picture stays with whoever put it there.
        EXPECT_NE(image.GetHandle(), waiting.GetHandle());
        EXPECT_EQ(image.GetSize().cx, c.wantWidth);
        DWORD value = 0;
        image.GetPixel(image.GetSize().cx - 1, image.GetSize().cy - 1, value);
        EXPECT_EQ(value, c.wantColour);
        EXPECT_EQ(image.HasAlpha(), c.wantAlpha);
        if (c.dibWaits) {
            EXPECT_EQ(doc.m_fileSize, 1234u);
        }
    }
    ASSERT_NE(waiting.GetHandle(), nullptr);
    settings.imageInfo.dib = nullptr;
    FreeAppGlobalBlock();
}

TEST(CImageDoc, TitleIsTheShortenedPathAndOpenedFilesGoToTheRecentList)
{
    CMyRecentFileList recent(0, "Recent File List", "File%d", 4);
    SetApplicationRecentFileList(&recent);
    CImageDoc doc;
    const std::string deep = "/home/someone/Pictures/2008/Summer holidays at the sea/Beach/img_001.jpg";
    doc.SetPathName(deep);
    EXPECT_EQ(doc.GetPathName(), deep);
    // The full path has 72 characters. Replacing only "someone" with "..." would leave 68, still
    // over the limit of 60, so "Pictures" goes too and the title comes to 59.
    EXPECT_EQ(doc.GetTitle(), "/home/.../2008/Summer holidays at the sea/Beach/img_001.jpg");
    EXPECT_LE(doc.GetTitle().size(), 60u);
    doc.SetPathName("/short/b.png", false);
    EXPECT_EQ(doc.GetTitle(), "/short/b.png");
    // From here paths have no list to go to, so the next SetPathName is not recorded even without
    // the false argument. The list is a local object, so it must also be unregistered before it
    // goes out of scope.
    SetApplicationRecentFileList(nullptr);
    doc.SetPathName("/short/c.png");
    // The deep path alone is listed; if either short path had been recorded, the first two entries
    // would not both match.
    EXPECT_EQ(recent.entries()[0], deep);
    EXPECT_EQ(recent.entries()[1], "");
}

TEST(CImageDoc, RedrawReachesTheFirstViewOrEveryViewWhenForced)
{
    // Keeps the hint of each update it receives, so the vector's length counts the redraws and its
    // values show the hint, 5, that RedrawImageView sends.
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
    // The forced redraw adds one entry to both views, so the first now has two and the second its
    // first.
    doc.RedrawImageView(true);
    EXPECT_EQ(first.hints, (std::vector<int> { 5, 5 }));
    EXPECT_EQ(second.hints, std::vector<int> { 5 });
    // The views are declared after the document and so are destroyed before it; detaching them
    // keeps the document from holding pointers to dead views.
    doc.RemoveView(&first);
    doc.RemoveView(&second);
}
