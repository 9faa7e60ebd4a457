// Run-length coding of palette indices: runs, absolute stretches, deltas and the end codes.
#include "platform/runlength.h"

#include <algorithm>

namespace platform {

namespace {

// One row: runs of three or more equal pixels as encoded pairs, other stretches as absolute runs
// (padded to 16 bits), or as short encoded pairs when too short for an absolute run.
void encodeRow(const std::uint8_t* row, int width, bool four, std::vector<std::uint8_t>& out)
{
    auto pair = [four](int value) { return static_cast<std::uint8_t>(four ? value << 4 | value : value); };
    const int longest = four ? 252 : 255;
    int x = 0;
    while (x < width) {
        int run = 1;
        while (x + run < width && run < 255 && row[x + run] == row[x])
            ++run;
        if (run >= 3 || x + run == width) {
            out.insert(out.end(), { static_cast<std::uint8_t>(run), pair(row[x]) });
            x += run;
            continue;
        }
        // An absolute stretch lasts until a run of three begins.
        int length = 0;
        while (x + length < width && length < longest) {
            int ahead = x + length;
            if (ahead + 2 < width && row[ahead] == row[ahead + 1] && row[ahead] == row[ahead + 2])
                break;
            ++length;
        }
        if (length < 3 && four) {
            // One or two pixels fit one encoded pair of alternating nibbles.
            int second = length == 2 ? row[x + 1] : 0;
            out.insert(
                out.end(), { static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(row[x] << 4 | second) });
        } else if (length < 3) {
            for (int i = 0; i < length; ++i)
                out.insert(out.end(), { 1, row[x + i] });
        } else {
            out.insert(out.end(), { 0, static_cast<std::uint8_t>(length) });
            int bytes = four ? (length + 1) / 2 : length;
            for (int i = 0; i < bytes; ++i) {
                if (!four) {
                    out.push_back(row[x + i]);
                    continue;
                }
                int low = 2 * i + 1 < length ? row[x + 2 * i + 1] : 0;
                out.push_back(static_cast<std::uint8_t>(row[x + 2 * i] << 4 | low));
            }
            if (bytes & 1)
                out.push_back(0);
        }
        x += length;
    }
}

} // namespace

void EncodeRle(const std::uint8_t* indices, int width, int height, bool four, std::vector<std::uint8_t>& out)
{
    for (int y = 0; y < height; ++y) {
        encodeRow(indices + static_cast<std::size_t>(y) * width, width, four, out);
        out.insert(out.end(), { 0, static_cast<std::uint8_t>(y + 1 == height ? 1 : 0) });
    }
}

bool DecodeRle(const std::uint8_t* data, std::size_t size, bool four, int width, int height, std::uint8_t* indices)
{
    // x stops at the row's end: pixels past it are dropped, and runs that go on and on along one
    // row must neither overflow it nor cost a step each.
    int x = 0, y = 0;
    auto put = [&](int value) {
        if (indices)
            indices[static_cast<std::size_t>(y) * width + x] = static_cast<std::uint8_t>(value);
        ++x;
    };
    std::size_t p = 0;
    while (p + 1 < size && y < height) {
        int count = data[p], value = data[p + 1];
        p += 2;
        if (count > 0) {
            for (int i = 0; i < count && x < width; ++i)
                put(four ? ((i & 1) ? value & 0x0F : value >> 4) : value);
            continue;
        }
        if (value == 0) {
            x = 0;
            ++y;
        } else if (value == 1) {
            return true;
        } else if (value == 2) {
            if (p + 1 >= size)
                break;
            x = std::min(x + data[p], width);
            y += data[p + 1];
            p += 2;
        } else {
            std::size_t bytes = four ? (value + 1) / 2 : value;
            if (size - p < bytes)
                break;
            for (int i = 0; i < value && x < width; ++i)
                put(four ? ((i & 1) ? data[p + i / 2] & 0x0F : data[p + i / 2] >> 4) : data[p + i]);
            p += bytes + (bytes & 1);
        }
    }
    // Without an end-of-bitmap code the data is whole only if it closed every row, or filled
    // the last one.
    return y >= height || (y == height - 1 && x >= width);
}

} // namespace platform
