// The Exif orientation read from APP1 payloads in both byte orders, and every payload that lies
// about its structure read as upright without a read outside it.
#include "platform/exif.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// An APP1 payload with one directory of the given (tag, type, count, value) entries, its
// numbers in the byte order asked for.
struct Entry {
    std::uint16_t tag, type;
    std::uint32_t count, value;
};

std::vector<std::uint8_t> exifPayload(bool bigEndian, const std::vector<Entry>& entries, std::uint32_t directory = 8)
{
    std::vector<std::uint8_t> out { 'E', 'x', 'i', 'f', 0, 0 };
    auto put = [&](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            const int shift = bigEndian ? 8 * (bytes - 1 - i) : 8 * i;
            out.push_back(std::uint8_t(value >> shift));
        }
    };
    out.push_back(bigEndian ? 'M' : 'I');
    out.push_back(bigEndian ? 'M' : 'I');
    put(42, 2);
    put(directory, 4);
    put(std::uint32_t(entries.size()), 2);
    for (const Entry& e : entries) {
        put(e.tag, 2);
        put(e.type, 2);
        put(e.count, 4);
        // A short sits in the first two bytes of the value field.
        if (e.type == 3) {
            put(e.value, 2);
            put(0, 2);
        } else {
            put(e.value, 4);
        }
    }
    put(0, 4); // no next directory
    return out;
}

int orientationOf(const std::vector<std::uint8_t>& payload)
{
    return platform::ExifOrientation(payload.data(), payload.size());
}

} // namespace

TEST(ExifOrientation, ReadsTheTagInBothByteOrders)
{
    for (bool bigEndian : { false, true }) {
        for (int value = 1; value <= 8; ++value) {
            // Behind other tags of the directory, as cameras write it.
            const auto payload = exifPayload(
                bigEndian, { { 0x010F, 2, 4, 0 }, { 0x0112, 3, 1, std::uint32_t(value) }, { 0x011A, 5, 1, 0 } });
            EXPECT_EQ(orientationOf(payload), value) << bigEndian;
        }
    }
}

TEST(ExifOrientation, AnythingElseIsUpright)
{
    struct Case {
        const char* what;
        std::vector<std::uint8_t> payload;
    };
    auto withBytes = [](std::vector<std::uint8_t> payload, std::size_t at, std::vector<std::uint8_t> bytes) {
        std::copy(bytes.begin(), bytes.end(), payload.begin() + std::ptrdiff_t(at));
        return payload;
    };
    const auto six = exifPayload(false, { { 0x0112, 3, 1, 6 } });
    const Case cases[] = {
        { "no tag", exifPayload(false, { { 0x010F, 2, 4, 0 } }) },
        { "value 0", exifPayload(true, { { 0x0112, 3, 1, 0 } }) },
        { "value 9", exifPayload(false, { { 0x0112, 3, 1, 9 } }) },
        { "a long", exifPayload(false, { { 0x0112, 4, 1, 6 } }) },
        { "two values", exifPayload(true, { { 0x0112, 3, 2, 6 } }) },
        { "directory past the end", exifPayload(false, { { 0x0112, 3, 1, 6 } }, 0xFFFFFFF0u) },
        { "not TIFF", withBytes(six, 6, { 'I', 'M' }) },
        { "not 42", withBytes(six, 8, { 43, 0 }) },
        { "XMP", withBytes(six, 0, { 'h', 't', 't', 'p' }) },
        { "empty", {} },
    };
    for (const Case& c : cases)
        EXPECT_EQ(orientationOf(c.payload), 1) << c.what;
    EXPECT_EQ(platform::ExifOrientation(nullptr, 100), 1);
    // A directory that claims more entries than the payload holds is read up to its end.
    EXPECT_EQ(orientationOf(withBytes(six, 14, { 0xFF, 0xFF })), 6);
    EXPECT_EQ(orientationOf(withBytes(exifPayload(false, { { 0x010F, 2, 4, 0 } }), 14, { 0xFF, 0xFF })), 1);

    // Cut anywhere, the payload is read only up to its cut; the tag counts only when whole.
    for (std::size_t size = 0; size < six.size(); ++size) {
        const std::vector<std::uint8_t> cut(six.begin(), six.begin() + std::ptrdiff_t(size));
        EXPECT_EQ(orientationOf(cut), size >= 6 + 8 + 2 + 12 ? 6 : 1) << size;
    }
}
