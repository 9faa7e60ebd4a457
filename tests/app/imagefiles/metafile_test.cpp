// The metafile holder: its stored form, read and written back byte for byte, alone and as an
// object of its run-time class.
#include "app/imagefiles/MetaFile.h"

#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <vector>

using namespace app;
using namespace platform;

namespace {

// Builds archive bytes by hand and runs them through the holder's Serialize, then compares what it
// holds and what it writes. Stored lays out a 22-byte header, a 32-bit count and the bits, while
// Load and Store wrap Serialize in a reading or a writing archive. Tests chain these helpers on a
// local holder, so state carries from one Load to the next only within a test.
std::vector<std::uint8_t> Stored(std::vector<std::uint8_t> header, const std::vector<std::uint8_t>& bits)
{
    header.resize(22);
    const auto n = static_cast<std::uint32_t>(bits.size());
    // The count goes low byte first, so the 14 bytes of kBits are stored as 14, 0, 0, 0 at offsets
    // 22 to 25.
    header.insert(header.end(), { std::uint8_t(n), std::uint8_t(n >> 8), std::uint8_t(n >> 16), std::uint8_t(n >> 24) });
    header.insert(header.end(), bits.begin(), bits.end());
    return header;
}

void Load(CMetaFile& metafile, const std::vector<std::uint8_t>& bytes)
{
    CArchive in { std::span<const std::uint8_t>(bytes) };
    metafile.Serialize(in);
}

std::vector<std::uint8_t> Store(CMetaFile& metafile)
{
    std::vector<std::uint8_t> bytes;
    CArchive out(bytes);
    metafile.Serialize(out);
    return bytes;
}

const std::vector<std::uint8_t> kPlaceable { 0xD7, 0xCD, 0xC6, 0x9A, 0, 0, 0, 0, 0, 0, 0x40, 0x01, 0xF0, 0, 0x60, 0, 0, 0, 0, 0, 0x12, 0x34 };
const std::vector<std::uint8_t> kBits { 1, 0, 0, 0, 0x6C, 0, 0, 0, ' ', 'E', 'M', 'F', 0xFF, 0 };

TEST(MetaFile, NewHolderStoresAZeroHeaderAndNoBits)
{
    CMetaFile metafile;
    EXPECT_EQ(metafile.GetEnhMetaFileBits(), nullptr);
    // 26 zero bytes are the 22 of the header plus a 4-byte count of 0.
    EXPECT_EQ(Store(metafile), std::vector<std::uint8_t>(26, 0));
}

TEST(MetaFile, StoredFormRoundTrips)
{
    const std::vector<std::uint8_t> stored = Stored(kPlaceable, kBits);
    CMetaFile metafile;
    Load(metafile, stored);
    ASSERT_NE(metafile.GetEnhMetaFileBits(), nullptr);
    EXPECT_EQ(*metafile.GetEnhMetaFileBits(), kBits);
    EXPECT_EQ(std::vector<std::uint8_t>(metafile.GetPlaceableHeader().begin(), metafile.GetPlaceableHeader().end()),
        kPlaceable);
    EXPECT_EQ(Store(metafile), stored);

    // As an object of its class: created by name ("CMetaFile", schema 1) and read back alike.
    std::vector<std::uint8_t> bytes;
    CArchive out(bytes);
    out.WriteObject(&metafile);
    // The span fixes its pointer and length when it is made, so it must be taken after WriteObject
    // has filled the vector.
    CArchive in { std::span<const std::uint8_t>(bytes) };
    std::unique_ptr<CObject> object(in.ReadObject(&CMetaFile::classCMetaFile));
    ASSERT_NE(object, nullptr);
    EXPECT_STREQ(object->GetRuntimeClass()->m_lpszClassName, "CMetaFile");
    EXPECT_EQ(Store(static_cast<CMetaFile&>(*object)), stored);
}

TEST(MetaFile, LoadingKeepsOrReplacesTheHeldMetafile)
{
    CMetaFile metafile;
    Load(metafile, Stored(kPlaceable, kBits));
    // A count of 0 takes the header and keeps the metafile.
    Load(metafile, Stored({ 9, 9 }, {}));
    // Stored pads the two given bytes with zeros to 22, so the first byte tells the new header
    // from kPlaceable, which starts with 0xD7.
    EXPECT_EQ(metafile.GetPlaceableHeader()[0], 9);
    ASSERT_NE(metafile.GetEnhMetaFileBits(), nullptr);
    EXPECT_EQ(*metafile.GetEnhMetaFileBits(), kBits);
    Load(metafile, Stored({}, { 5, 6, 7 }));
    EXPECT_EQ(*metafile.GetEnhMetaFileBits(), (std::vector<std::uint8_t> { 5, 6, 7 }));
}

TEST(MetaFile, ShortArchivesThrowWithoutAllocating)
{
    // Ten bytes end inside the header and 24 inside the count; the third case has all 40 bytes but
    // a false count.
    for (const std::vector<std::uint8_t>& bytes : { std::vector<std::uint8_t>(10, 0), std::vector<std::uint8_t>(24, 0),
             [] {
                 std::vector<std::uint8_t> lying = Stored(kPlaceable, kBits);
                 // Offset 25 is the count's high byte, so 14 becomes 0x7F00000E with only 14 bytes
                 // behind it.
                 lying[25] = 0x7F; // two gigabytes claimed
                 return lying;
             }() }) {
        CMetaFile metafile;
        EXPECT_THROW(Load(metafile, bytes), ArchiveException) << bytes.size();
        EXPECT_EQ(metafile.GetEnhMetaFileBits(), nullptr);
    }
}

} // namespace
