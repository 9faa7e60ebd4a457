// GDI records, colour helpers and palette objects.
#include "platform/gdi.h"

#include <gtest/gtest.h>

#include <cstddef>

using namespace platform;

TEST(GdiRecords, FieldOffsetsMatchTheStoredLayout)
{
    EXPECT_EQ(offsetof(BITMAPFILEHEADER, bfSize), 2u);
    EXPECT_EQ(offsetof(BITMAPFILEHEADER, bfOffBits), 10u);
    EXPECT_EQ(offsetof(BITMAPINFOHEADER, biBitCount), 14u);
    EXPECT_EQ(offsetof(BITMAPINFOHEADER, biClrUsed), 32u);
    EXPECT_EQ(offsetof(BITMAPCOREHEADER, bcBitCount), 10u);
    EXPECT_EQ(offsetof(LOGPALETTE, palPalEntry), 4u);
}

TEST(GdiRecords, ColourRefPutsRedInTheLowByte)
{
    COLORREF c = RGB(1, 2, 3);
    EXPECT_EQ(c, 0x030201u);
    EXPECT_EQ(GetRValue(c), 1);
    EXPECT_EQ(GetGValue(c), 2);
    EXPECT_EQ(GetBValue(c), 3);
}

TEST(GdiRecords, RowBytesRoundToFourBytes)
{
    EXPECT_EQ(DibRowBytes(33, 1), 8);
    EXPECT_EQ(DibRowBytes(5, 24), 16);
    EXPECT_EQ(DibRowBytes(3, 4), 4);
}

TEST(Palette, CreateCopiesEntriesAndFindsNearest)
{
    LOGPALETTE lp{};
    lp.palVersion = kPaletteVersion;
    lp.palNumEntries = 3;
    lp.palPalEntry[0] = {0, 0, 0, 0};
    lp.palPalEntry[1] = {255, 0, 0, 0};
    lp.palPalEntry[2] = {250, 250, 250, 0};
    HPALETTE p = CreatePalette(&lp);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(GetPaletteEntryCount(p), 3u);
    EXPECT_EQ(GetNearestPaletteIndex(p, RGB(200, 10, 10)), 1u);
    EXPECT_EQ(GetNearestPaletteIndex(p, RGB(255, 255, 255)), 2u);
    PALETTEENTRY out[4]{};
    EXPECT_EQ(GetPaletteEntries(p, 1, 4, out), 2u);
    EXPECT_EQ(out[0].peRed, 255);
    DeletePalette(p);
}
