// The document's smaller services: save-format tables, the path title, default layer names
// and the pointer-list helpers.
#include "engine/core/DibImage.h"
#include "engine/core/TiffFile.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/PtrList.h"
#include "engine/document/SaveFormats.h"

#include "engine/pixel/channel.h"

#include <gtest/gtest.h>

#include <memory>

#include <string>
#include <vector>

namespace engine {
namespace {

TEST(SaveFormats, TablesBetweenFileTypesFormatsAndFilterEntries)
{
    struct Case {
        ImageFileType type;
        const char* path;
        int format, filter;
    };
    const Case cases[] = {
        { 200, "a.vka", 11, 0 },
        { 201, "a.bmp", 0, 1 },
        { 201, "a.DIB", 1, 2 },
        { 201, "a.rle", 2, 3 },
        { 202, "a.gif", 3, 9 },
        { 203, "a.jpg", 4, 4 },
        { 205, "a.pcx", 5, 5 },
        { 207, "a.tga", 6, 6 },
        { 208, "a.tif", 7, 7 },
        { 209, "a.png", 10, 8 },
        { 204, "a.psd", 11, 10 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(SaveFormatFromFileType(c.type, c.path), c.format);
        EXPECT_EQ(SaveAsFilterFromFileType(c.type, c.path), c.filter);
        // A format with a writer leads back to its type; the filter entry to the format.
        if (c.format != kSaveFormatNone) {
            EXPECT_EQ(FileTypeFromSaveFormat(c.format), c.type);
            EXPECT_EQ(SaveFormatFromSaveAsFilter(c.filter + 1), c.format == 1 || c.format == 2 ? 0 : c.format);
        }
    }
    EXPECT_EQ(FileTypeFromSaveFormat(11), 0);
    EXPECT_EQ(SaveFormatFromSaveAsFilter(1), 0);
    EXPECT_EQ(SaveFormatFromSaveAsFilter(11), 11);

    // What each writer is offered at 8 and 24 bits per pixel.
    const int capabilities[][3] = {
        { 0, 4, 1 },
        { 2, 4, 1 },
        { 5, 4, 1 },
        { 6, 4, 1 },
        { 3, 12, 12 },
        { 4, 1, 1 },
        { 7, 12, 9 },
        { 10, 12, 9 },
    };
    for (const auto& c : capabilities) {
        EXPECT_EQ(SaveCapabilities(c[0], 8), c[1]) << c[0];
        EXPECT_EQ(SaveCapabilities(c[0], 24), c[2]) << c[0];
    }

    EXPECT_EQ(EnsureSaveExtension("/p/photo", 4), "/p/photo.jpg");
    EXPECT_EQ(EnsureSaveExtension("/p/photo.", 10), "/p/photo.png");
    EXPECT_EQ(EnsureSaveExtension("/p/photo.bmp", 4), "/p/photo.bmp");
    EXPECT_EQ(EnsureSaveExtension("/p.d/photo", 11), "/p.d/photo.vka");
}

TEST(PathTitle, LongPathsKeepTheFirstFolderAndTheLongestTailThatFits)
{
    const std::string name40(40, 'n');
    const std::string name61(61, 'n');
    struct Case {
        std::string path, title;
    };
    const Case cases[] = {
        { "/home/a/b.jpg", "/home/a/b.jpg" },
        // "/home" and "/..." leave 51 characters for the tail.
        { "/home/aaaaaaaaaa/bbbbbbbbbb/dd/" + name40 + ".jpg", "/home/.../dd/" + name40 + ".jpg" },
        { "/home/aaaaaaaaaa/ddddd/" + name40 + ".jpg", "/home/.../ddddd/" + name40 + ".jpg" },
        { "/home/aaaaaaaaaa/dddddd/" + name40 + ".jpg", "/home/.../" + name40 + ".jpg" },
        { "/home/aaaaaaaaaa/bbbbbbbbbbb/" + name40 + ".j", "/home/.../" + name40 + ".j" },
        { "/home/aaaaaaaaaa/" + name61, name61 }, // a name too long to fit stays whole
        // The head, the gap and the name do not fit together: the name alone.
        { "/homefolderwithaverylongname/x/" + name40 + "12345.jpg", name40 + "12345.jpg" },
        { "/" + std::string(60, 'r'), std::string(60, 'r') },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ShortenPathTitle(c.path), c.title);
    }

    CImageDoc doc;
    doc.embedded = true;
    doc.SetPathName("/tmp/../tmp/picture.vka");
    EXPECT_EQ(doc.GetPathName(), "/tmp/picture.vka");
    EXPECT_EQ(doc.GetTitle(), "/tmp/picture.vka");
    EXPECT_FALSE(doc.embedded);
    doc.SetPathName("");
    EXPECT_EQ(doc.GetTitle(), "");
}

TEST(LayerNames, FollowTheLayerCount)
{
    CImageDoc doc;
    EXPECT_EQ(doc.MakeNewLayerName(), "Background");
    doc.AddLayer(CreateLayer(nullptr, "Background", 100, 0, &doc), -1);
    EXPECT_EQ(doc.MakeNewLayerName(), "Layer#1");
    CSprite* second = CreateLayer(nullptr, "Layer#1", 100, 0, &doc);
    doc.AddLayer(second, -1);
    doc.AddLayer(CreateLayer(nullptr, "Layer#2", 100, 0, &doc), -1);
    EXPECT_EQ(doc.MakeNewLayerName(), "Layer#3");
    // The name depends on the count alone, so it may repeat after a deletion.
    doc.DeleteLayer(second);
    EXPECT_EQ(doc.MakeNewLayerName(), "Layer#2");
}

TEST(LayerNames, TableOfLayerCounts)
{
    struct Case {
        int layers;
        const char* name;
    };
    for (Case c :
        { Case { 0, "Background" }, { 1, "Layer#1" }, { 2, "Layer#2" }, { 3, "Layer#3" }, { 12, "Layer#12" } }) {
        CImageDoc doc;
        for (int i = 0; i < c.layers; ++i)
            doc.AddLayer(CreateLayer(nullptr, doc.MakeNewLayerName(), 100, 0, &doc), -1);
        EXPECT_EQ(doc.MakeNewLayerName(), c.name) << c.layers << " layers";
    }
}

TEST(PtrList, InsertRemoveMoveAndFind)
{
    int a = 0, b = 0, c = 0, d = 0;
    std::list<int*> list;
    EXPECT_TRUE(PtrListInsertBefore(list, &a, static_cast<int*>(nullptr))); // a
    EXPECT_FALSE(PtrListInsertBefore(list, &a, static_cast<int*>(nullptr))); // listed already
    EXPECT_FALSE(PtrListInsertBefore(list, &b, &c)); // c is not listed
    EXPECT_TRUE(PtrListInsertBefore(list, &b, &a)); // b a
    PtrListInsertAt(list, &c, 1); // b c a
    PtrListInsertAt(list, &d, 9); // b c a d
    EXPECT_EQ(list, (std::list<int*> { &b, &c, &a, &d }));
    EXPECT_EQ(PtrListIndexOf(list, &a), 2);
    EXPECT_TRUE(PtrListMoveBefore(list, &d, &b)); // d b c a
    EXPECT_TRUE(PtrListMoveAfter(list, &b, &a)); // d c a b
    EXPECT_TRUE(PtrListMoveAfter(list, &a, static_cast<int*>(nullptr))); // a d c b
    EXPECT_TRUE(PtrListMoveBefore(list, &d, static_cast<int*>(nullptr))); // a c b d
    EXPECT_EQ(list, (std::list<int*> { &a, &c, &b, &d }));
    EXPECT_TRUE(PtrListRemove(list, &b)); // a c d
    EXPECT_FALSE(PtrListRemove(list, &b));
    EXPECT_FALSE(PtrListMoveBefore(list, &b, &a));
    EXPECT_EQ(PtrListIndexOf(list, &b), -1);
    EXPECT_EQ(list, (std::list<int*> { &a, &c, &d }));
    EXPECT_EQ(PtrListNextAfter(list, &c), &d);
    EXPECT_EQ(PtrListNextAfter(list, &d), nullptr);
    EXPECT_EQ(PtrListNextAfter(list, static_cast<int*>(nullptr)), &a);
    std::list<int*> empty;
    PtrListInsertAt(empty, &a, 3);
    EXPECT_EQ(empty.front(), &a);
    // The channel list is a vector: the same insert serves it.
    std::vector<int*> channels { &a, &c };
    EXPECT_TRUE(PtrListInsertBefore(channels, &b, &c));
    EXPECT_FALSE(PtrListInsertBefore(channels, &d, &d));
    EXPECT_EQ(channels, (std::vector<int*> { &a, &b, &c }));
}

// Replacing by position hands back the element that left; a walk by position visits each element
// once, head to tail, and stops at the end. Positions outside the list change nothing.
TEST(PtrList, ReplaceAtAndWalkByPosition)
{
    int a = 0, b = 0, c = 0, d = 0;
    std::list<int*> list { &a, &b, &c };
    EXPECT_EQ(PtrListReplaceAt(list, 1, &d), &b);
    EXPECT_EQ(list, (std::list<int*> { &a, &d, &c }));
    EXPECT_EQ(PtrListReplaceAt(list, 0, &b), &a);
    EXPECT_EQ(PtrListReplaceAt(list, 2, &a), &c);
    EXPECT_EQ(list, (std::list<int*> { &b, &d, &a }));
    for (int past : { 3, 9, -1 }) {
        EXPECT_EQ(PtrListReplaceAt(list, past, &c), nullptr) << past;
        EXPECT_EQ(list, (std::list<int*> { &b, &d, &a })) << past;
    }
    std::vector<int*> empty;
    EXPECT_EQ(PtrListReplaceAt(empty, 0, &a), nullptr);
    EXPECT_TRUE(empty.empty());

    std::vector<int*> walked;
    int position = 0;
    while (walked.size() < 10) { // bounded: a position that never moves on would walk forever
        int* each = PtrListGetNext(list, position);
        if (!each)
            break;
        walked.push_back(each);
    }
    EXPECT_EQ(walked, (std::vector<int*> { &b, &d, &a }));
    EXPECT_EQ(position, 3);
    EXPECT_EQ(PtrListGetNext(list, position), nullptr);
    EXPECT_EQ(position, 3);
    position = 1;
    EXPECT_EQ(PtrListGetNext(list, position), &d);
    EXPECT_EQ(position, 2);
    position = 0;
    EXPECT_EQ(PtrListGetNext(empty, position), nullptr);
    EXPECT_EQ(position, 0);
}

// A TIFF read into a document hands it the file's fields; a sample past colour and alpha becomes
// the document's active channel, named "TIFF Channel", not shown, with the sample's values.
TEST(DocumentFileFields, TiffReaderFillsTheDocument)
{
    InstallDocumentServices();
    CImageDoc doc;
    std::unique_ptr<CDibImage> image(ReadTiffFile(std::string(TESS_TEST_DATA) + "/tiff/rgb_extra.tif", &doc));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(doc.tiffCompression, 1);
    ASSERT_EQ(doc.savedChannels.size(), 1u);
    CChannel* channel = doc.savedChannels.front();
    EXPECT_EQ(doc.activeChannel, channel);
    EXPECT_STREQ(channel->name, "TIFF Channel");
    EXPECT_FALSE(ImageVisible(*channel->mask));
    // The gradient's alpha runs from 255 at the top to 51 at the bottom.
    EXPECT_EQ(channel->mask->GetPixelAddress(0, 0)[0], 255);
    EXPECT_EQ(channel->mask->GetPixelAddress(0, 3)[0], 51);
    std::unique_ptr<CDibImage> lzw(ReadTiffFile(std::string(TESS_TEST_DATA) + "/tiff/rgb_lzw.tif", &doc));
    ASSERT_NE(lzw, nullptr);
    EXPECT_EQ(doc.tiffCompression, 5);
}

} // namespace
} // namespace engine
