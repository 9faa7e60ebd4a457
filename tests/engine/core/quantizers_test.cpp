// The engine's palette makers of kinds 2 and 3: entry counts, entry colours, reserved colours and mapping.
#include "engine/core/Quantizers.h"
#include "fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <tuple>

using namespace engine;
using namespace enginetest;
using platform::GlobalLockGuard;
using platform::PALETTEENTRY;

namespace {

using Rgb = std::tuple<int, int, int>;

// Ten colours at the centres of their 5-6-5 cells, so a box holding one of them averages to it exactly.
const std::vector<Rgb> kTenColours = { { 4, 2, 4 }, { 252, 254, 252 }, { 252, 2, 4 }, { 4, 254, 4 }, { 4, 2, 252 },
    { 124, 130, 60 }, { 60, 66, 196 }, { 196, 186, 124 }, { 36, 98, 228 }, { 164, 226, 20 } };

// A picture of the colours in stripes of different widths, so their counts differ.
platform::HGLOBAL Stripes(const std::vector<Rgb>& colours, int height = 4)
{
    std::vector<std::uint8_t> row;
    // Colour i is i + 1 pixels wide. The ten colours make a row of 1 + 2 + ... + 10 = 55 pixels,
    // and at height 4 the last one covers 40 pixels, the first just 4.
    for (std::size_t i = 0; i < colours.size(); ++i)
        for (std::size_t k = 0; k <= i; ++k)
            row.insert(row.end(), { static_cast<std::uint8_t>(std::get<0>(colours[i])),
                                      static_cast<std::uint8_t>(std::get<1>(colours[i])),
                                      static_cast<std::uint8_t>(std::get<2>(colours[i])) });
    std::vector<std::uint8_t> rgb;
    for (int y = 0; y < height; ++y)
        rgb.insert(rgb.end(), row.begin(), row.end());
    return Dib24(static_cast<int>(row.size() / 3), height, rgb);
}

// A set ignores the order of the entries and merges equal ones, so the tests check the number of
// entries separately.
std::set<Rgb> EntriesOf(const platform::LOGPALETTE& record, int from = 0)
{
    std::set<Rgb> out;
    for (int i = from; i < record.palNumEntries; ++i)
        out.insert({ record.palPalEntry[i].peRed, record.palPalEntry[i].peGreen, record.palPalEntry[i].peBlue });
    return out;
}

// Frees the handle at the end of the scope, also when an ASSERT leaves the test early. A lock
// guard declared after it is destroyed before it, so the block is unlocked before it is freed.
struct Owned {
    explicit Owned(platform::HGLOBAL h) : dib(h) {}
    ~Owned() { platform::GlobalFree(dib); }
    platform::HGLOBAL dib;
};

// The box quantizer's colour of a box of one 5-5-5 cell holding n pixels (any even n gives the same).
int BoxChannel(int value, int n = 4)
{
    int cell = value >> 3;
    // For 255 the cell is 31: (31 * 4 + 2) * 255 / 4 = 8032, and shifted right by 5 that is 251.
    // With n = 1 the rounding term n / 2 is 0, so the result is lower: 164 gives 159 instead of
    // 163.
    return ((cell * n + n / 2) * 255 / n) >> 5;
}

} // namespace

TEST(EngineQuantizers, TenColoursGiveTenEntriesAtTheirMeans)
{
    Owned picture(Stripes(kTenColours));
    std::set<Rgb> wanted(kTenColours.begin(), kTenColours.end());

    platform::LOGPALETTE median {};
    HPALETTE palette = CreateDibPalette(picture.dib, &median, kPaletteMedianCut, 256, 0);
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(platform::GetPaletteEntryCount(palette), 10u);
    // The colours sit at their cell centres, so the averages come out as exactly the input
    // colours.
    EXPECT_EQ(EntriesOf(median), wanted);
    platform::DeletePalette(palette);

    platform::LOGPALETTE boxes {};
    palette = CreateDibPalette(picture.dib, &boxes, kPaletteOptimized, 256, kReserveNone);
    ASSERT_NE(palette, nullptr);
    // The box quantizer works on 5-bit cells and does not return the input colours, so the
    // expected values go through BoxChannel with the default even count; each stripe covers a
    // multiple of 4 pixels.
    std::set<Rgb> boxMeans;
    for (auto [r, g, b] : kTenColours)
        boxMeans.insert({ BoxChannel(r), BoxChannel(g), BoxChannel(b) });
    EXPECT_EQ(boxes.palNumEntries, 10);
    EXPECT_EQ(EntriesOf(boxes), boxMeans);
    // The most used colour (the widest stripe, the last one) comes first.
    EXPECT_EQ(boxes.palPalEntry[0].peRed, BoxChannel(164));
    platform::DeletePalette(palette);

    // Pure white: one entry at the centre of its cell, and the box quantizer's brightest value is 251.
    Owned white(Dib24(3, 2, std::vector<std::uint8_t>(18, 255)));
    ASSERT_NE(palette = CreateDibPalette(white.dib, &median, kPaletteMedianCut, 256, 0), nullptr);
    // 255 falls into the last 5-6-5 cell, whose centre is 31 * 8 + 4 = 252 for red and blue and 63
    // * 4 + 2 = 254 for green.
    EXPECT_EQ(EntriesOf(median), (std::set<Rgb> { { 252, 254, 252 } }));
    platform::DeletePalette(palette);
    ASSERT_NE(palette = CreateDibPalette(white.dib, &boxes, kPaletteOptimized, 256, 0), nullptr);
    EXPECT_EQ(EntriesOf(boxes), (std::set<Rgb> { { 251, 251, 251 } }));
    platform::DeletePalette(palette);
}

TEST(EngineQuantizers, ReservedColoursLeadAFullPaletteOnly)
{
    Owned noise(Dib24(64, 64, Pattern(64, 64, 7)));
    // CreateBoxPalette fills this map from colour cell to palette entry. Each case writes it
    // again, and the range checks below read what that case left.
    std::vector<std::uint8_t> cellMap(kCellMapBytes);
    struct Case {
        int reserved;
        int colours;
        int leading;
        PALETTEENTRY first, last;
    };
    // `leading` is the number of reserved entries expected at the front, such as 216 = 6 * 6 * 6
    // for the cube, whose first entry is white and last black. With 0 the first and last colours
    // are not looked at.
    const Case cases[] = {
        { kReserveBlackWhite, 256, 2, { 0, 0, 0, 0 }, { 255, 255, 255, 0 } },
        { kReserveStaticColors, 256, 20, kStaticColors[0], kStaticColors[19] },
        { kReserveColorCube, 256, 216, { 255, 255, 255, 0 }, { 0, 0, 0, 0 } },
        // Fewer colours than a full palette: nothing is reserved, so the entries never pass the count.
        { kReserveColorCube, 16, 0, {}, {} },
        { kReserveStaticColors, 240, 0, {}, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "reserved " << c.reserved << ", colours " << c.colours);
        platform::LOGPALETTE record {};
        HPALETTE palette = CreateBoxPalette(noise.dib, cellMap.data(), &record, c.colours, c.reserved);
        ASSERT_NE(palette, nullptr);
        EXPECT_EQ(record.palNumEntries, c.colours);
        EXPECT_EQ(platform::GetPaletteEntryCount(palette), static_cast<unsigned>(c.colours));
        if (c.leading) {
            // Compares the colour components and leaves out the entry's flags byte.
            auto same = [](const PALETTEENTRY& a, const PALETTEENTRY& b) {
                return a.peRed == b.peRed && a.peGreen == b.peGreen && a.peBlue == b.peBlue;
            };
            EXPECT_TRUE(same(record.palPalEntry[0], c.first));
            EXPECT_TRUE(same(record.palPalEntry[c.leading - 1], c.last));
            // Every cell maps to a box entry, never to a reserved one.
            EXPECT_GE(*std::min_element(cellMap.begin(), cellMap.end()), c.leading);
        }
        // Holds for every case: an index at or past the requested count would point outside the
        // palette.
        EXPECT_LT(*std::max_element(cellMap.begin(), cellMap.end()), c.colours);
        platform::DeletePalette(palette);
    }
}

TEST(EngineQuantizers, NeverMoreThan256Entries)
{
    // A picture of far more colours than a palette holds, through every maker and count.
    Owned noise(Dib24(128, 96, Pattern(128, 96, 3)));
    // 1000 asks for more than a palette can hold and must be cut to 256; the reserved kinds are
    // combined with small counts as well, where they would not fit.
    for (int kind : { kPaletteOptimized, kPaletteMedianCut })
        for (int colours : { 2, 16, 255, 256, 1000 })
            for (int reserved : { 0, 1, 2, 3 }) {
                SCOPED_TRACE(testing::Message() << kind << "/" << colours << "/" << reserved);
                platform::LOGPALETTE record {};
                HPALETTE palette = CreateDibPalette(noise.dib, &record, kind, colours, reserved);
                ASSERT_NE(palette, nullptr);
                EXPECT_LE(record.palNumEntries, std::min(colours, 256));
                // The record and the palette made from it must agree on the count, as a caller may
                // use either of them.
                EXPECT_EQ(platform::GetPaletteEntryCount(palette), record.palNumEntries);
                platform::DeletePalette(palette);
            }
    // The same limit seen through the full conversion: the colour table of the 8-bit picture has
    // 256 entries, the static colours among them.
    Owned mapped(ReduceDibDepth(noise.dib, 8, kPaletteOptimized, kReserveStaticColors, nullptr));
    ASSERT_NE(mapped.dib, nullptr);
    EXPECT_EQ(DibNumColorsOfHandle(mapped.dib), 256u);
}

TEST(EngineQuantizers, FewerColoursKeepTheMostUsedEntries)
{
    Owned picture(Stripes(kTenColours));
    platform::LOGPALETTE record {};
    HPALETTE palette = CreateOptimizedPalette(picture.dib, &record, 3, kReserveNone);
    ASSERT_NE(palette, nullptr);
    ASSERT_EQ(record.palNumEntries, 3);
    // The three widest stripes are the last three colours.
    std::set<Rgb> wanted;
    // The stripes at indexes 7 to 9 are 8, 9 and 10 pixels wide, so with three entries allowed the
    // seven narrower colours have to give way.
    for (std::size_t i = 7; i < 10; ++i) {
        auto [r, g, b] = kTenColours[i];
        wanted.insert({ BoxChannel(r), BoxChannel(g), BoxChannel(b) });
    }
    EXPECT_EQ(EntriesOf(record), wanted);
    platform::DeletePalette(palette);
}

TEST(EngineQuantizers, EightBitConversionsMapEveryPixelToItsColour)
{
    Owned picture(Stripes(kTenColours));
    for (int kind : { kPaletteOptimized, kPaletteMedianCut }) {
        SCOPED_TRACE(kind);
        // A new handle is returned and the source is left as it is, so one picture serves both
        // kinds and can be compared pixel by pixel.
        Owned reduced(ReduceDibDepth(picture.dib, 8, kind, kReserveNone, nullptr));
        ASSERT_NE(reduced.dib, nullptr);
        GlobalLockGuard in(picture.dib), out(reduced.dib);
        EXPECT_EQ(DibBitCount(out.data()), 8u);
        EXPECT_EQ(DibNumColors(out.data()), 10u);
        for (int y = 0; y < DibHeight(in.data()); ++y)
            for (int x = 0; x < DibWidth(in.data()); ++x) {
                COLORREF source = static_cast<COLORREF>(GetDibPixel(in.data(), x, y));
                // A pixel of the 8-bit picture is an index, so its colour has to be looked up in
                // the table before it can be compared with the source.
                COLORREF got = DibTableColor(out.data(), static_cast<unsigned>(GetDibPixel(out.data(), x, y)));
                if (kind == kPaletteMedianCut) {
                    // Colours at their cell centres leave no error to diffuse.
                    EXPECT_EQ(got, source) << x << "," << y;
                } else {
                    // The box palette shifts each colour to its cell's value, so the source goes
                    // through the same formula first; 164 has to come out as 163.
                    EXPECT_EQ(platform::GetRValue(got), BoxChannel(platform::GetRValue(source))) << x << "," << y;
                    EXPECT_EQ(platform::GetBValue(got), BoxChannel(platform::GetBValue(source))) << x << "," << y;
                }
            }
    }
}

TEST(EngineQuantizers, PalettedAndSixteenBitSourcesMapThroughTheirColours)
{
    // A 4-bit picture 5 pixels wide (rows padded) of the 16 standard colours, and its 16-bit twin.
    Owned four(CreateDibWithVgaTable(4, 5, 3, 16));
    Owned sixteen(CreateEmptyDib(5, 3, 16));
    {
        // The guards live in a block of their own, so both pictures are unlocked again before the
        // palette makers get the handles.
        GlobalLockGuard f(four.dib), s(sixteen.dib);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) {
                // The index runs from 0 to 14 over the 15 pixels, so no colour appears twice and
                // each box holds a single pixel.
                unsigned index = (x + 5 * y) % 16;
                SetRowPixelOfDepth(x, FindDibBits(f.data()) + DibStride(f.data()) * y, 4, index);
                COLORREF c = DibTableColor(f.data(), index);
                // Packs 5 bits per channel with red on top, so white becomes 0x7FFF. The low three
                // bits are lost, but the box cells ignore them too, and both sources should give
                // the same entries.
                auto v = static_cast<std::uint16_t>(((platform::GetRValue(c) >> 3) << 10)
                    | ((platform::GetGValue(c) >> 3) << 5) | (platform::GetBValue(c) >> 3));
                std::uint8_t* p = FindDibBits(s.data()) + DibStride(s.data()) * y + 2 * x;
                // The 16-bit pixel is stored low byte first, whatever the byte order of the
                // machine.
                p[0] = static_cast<std::uint8_t>(v), p[1] = static_cast<std::uint8_t>(v >> 8);
            }
    }
    for (platform::HGLOBAL source : { four.dib, sixteen.dib }) {
        std::vector<std::uint8_t> cellMap(kCellMapBytes);
        platform::LOGPALETTE record {};
        HPALETTE palette = CreateBoxPalette(source, cellMap.data(), &record, 256, kReserveNone);
        ASSERT_NE(palette, nullptr);
        EXPECT_EQ(record.palNumEntries, 15); // 15 pixels, each of its own colour
        // The map must be the one filled along with this palette, since its indexes refer to that
        // palette's entries.
        Owned mapped(MapDibToBoxPalette(source, palette, cellMap.data()));
        ASSERT_NE(mapped.dib, nullptr);
        // The 4-bit picture is the reference for both sources, because it still holds the full
        // colours the 16-bit twin was made from.
        GlobalLockGuard in(four.dib), out(mapped.dib);
        auto* header = static_cast<const BITMAPINFOHEADER*>(out.data());
        EXPECT_EQ(header->biClrUsed, 15u);
        // Rows of 5 one-byte pixels are padded to 8 bytes. The whole block is then the 40-byte
        // header, 15 table entries of 4 bytes and 24 bytes of pixels, with no unused table entries
        // in between.
        EXPECT_EQ(header->biSizeImage, 8u * 3u);
        EXPECT_EQ(platform::GlobalSize(mapped.dib), 40u + 15u * 4u + 8u * 3u);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) {
                COLORREF c = DibTableColor(in.data(), static_cast<unsigned>(GetDibPixel(in.data(), x, y)));
                COLORREF got = DibTableColor(out.data(), static_cast<unsigned>(GetDibPixel(out.data(), x, y)));
                // The count is 1 here because each colour has one pixel; the default even count
                // would expect brighter values, such as 251 instead of 247 for a full channel.
                EXPECT_EQ(platform::GetGValue(got), BoxChannel(platform::GetGValue(c), 1)) << x << "," << y;
            }
        platform::DeletePalette(palette);
    }
}

TEST(EngineQuantizers, UnsoundInputGivesNoPalette)
{
    std::vector<std::uint8_t> cellMap(kCellMapBytes);
    platform::LOGPALETTE record {};
    EXPECT_EQ(CreateBoxPalette(nullptr, cellMap.data(), &record, 256, 0), nullptr);
    EXPECT_EQ(CreateMedianCutPalette(nullptr, &record, 256), nullptr);
    // A header that claims more rows than its block holds.
    Owned liar(CreateEmptyDib(4, 4, 24));
    {
        GlobalLockGuard lock(liar.dib);
        // Just the header changes: the block was made for 4 rows of 12 bytes, while 4000 rows
        // would need 48,000. The makers have to compare the header with the size of the block
        // before reading pixels.
        static_cast<BITMAPINFOHEADER*>(lock.data())->biHeight = 4000;
    }
    EXPECT_EQ(CreateBoxPalette(liar.dib, cellMap.data(), &record, 256, 0), nullptr);
    EXPECT_EQ(CreateMedianCutPalette(liar.dib, &record, 256), nullptr);
    // The conversion must pass the refusal on as a null handle instead of returning a picture
    // without a usable palette.
    EXPECT_EQ(ReduceDibDepth(liar.dib, 8, kPaletteOptimized, 0, nullptr), nullptr);
}
