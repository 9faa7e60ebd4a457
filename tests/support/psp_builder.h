// Paint Shop Pro files built block by block for the tests of both programs, in the old (major
// version 3) or the new layout, with plain, run-length or deflated channels.
#pragma once

#include "platform/gdi.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace pspbuild {

using Bytes = std::vector<std::uint8_t>;

// Copies the bytes as they lie in memory, so a number keeps the host's byte order and the files
// come out little-endian only on a little-endian machine.
inline void Put(Bytes& out, const void* p, std::size_t n)
{
    const auto* b = static_cast<const std::uint8_t*>(p);
    out.insert(out.end(), b, b + n);
}
// The type decides how many bytes are written, so callers cast or name it: Put<std::uint16_t>(out,
// 0) adds two bytes where a bare 0 would add four.
template <typename T> void Put(Bytes& out, T value) { Put(out, &value, sizeof value); }
inline void Append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

enum Compression : std::uint16_t { kNone = 0, kRle = 1, kLz77 = 2 };

struct Channel {
    std::uint16_t bitmapType = 0; // 0 image, 1 transparency, 2 user mask
    std::uint16_t channelType = 0; // 0 composite, 1 red, 2 green, 3 blue
    Bytes samples; // width x height, row after row
};

// Right and bottom are exclusive: LayerBlock takes right - left as the width, and each channel
// needs width x height samples to match.
struct Layer {
    std::string name = "Layer";
    std::uint8_t type = 1; // raster in the new layout
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    std::uint8_t opacity = 255, blend = 0, visible = 1;
    // Written as given, while the channel count beside it in the file is taken from the channels
    // themselves.
    std::uint16_t bitmapCount = 1;
    std::vector<Channel> channels;
};

// A picture file in either layout, built block by block.
class PspBuilder {
public:
    PspBuilder(int major, Compression compression)
        : old_(major < 4)
        , compression_(compression)
    {
        // The 32 bytes include the literal's own terminating zero: 27 characters, four written
        // zeros and that one.
        Put(file_, "Paint Shop Pro Image File\n\x1a\0\0\0\0", 32);
        Put<std::uint16_t>(file_, std::uint16_t(major));
        Put<std::uint16_t>(file_, 0);
    }

    // The old layout's initial length is the size of the block's first chunk.
    static Bytes Block(bool old, std::uint16_t id, const Bytes& contents, std::uint32_t initialLength = 0)
    {
        // Only the old layout carries two lengths, so its block header takes 14 bytes against 10
        // in the new one. An initial length of 0 stands for the whole contents.
        Bytes out = { '~', 'B', 'K', 0 };
        Put(out, id);
        if (old)
            Put(out, initialLength ? initialLength : std::uint32_t(contents.size()));
        Put(out, std::uint32_t(contents.size()));
        Append(out, contents);
        return out;
    }
    PspBuilder& Add(std::uint16_t id, const Bytes& contents, std::uint32_t initialLength = 0)
    {
        Append(file_, Block(old_, id, contents, initialLength));
        return *this;
    }

    // The default length of 38 is exactly the sum of the fields below. The new layout puts a
    // four-byte chunk size in front that counts itself, so it stores 42.
    PspBuilder& Attributes(std::int32_t width, std::int32_t height, std::uint16_t depth = 24, std::uint8_t grey = 0,
        double resolution = 72, std::uint8_t unit = 1, std::uint32_t length = 38)
    {
        width_ = width;
        Bytes chunk;
        if (!old_)
            Put<std::uint32_t>(chunk, length + 4);
        Put(chunk, width);
        Put(chunk, height);
        Put(chunk, resolution);
        Put(chunk, unit);
        Put<std::uint16_t>(chunk, compression_);
        Put(chunk, depth);
        Put<std::uint16_t>(chunk, 1);
        Put<std::uint32_t>(chunk, depth == 8 ? 256 : 1u << 24);
        Put(chunk, grey);
        Put<std::uint32_t>(chunk, 0);
        Put<std::int32_t>(chunk, 0);
        Put<std::uint16_t>(chunk, 1);
        // A length other than 38 cuts the last fields off or pads the chunk with zeros, and the
        // stored size still agrees with the bytes.
        chunk.resize(length + (old_ ? 0 : 4));
        return Add(0, chunk);
    }

    Bytes ChannelBlock(const Channel& c, int width, int height) const
    {
        Bytes data;
        if (compression_ == kNone) {
            // Rows are padded to a multiple of four: a width of 5 gives a stride of 8 and three
            // filler bytes. The filler is not zero, so a reader that takes it for pixels shows it.
            const int stride = (width + 3) / 4 * 4;
            for (int y = 0; y < height; ++y) {
                data.insert(data.end(), c.samples.begin() + y * width, c.samples.begin() + (y + 1) * width);
                data.insert(data.end(), std::size_t(stride - width), 0xEE);
            }
        } else if (compression_ == kRle) {
            // Runs where bytes repeat, literal packets elsewhere.
            for (std::size_t i = 0; i < c.samples.size();) {
                // The samples are coded as one stream, so a run may cross the end of a row. Runs
                // stop at 127 because 128 + 127 fills the count byte: five 7s become 133, 7, and a
                // lone 7 becomes 1, 7.
                std::size_t run = 1;
                while (i + run < c.samples.size() && run < 127 && c.samples[i + run] == c.samples[i])
                    ++run;
                if (run > 1) {
                    data.insert(data.end(), { std::uint8_t(128 + run), c.samples[i] });
                } else {
                    data.push_back(1);
                    data.push_back(c.samples[i]);
                }
                i += run;
            }
        } else {
            // compressBound gives the worst case; compress then sets size to what it used, and the
            // second resize drops the rest.
            uLongf size = compressBound(uLong(c.samples.size()));
            data.resize(size);
            compress(data.data(), &size, c.samples.data(), uLong(c.samples.size()));
            data.resize(size);
        }
        Bytes contents;
        if (!old_)
            Put<std::uint32_t>(contents, 16);
        Put(contents, std::uint32_t(data.size()));
        // The unpacked size leaves out row padding: a plain 5 x 2 channel stores 16 bytes of data
        // but gives 10 here.
        Put(contents, std::uint32_t(c.samples.size()));
        Put(contents, c.bitmapType);
        Put(contents, c.channelType);
        // Taken before the data is appended, so it covers the channel's header fields alone, 12
        // bytes in the old layout; Block ignores it in the new one.
        const std::uint32_t initial = std::uint32_t(contents.size());
        Append(contents, data);
        return Block(old_, 5, contents, initial);
    }

    Bytes LayerBlock(const Layer& l) const
    {
        Bytes info;
        auto rect = [&](Bytes& out) {
            for (std::int32_t v : { l.left, l.top, l.right, l.bottom })
                Put(out, v);
        };
        if (old_) {
            // The old layout's name field is always 256 bytes and keeps at least one closing zero,
            // since at most 255 are copied. The new layout stores a length and no terminator.
            char name[256] = {};
            std::memcpy(name, l.name.data(), std::min<std::size_t>(l.name.size(), 255));
            Put(info, name, 256);
        } else {
            Put<std::uint16_t>(info, std::uint16_t(l.name.size()));
            Put(info, l.name.data(), l.name.size());
        }
        Put(info, l.type);
        rect(info);
        rect(info);
        Put(info, l.opacity);
        Put(info, l.blend);
        Put(info, l.visible);
        Put<std::uint8_t>(info, 0);
        Put<std::uint8_t>(info, 0);
        info.insert(info.end(), 34, 0); // mask rectangles, linked and disabled
        Bytes contents;
        if (old_) {
            info.insert(info.end(), 43, 0);
            Put(info, l.bitmapCount);
            Put(info, std::uint16_t(l.channels.size()));
            contents = info;
        } else {
            // Both chunk sizes count their own four bytes: a layer named "Layer" has 79 bytes of
            // info and stores 83, and the second chunk is 4 + 2 + 2 = 8.
            Put(contents, std::uint32_t(info.size() + 4));
            Append(contents, info);
            Put<std::uint32_t>(contents, 8);
            Put(contents, l.bitmapCount);
            Put(contents, std::uint16_t(l.channels.size()));
        }
        const std::uint32_t initial = std::uint32_t(contents.size());
        // An empty rectangle counts as 1 x 1, so an uncompressed channel in such a layer still
        // needs one sample.
        const int width = std::max(l.right - l.left, 1), height = std::max(l.bottom - l.top, 1);
        for (const Channel& c : l.channels)
            Append(contents, ChannelBlock(c, width, height));
        return Block(old_, 4, contents, initial);
    }

    // Blocks nest by plain concatenation: the bank holds the layer blocks in the order given, and
    // each of those ends with its channel blocks.
    PspBuilder& Layers(const std::vector<Layer>& layers)
    {
        Bytes bank;
        for (const Layer& l : layers)
            Append(bank, LayerBlock(l));
        return Add(3, bank);
    }

    bool Old() const { return old_; }
    const Bytes& Data() const { return file_; }

private:
    bool old_;
    Compression compression_;
    int width_ = 0;
    Bytes file_;
};

// An RGB layer of one colour per pixel from the function.
inline Layer RgbLayer(int left, int top, int width, int height, const std::function<platform::COLORREF(int, int)>& colour)
{
    // The function gets coordinates relative to the layer's corner and is called three times for
    // each pixel, once per channel, so it must give the same colour each time.
    Layer l;
    l.left = left;
    l.top = top;
    l.right = left + width;
    l.bottom = top + height;
    for (std::uint16_t c = 1; c <= 3; ++c) {
        Channel channel { 0, c, {} };
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const platform::COLORREF v = colour(x, y);
                channel.samples.push_back(c == 1 ? platform::GetRValue(v) : c == 2 ? platform::GetGValue(v) : platform::GetBValue(v));
            }
        l.channels.push_back(channel);
    }
    return l;
}

// A composite bank holding a thumbnail (a plain composite, passed over) and a full JPEG composite.
inline Bytes CompositeBank(const Bytes& jpeg)
{
    // The 24 counts the whole chunk with its size field: 4 + 8 + 6 + 4 + 2. Both composites are
    // declared 8 x 8.
    auto attributes = [](std::uint16_t kind) {
        Bytes a;
        Put<std::uint32_t>(a, 24);
        for (std::int32_t v : { 8, 8 })
            Put(a, v);
        for (std::uint16_t v : { std::uint16_t(24), std::uint16_t(0), std::uint16_t(1) })
            Put(a, v);
        Put<std::uint32_t>(a, 0);
        Put(a, kind);
        return PspBuilder::Block(false, 17, a);
    };
    // The result is the bank's contents without a block header of its own, and its inner blocks
    // use the new layout whatever builder receives it. Both attribute blocks come first, then the
    // two data blocks in the same order.
    Bytes bank;
    Put<std::uint32_t>(bank, 8);
    Put<std::uint32_t>(bank, 2);
    Append(bank, attributes(1));
    Append(bank, attributes(0));
    Append(bank, PspBuilder::Block(false, 9, Bytes(20, 0)));
    Bytes content;
    // This size covers the 14 bytes of fields up to the JPEG stream, whose own length follows
    // separately.
    Put<std::uint32_t>(content, 14);
    Put(content, std::uint32_t(jpeg.size()));
    Put<std::uint32_t>(content, 0);
    Put<std::uint16_t>(content, 0);
    Append(content, jpeg);
    Append(bank, PspBuilder::Block(false, 18, content));
    return bank;
}

} // namespace pspbuild
