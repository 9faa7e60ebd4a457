// Channels: bounds and emptiness of the mask, deep copies and the stored form.
#include "app/image/CChannel.h"
#include "tests/app/image/image_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

using namespace app;
using platform::RECT;

namespace {

// These tests check how a CChannel tracks the set pixels of its mask, copies that mask and passes
// through an archive. Pixels are written straight into the mask, so the tests call
// InvalidateBounds before asking for bounds again. An empty mask and a full one report the same
// rectangle, and only IsEmpty or the result of GetBoundsRaw tells them apart. The archive tests
// work on raw bytes, using offsets computed from the class record and the fixed fields, both to
// check the layout and to damage it.
bool sameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// A failed ASSERT here leaves only this helper; the calling test records the failure and carries
// on.
void setMask(CChannel& channel, int x, int y, std::uint8_t value)
{
    ASSERT_EQ(channel.GetMask()->SetPixel(x, y, value), 1);
}

std::vector<std::uint8_t> store(const CChannel& channel)
{
    std::vector<std::uint8_t> bytes;
    platform::CArchive ar(bytes);
    ar.WriteObject(&channel);
    return bytes;
}

// The caller owns the channel. If reading throws, the exception passes through before there is a
// pointer to wrap.
std::unique_ptr<CChannel> load(const std::vector<std::uint8_t>& bytes)
{
    platform::CArchive ar(std::span<const std::uint8_t>(bytes.data(), bytes.size()));
    return std::unique_ptr<CChannel>(static_cast<CChannel*>(ar.ReadObject(&CChannel::classCChannel)));
}

} // namespace

TEST(Channel, SelectionBoundsFollowTheSetPixels)
{
    std::unique_ptr<CChannel> channel(CreateSelectionChannel(640, 480, nullptr));
    EXPECT_EQ(channel->GetName(), "Selection");
    EXPECT_EQ(channel->GetOpacity(), 127);
    EXPECT_EQ(channel->GetMask()->GetOwnerChannel(), channel.get());
    EXPECT_EQ(channel->GetMask()->GetMaskFlag(), 1);
    EXPECT_TRUE(channel->IsEmpty());
    EXPECT_TRUE(sameRect(channel->GetBounds(), RECT { 0, 0, 640, 480 }));

    setMask(*channel, 10, 20, 255);
    // A value of 1 counts as set just like 255; right and bottom are one past the last set pixel,
    // hence 31 and 26.
    setMask(*channel, 30, 25, 1);
    channel->InvalidateBounds();
    EXPECT_TRUE(sameRect(channel->GetBounds(), RECT { 10, 20, 31, 26 }));
    EXPECT_FALSE(channel->IsEmpty());

    // Both corners set: the whole mask.
    setMask(*channel, 0, 0, 9);
    setMask(*channel, 639, 479, 9);
    channel->InvalidateBounds();
    int l, t, r, b;
    // The rectangle equals that of an empty mask, so the true result is what shows that pixels
    // were found.
    EXPECT_TRUE(channel->GetBoundsRaw(l, t, r, b));
    EXPECT_TRUE(sameRect(RECT { l, t, r, b }, RECT { 0, 0, 640, 480 }));

    // Cleared again: empty and the whole mask, found by the emptiness test itself.
    for (auto [x, y] : { std::pair { 10, 20 }, { 30, 25 }, { 0, 0 }, { 639, 479 } })
        setMask(*channel, x, y, 0);
    channel->InvalidateBounds();
    EXPECT_TRUE(channel->IsEmpty());
    // Flag B is 1 although only IsEmpty has run since the bounds were invalidated.
    EXPECT_EQ(channel->GetFlagB(), 1);
    EXPECT_FALSE(channel->GetBoundsRaw(l, t, r, b));
    EXPECT_TRUE(sameRect(RECT { l, t, r, b }, RECT { 0, 0, 640, 480 }));
}

TEST(Channel, CopiesOwnTheirMask)
{
    const std::uint8_t color[3] = { 1, 2, 3 };
    CChannel source(4, 3, "red eye", 60, color, nullptr);
    auto* mask = new CDibImage;
    mask->CreateGray8(4, 3);
    // The channel takes ownership of the mask, so the test never deletes it.
    source.SetMask(mask);
    setMask(source, 1, 1, 200);

    CChannel copy(source);
    // The copy constructor leaves the name empty, whereas assignment below keeps the name the
    // target already had.
    EXPECT_EQ(copy.GetName(), "");
    EXPECT_EQ(copy.GetOpacity(), 60);
    EXPECT_EQ(std::memcmp(copy.GetColor(), color, 3), 0);
    ASSERT_NE(copy.GetMask(), source.GetMask());
    // Written in the copy only; a shared mask would show 77 in the source as well.
    setMask(copy, 2, 2, 77);
    DWORD v = 0;
    source.GetMask()->GetPixel(2, 2, v);
    EXPECT_EQ(v, 0u);

    // Starts as 1 x 1 without a mask, so reading 200 at (1, 1) shows that assignment brought over
    // the whole 4 x 3 mask.
    CChannel named(1, 1, "kept", 0, nullptr, nullptr);
    named = source;
    EXPECT_EQ(named.GetName(), "kept");
    named.GetMask()->GetPixel(1, 1, v);
    EXPECT_EQ(v, 200u);
}

TEST(Channel, StoredFormRoundTrips)
{
    std::unique_ptr<CChannel> channel(CreateSelectionChannel(5, 4, nullptr));
    setMask(*channel, 3, 2, 128);
    channel->InvalidateBounds();
    // Works out the bounds before storing, so that the stored fields hold 3, 2, 4, 3 for the
    // single pixel at (3, 2).
    channel->GetBounds();
    auto bytes = store(*channel);

    // After the class record: opacity, colour, flag A, bounds, then the name length 10 and
    // "Selection" with its zero.
    const std::size_t fields = 2 + 2 + 2 + std::strlen("CChannel");
    // Ten words cover 40 bytes: opacity in 0, colour in 1-3, flag A in 4, bounds in 5-8, name
    // length in 9. They start at byte 14, which is not a multiple of 4, so they are copied out
    // rather than read in place.
    std::int32_t words[10];
    std::memcpy(words, bytes.data() + fields, sizeof words);
    EXPECT_EQ(words[0], 127);
    EXPECT_EQ(words[4], 1);
    EXPECT_EQ(words[5], 3);
    EXPECT_EQ(words[6], 2);
    EXPECT_EQ(words[7], 4);
    EXPECT_EQ(words[8], 3);
    EXPECT_EQ(words[9], 10);
    EXPECT_EQ(std::memcmp(bytes.data() + fields + 40, "Selection", 10), 0);

    auto loaded = load(bytes);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetName(), "Selection");
    EXPECT_EQ(loaded->GetOpacity(), 127);
    // Flag B comes back as 0 even though the bounds were stored with the channel.
    EXPECT_EQ(loaded->GetFlagB(), 0);
    ASSERT_NE(loaded->GetMask(), nullptr);
    EXPECT_EQ(imagetest::Rgb(*loaded->GetMask()), imagetest::Rgb(*channel->GetMask()));
    EXPECT_TRUE(sameRect(loaded->GetBounds(), RECT { 3, 2, 4, 3 }));
    // Stored again, the channel and its mask's DIB come out byte for byte (the loaded mask then
    // carries the palette that attaching an 8-bit DIB builds, so the rest differs).
    const std::size_t maskAt = fields + 50 + 2 + 2 + 2 + std::strlen("CDibImage");
    // The mask's data starts at 14 + 50 + 6 + 9 = 79, where 50 is the ten words plus the ten name
    // bytes. Its first four bytes give the size of the DIB that follows.
    std::uint32_t dibBytes;
    std::memcpy(&dibBytes, bytes.data() + maskAt, 4);
    auto again = store(*loaded);
    // std::equal takes its length from the first range, so the second must be known to be long
    // enough.
    ASSERT_GE(again.size(), maskAt + 4 + dibBytes);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + std::ptrdiff_t(maskAt + 4 + dibBytes), again.begin()));
}

TEST(Channel, HostileStoredFormsAreRefused)
{
    // 259 letters and the closing zero make a stored length of 260, so 261 below is the first
    // length too many.
    CChannel channel(2, 2, std::string(259, 'n'), 1, nullptr, nullptr);
    auto bytes = store(channel);
    ASSERT_NE(load(bytes), nullptr); // the longest name that fits

    // The length follows nine 4-byte words, 36 bytes after the class record. Only this field is
    // changed, so a refusal can come from nothing else.
    const std::size_t lengthAt = 2 + 2 + 2 + std::strlen("CChannel") + 36;
    for (std::int32_t length : { 261, -1, 0x7FFFFFFF }) {
        auto bad = bytes;
        std::memcpy(bad.data() + lengthAt, &length, 4);
        EXPECT_THROW(load(bad), platform::ArchiveException) << length;
    }
    // A mask that refers back to an object read before would be owned twice.
    std::vector<std::uint8_t> twice;
    {
        platform::CArchive ar(twice);
        CChannel first(1, 1, "a", 0, nullptr, nullptr);
        auto* mask = new CDibImage;
        mask->CreateGray8(1, 1);
        first.SetMask(mask);
        // Storing the mask on its own first makes the channel's later write of it a reference back
        // to the same object.
        ar.WriteObject(mask);
        ar.WriteObject(&first);
    }
    platform::CArchive ar(std::span<const std::uint8_t>(twice.data(), twice.size()));
    // This pointer already owns the mask; a channel accepting the same object would delete it a
    // second time.
    std::unique_ptr<platform::CObject> mask(ar.ReadObject());
    EXPECT_THROW(ar.ReadObject(), platform::ArchiveException);
}
