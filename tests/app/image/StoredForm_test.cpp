// The stored form of the picture object: exact round trips and hostile records.
#include "app/image/CDibImage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

using namespace app;
using Bytes = std::vector<std::uint8_t>;

namespace {

// The image is not const because one Serialize does both storing and loading; the kind of archive
// decides which. An archive made on a vector stores, one made on a span loads.
Bytes store(CDibImage& image)
{
    Bytes out;
    platform::CArchive ar(out);
    image.Serialize(ar);
    return out;
}

// Reads the record into a fresh image; false when the archive refused it.
bool load(const Bytes& bytes, CDibImage& image)
{
    platform::CArchive ar(std::span<const std::uint8_t>(bytes.data(), bytes.size()));
    try {
        image.Serialize(ar);
        return true;
    } catch (const platform::ArchiveException&) {
        // Only the archive's own exception counts as a refusal. Another type would escape and fail
        // the test.
        return false;
    }
}

// Copies the bytes because the offset need not be aligned. The caller must make sure that four
// bytes exist there.
std::uint32_t readU32(const Bytes& b, std::size_t at)
{
    std::uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

void writeU32(Bytes& b, std::size_t at, std::uint32_t v)
{
    std::memcpy(b.data() + at, &v, 4);
}

// A 4-bit picture with its palette, an alpha plane and every stored attribute set.
std::unique_ptr<CDibImage> richImage()
{
    // The attributes get mostly different values, so that two fields swapped in the record would
    // show up.
    auto image = std::make_unique<CDibImage>();
    image->Create(7, 3, 4);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x)
            image->SetPixel(x, y, DWORD((x + y * 7) % 16));
    image->CreateAlpha(255);
    image->SetAlphaAt(6, 2, 17);
    image->SetSourceDepth(8);
    image->SetSourceCompression(1);
    image->SetSourceBitCount(4);
    image->SetSelectionActive(1);
    image->SetKeepAlpha(1);
    image->SetAttributeWord(3);
    return image;
}

} // namespace

TEST(StoredForm, EmptyPictureIsFourZeroBytes)
{
    CDibImage empty;
    Bytes bytes = store(empty);
    EXPECT_EQ(bytes, (Bytes { 0, 0, 0, 0 }));
    CDibImage read;
    ASSERT_TRUE(load(bytes, read));
    EXPECT_EQ(read.GetHandle(), nullptr);
    EXPECT_FALSE(read.HasAlpha());
}

TEST(StoredForm, RoundTripsByteForByteThroughAFile)
{
    auto image = richImage();
    Bytes first = store(*image);
    // The record starts with the DIB's byte count and the DIB, then the palette's byte count and
    // the palette. The offsets below build on that order.
    const std::uint32_t dibBytes = readU32(first, 0);
    EXPECT_EQ(dibBytes, platform::GlobalSize(image->GetHandle()));
    EXPECT_EQ(readU32(first, 4 + dibBytes), 1032u);
    // The 8 covers the two 4-byte counts.
    const std::size_t palette = 8 + dibBytes;
    EXPECT_EQ(first[palette], 0x00);
    EXPECT_EQ(first[palette + 1], 0x03) << "palette version 0x300";
    // Version and entry count are 16-bit fields next to each other, so the count is the upper half
    // of the word.
    EXPECT_EQ(readU32(first, palette) >> 16, 256u) << "the whole halftone palette of a new 4-bit picture";
    const std::size_t tail = palette + 1032;
    EXPECT_EQ(readU32(first, tail), 8u); // source depth
    // The alpha plane has one byte per pixel and no row padding: 7 * 3 = 21. Pixel (6, 2) is
    // therefore byte 2 * 7 + 6 = 20.
    EXPECT_EQ(readU32(first, tail + 4), 21u); // alpha bytes
    EXPECT_EQ(first[tail + 8 + 20], 17); // alpha of (6, 2)
    EXPECT_EQ(readU32(first, tail + 8 + 21 + 4), 3u); // attribute word
    EXPECT_EQ(readU32(first, tail + 8 + 21 + 20), 0xFFFFFFFFu); // transparent index -1
    // Eight 4-byte words follow the alpha plane and end the record.
    EXPECT_EQ(first.size(), tail + 8 + 21 + 32);

    const auto path = std::filesystem::path(TESS_BUILD_DIR) / "stored_form_roundtrip.bin";
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(first.data()), std::streamsize(first.size()));
    }
    std::ifstream in(path, std::ios::binary);
    Bytes fromFile { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
    std::filesystem::remove(path);

    CDibImage read;
    ASSERT_TRUE(load(fromFile, read));
    EXPECT_EQ(read.GetSize().cx, 7);
    EXPECT_EQ(read.GetDepth(), 4);
    DWORD value = 0;
    // Pixel (5, 2) was set to 19 % 16 = 3.
    EXPECT_TRUE(read.GetPixel(5, 2, value) && value == (5 + 14) % 16);
    EXPECT_EQ(read.GetAlpha(6, 2), 17);
    // Storing the loaded picture again compares every stored field at once, including those
    // without a check of their own above.
    EXPECT_EQ(store(read), first);
}

TEST(StoredForm, RoundTripsAsAnObjectWithItsClassRecord)
{
    auto image = richImage();
    Bytes bytes;
    {
        // The writer is gone before the reader takes its span, which would dangle if the vector
        // grew afterwards.
        platform::CArchive ar(bytes);
        ar.WriteObject(image.get());
    }
    platform::CArchive ar(std::span<const std::uint8_t>(bytes.data(), bytes.size()));
    // The returned object belongs to the caller, so it goes straight into a unique_ptr.
    std::unique_ptr<platform::CObject> object(ar.ReadObject(&CDibImage::classCDibImage));
    auto* read = dynamic_cast<CDibImage*>(object.get());
    ASSERT_NE(read, nullptr);
    EXPECT_STREQ(read->GetRuntimeClass()->m_lpszClassName, "CDibImage");
    EXPECT_EQ(read->GetRuntimeClass()->m_wSchema, 0);
    EXPECT_EQ(store(*read), store(*image));
}

TEST(StoredForm, HostileRecordsFailCleanly)
{
    auto image = richImage();
    const Bytes good = store(*image);
    const std::uint32_t dibBytes = readU32(good, 0);

    struct Case {
        const char* what;
        // Gets the DIB's size because everything behind the DIB moves with it. Fields inside the
        // header are at 4 plus their own offset, such as 4 + 14 for the bit count.
        void (*damage)(Bytes&, std::size_t dibBytes);
    } cases[] = {
        { "palette of 500 bytes", [](Bytes& b, std::size_t n) { writeU32(b, 4 + n, 500); } },
        { "palette of 1033 bytes", [](Bytes& b, std::size_t n) { writeU32(b, 4 + n, 1033); } },
        { "palette of 300 entries",
            [](Bytes& b, std::size_t n) {
                // Skips the DIB count, the DIB, the palette count and the 2-byte version. 0x012C
                // is 300 entries, while 1032 bytes have room for 256.
                b[4 + n + 4 + 2] = 0x2C;
                b[4 + n + 4 + 3] = 0x01;
            } },
        { "header size 41", [](Bytes& b, std::size_t) { writeU32(b, 4, 41); } },
        { "header size 0", [](Bytes& b, std::size_t) { writeU32(b, 4, 0); } },
        { "width whose rows exceed the block", [](Bytes& b, std::size_t) { writeU32(b, 4 + 4, 100000); } },
        { "height whose rows exceed the block", [](Bytes& b, std::size_t) { writeU32(b, 4 + 8, 1000); } },
        { "bit count 24 in a 4-bit block", [](Bytes& b, std::size_t) { b[4 + 14] = 24; } },
        { "colours used beyond the block", [](Bytes& b, std::size_t) { writeU32(b, 4 + 32, 0xFFFF); } },
        { "DIB count beyond the data", [](Bytes& b, std::size_t) { writeU32(b, 0, 0x7FFFFFF0); } },
        { "DIB count smaller than its header", [](Bytes& b, std::size_t) { writeU32(b, 0, 20); } },
        { "alpha count beyond the data",
            [](Bytes& b, std::size_t n) { writeU32(b, 4 + n + 4 + 1032 + 4, 0xFFFFFFF0); } },
    };
    for (const Case& c : cases) {
        // Starts from the good record each time, so that every case has exactly one kind of
        // damage.
        Bytes bad = good;
        c.damage(bad, dibBytes);
        CDibImage read;
        EXPECT_FALSE(load(bad, read)) << c.what;
    }

    // Every truncation of a good record is refused or read cleanly, never read past its end.
    for (std::size_t length = 0; length < good.size(); ++length) {
        Bytes cut(good.begin(), good.begin() + std::ptrdiff_t(length));
        CDibImage read;
        EXPECT_FALSE(load(cut, read)) << "cut at " << length;
    }
}

TEST(StoredForm, ObjectReadOfADamagedRecordLeavesNothingBehind)
{
    auto image = richImage();
    Bytes bytes;
    {
        platform::CArchive ar(bytes);
        ar.WriteObject(image.get());
    }
    // Leaves the last word incomplete, so the read fails late, when the object already exists and
    // holds data.
    bytes.resize(bytes.size() - 3);
    platform::CArchive ar(std::span<const std::uint8_t>(bytes.data(), bytes.size()));
    // When the read throws, no pointer reaches this test, so the half-read object has to be freed
    // inside ReadObject. The delete only matters if the read wrongly succeeds.
    EXPECT_THROW(delete ar.ReadObject(&CDibImage::classCDibImage), platform::ArchiveException);
}
