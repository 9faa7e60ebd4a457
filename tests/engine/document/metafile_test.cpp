// Metafile pictures: their size from the placeable header, their placement in a rectangle, what
// playing them draws where, their stored form against lying files; and the repaint list.
#include "engine/document/MetaFile.h"
#include "engine/document/RectList.h"
#include "tests/crashers.h"

#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>
#include <vector>

namespace engine {
namespace {

using platform::RECT;
using platform::SIZE;

std::vector<int> asVector(const RECT& r)
{
    return { r.left, r.top, r.right, r.bottom };
}

TEST(MetaFileTest, SizeComesFromTheBoxAndItsUnits)
{
    const struct {
        std::int16_t left, top, right, bottom;
        std::uint16_t units;
        std::vector<int> size;
    } table[] = {
        { 0, 0, 1440, 720, 1440, { 254, 127 } }, // tenths of a millimetre
        { -720, 0, 720, 360, 1440, { 254, 63 } }, // truncated toward zero
        { -10, -5, 30, 20, 0, { 40, 25 } }, // the box's own units
        { -10, -5, 0, 20, 0, { 0, 0 } }, // no right edge: no size, whatever the left
        { -10, -5, 30, 0, 0, { 0, 0 } },
    };
    for (const auto& row : table) {
        CMetaFile picture;
        picture.SetBounds(row.left, row.top, row.right, row.bottom);
        picture.SetUnitsPerInch(row.units);
        SIZE size { -1, -1 };
        EXPECT_EQ(picture.GetSize(&size), &size);
        EXPECT_EQ((std::vector<int> { size.cx, size.cy }), row.size) << row.right << " " << row.units;
    }
}

TEST(MetaFileTest, AlignRectPlacesByTheCode)
{
    const struct {
        unsigned code;
        RECT target;
        SIZE picture;
        std::vector<int> placed;
    } table[] = {
        { 11, { 0, 0, 200, 100 }, { 100, 100 }, { 50, 0, 150, 100 } }, // wider than the picture
        { 11, { 0, 0, 100, 200 }, { 100, 50 }, { 0, 75, 100, 125 } }, // taller
        { 5, { 0, 0, 100, 100 }, { 40, 20 }, { 30, 40, 70, 60 } },
        { 1, { 10, 10, 110, 110 }, { 40, 20 }, { 10, 10, 50, 30 } },
        { 9, { 0, 0, 100, 100 }, { 40, 20 }, { 60, 80, 100, 100 } },
        { 9, { 0, 0, 100, 100 }, { 300, 300 }, { 0, 0, 100, 100 } }, // squeezed into the target
        { 0, { 1, 2, 3, 4 }, { 40, 20 }, { 1, 2, 3, 4 } },
        { 10, { 1, 2, 3, 4 }, { 40, 20 }, { 1, 2, 3, 4 } },
        { 12, { 1, 2, 3, 4 }, { 40, 20 }, { 1, 2, 3, 4 } },
        { static_cast<unsigned>(-1), { 1, 2, 3, 4 }, { 40, 20 }, { 1, 2, 3, 4 } },
        // A picture with no width or height has no shape to fit.
        { 11, { 0, 0, 200, 100 }, { 0, 100 }, { 0, 0, 200, 100 } },
        { 11, { 0, 0, 200, 100 }, { 100, 0 }, { 0, 0, 200, 100 } },
    };
    for (const auto& row : table) {
        RECT r = row.target;
        CMetaFile::AlignRect(&r, &row.picture, row.code);
        EXPECT_EQ(asVector(r), row.placed) << "code " << row.code;
    }
}

// Records where the picture would be drawn.
class RecordingDevice : public MetafileDevice {
public:
    void PlayEnhMetaFile(std::span<const std::uint8_t> picture, const RECT& rect) override
    {
        played.emplace_back(asVector(rect));
        bytes = picture.size();
    }
    std::vector<std::vector<int>> played;
    std::size_t bytes = 0;
};

TEST(MetaFileTest, PlayPlacesSizedPicturesAndStretchesOthers)
{
    const RECT target { 0, 0, 300, 100 };
    RecordingDevice device;
    CMetaFile picture;
    picture.Play(&device, &target, 11);
    EXPECT_TRUE(device.played.empty()) << "nothing to draw without a picture";

    picture.SetPicture(std::vector<std::uint8_t>(40, 1));
    picture.SetBounds(-5, -5, 0, 720); // no size: the whole target
    picture.Play(&device, &target, 11);
    picture.SetBounds(0, 0, 1440, 720);
    picture.SetUnitsPerInch(1440); // 254 x 127, fitted
    picture.Play(&device, &target, 11);
    picture.Play(&device, &target, 10);
    EXPECT_EQ(device.played,
        (std::vector<std::vector<int>> { { 0, 0, 300, 100 }, { 50, 0, 250, 100 }, { 0, 0, 300, 100 } }));
    EXPECT_EQ(device.bytes, 40u);
}

TEST(MetaFileTest, StoredFormKeepsTheWholeHeaderAndThePicture)
{
    CMetaFile empty;
    std::vector<std::uint8_t> stored;
    platform::CArchive out(stored);
    empty.Serialize(out);
    EXPECT_EQ(stored, std::vector<std::uint8_t>(26, 0));
    platform::CArchive in { std::span<const std::uint8_t>(stored) };
    CMetaFile loaded;
    loaded.Serialize(in);
    EXPECT_EQ(loaded.picture(), nullptr);
    EXPECT_EQ(in.Remaining(), 0u);

    // Every header byte is carried through, also those the engine never reads.
    std::vector<std::uint8_t> form;
    for (int i = 0; i < 22; ++i)
        form.push_back(static_cast<std::uint8_t>(0xA0 + i));
    form.insert(form.end(), { 3, 0, 0, 0, 7, 8, 9 });
    platform::CArchive formIn { std::span<const std::uint8_t>(form) };
    CMetaFile withPicture;
    withPicture.Serialize(formIn);
    ASSERT_NE(withPicture.picture(), nullptr);
    EXPECT_EQ(*withPicture.picture(), (std::vector<std::uint8_t> { 7, 8, 9 }));
    EXPECT_EQ(withPicture.UnitsPerInch(), 0xAFAE);
    std::vector<std::uint8_t> again;
    platform::CArchive againOut(again);
    withPicture.Serialize(againOut);
    EXPECT_EQ(again, form);

    // As an object: any stored schema is taken.
    std::vector<std::uint8_t> object { 0xFF, 0xFF, 7, 0, 9, 0 };
    for (char c : std::string("CMetaFile"))
        object.push_back(static_cast<std::uint8_t>(c));
    object.insert(object.end(), stored.begin(), stored.end());
    platform::CArchive objectIn { std::span<const std::uint8_t>(object) };
    std::unique_ptr<platform::CObject> read(objectIn.ReadObject(&CMetaFile::classCMetaFile));
    ASSERT_NE(dynamic_cast<CMetaFile*>(read.get()), nullptr);
}

TEST(MetaFileTest, LyingStoredFormsFailCleanlyWithoutLargeAllocations)
{
    const auto files = testsupport::CrasherFiles("metafile");
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        const std::string bytes = testsupport::CrasherBytes(file);
        const auto largest = testsupport::LargestAllocation([&] {
            platform::CArchive in(std::span<const std::uint8_t>(
                reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
            CMetaFile picture;
            EXPECT_THROW(picture.Serialize(in), platform::ArchiveException);
            EXPECT_EQ(picture.picture(), nullptr);
        });
        if (largest) {
            EXPECT_LT(*largest, testsupport::kCrasherAllocationLimit);
        }
    }
}

TEST(MetaFileTest, NothingComesFromTheClipboardOrAWindowsMetafile)
{
    CMetaFile picture;
    picture.SetBounds(1, 2, 3, 4);
    EXPECT_FALSE(picture.PasteFromClipboard());
    EXPECT_EQ(picture.BoundsRight(), 3);
    EXPECT_EQ(picture.picture(), nullptr);
}

std::vector<std::vector<int>> rectsOf(const CRectList& list)
{
    std::vector<std::vector<int>> out;
    for (const RECT& r : list.rects)
        out.push_back(asVector(r));
    return out;
}

TEST(RectListTest, AddComparesTheHeadAndMergeUnitesTheRest)
{
    CRectList list;
    list.AddRect({ 0, 0, 10, 10 });
    list.AddRect({ 10, 0, 20, 10 }); // only touches
    EXPECT_EQ(rectsOf(list), (std::vector<std::vector<int>> { { 10, 0, 20, 10 }, { 0, 0, 10, 10 } }));
    list.RemoveAllRects();
    EXPECT_TRUE(list.IsEmpty());

    list.AddRect({ 0, 0, 10, 10 });
    list.AddRect({ 5, 5, 15, 15 }); // widens the head
    EXPECT_EQ(rectsOf(list), (std::vector<std::vector<int>> { { 0, 0, 15, 15 } }));
    list.RemoveAllRects();

    // One that meets only a later entry goes in at the head; merging unites them.
    list.AddRect({ 0, 0, 10, 10 });
    list.AddRect({ 50, 50, 60, 60 });
    list.AddRect({ 5, 5, 8, 8 });
    EXPECT_EQ(list.rects.size(), 3u);
    list.MergeOverlapping();
    EXPECT_EQ(rectsOf(list), (std::vector<std::vector<int>> { { 0, 0, 10, 10 }, { 50, 50, 60, 60 } }));
    list.RemoveAllRects();

    // A chain joins whole, whatever order it came in.
    list.AddRect({ 0, 0, 10, 10 });
    list.AddRect({ 20, 0, 30, 10 });
    list.AddRect({ 8, 0, 22, 10 });
    list.MergeOverlapping();
    EXPECT_EQ(rectsOf(list), (std::vector<std::vector<int>> { { 0, 0, 30, 10 } }));
    list.MergeOverlapping();
    EXPECT_EQ(list.rects.size(), 1u);
}

} // namespace
} // namespace engine
