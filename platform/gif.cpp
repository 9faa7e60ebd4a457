// GIF reader and writer with their own LZW decoder and encoder, shared by both programs.
#include "platform/gif.h"

#include "platform/codecdib.h"
#include "platform/files.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

namespace {

// Turns a whole GIF file into a DIB and back. Reading walks the blocks to the first image, picks a
// DIB depth from the colour table in force, then lets DecodeLzw pull codes from CodeReader and
// push colour indices through RowWriter into the rows. Writing collects the file in one byte
// vector, with EncodeLzw feeding CodeWriter, whose Finish must follow the last code. Decoder and
// encoder keep separate tables but must widen codes at the same point of the stream, and the
// interlaced row orders of RowWriter and RowOrder must agree.
constexpr int kMaxCodes = 4096;
constexpr int kMaxCodeBits = 12;
// A prime above the 4096 possible codes, so that a good part of the slots stays empty even when
// the code table is full.
constexpr int kHashSlots = 5003;

std::uint16_t Le16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// Codes read least significant bit first from the data sub-blocks of one image.
class CodeReader {
public:
    CodeReader(std::span<const std::uint8_t> data, std::size_t pos) : data_(data), pos_(pos) {}

    // Loads bytes above the bits already held until the code is complete. With 5 bits held and 9
    // wanted, one byte makes 13, of which 4 stay for the next call. At most 11 + 8 bits are held
    // for 12-bit codes, so 32 bits suffice.
    bool Read(int bits, int& code)
    {
        while (held_ < bits) {
            if (blockLeft_ == 0) {
                if (pos_ >= data_.size())
                    return false;
                blockLeft_ = data_[pos_++];
                // A zero length is the terminator, and a sub-block longer than the data left is
                // refused before its first byte is used.
                if (blockLeft_ == 0 || data_.size() - pos_ < blockLeft_)
                    return false;
            }
            buffer_ |= static_cast<std::uint32_t>(data_[pos_++]) << held_;
            held_ += 8;
            --blockLeft_;
        }
        code = static_cast<int>(buffer_ & ((1u << bits) - 1));
        buffer_ >>= bits;
        held_ -= bits;
        return true;
    }

private:
    std::span<const std::uint8_t> data_;
    std::size_t pos_;
    std::size_t blockLeft_ = 0;
    std::uint32_t buffer_ = 0;
    int held_ = 0;
};

// Where decoded pixels go: rows from the top, in the interlaced pass order when asked.
class RowWriter {
public:
    // Looks up row 0 at once, so the picture needs at least one row, and the DIB must stay locked
    // for as long as the writer is used.
    RowWriter(BITMAPINFOHEADER* header, bool interlaced, ContinueFlag continueFlag)
        : header_(header), width_(header->biWidth), height_(header->biHeight), bitCount_(header->biBitCount),
          interlaced_(interlaced), continueFlag_(continueFlag)
    {
        row_ = CodecDibRow(header_, 0);
    }

    bool Complete() const { return complete_; }
    bool Abandoned() const { return abandoned_; }

    void Put(int value)
    {
        switch (bitCount_) {
        case 1:
            // Bits are set here but not cleared, so the row must hold zeros beforehand. Pixel 10
            // goes to byte 1 with mask 0x80 >> 2 = 0x20.
            if (value & 1)
                row_[x_ >> 3] |= static_cast<std::uint8_t>(0x80 >> (x_ & 7));
            break;
        case 4:
            // The even pixel comes first and replaces the whole byte, which clears the low half
            // for the odd pixel to be ORed in.
            if (x_ & 1)
                row_[x_ >> 1] |= static_cast<std::uint8_t>(value & 0x0F);
            else
                row_[x_ >> 1] = static_cast<std::uint8_t>((value & 0x0F) << 4);
            break;
        default:
            row_[x_] = static_cast<std::uint8_t>(value);
            break;
        }
        if (++x_ == width_)
            NextRow();
    }

private:
    // Moves to the next row in file order or sets one of the two end flags. After either flag Put
    // must not be called again, because row_ still points at the row just filled.
    void NextRow()
    {
        x_ = 0;
        // Slot 0 serves plain pictures, slots 1 to 4 the interlaced passes, which is why pass_
        // starts at 1.
        static constexpr int kStep[5] = { 1, 8, 8, 4, 2 };
        static constexpr int kFirstRow[5] = { 0, 0, 4, 2, 1 };
        y_ += kStep[interlaced_ ? pass_ : 0];
        if (interlaced_) {
            // A loop, since a low picture has passes without rows: at height 3, row 0 leads to 8,
            // then 4, then 2, the first that exists.
            while (y_ >= height_ && pass_ < 4) {
                ++pass_;
                y_ = kFirstRow[pass_];
            }
        }
        if (y_ >= height_) {
            complete_ = true;
            return;
        }
        // Asked once per row and after the completion test, so a picture whose last pixel has
        // arrived still counts as decoded.
        if (continueFlag_.Stopped()) {
            abandoned_ = true;
            return;
        }
        row_ = CodecDibRow(header_, y_);
    }

    BITMAPINFOHEADER* header_;
    int width_, height_, bitCount_;
    bool interlaced_;
    ContinueFlag continueFlag_;
    int pass_ = 1;
    int x_ = 0, y_ = 0;
    std::uint8_t* row_;
    bool complete_ = false;
    bool abandoned_ = false;
};

// A table code stands for the string of its prefix code followed by its suffix byte. The arrays
// start unfilled, as an entry is written before a code may name it. The stack has one place more
// than there are codes, for the literal pushed after the prefix walk.
struct DecoderTables {
    std::array<std::uint16_t, kMaxCodes> prefix;
    std::array<std::uint8_t, kMaxCodes> suffix;
    std::array<std::uint8_t, kMaxCodes + 1> stack;
};

// Decodes the LZW data into the rows; true only when every pixel came from the data. An end code
// before the last pixel, data that runs out and codes that name nothing all fail, since the
// picture would otherwise show pixels the file never held. What follows the last pixel (the end
// code, the block terminator, the trailer) is not looked at: many files in use lack one of them.
bool DecodeLzw(CodeReader& codes, int minimumCodeSize, RowWriter& rows, DecoderTables& t)
{
    // A minimum code size of 8 gives clear 256, end 257, first table code 258 and codes of 9 bits
    // to begin with.
    const int clear = 1 << minimumCodeSize;
    const int end = clear + 1;
    int codeSize = minimumCodeSize + 1;
    int next = clear + 2;
    int limit = 1 << codeSize;
    int previous = 0;
    int depth = 0;

    // Pushes the string of a table code (or a literal) and returns its first byte; -1 for a
    // literal beyond any colour index (possible with minimum code sizes above 8).
    auto pushString = [&](int code) -> int {
        // The walk runs from the end of the string to its start, so the bytes are stacked in
        // reverse and popping them restores the pixel order.
        while (code >= clear) {
            if (depth >= kMaxCodes)
                return -1;
            t.stack[depth++] = t.suffix[code];
            code = t.prefix[code];
        }
        if (code > 0xFF)
            return -1;
        t.stack[depth++] = static_cast<std::uint8_t>(code);
        return code;
    };
    auto firstByte = [&](int code) {
        for (int guard = 0; code >= clear && guard < kMaxCodes; ++guard)
            code = t.prefix[code];
        return code & 0xFF;
    };
    // Adds the previous string plus one byte. Using up the last code of a width widens the next
    // read: with minimum size 2, codes 6 and 7 are added at 3 bits, next becomes 8 and reading
    // goes on at 4 bits. At 12 bits the limit stays 4096, so next < limit doubles as the test for
    // a free entry.
    auto addEntry = [&](int suffix) {
        t.prefix[next] = static_cast<std::uint16_t>(previous);
        t.suffix[next] = static_cast<std::uint8_t>(suffix);
        ++next;
        if (next == limit && codeSize < kMaxCodeBits) {
            limit <<= 1;
            ++codeSize;
        }
    };

    int code = 0;
    if (!codes.Read(codeSize, code))
        return false;
    // The start of the data counts as just after a clear code (encoders that leave out the leading
    // clear code mean exactly that): the first code is a literal and adds no table entry.
    bool afterClear = true;
    while (code != end) {
        if (code == clear) {
            codeSize = minimumCodeSize + 1;
            next = clear + 2;
            limit = 1 << codeSize;
            afterClear = true;
            if (!codes.Read(codeSize, code))
                return false;
            continue;
        }
        if (afterClear) {
            if (code >= clear || pushString(code) < 0)
                return false;
            afterClear = false;
        } else if (code < next) {
            int first = pushString(code);
            if (first < 0)
                return false;
            // A full table is kept as it is until the encoder sends a clear code.
            if (next < limit)
                addEntry(first);
        } else if (code == next && next < limit) {
            // The code names the entry about to be made, whose last byte is the first byte of the
            // previous string. Pixels 1 1 1 can arrive as codes 1 and 6: entry 6 becomes 1
            // followed by 1, and must be added before it is pushed.
            addEntry(firstByte(previous));
            if (pushString(code) < 0)
                return false;
        } else {
            return false;
        }
        previous = code;
        // Empties the stack before the next code, which pushString needs because it counts depth
        // from 0.
        while (depth > 0) {
            rows.Put(t.stack[--depth]);
            if (rows.Complete())
                return true;
            if (rows.Abandoned())
                return false;
        }
        if (!codes.Read(codeSize, code))
            return false;
    }
    return rows.Complete();
}

// Copies the collected palette into the DIB's colour table, as many entries as the table holds.
void CopyGifPalette(BITMAPINFOHEADER* header, const PALETTEENTRY* palette)
{
    // Fills 2^biBitCount entries whatever the file's table size, so both arrays need that room: an
    // 8-colour file goes into a 4-bit DIB, and 16 entries are copied.
    int entries = 1 << header->biBitCount;
    auto* table = reinterpret_cast<RGBQUAD*>(reinterpret_cast<std::uint8_t*>(header) + header->biSize);
    for (int i = 0; i < entries; ++i)
        table[i] = RGBQUAD { palette[i].peBlue, palette[i].peGreen, palette[i].peRed, 0 };
}

} // namespace

// Judges by a single block: the one right after the screen header and global colour table must be
// an application extension with an 11-byte identifier. The images are not counted.
bool IsAnimatedGif(const char* path)
{
    if (!path)
        return false;
    std::optional<std::string> file = ReadFileBytes(path);
    if (!file || file->size() < 13 || std::memcmp(file->data(), "GIF", 3) != 0)
        return false;
    const auto* data = reinterpret_cast<const std::uint8_t*>(file->data());
    // 13 is the 6-byte signature plus the 7-byte screen descriptor. Flags of 0xF7 add a table of 3
    // * 256 bytes, so the block is then expected at 781.
    std::size_t pos = 13;
    if (data[10] & 0x80)
        pos += 3 * (std::size_t(1) << ((data[10] & 7) + 1));
    if (file->size() < pos || file->size() - pos < 10)
        return false;
    return data[pos] == '!' && data[pos + 1] == 0xFF && data[pos + 2] == 0x0B;
}

// The caller owns the returned block. transparentIndex and transparency are set on success alone,
// while interlace, comment and transparentColour may already be written when null comes back.
// comment needs room for 256 bytes and stays untouched when no comment block precedes the image.
HGLOBAL ReadGifFile(const char* path, int* transparentIndex, int* transparency, ContinueFlag continueFlag,
    int* interlace, char* comment, COLORREF* transparentColour)
{
    if (!path)
        return nullptr;
    std::optional<std::string> file = ReadFileBytes(path);
    if (!file)
        return nullptr;
    const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(file->data()), file->size());
    if (data.size() < 6 || std::memcmp(data.data(), "GIF", 3) != 0)
        return nullptr;
    std::size_t pos = 6;
    if (data.size() - pos < 7)
        return nullptr;
    const std::uint8_t* screen = data.data() + pos;
    pos += 7;

    PALETTEENTRY palette[256] = {};
    int tableEntries = 0;
    int bits = 0;
    // A second table overwrites the first from entry 0 on, and bits and tableEntries then describe
    // the second, so an image's own table decides the DIB depth.
    auto readTable = [&](int sizeField) {
        int entries = 1 << (sizeField + 1);
        if (data.size() - pos < static_cast<std::size_t>(3 * entries))
            return false;
        for (int i = 0; i < entries; ++i, pos += 3)
            palette[i] = PALETTEENTRY { data[pos], data[pos + 1], data[pos + 2], 0 };
        tableEntries = entries;
        bits = sizeField + 1;
        return true;
    };
    if ((screen[4] & 0x80) && !readTable(screen[4] & 7))
        return nullptr;

    int transparentFlag = 0, fileTransparentIndex = -1;
    const std::uint8_t* descriptor = nullptr;
    while (!descriptor) {
        // Ten bytes cover the image descriptor and the fixed offsets read below, so the branches
        // can look at block without a length test of their own.
        if (data.size() - pos < 10)
            return nullptr;
        const std::uint8_t* block = data.data() + pos;
        if (block[0] == ',') {
            descriptor = block;
            pos += 10;
        } else if (block[0] == '!' && block[1] == 0xF9 && block[2] == 0x04) {
            // The last control block before the image wins. Its 8 bytes are introducer, label,
            // length, four data bytes and terminator.
            transparentFlag = block[3] & 1;
            fileTransparentIndex = block[6];
            pos += 8;
        } else if (block[0] == '!' && block[1] == 0xFE && comment) {
            std::size_t n = block[2];
            pos += 3;
            if (data.size() - pos < n)
                return nullptr;
            // Just the first sub-block is kept, at most 255 bytes plus the closing zero; the rest
            // are stepped over, and a later comment block replaces the text.
            std::memcpy(comment, data.data() + pos, n);
            comment[n] = '\0';
            pos += n;
            // An empty first sub-block is already the comment's terminator.
            while (n != 0) {
                if (pos >= data.size())
                    return nullptr;
                n = data[pos++];
                if (data.size() - pos < n)
                    return nullptr;
                pos += n;
            }
        } else if (block[0] == '!') {
            pos += 2;
            for (;;) {
                if (pos >= data.size())
                    return nullptr;
                std::size_t n = data[pos++];
                if (n == 0)
                    break;
                // Cut to the data left so that pos cannot pass the end; the test at the top of the
                // loop then ends the read.
                pos += std::min(n, data.size() - pos);
            }
        } else {
            return nullptr;
        }
    }

    if ((descriptor[9] & 0x80) && !readTable(descriptor[9] & 7))
        return nullptr;
    bool interlaced = (descriptor[9] & 0x40) != 0;
    if (interlace)
        *interlace = interlaced ? 1 : 0;
    int width = Le16(descriptor + 5), height = Le16(descriptor + 7);
    if (width == 0 || height == 0 || std::int64_t(width) * height > kMaxPicturePixels)
        return nullptr;

    if (pos >= data.size())
        return nullptr;
    int minimumCodeSize = data[pos++];
    // Up to 11 bits, so that the first codes (of minimum + 1 bits) still fit the 12-bit limit.
    if (minimumCodeSize < 2 || minimumCodeSize > 11)
        return nullptr;
    // One code of at least minimumCodeSize + 1 bits stands for at most kMaxCodes pixels, so the
    // data left bounds the pixels it can fill; a header far beyond that is not worth the memory.
    if (std::int64_t(width) * height > std::int64_t(data.size() - pos) * 8 / (minimumCodeSize + 1) * kMaxCodes)
        return nullptr;

    // DIBs here have 1, 4 or 8 bits, so table sizes in between round up: 3 bits give 4, 5 bits
    // give 8. Without a colour table 8 bits hold whatever index the codes carry.
    int depth = bits == 0 ? 8 : bits == 1 ? 1 : bits <= 4 ? 4 : 8;
    HGLOBAL dib = NewCodecDib(width, height, depth);
    if (!dib)
        return nullptr;
    int resultIndex = -1;
    bool decoded = false;
    {
        // The inner scope ends the lock's life before the block is freed or handed to the caller.
        GlobalLockGuard lock(dib);
        std::unique_ptr<DecoderTables> tables(new (std::nothrow) DecoderTables);
        if (lock && tables) {
            auto* header = static_cast<BITMAPINFOHEADER*>(lock.data());
            // An index outside the table leaves resultIndex at -1, although transparency still
            // reports the file's flag.
            for (int i = 0; i < tableEntries; ++i)
                if (transparentFlag && i == fileTransparentIndex) {
                    resultIndex = i;
                    if (transparentColour)
                        *transparentColour = RGB(palette[i].peRed, palette[i].peGreen, palette[i].peBlue);
                }
            CopyGifPalette(header, palette);
            CodeReader codes(data, pos);
            RowWriter rows(header, interlaced, continueFlag);
            decoded = DecodeLzw(codes, minimumCodeSize, rows, *tables);
        }
    }
    if (!decoded) {
        GlobalFree(dib);
        return nullptr;
    }
    if (transparentIndex)
        *transparentIndex = resultIndex;
    if (transparency)
        *transparency = transparentFlag;
    return dib;
}

namespace {

// Packs codes least significant bit first and cuts the bytes into data sub-blocks.
class CodeWriter {
public:
    explicit CodeWriter(std::vector<std::uint8_t>& out) : out_(out) {}

    // At most 7 bits wait between calls, so a 12-bit code makes 19 and adds no more than two
    // bytes. Starting from 253 pending bytes that gives 255, which still fits the single length
    // byte of FlushWholeBytes.
    void Put(int code, int bits)
    {
        // 254 whole bytes or more go out as one sub-block before the next code is placed.
        if (pending_.size() >= 254)
            FlushWholeBytes();
        held_ |= static_cast<std::uint32_t>(code) << heldBits_;
        heldBits_ += bits;
        while (heldBits_ >= 8) {
            pending_.push_back(static_cast<std::uint8_t>(held_ & 0xFF));
            held_ >>= 8;
            heldBits_ -= 8;
        }
    }

    // The pending bytes as sub-blocks of at most 255 bytes, then the 0 length byte.
    void Finish()
    {
        if (heldBits_ > 0)
            pending_.push_back(static_cast<std::uint8_t>(held_ & 0xFF));
        // The partial byte can bring 255 pending bytes to 256, which must go out as 255 and 1.
        for (std::size_t at = 0; at < pending_.size(); at += 255) {
            std::size_t n = std::min<std::size_t>(255, pending_.size() - at);
            out_.push_back(static_cast<std::uint8_t>(n));
            out_.insert(out_.end(), pending_.begin() + at, pending_.begin() + at + n);
        }
        pending_.clear();
        held_ = 0;
        heldBits_ = 0;
        out_.push_back(0);
    }

private:
    void FlushWholeBytes()
    {
        out_.push_back(static_cast<std::uint8_t>(pending_.size()));
        out_.insert(out_.end(), pending_.begin(), pending_.end());
        pending_.clear();
    }

    std::vector<std::uint8_t>& out_;
    std::vector<std::uint8_t> pending_; // whole bytes
    std::uint32_t held_ = 0;            // bits of the partial byte
    int heldBits_ = 0;
};

// Remembers that code stands for prefix followed by suffix. 0 can mark an empty slot because
// assigned codes start at clear + 2, which is 6 or more.
struct HashSlot {
    std::uint16_t prefix;
    std::uint16_t code; // 0: empty
    std::uint8_t suffix;
};

// Rows from the top in the order they are stored in the file.
std::vector<int> RowOrder(int height, bool interlaced)
{
    std::vector<int> rows;
    rows.reserve(height);
    if (!interlaced) {
        for (int y = 0; y < height; ++y)
            rows.push_back(y);
        return rows;
    }
    // The passes match RowWriter::NextRow: height 10 gives 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
    static constexpr int kFirst[4] = { 0, 4, 2, 1 }, kStep[4] = { 8, 8, 4, 2 };
    for (int pass = 0; pass < 4; ++pass)
        for (int y = kFirst[pass]; y < height; y += kStep[pass])
            rows.push_back(y);
    return rows;
}

// prefix holds the code of the longest remembered string that ends at the current pixel. When that
// string plus the next pixel is unknown, its code goes out, the longer string gets a number and
// the pixel starts a new string. Fails just when the table cannot be allocated; the caller still
// has to call Finish.
bool EncodeLzw(BITMAPINFOHEADER* header, int minimumCodeSize, bool interlaced, CodeWriter& codes)
{
    std::unique_ptr<HashSlot[]> table(new (std::nothrow) HashSlot[kHashSlots]());
    if (!table)
        return false;
    const int clear = 1 << minimumCodeSize;
    const int end = clear + 1;
    int codeSize = minimumCodeSize + 1;
    int next = clear + 2;
    int limit = 1 << codeSize;
    codes.Put(clear, codeSize);

    const int width = header->biWidth, bitCount = header->biBitCount;
    bool first = true;
    int prefix = 0;
    for (int y : RowOrder(header->biHeight, interlaced)) {
        const std::uint8_t* row = CodecDibRow(header, y);
        for (int x = 0; x < width; ++x) {
            int c = bitCount == 8 ? row[x]
                : bitCount == 4     ? (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F
                                    : (row[x >> 3] >> (7 - (x & 7))) & 1;
            if (first) {
                prefix = c;
                first = false;
                continue;
            }
            int h = (prefix ^ (c << 5)) % kHashSlots;
            bool found = false, free = false;
            // Probing is bounded: a string whose probes find no room is simply not remembered.
            for (int step = 1, probes = 0; probes < kHashSlots; step += 2, ++probes) {
                const HashSlot& slot = table[h];
                if (slot.code == 0) {
                    free = true;
                    break;
                }
                if (slot.prefix == prefix && slot.suffix == c) {
                    prefix = slot.code;
                    found = true;
                    break;
                }
                // The growing odd steps put the probes 1, 4, 9 and so on past the first slot,
                // which keeps strings with neighbouring hashes from piling up.
                h = (h + step) % kHashSlots;
            }
            if (found)
                continue;
            codes.Put(prefix, codeSize);
            int assigned = next;
            if (next <= kMaxCodes - 1) {
                if (free)
                    table[h] = HashSlot { static_cast<std::uint16_t>(prefix), static_cast<std::uint16_t>(next),
                        static_cast<std::uint8_t>(c) };
                // The number is used up even if no slot was free, because the decoder adds its
                // entry regardless; otherwise later codes would name different strings on the two
                // sides.
                ++next;
            }
            // The decoder makes each entry one code later than this side, so the width grows once
            // limit itself is assigned, not limit - 1. With minimum size 2, the third code after
            // the clear assigns 8, and the fourth is the first with 4 bits.
            if (assigned == limit) {
                if (codeSize == kMaxCodeBits) {
                    // After 4095 is assigned next stays at 4096, so the following code brings the
                    // clear code, still at 12 bits. Table, width and numbering must restart
                    // together, as they do in DecodeLzw.
                    codes.Put(clear, codeSize);
                    std::fill(table.get(), table.get() + kHashSlots, HashSlot {});
                    codeSize = minimumCodeSize + 1;
                    next = clear + 2;
                    limit = 1 << codeSize;
                } else {
                    ++codeSize;
                    limit <<= 1;
                }
            }
            prefix = c;
        }
    }
    // The string matched up to the last pixel has not been sent yet.
    codes.Put(prefix, codeSize);
    codes.Put(end, codeSize);
    return true;
}

} // namespace

// Returns 1 on success and 0 otherwise. The file is built in memory and written in the last step,
// so a refusal before that leaves the target untouched. A transparent colour missing from the
// table is dropped without failing.
int WriteGifFile(const char* path, HGLOBAL dib, int interlace, int transparency, COLORREF transparentColour,
    const char* comment)
{
    if (!path || !dib)
        return 0;
    GlobalLockGuard lock(dib);
    if (!lock)
        return 0;
    auto* header = static_cast<BITMAPINFOHEADER*>(lock.data());
    if (!IsPlainCodecDib(header, GlobalSize(dib)))
        return 0;
    int bits = header->biBitCount;
    if (bits != 1 && bits != 4 && bits != 8)
        return 0;
    const int colours = 1 << bits;

    // Comment and control extensions belong to GIF89a, so the older signature is kept for files
    // that ask for neither.
    const char* signature = (transparency || comment) ? "GIF89a" : "GIF87a";
    std::vector<std::uint8_t> out(signature, signature + 6);
    auto put16 = [&](int v) {
        out.push_back(static_cast<std::uint8_t>(v & 0xFF));
        out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
    };
    put16(header->biWidth);
    put16(header->biHeight);
    // Global table present, colour resolution and table size, the latter two stored as bits - 1: a
    // 4-bit picture gives 0x80 + 0x30 + 3 = 0xB3.
    out.push_back(static_cast<std::uint8_t>(0x80 | ((bits - 1) << 4) | (bits - 1)));
    out.push_back(0);
    out.push_back(0);

    // Entries past a short colour table are written black.
    int tableEntries = std::min<int>(CodecDibColors(header), colours);
    const auto* table = reinterpret_cast<const RGBQUAD*>(lock.bytes() + header->biSize);
    int transparentIndex = -1;
    for (int i = 0; i < colours; ++i) {
        RGBQUAD q = i < tableEntries ? table[i] : RGBQUAD {};
        out.push_back(q.rgbRed);
        out.push_back(q.rgbGreen);
        out.push_back(q.rgbBlue);
        // The first match wins, and the black filler entries take part in the search.
        if (transparency && transparentIndex < 0 && RGB(q.rgbRed, q.rgbGreen, q.rgbBlue) == transparentColour)
            transparentIndex = i;
    }

    std::size_t commentLength = comment ? std::strlen(comment) : 0;
    // The text goes out as one sub-block, whose length must fit a byte; an empty text or one of
    // 240 bytes or more is left out and the picture is still written.
    if (commentLength > 0 && commentLength < 240) {
        out.push_back('!');
        out.push_back(0xFE);
        out.push_back(static_cast<std::uint8_t>(commentLength));
        out.insert(out.end(), comment, comment + commentLength);
        out.push_back(0);
    }
    if (transparency && transparentIndex >= 0) {
        const std::uint8_t control[8] = { '!', 0xF9, 4, 1, 0, 0, static_cast<std::uint8_t>(transparentIndex), 0 };
        out.insert(out.end(), control, control + 8);
    }

    out.push_back(',');
    put16(0);
    put16(0);
    put16(header->biWidth);
    put16(header->biHeight);
    out.push_back(interlace ? 0x40 : 0);

    // GIF has no minimum code size below 2, so two-colour pictures also start with 3-bit codes;
    // ReadGifFile refuses smaller values.
    int minimumCodeSize = bits == 1 ? 2 : bits;
    out.push_back(static_cast<std::uint8_t>(minimumCodeSize));
    CodeWriter codes(out);
    if (!EncodeLzw(header, minimumCodeSize, interlace != 0, codes))
        return 0;
    codes.Finish();
    out.push_back(';');
    return WriteFileReplacing(path, std::string_view(reinterpret_cast<const char*>(out.data()), out.size())) ? 1 : 0;
}

} // namespace platform
