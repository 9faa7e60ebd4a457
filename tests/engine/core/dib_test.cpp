// Packed DIB functions: header forms, lying headers, creation, palettes, conversions, the BMP
// writer (read back by ImageMagick), alpha flattening and colour counting.
#include "engine/core/Dib.h"

#include "engine/core/DibImage.h"

#include "engine/core/Resample.h"
#include "engine/core/Services.h"
#include "fixtures.h"
#include "platform/msgbox.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

using namespace engine;
using namespace platform;
using enginetest::IsolatedTest;

namespace {

// A block made of the given bytes.
HGLOBAL blockOf(const std::vector<std::uint8_t>& bytes)
{
    // The block is exactly as long as the vector, so a vector cut one byte short gives a DIB block
    // cut one byte short. The tests of damaged input depend on this. The caller frees the block.
    HGLOBAL block = GlobalAlloc(GHND, bytes.size());
    GlobalLockGuard lock(block);
    std::memcpy(lock.data(), bytes.data(), bytes.size());
    return block;
}

// Appends the value's raw bytes in the machine's own order and with no padding between calls. The
// fields therefore land at their DIB offsets only on a little-endian machine, and only if each
// call names the exact field width.
template <typename T> void put(std::vector<std::uint8_t>& out, T value)
{
    auto* p = reinterpret_cast<const std::uint8_t*>(&value);
    out.insert(out.end(), p, p + sizeof value);
}

// An 8-bit DIB of a header of headerSize bytes (12, 40 or 108), a full table and zero rows.
std::vector<std::uint8_t> paletteDib(std::uint32_t headerSize, int width, int height)
{
    // The two branches differ in field width: the 12-byte core header has 16-bit sizes, the longer
    // headers have 32-bit ones. A signed height can therefore only be expressed with the longer
    // forms.
    std::vector<std::uint8_t> out;
    put<std::uint32_t>(out, headerSize);
    if (headerSize == 12) {
        put<std::uint16_t>(out, static_cast<std::uint16_t>(width));
        put<std::uint16_t>(out, static_cast<std::uint16_t>(height));
        put<std::uint16_t>(out, 1);
        put<std::uint16_t>(out, 8);
    } else {
        put<std::int32_t>(out, width);
        put<std::int32_t>(out, height);
        put<std::uint16_t>(out, 1);
        put<std::uint16_t>(out, 8);
        // Sixteen bytes are written by now. The zeros that fill the rest mean BI_RGB in the
        // compression field and, in the colour count, "the full table for this depth", which is
        // why 256 entries must follow.
        out.resize(headerSize, 0);
    }
    for (int i = 0; i < 256; ++i) {
        out.push_back(static_cast<std::uint8_t>(i)); // blue
        out.push_back(static_cast<std::uint8_t>(255 - i)); // green
        out.push_back(7); // red
        // A core header is followed by 3-byte entries, the other forms by 4-byte ones. A padding
        // byte after a core header would shift each later colour and the pixels.
        if (headerSize != 12)
            out.push_back(0);
    }
    // Rows are padded to four bytes, so a 3 x 2 picture adds 2 x 4 = 8 bytes of pixels, all index
    // 0.
    out.resize(out.size() + static_cast<std::size_t>(DibRowBytes(width, 8)) * height, 0);
    return out;
}

TEST(EngineDib, HeaderFormsAndTheirParts)
{
    // With three pixels to a row, a stride computed without padding would give 3 and not 4, so the
    // size checks below can tell the two apart.
    auto core = paletteDib(12, 3, 2);
    EXPECT_TRUE(IsDibSound(core.data(), core.size()));
    EXPECT_EQ(DibWidth(core.data()), 3);
    EXPECT_EQ(DibHeight(core.data()), 2);
    // 256 entries of three bytes. Counting four bytes to an entry would give 1024 and put the
    // pixels 256 bytes too far on.
    EXPECT_EQ(DibPaletteSize(core.data()), 768u);
    EXPECT_EQ(FindDibBits(static_cast<const void*>(core.data())) - core.data(), 12 + 768);
    // Entry 1 is stored as blue 1, green 254, red 7. The expected colour names red first, so this
    // also checks that the byte order is turned round.
    EXPECT_EQ(DibTableColor(core.data(), 1), RGB(7, 254, 1));

    HGLOBAL coreBlock = blockOf(core);
    BITMAPINFOHEADER info {};
    ASSERT_TRUE(GetDibInfoHeader(coreBlock, &info));
    EXPECT_EQ(info.biSize, 40u);
    EXPECT_EQ(info.biWidth, 3);
    EXPECT_EQ(info.biBitCount, 8);
    // The core header has no image size field, so the value must be computed: two rows of 3 pixels
    // padded to 4 bytes.
    EXPECT_EQ(info.biSizeImage, 8u);
    EXPECT_EQ(info.biClrUsed, 256u);
    HGLOBAL converted = CoreHeaderToInfo(coreBlock);
    {
        GlobalLockGuard lock(converted);
        // The converted block holds the 40-byte header and the widened table of 256 x 4 bytes and
        // nothing more. The pixel rows are not part of it, so it must not be treated as a complete
        // picture.
        EXPECT_EQ(GlobalSize(converted), 40u + 1024u);
        EXPECT_EQ(DibTableColor(lock.data(), 1), RGB(7, 254, 1));
    }
    GlobalFree(converted);
    GlobalFree(coreBlock);

    auto v4 = paletteDib(108, 5, 1);
    EXPECT_TRUE(IsDibSound(v4.data(), v4.size()));
    // The table starts after the size the header states for itself, not after a fixed 40 bytes.
    EXPECT_EQ(FindDibBits(static_cast<const void*>(v4.data())) - v4.data(), 108 + 1024);

    HGLOBAL masks = CreateDeepDib(3, 2, 16, BI_BITFIELDS);
    {
        GlobalLockGuard lock(masks);
        // For bit-field pictures the palette size covers the three 4-byte colour masks that stand
        // between header and pixels. Code that skips the palette thereby skips the masks as well.
        EXPECT_EQ(DibPaletteSize(lock.data()), 12u);
        std::uint32_t red;
        std::memcpy(&red, lock.bytes() + 40, 4);
        // Red occupies the top five of the sixteen bits. The row of 3 x 2 = 6 bytes is padded to
        // 8, as the stride check shows.
        EXPECT_EQ(red, 0xF800u);
        EXPECT_EQ(DibStride(lock.data()), 8u);
    }
    GlobalFree(masks);
    // Depths with a colour table are not made here, and run-length compression does not go with 24
    // bits. Both requests give null and leave nothing to free.
    EXPECT_EQ(CreateDeepDib(3, 2, 8, BI_RGB), nullptr);
    EXPECT_EQ(CreateDeepDib(3, 2, 24, BI_RLE8), nullptr);
}

TEST(EngineDib, CreationRoundsTheDepth)
{
    // Pairs of the depth asked for and the depth made. A depth between two supported ones goes up,
    // so 2 becomes 4 and 12 becomes 16, while 40, above the largest, falls to 4.
    const std::pair<int, unsigned> cases[]
        = { { 1, 1 }, { 2, 4 }, { 8, 8 }, { 12, 16 }, { 24, 24 }, { 32, 32 }, { 40, 4 } };
    for (auto [asked, made] : cases) {
        HGLOBAL dib = CreateEmptyDib(5, 3, asked);
        EXPECT_EQ(GetDibBitCount(dib), made) << asked;
        EXPECT_TRUE(IsDibHandleSound(dib));
        GlobalFree(dib);
    }
    EXPECT_EQ(CreateEmptyDib(0, 3, 8), nullptr);
    EXPECT_EQ(CreateEmptyDib(1 << 30, 1 << 30, 24), nullptr); // far beyond any image here

    // The arguments are depth, width, height and colour count. A count of 0 stands for the full
    // table of the depth, here 16 entries.
    HGLOBAL vga = CreateDibWithVgaTable(4, 3, 3, 0);
    {
        GlobalLockGuard lock(vga);
        EXPECT_EQ(DibNumColors(lock.data()), 16u);
        EXPECT_EQ(DibTableColor(lock.data(), 8), RGB(128, 128, 128)); // static colour 12
    }
    GlobalFree(vga);
}

TEST(EngineDib, LyingHeadersAreRefused)
{
    // The sound starting point has 40 + 1024 + 16 = 1080 bytes. It is checked first, because
    // otherwise a refusal further down could come from something other than the one change made.
    auto good = paletteDib(40, 4, 4);
    ASSERT_TRUE(IsDibSound(good.data(), good.size()));
    // Overwrites four bytes in a copy, so the cases do not affect each other. The offsets are
    // those of BITMAPINFOHEADER: 0 size, 4 width, 8 height, 16 compression, 32 colour count.
    auto with = [&](std::size_t offset, std::uint32_t value) {
        auto bytes = good;
        std::memcpy(bytes.data() + offset, &value, 4);
        return bytes;
    };
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    // Each case breaks one rule of an otherwise good picture. A negative height, which Windows
    // uses for rows stored from the top, counts as unsound here. The cut at 140 bytes leaves the
    // header and only 25 of the 256 colours.
    const Case cases[] = {
        { "rows beyond the block", std::vector<std::uint8_t>(good.begin(), good.end() - 1) },
        { "header size beyond the block", with(0, 100000) },
        { "header size too small", with(0, 20) },
        { "zero width", with(4, 0) },
        { "negative height", with(8, static_cast<std::uint32_t>(-4)) },
        { "huge width", with(4, 0x7FFFFFFF) },
        { "colour count beyond 256", with(32, 257) },
        { "colour table beyond the block", std::vector<std::uint8_t>(good.begin(), good.begin() + 140) },
        { "bit count 7",
            [&] {
                auto b = good;
                // Byte 14 is the low byte of the 16-bit depth field. A four-byte write through the
                // helper would also change the compression field that follows.
                b[14] = 7;
                return b;
            }() },
        { "run-length at 24 bits",
            [&] {
                auto b = good;
                b[14] = 24;
                // Compression 1 is BI_RLE8, which is defined for 8-bit pixels only, so the two
                // changes are wrong just in combination.
                b[16] = 1;
                return b;
            }() },
        { "unknown compression", with(16, 9) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(IsDibSound(c.bytes.data(), c.bytes.size()));
        // The functions that take a handle know the length only from the block itself, so each
        // case needs a block of its own exact size.
        HGLOBAL block = blockOf(c.bytes);
        BITMAPINFOHEADER info;
        EXPECT_FALSE(GetDibInfoHeader(block, &info));
        EXPECT_EQ(ConvertDibTo24(block), nullptr);
        // Here 0 means "no answer", so a caller must test for it before using the result as a
        // depth.
        EXPECT_EQ(MinimumDepthForColors(block), 0);
        GlobalFree(block);
    }
    // One byte less than the smallest header there is, even though the pointer leads to a good
    // picture: the length passed in is what counts.
    EXPECT_FALSE(IsDibSound(good.data(), 11));
}

TEST(EngineDib, StandardPalettes)
{
    LOGPALETTE* uniform = CreateUniformLogPalette();
    // 216 is 6 x 6 x 6: six levels for each channel, 51 apart. They run downwards from 255, so
    // entry 0 is white and entry 215 is black.
    ASSERT_EQ(uniform->palNumEntries, 216);
    EXPECT_EQ(uniform->palPalEntry[0].peRed, 255);
    EXPECT_EQ(uniform->palPalEntry[215].peBlue, 0);
    // The index is 36 x red step + 6 x green step + blue step. Entry 51 thus has steps 1, 2 and 3,
    // and its green is 255 - 2 x 51 = 153.
    EXPECT_EQ(uniform->palPalEntry[36 * 1 + 6 * 2 + 3].peGreen, 255 - 102);
    FreeIfSet(uniform);
    // The pointer is passed by reference and set to null, so freeing it a second time by mistake
    // does no harm.
    EXPECT_EQ(uniform, nullptr);

    // The argument is a depth in bits, unlike the sized variant below, which takes the number of
    // entries. Depth 0 selects the 256-entry halftone palette.
    LOGPALETTE* vga = CreateStandardLogPalette(4);
    ASSERT_EQ(vga->palNumEntries, 16);
    EXPECT_EQ(vga->palPalEntry[7].peRed, 192); // static colour 7
    EXPECT_EQ(vga->palPalEntry[8].peRed, 128); // static colour 12
    EXPECT_EQ(vga->palPalEntry[15].peBlue, 255); // white
    FreeIfSet(vga);
    LOGPALETTE* two = CreateStandardLogPalette(1);
    EXPECT_EQ(two->palNumEntries, 2);
    EXPECT_EQ(two->palPalEntry[1].peGreen, 255);
    FreeIfSet(two);
    // Asking by count gives 16 entries as well, but with other values: each channel is moved to
    // the 51-step scale. 128 lies 26 above 102 and 25 below 153, so it becomes 153, where the
    // palette by depth keeps 128.
    LOGPALETTE* sized = CreateStandardLogPaletteSized(16);
    EXPECT_EQ(sized->palNumEntries, 16);
    EXPECT_EQ(sized->palPalEntry[1].peRed, 153); // 128 nearest on the 51-step scale
    FreeIfSet(sized);
    LOGPALETTE* halftone = CreateStandardLogPalette(0);
    EXPECT_EQ(halftone->palNumEntries, 256);
    FreeIfSet(halftone);

    // A DIB with a table gets exactly its table, whatever the kind.
    HGLOBAL dib = blockOf(paletteDib(40, 2, 2));
    LOGPALETTE* out = CreateLogPalette(nullptr, 0);
    // The uniform kind and the 16 entries asked for are both overruled by the 256-entry table. The
    // record passed in is filled with the same colours as the returned palette, and it is used
    // again below.
    HPALETTE palette = CreateDibPalette(dib, out, kPaletteUniform, 16, 0);
    EXPECT_EQ(GetPaletteEntryCount(palette), 256u);
    EXPECT_EQ(out->palPalEntry[3].peBlue, 3);
    DeletePalette(palette);
    GlobalFree(dib);
    // A 24-bit DIB has no table, so now the kind decides. The uniform palette has its fixed 216
    // entries even though 256 were asked for.
    HGLOBAL wide = CreateEmptyDib(2, 2, 24);
    palette = CreateDibPalette(wide, out, kPaletteUniform, 256, 0);
    EXPECT_EQ(out->palNumEntries, 216);
    DeletePalette(palette);
    // The halftone kind does not accept a count of 7. The result is null, so there is no palette
    // to delete.
    EXPECT_EQ(CreateDibPalette(wide, out, kPaletteHalftone, 7, 0), nullptr);
    GlobalFree(wide);
    FreeIfSet(out);
}

TEST(EngineDib, ColourTablesAndRemapping)
{
    // Depth 8, 4 x 1 pixels and a table of only four colours. Each pixel gets a different index,
    // so each table entry is used once.
    HGLOBAL dib = CreateDibWithVgaTable(8, 4, 1, 4);
    {
        GlobalLockGuard lock(dib);
        for (int x = 0; x < 4; ++x)
            SetDibPixel(lock.data(), x, 0, static_cast<COLORREF>(x));
    }
    // Same count: in place. The table of this DIB is black, maroon, green, olive.
    HPALETTE four = CreateVga16Palette();
    four->entries.resize(4);
    // The palette now reads olive, maroon, green, black. Writing it as the table changes the
    // colours shown while the pixel indices stay as they are.
    std::swap(four->entries[0], four->entries[3]);
    EXPECT_EQ(SetDibColorTable(dib, four), dib);
    HPALETTE greys = new PaletteObject { { { 0, 0, 0, 0 }, { 255, 255, 255, 0 } } };
    // Remapping may hand back the DIB it was given when the entry counts agree. Only because the
    // handle is known to differ here may both be freed at the end.
    HGLOBAL remapped = RemapDibToPalette(dib, greys);
    ASSERT_NE(remapped, nullptr);
    ASSERT_NE(remapped, dib); // two entries against four: a new DIB
    {
        GlobalLockGuard lock(remapped);
        EXPECT_EQ(DibNumColors(lock.data()), 2u);
        // olive(128,128,0) and maroon are nearer black; every pixel maps to 0 here.
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(GetDibPixel(lock.data(), x, 0), 0) << x;
    }
    GlobalFree(remapped);
    DeletePalette(four);
    DeletePalette(greys);
    GlobalFree(dib);
}

TEST(EngineDib, ConversionsBetweenDepths)
{
    // Nine pixels need a second byte in each row. The two pixels set, (0, 0) and (8, 1), lie in
    // different rows and in different bytes.
    HGLOBAL mono = CreateDibWithVgaTable(1, 9, 2, 2);
    {
        GlobalLockGuard lock(mono);
        SetDibPixel(lock.data(), 0, 0, 1);
        SetDibPixel(lock.data(), 8, 1, 1);
        EXPECT_EQ(FindDibBits(lock.data())[4], 0x80); // top row is stored last: bit 7 of its first byte
    }
    HGLOBAL wide = ConvertDibTo24(mono);
    ASSERT_NE(wide, nullptr);
    {
        GlobalLockGuard lock(wide);
        EXPECT_EQ(GetDibPixel(lock.data(), 0, 0), static_cast<long>(RGB(128, 0, 0))); // table entry 1
        EXPECT_EQ(GetDibPixel(lock.data(), 1, 0), 0);
        EXPECT_EQ(GetDibPixel(lock.data(), 8, 1), static_cast<long>(RGB(128, 0, 0)));
    }
    // A picture that already has 24 bits gives null and not a copy. A caller must not take this
    // for a lack of memory, and still owns the picture it passed in.
    EXPECT_EQ(ConvertDibTo24(wide), nullptr);
    HGLOBAL swapped = SwapRedBlue(wide);
    {
        GlobalLockGuard lock(swapped);
        EXPECT_EQ(GetDibPixel(lock.data(), 0, 0), static_cast<long>(RGB(0, 0, 128)));
    }
    // Back down to 4 bits with the 16-colour palette: the nearest entries.
    HGLOBAL reduced = ReduceDibDepth(swapped, 4, kPaletteHalftone, 0, nullptr);
    ASSERT_NE(reduced, nullptr);
    {
        GlobalLockGuard lock(reduced);
        EXPECT_EQ(DibBitCount(lock.data()), 4u);
        // The pixel is looked up through the table instead of being compared with a fixed index.
        // The check therefore holds whatever the order of the 16 entries.
        EXPECT_EQ(DibTableColor(lock.data(), static_cast<unsigned>(GetDibPixel(lock.data(), 0, 0))), RGB(0, 0, 128));
    }
    HGLOBAL recoloured = RecolorPaletteDib(mono, 1, kPaletteUniform, 0);
    {
        GlobalLockGuard lock(recoloured);
        EXPECT_EQ(GetDibPixel(lock.data(), 0, 0), 0); // maroon is nearer black than white
    }
    // The conversions returned separate blocks and left their source alone, so each of the five
    // handles is freed once.
    for (HGLOBAL h : { mono, wide, swapped, reduced, recoloured })
        GlobalFree(h);
}

TEST(EngineDib, MappingToAPaletteGivesTheNearestEntryFirstOfEquals)
{
    // Palettes of every shape: spread out, clustered in one corner (each colour then has many
    // candidates) and with repeated entries (ties go to the first).
    std::uint32_t seed = 7;
    // A small generator with a fixed start, so that a failing pixel comes back on the next run.
    // The top byte is used because the low bits of such a generator repeat after a short period.
    auto next = [&] { return seed = seed * 1664525u + 1013904223u, std::uint8_t(seed >> 24); };
    std::vector<std::vector<PALETTEENTRY>> palettes(3);
    for (int i = 0; i < 256; ++i) {
        palettes[0].push_back({ next(), next(), next(), 0 });
        // Dividing by 8 leaves channels of 0 to 31, a dark corner of the colour cube. For a bright
        // pixel, many of these entries are almost equally far away.
        palettes[1].push_back({ std::uint8_t(next() / 8), std::uint8_t(next() / 8), std::uint8_t(next() / 8), 0 });
    }
    // Within each group of ten the second five repeat the first five: entries 0 and 5 are both (0,
    // 0, 128). That gives 20 colours, each twice, so the later copy must never be chosen.
    for (int i = 0; i < 40; ++i)
        palettes[2].push_back({ std::uint8_t(i / 10 * 85), std::uint8_t(i % 5 * 60), 128, 0 });
    constexpr int kSide = 96;
    HGLOBAL dib = CreateEmptyDib(kSide, kSide, 24);
    {
        GlobalLockGuard lock(dib);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                SetDibPixel(lock.data(), x, y, RGB(next(), next(), next()));
        // The two extreme corners are set by hand, because random pixels would hardly hit them.
        // White is also far outside the clustered palette.
        SetDibPixel(lock.data(), 0, 0, RGB(255, 255, 255));
        SetDibPixel(lock.data(), 1, 0, RGB(0, 0, 0));
    }
    for (const auto& entries : palettes) {
        HPALETTE palette = new PaletteObject { entries };
        HGLOBAL mapped = MapDibToPalette(dib, palette, 8);
        ASSERT_NE(mapped, nullptr);
        {
            GlobalLockGuard in(dib), out(mapped);
            for (int y = 0; y < kSide; ++y)
                for (int x = 0; x < kSide; ++x) {
                    // The colour is read back from the picture, so the reference does not depend
                    // on the order in which the random channels were produced.
                    const COLORREF c = static_cast<COLORREF>(GetDibPixel(in.data(), x, y));
                    long best = -1;
                    unsigned expected = 0;
                    // A plain search over the whole palette serves as reference. The strict
                    // comparison keeps the first of equal distances, and a best of -1 means that
                    // nothing has been compared yet.
                    for (unsigned i = 0; i < entries.size(); ++i) {
                        const long dr = entries[i].peRed - long(GetRValue(c)), dg = entries[i].peGreen - long(GetGValue(c)),
                                   db = entries[i].peBlue - long(GetBValue(c));
                        if (const long d = dr * dr + dg * dg + db * db; best < 0 || d < best)
                            best = d, expected = i;
                    }
                    ASSERT_EQ(GetDibPixel(out.data(), x, y), long(expected)) << x << "," << y;
                }
        }
        GlobalFree(mapped);
        DeletePalette(palette);
    }
    GlobalFree(dib);
}

TEST(EngineDib, DitheringSpreadsTheErrorForward)
{
    HPALETTE bw = CreateTwoColorPalette();
    // One row: the only row is the last, which only receives errors.
    auto grey = std::vector<std::uint8_t>(3 * 3, 100);
    HGLOBAL row = enginetest::Dib24(3, 1, grey);
    HGLOBAL dithered = DitherDib(row, bw, nullptr);
    {
        GlobalLockGuard a(row), b(dithered);
        // The comparison covers the whole block, header included. With a single row there is no
        // row below to pass errors to, and the grey comes back as grey, not as black or white.
        EXPECT_EQ(std::memcmp(a.data(), b.data(), GlobalSize(row)), 0);
    }
    GlobalFree(dithered);
    GlobalFree(row);
    // Two rows of grey 100: pixel (0,0) becomes black, error 100 goes 43 right, 31 down, 6 down-right.
    grey = std::vector<std::uint8_t>(2 * 2 * 3, 100);
    // The smallest picture with a row to process and a row that receives: the top row is turned
    // into palette colours, the bottom row only collects errors.
    HGLOBAL square = enginetest::Dib24(2, 2, grey);
    dithered = DitherDib(square, bw, nullptr);
    {
        GlobalLockGuard lock(dithered);
        EXPECT_EQ(GetDibPixel(lock.data(), 0, 0), 0);
        // (1,0) was 143: nearer white; its error -112 sends -49 down (x 7/16 goes nowhere).
        EXPECT_EQ(GetDibPixel(lock.data(), 1, 0), static_cast<long>(RGB(255, 255, 255)));
        // (0,1): 100 + 31 - 112 * 3 / 16 = 110; (1,1): 100 + 6 - 112 * 5 / 16 = 71.
        EXPECT_EQ(GetDibPixel(lock.data(), 0, 1), static_cast<long>(RGB(110, 110, 110)));
        EXPECT_EQ(GetDibPixel(lock.data(), 1, 1), static_cast<long>(RGB(71, 71, 71)));
    }
    // Dithering leaves a 24-bit picture whose last row still holds greys such as 110 and 71. This
    // second step turns them into indices: 71 is nearer black and becomes 0, the white pixel
    // becomes 1.
    HGLOBAL mapped = MapDibToPalette(dithered, bw, 1);
    {
        GlobalLockGuard lock(mapped);
        EXPECT_EQ(GetDibPixel(lock.data(), 1, 0), 1);
        EXPECT_EQ(GetDibPixel(lock.data(), 1, 1), 0);
    }
    for (HGLOBAL h : { square, dithered, mapped })
        GlobalFree(h);
    DeletePalette(bw);
}

TEST(EngineDib, AlphaMatteAndSmallestDepth)
{
    HGLOBAL dib = enginetest::Dib24(3, 1, { 10, 20, 30, 10, 20, 30, 10, 20, 30 });
    const std::uint8_t alpha[3] = { 127, 128, 0 };
    // With -1 for the matte nothing is blended and alpha acts as a switch. Values up to 127 turn
    // the pixel white, 128 and above leave it as it is.
    ApplyAlphaMatte(dib, -1, alpha);
    {
        GlobalLockGuard lock(dib);
        EXPECT_EQ(GetDibPixel(lock.data(), 0, 0), static_cast<long>(RGB(255, 255, 255)));
        EXPECT_EQ(GetDibPixel(lock.data(), 1, 0), static_cast<long>(RGB(10, 20, 30)));
        EXPECT_EQ(GetDibPixel(lock.data(), 2, 0), static_cast<long>(RGB(255, 255, 255)));
    }
    const std::uint8_t half[3] = { 255, 51, 0 };
    // Works on the result of the first call, so pixels 0 and 2 start out white. For pixel 1, blue
    // is (255 x 204 + 30 x 51) / 255 = 210, and red is 10 x 51 / 255 = 2.
    ApplyAlphaMatte(dib, RGB(0, 0, 255), half);
    {
        GlobalLockGuard lock(dib);
        // (matte x (255 - 51) + pixel x 51) / 255 per channel.
        EXPECT_EQ(GetDibPixel(lock.data(), 1, 0), static_cast<long>(RGB(2, 4, 210)));
        EXPECT_EQ(GetDibPixel(lock.data(), 2, 0), static_cast<long>(RGB(0, 0, 255)));
    }
    EXPECT_EQ(MinimumDepthForColors(dib), 4); // three colours by the byte-position estimate
    GlobalFree(dib);

    HGLOBAL nibbles = CreateDibWithVgaTable(4, 3, 1, 16);
    {
        GlobalLockGuard lock(nibbles);
        for (int x = 0; x < 3; ++x)
            SetDibPixel(lock.data(), x, 0, static_cast<COLORREF>(x));
    }
    // A 4-bit picture gets 0 although three of its indices are in use, the same answer as for an
    // unsound header.
    EXPECT_EQ(MinimumDepthForColors(nibbles), 0);
    GlobalFree(nibbles);
    HGLOBAL bytes = CreateDibWithVgaTable(8, 5, 1, 256);
    {
        GlobalLockGuard lock(bytes);
        // One pixel has index 9, the other four have index 0. Two colours in use need one bit, so
        // the answer follows the number of indices used and not the highest of them.
        SetDibPixel(lock.data(), 4, 0, 9);
    }
    EXPECT_EQ(MinimumDepthForColors(bytes), 1);
    GlobalFree(bytes);
}

class EngineDibFiles : public IsolatedTest { };

TEST_F(EngineDibFiles, BmpFilesReadBackByAnIndependentTool)
{
    if (!enginetest::ConvertTool())
        GTEST_SKIP() << "ImageMagick is not installed";
    // A 256-colour DIB: the pixels start at 14 + 40 + 1024.
    HGLOBAL dib = CreateDibWithVgaTable(8, 5, 3, 256);
    {
        GlobalLockGuard lock(dib);
        auto* table = reinterpret_cast<RGBQUAD*>(lock.bytes() + 40);
        // The entry is written in the order blue, green, red. Each channel follows a different
        // formula, so exchanged channels in the file would show up in the tool's output.
        for (int i = 0; i < 256; ++i)
            table[i] = { static_cast<BYTE>(i), static_cast<BYTE>(255 - i), static_cast<BYTE>(i / 2), 0 };
        // The indices run from 0 to 128 and none occurs twice among the 15 pixels, so a pixel or
        // row in the wrong place is noticed.
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                SetDibPixel(lock.data(), x, y, static_cast<COLORREF>(y * 50 + x * 7));
    }
    std::string file = path("eight.bmp");
    ASSERT_TRUE(WriteBmpFile(dib, file, nullptr));
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_GE(bytes.size(), 14u);
    EXPECT_EQ(bytes[0], 'B');
    std::uint32_t offset, size;
    // The file header is 14 bytes without padding, with the file size at byte 2 and the pixel
    // offset at byte 10. Copying avoids reading 32-bit values from odd addresses.
    std::memcpy(&size, bytes.data() + 2, 4);
    std::memcpy(&offset, bytes.data() + 10, 4);
    EXPECT_EQ(offset, 1078u);
    // The size field covers the whole file: 1078 bytes before the pixels and three rows of 8 bytes
    // make 1102.
    EXPECT_EQ(size, bytes.size());
    enginetest::RunTool(std::string(enginetest::ConvertTool()) + " '" + file + "' '" + path("eight.ppm") + "'");
    int w = 0, h = 0;
    std::vector<std::uint8_t> rgb;
    ASSERT_TRUE(enginetest::ReadPpm(path("eight.ppm"), w, h, rgb));
    ASSERT_EQ(w, 5);
    ASSERT_EQ(h, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            int i = y * 50 + x * 7;
            const std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * 5 + x) * 3];
            EXPECT_EQ(p[0], i / 2);
            EXPECT_EQ(p[1], 255 - i);
            EXPECT_EQ(p[2], i);
        }
    // Writing locks the block to read it. A count above 0 here would mean that a lock was left
    // behind.
    EXPECT_EQ(GlobalLockCount(dib), 0u);
    GlobalFree(dib);
    EXPECT_FALSE(WriteBmpFile(nullptr, file, nullptr));
    HGLOBAL small = CreateEmptyDib(1, 1, 24);
    // The folder does not exist, so the file cannot be opened. The failure is returned and the DIB
    // still belongs to the caller.
    EXPECT_FALSE(WriteBmpFile(small, path("missing/x.bmp"), nullptr));
    GlobalFree(small);
}

TEST_F(EngineDibFiles, PaletteFilesFillTheMasterPalette)
{
    std::vector<std::uint8_t> triples;
    for (int i = 0; i < 300; ++i) // more than a palette holds; the rest is ignored
        triples.insert(triples.end(), { static_cast<std::uint8_t>(i), 1, 2 });
    triples.push_back(9); // a trailing partial entry
    // The stream is a temporary and closes at the end of the statement, so the file is complete
    // before it is read. 901 bytes are 300 triples and one byte over.
    std::ofstream(path("colors.pal"), std::ios::binary).write(reinterpret_cast<const char*>(triples.data()), 901);
    EXPECT_TRUE(ReadPaletteFile(path("colors.pal")));
    EXPECT_EQ(GetEngineSettings().masterPalette.palNumEntries, 256);
    EXPECT_EQ(GetEngineSettings().masterPalette.palPalEntry[255].peRed, 255);
    std::ofstream(path("short.pal"), std::ios::binary).write("\x01\x02\x03\x04", 4);
    // Four bytes hold one whole entry, and the fourth is dropped. The count goes from 256 to 1, so
    // a new file replaces the palette and does not add to it.
    EXPECT_TRUE(ReadPaletteFile(path("short.pal")));
    EXPECT_EQ(GetEngineSettings().masterPalette.palNumEntries, 1);
    std::string shown;
    // The handler keeps a reference to the local string, so the previous handler must be put back
    // before this test returns.
    auto previous = SetMessageBoxHandler([&](const std::string& text, const std::string&, unsigned) {
        shown = text;
        return IDOK;
    });
    EXPECT_FALSE(ReadPaletteFile(path("none.pal")));
    EXPECT_EQ(shown, "Unable to open palette file for reading");
    SetMessageBoxHandler(previous);
}

} // namespace

namespace {

// Headers with random fields, fed to every function that takes a DIB handle: each either
// works or refuses; the sanitizers see every access.
TEST(EngineDib, RandomHeadersNeverReachOutside)
{
    // The start value is fixed, so each run builds the same 400 headers. The lowest eight bits are
    // dropped because they repeat after few steps.
    unsigned seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    const std::uint32_t sizes[] = { 12, 40, 108, 20, 0, 0xFFFFFFFF };
    const std::uint16_t depths[] = { 0, 1, 4, 8, 16, 24, 32, 7, 64 };
    for (int round = 0; round < 400; ++round) {
        // 1128 to 1191 bytes: room for a 40-byte header, a full table and a few small rows. Larger
        // sizes and depths ask for more than the block holds, so both outcomes occur.
        std::vector<std::uint8_t> bytes(40 + 1024 + 64 + next() % 64, 0);
        BITMAPINFOHEADER header {};
        header.biSize = sizes[next() % 6];
        // Sizes from -2 to 21 take in negative, zero and ordinary values. Wide random numbers
        // would nearly always be refused at once and would leave the pixel code untested.
        header.biWidth = static_cast<LONG>(next() % 24) - 2;
        header.biHeight = static_cast<LONG>(next() % 24) - 2;
        header.biBitCount = depths[next() % 9];
        header.biCompression = next() % 5;
        header.biClrUsed = next() % 3 ? next() % 20 : next();
        header.biSizeImage = next() % 2 ? next() % 200 : next();
        std::memcpy(bytes.data(), &header, sizeof header);
        if (header.biSize == 12) {
            BITMAPCOREHEADER core { 12, static_cast<WORD>(header.biWidth), static_cast<WORD>(header.biHeight), 1,
                header.biBitCount };
            // Only the first 12 bytes are replaced, and the rest of the longer header stays behind
            // as colour data. A width of -1 becomes 65535 in the 16-bit field.
            std::memcpy(bytes.data(), &core, sizeof core);
        }
        HGLOBAL dib = blockOf(bytes);
        BITMAPINFOHEADER info;
        GetDibInfoHeader(dib, &info);
        // Each function must return a new block or null, never the handle it was given: the result
        // is freed here while the source is still needed below.
        for (HGLOBAL made : { ConvertDibTo24(dib), SwapRedBlue(dib), CoreHeaderToInfo(dib), ResizeDib(dib, 3, 2, 0),
                 ResizeDib(dib, 2, 5, kResizeFiltered), ReduceDibDepth(dib, 4, kPaletteHalftone, 0, nullptr),
                 RecolorPaletteDib(dib, 8, kPaletteUniform, 0) })
            GlobalFree(made);
        MinimumDepthForColors(dib);
        HPALETTE greys = CreateTwoColorPalette();
        HGLOBAL remapped = RemapDibToPalette(dib, greys);
        // Remapping can work in place and return the same handle. Freeing it then would leave the
        // calls that follow with a dead block.
        if (remapped && remapped != dib)
            GlobalFree(remapped);
        LOGPALETTE* used = GetDibPaletteByUsage(dib, greys);
        FreeIfSet(used);
        GlobalFree(DitherDib(dib, greys, nullptr));
        DeletePalette(greys);
        // The buffer needs one byte for each pixel, and its size comes from the header. Checking
        // soundness first keeps negative or huge sizes out of that product.
        if (IsDibHandleSound(dib) && header.biSize != 12) {
            std::vector<std::uint8_t> alpha(
                static_cast<std::size_t>(DibWidth(bytes.data())) * DibHeight(bytes.data()), 100);
            ApplyAlphaMatte(dib, -1, alpha.data());
        }
        CDibImage image;
        // The image takes over the block it is given, so it gets a duplicate. The original stays
        // with this loop, which frees it at the end.
        if (image.Attach(DuplicateDib(dib))) {
            image.GetPixelValue(0, 0);
            image.FlipVertical();
            image.FlipHorizontal();
            delete image.Rotate90();
            image.FillColor(1);
            image.CountColors();
            CDibImage target;
            target.Create(4, 4, 24);
            // Both directions are tried, so the random depth is once the source and once the
            // target of the copy.
            image.CompositeOnto(target, 0, 0, 4, 4, 0, 0);
            target.CompositeOnto(image, 0, 0, 4, 4, 0, 0);
            // The rectangle can be larger than the picture, which may be only one pixel wide or
            // high.
            RECT corner { 0, 0, 2, 2 };
            CDibImage part;
            image.CopyRect(part, &corner, false);
            image.ConvertTo24Bit();
        }
        GlobalFree(dib);
    }
}

} // namespace

TEST(EngineDib, AlphaMatteOnAPalettePictureBlendsTowardsTheMattesPaletteColour)
{
    // Entries black, and reds of 160, 80 and 127, the rest far off in cyan. Pure red as matte is
    // shown as red 160.
    HGLOBAL dib = blockOf(paletteDib(40, 2, 1));
    BITMAPINFOHEADER* header = nullptr;
    std::uint8_t* colours = nullptr;
    std::uint8_t* bits = nullptr;
    // Success hands out pointers into the block and leaves it locked, so they are valid until the
    // unlock below. They must not be used after that.
    ASSERT_TRUE(LockDibParts(dib, &header, &colours, &bits));
    EXPECT_EQ(reinterpret_cast<std::uint8_t*>(header) + 40, colours);
    EXPECT_EQ(colours + 256 * 4, bits);
    const std::uint8_t reds[4] = { 0, 160, 80, 127 };
    // Bytes 0, 1 and 2 of an entry are blue, green and red. Entries from 4 on become (0, 255,
    // 255), too far from any red to be chosen as nearest.
    for (int i = 0; i < 256; ++i) {
        colours[4 * i] = colours[4 * i + 1] = i < 4 ? 0 : 255;
        colours[4 * i + 2] = i < 4 ? reds[i] : 0;
    }
    bits[0] = bits[1] = 0; // both pixels black
    GlobalUnlock(dib);

    const std::uint8_t alpha[2] = { 128, 0 };
    ApplyAlphaMatte(dib, RGB(255, 0, 0), alpha);
    {
        GlobalLockGuard lock(dib);
        // 160 x 127 / 255 = 79 is nearest entry 2 (80); the raw matte would give 127, entry 3.
        EXPECT_EQ(GetDibPixel(lock.data(), 0, 0), 2);
        EXPECT_EQ(GetDibPixel(lock.data(), 1, 0), 1); // alpha 0: the matte's own index
    }
    GlobalFree(dib);
    EXPECT_FALSE(LockDibParts(nullptr, &header, &colours, &bits));
}

TEST(EngineDib, UniformPaletteObjects)
{
    HPALETTE uniform = CreateUniformPalette();
    ASSERT_EQ(GetPaletteEntryCount(uniform), 216u);
    LOGPALETTE* record = CreateUniformLogPalette();
    // The palette object and the record must agree entry by entry, since code that mixes the two
    // relies on an index meaning the same colour in both.
    for (unsigned i = 0; i < 216; ++i) {
        EXPECT_EQ(uniform->entries[i].peRed, record->palPalEntry[i].peRed) << i;
        EXPECT_EQ(uniform->entries[i].peGreen, record->palPalEntry[i].peGreen) << i;
        EXPECT_EQ(uniform->entries[i].peBlue, record->palPalEntry[i].peBlue) << i;
    }
    EXPECT_EQ(uniform->entries[36 * 1 + 6 * 2 + 3].peBlue, 255 - 153);
    FreeIfSet(record);
    DeletePalette(uniform);

    // The sixteen VGA colours, each moved to its nearest step of 51.
    HPALETTE vga = CreateVga16UniformPalette();
    ASSERT_EQ(GetPaletteEntryCount(vga), 16u);
    // A selection of entries, not all sixteen. 192 lies between 153 and 204 and goes to 204, 128
    // goes to 153, while 0 and 255 are steps already.
    const struct {
        int index, red, green, blue;
    } expected[] = { { 0, 0, 0, 0 }, { 1, 153, 0, 0 }, { 6, 0, 153, 153 }, { 7, 204, 204, 204 },
        { 8, 153, 153, 153 }, { 9, 255, 0, 0 }, { 15, 255, 255, 255 } };
    for (const auto& e : expected) {
        EXPECT_EQ(vga->entries[e.index].peRed, e.red) << e.index;
        EXPECT_EQ(vga->entries[e.index].peGreen, e.green) << e.index;
        EXPECT_EQ(vga->entries[e.index].peBlue, e.blue) << e.index;
    }
    DeletePalette(vga);
}
