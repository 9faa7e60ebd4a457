// The engine image: its stored form (both versions, and hostile records), pixel access,
// rotation and flips against ImageMagick, undo, compositing, alpha and palettes.
#include "engine/core/DibImage.h"
#include "engine/core/EngineSettings.h"

#include "engine/core/Services.h"
#include "fixtures.h"
#include "platform/archive.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace engine;
using namespace platform;
using enginetest::IsolatedTest;

namespace {

// Serialize uses one routine for both directions, and an archive opened on a vector is the writing
// one. The image is not const because that same routine can also change it.
std::vector<std::uint8_t> store(CDibImage& image)
{
    std::vector<std::uint8_t> bytes;
    CArchive ar(bytes);
    image.Serialize(ar);
    return bytes;
}

// Opening the archive on a span selects reading. Checking that nothing remains matters because the
// image sits among other objects in a document: a reader that stops early would misplace whatever
// follows.
void load(CDibImage& image, const std::vector<std::uint8_t>& bytes)
{
    CArchive ar(std::span<const std::uint8_t>(bytes.data(), bytes.size()));
    image.Serialize(ar);
    EXPECT_EQ(ar.Remaining(), 0u);
}

// Copies the whole block, that is header, colour table, pixels and row padding. Two images are
// equal by this measure only if their stored DIBs agree to the last byte.
std::vector<std::uint8_t> dibBytes(const CDibImage& image)
{
    GlobalLockGuard lock(image.dib);
    return std::vector<std::uint8_t>(lock.bytes(), lock.bytes() + GlobalSize(image.dib));
}

// No alpha and an empty vector are the same to the comparisons, so two images without alpha count
// as equal.
std::vector<std::uint8_t> alphaBytes(const CDibImage& image)
{
    return image.alpha ? std::vector<std::uint8_t>(image.alpha, image.alpha + image.alphaSize)
                       : std::vector<std::uint8_t> {};
}

// A 24-bit image of the test pattern, with a distinct alpha value per pixel.
std::unique_ptr<CDibImage> patternImage(int width, int height, bool withAlpha = true)
{
    auto image = std::make_unique<CDibImage>();
    image->Attach(enginetest::Dib24(width, height, enginetest::Pattern(width, height)));
    if (withAlpha) {
        image->CreateAlpha(255);
        // Since 7 is odd, the products repeat only after 256 pixels. The small pictures that use
        // this therefore have a different value at each position, and a misplaced one is noticed.
        for (std::uint32_t i = 0; i < image->alphaSize; ++i)
            image->alpha[i] = static_cast<std::uint8_t>(i * 7 + 1);
    }
    return image;
}

// An 8-bit image with its own palette and alpha, every attribute set.
std::unique_ptr<CDibImage> paletteImage()
{
    // Serves the tests that need a stored colour table and a separate palette together. Its 6 x 3
    // size gives 18 alpha values.
    auto image = std::make_unique<CDibImage>();
    LOGPALETTE record {};
    record.palNumEntries = 5;
    for (int i = 0; i < 5; ++i)
        record.palPalEntry[i] = { static_cast<BYTE>(i * 50), static_cast<BYTE>(200 - i), static_cast<BYTE>(i), 0 };
    HPALETTE palette = CreatePalette(&record);
    image->Create(6, 3, 8, palette);
    // The palette is deleted straight after creation, so the image has to hold a copy of its own.
    // Otherwise storing it later would read a dead object.
    DeletePalette(palette);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x)
            image->SetPixel(x, y, static_cast<COLORREF>((x + y) % 5));
    image->CreateAlpha(200);
    image->SetAlpha(1, 2, 9);
    // The attributes get clearly different values, one of them negative. Two fields exchanged in
    // the stored form, or a lost sign, then cannot go unnoticed.
    image->reserved1 = 11;
    image->reserved2 = 22;
    image->reserved3 = 33;
    image->reserved4 = 44;
    image->reserved5 = 55;
    image->alphaLocked = 1;
    image->sourceDepth = 8;
    image->sourceCompression = 1;
    image->offsetX = -7;
    image->offsetY = 12;
    image->imageRole = 2;
    return image;
}

// Adds the value's bytes as they lie in memory. The width of each field in the record follows from
// the type named in the call, so that type must match the stored form.
template <typename T> void put(std::vector<std::uint8_t>& out, T value)
{
    auto* p = reinterpret_cast<const std::uint8_t*>(&value);
    out.insert(out.end(), p, p + sizeof value);
}

TEST(EngineImageStoredForm, Version4RoundTripsByteForByte)
{
    auto image = paletteImage();
    auto bytes = store(*image);
    std::uint32_t marker, size;
    std::memcpy(&marker, bytes.data(), 4);
    std::memcpy(&size, bytes.data() + 4, 4);
    // The first word is the version marker. Older records start with the DIB size itself, and as
    // no DIB is as small as 4 bytes, the value 4 can tell the two forms apart.
    EXPECT_EQ(marker, 4u);
    EXPECT_EQ(size, GlobalSize(image->dib));
    // marker, size, DIB, palette length and block, then 13 values and the alpha bytes.
    EXPECT_EQ(bytes.size(), 8 + size + 4 + 1032 + 13 * 4 + image->alphaSize);

    CDibImage loaded;
    load(loaded, bytes);
    // Storing the loaded image again must give identical bytes. That covers fields which are not
    // compared one by one below.
    EXPECT_EQ(store(loaded), bytes);
    EXPECT_EQ(loaded.archiveVersion, 4);
    EXPECT_EQ(dibBytes(loaded), dibBytes(*image));
    EXPECT_EQ(alphaBytes(loaded), alphaBytes(*image));
    EXPECT_EQ(GetPaletteEntryCount(loaded.palette), 5u);
    PALETTEENTRY e {};
    GetPaletteEntries(loaded.palette, 4, 1, &e);
    // Entry 4 was made with red 4 x 50. Reading the last of the five entries shows that the
    // palette came back whole.
    EXPECT_EQ(e.peRed, 200);
    for (auto [a, b] : { std::pair { loaded.reserved1, 11u }, { loaded.reserved3, 33u }, { loaded.reserved4, 44u },
             { loaded.reserved5, 55u }, { loaded.sourceCompression, 1u } })
        EXPECT_EQ(a, b);
    EXPECT_EQ(loaded.reserved2, 22);
    EXPECT_EQ(loaded.offsetX, -7);
    EXPECT_EQ(loaded.offsetY, 12);
    EXPECT_EQ(loaded.imageRole, 2);
    EXPECT_EQ(loaded.alphaLocked, 1);
    EXPECT_EQ(loaded.sourceDepth, 8);

    // Through the class record as the document stores it, and a 24-bit image without palette.
    auto wide = patternImage(5, 4);
    std::vector<std::uint8_t> objectBytes;
    {
        CArchive ar(objectBytes);
        // This path adds a class record in front of the image data, so that the reader can find
        // out which class to create.
        ar.WriteObject(wide.get());
    }
    CArchive in(std::span<const std::uint8_t>(objectBytes.data(), objectBytes.size()));
    // The expected class is passed in and the result belongs to the caller. The cast below
    // confirms that the object made is indeed an image.
    std::unique_ptr<CObject> object(in.ReadObject(&CDibImage::classCDibImage));
    auto* back = dynamic_cast<CDibImage*>(object.get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->palette, nullptr);
    EXPECT_EQ(store(*back), store(*wide));

    CDibImage empty;
    // An image without a DIB is stored as a single zero word. There is no marker and no
    // attributes, so the reader must stop after a size of 0.
    EXPECT_EQ(store(empty), std::vector<std::uint8_t>(4, 0));
    CDibImage stillEmpty;
    load(stillEmpty, std::vector<std::uint8_t>(4, 0));
    EXPECT_FALSE(stillEmpty.HasDib());
}

TEST(EngineImageStoredForm, HandBuiltVersion3RecordLoads)
{
    // A 2 x 2 24-bit DIB: header, two rows of 8 bytes (6 pixel bytes, 2 padding).
    std::vector<std::uint8_t> dib;
    BITMAPINFOHEADER header {};
    header.biSize = 40;
    header.biWidth = 2;
    header.biHeight = 2;
    header.biPlanes = 1;
    header.biBitCount = 24;
    // The picture is 40 + 16 = 56 bytes. It has 24 bits and a colour count of 0, so no table
    // stands between header and rows.
    put(dib, header);
    const std::uint8_t rows[16] = { 1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0 };
    dib.insert(dib.end(), rows, rows + 16);

    std::vector<std::uint8_t> record;
    // The value is 56, which the reader must take as a size because it is not the marker.
    put<std::uint32_t>(record, static_cast<std::uint32_t>(dib.size())); // no marker: the size itself
    record.insert(record.end(), dib.begin(), dib.end());
    put<std::uint32_t>(record, 0); // no palette
    put<std::int32_t>(record, 8); // source depth, read first
    put<std::uint32_t>(record, 4); // alpha size
    for (std::uint8_t a : { 10, 20, 30, 40 })
        record.push_back(a);
    put<std::uint32_t>(record, 33); // reserved3
    put<std::uint32_t>(record, 55); // reserved5
    put<std::uint32_t>(record, 2); // source compression
    put<std::int32_t>(record, 4); // source depth again: this one wins
    put<std::uint32_t>(record, 11); // reserved1
    put<std::int32_t>(record, -5); // reserved2
    put<std::uint32_t>(record, 44); // reserved4
    put<std::int32_t>(record, 1); // alpha locked

    CDibImage image;
    // A record of this version has no fields for the offsets and the role. They are set beforehand
    // to show that loading leaves them alone instead of clearing them.
    image.offsetX = 3;
    image.offsetY = 4;
    image.imageRole = 1;
    load(image, record);
    EXPECT_EQ(image.archiveVersion, 3);
    EXPECT_EQ(image.offsetX, 3);
    EXPECT_EQ(image.offsetY, 4);
    EXPECT_EQ(image.imageRole, 1);
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(image.bitsPerPixel, 24);
    EXPECT_EQ(image.sourceDepth, 4);
    EXPECT_EQ(image.sourceCompression, 2u);
    EXPECT_EQ(image.reserved2, -5);
    EXPECT_EQ(image.alphaLocked, 1);
    EXPECT_EQ(image.GetPixelValue(0, 0), static_cast<long>(RGB(9, 8, 7))); // top row is stored last
    // The second pixel of the first stored row has the bytes 4, 5, 6, that is blue, green, red.
    // Since the rows run from the bottom up, it is found at y = 1.
    EXPECT_EQ(image.GetPixelValue(1, 1), static_cast<long>(RGB(6, 5, 4)));
    // Alpha is stored from the top row down, the opposite of the pixels. Position (1, 0) is
    // therefore the second byte, 20, and not one from the last row.
    EXPECT_EQ(image.GetAlpha(1, 0), 20);
    EXPECT_EQ(dibBytes(image), dib);
    // Stored again it takes the marked form: the same record after the marker, then the three
    // later values; that form round-trips in turn.
    // Both depth slots hold the one field, so the first now says 4 as well.
    std::vector<std::uint8_t> expected;
    put<std::uint32_t>(expected, 4);
    expected.insert(expected.end(), record.begin(), record.end());
    // The offset is marker 4 + size 4 + DIB 56 + palette length 4 = 68. The old record held 8
    // there, which the later depth of 4 replaced on loading.
    const std::size_t firstDepth = 4 + 4 + dib.size() + 4;
    expected[firstDepth] = 4;
    // The three values are the offsets and the role set before loading. They now come from the
    // image, since the old record had no place for them.
    for (std::int32_t v : { 3, 4, 1 })
        put(expected, v);
    auto again = store(image);
    EXPECT_EQ(again, expected);
    CDibImage reloaded;
    load(reloaded, again);
    // The version changes once, from the old form to the marked one. After that, storing and
    // loading no longer alter a byte.
    EXPECT_EQ(store(reloaded), again);
}

TEST(EngineImageStoredForm, HostileRecordsAreRefusedCleanly)
{
    auto image = paletteImage();
    const auto good = store(*image);
    const std::size_t dibSize = GlobalSize(image->dib);
    // The marker and the DIB size take 8 bytes, so the palette length follows directly after the
    // DIB.
    const std::size_t paletteAt = 8 + dibSize;
    // After the palette length (4 bytes) and its block (1032) comes the first copy of the source
    // depth (4), and then the alpha size.
    const std::size_t alphaSizeAt = paletteAt + 4 + 1032 + 4;
    // Changes one 32-bit field in a copy of the good record. Offsets inside the DIB start at 8, so
    // its width is at 8 + 4 and its colour count at 8 + 32.
    auto with = [&](std::size_t offset, std::uint32_t value) {
        auto bytes = good;
        std::memcpy(bytes.data() + offset, &value, 4);
        return bytes;
    };
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    // Each case spoils one length or count and leaves the rest plausible. An alpha size of 17 is
    // only one off the 18 pixels of the picture, so it must be compared exactly and not merely
    // limited.
    const Case cases[] = {
        { "DIB size beyond the data", with(4, 0x7FFFFFF0) },
        { "DIB size below a header", with(4, 8) },
        { "DIB width that does not fit", with(8 + 4, 100000) },
        { "DIB colour count beyond 256", with(8 + 32, 300) },
        { "palette length beyond a palette", with(paletteAt, 2000) },
        { "palette length below its header", with(paletteAt, 2) },
        { "palette count beyond its length",
            [&] {
                // The stated length of 8 now matches the bytes present, but the count inside still
                // says five entries. The count has to be checked against the length as well.
                auto b = with(paletteAt, 8);
                b.erase(b.begin() + paletteAt + 4 + 8, b.begin() + paletteAt + 4 + 1032);
                return b;
            }() },
        { "alpha size not the pixel count", with(alphaSizeAt, 17) },
        { "alpha size beyond the data", with(alphaSizeAt, 0xFFFFFFF0) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CDibImage target;
        CArchive ar(std::span<const std::uint8_t>(c.bytes.data(), c.bytes.size()));
        EXPECT_THROW(target.Serialize(ar), ArchiveException);
        // A failed load must leave an empty image and not one that is half filled, because a
        // caller that catches the exception may go on using the object.
        EXPECT_FALSE(target.HasDib());
    }
    // Every truncation fails with the archive's exception, never reading past the data.
    for (std::size_t n = 1; n < good.size(); ++n) {
        CDibImage target;
        CArchive ar(std::span<const std::uint8_t>(good.data(), n));
        EXPECT_THROW(target.Serialize(ar), ArchiveException) << n;
    }
    // Flipped bytes anywhere: either a clean load or a clean refusal.
    unsigned seed = 7;
    for (int round = 0; round < 300; ++round) {
        auto bytes = good;
        // Up to three single bits change in each round. Several at once can alter a size together
        // with the field that depends on it, which single changes never do.
        for (int k = 0; k < 3; ++k) {
            seed = seed * 1103515245u + 12345u;
            bytes[(seed >> 8) % bytes.size()] ^= static_cast<std::uint8_t>(1u << ((seed >> 4) % 8));
        }
        CDibImage target;
        CArchive ar(std::span<const std::uint8_t>(bytes.data(), bytes.size()));
        try {
            target.Serialize(ar);
            // An accepted record must also be usable. The last pixel is the one that would lie
            // outside the block if width, height and data did not fit together.
            if (target.HasDib())
                target.GetPixelValue(target.width - 1, target.height - 1);
        } catch (const ArchiveException&) {
        }
    }
}

TEST(EngineImagePixels, AddressingByDepth)
{
    // Ten pixels take two bytes, and the row is padded to four. That is why the top row, stored
    // second, starts at byte 4.
    CDibImage mono;
    ASSERT_TRUE(mono.Create(10, 2, 1));
    mono.SetPixel(0, 0, 5); // any non-zero value sets the bit
    mono.SetPixel(9, 1, 1);
    {
        GlobalLockGuard lock(mono.dib);
        const std::uint8_t* bits = FindDibBits(lock.data());
        EXPECT_EQ(bits[4], 0x80); // pixel (0, 0): bit 7 of the last stored row's first byte
        EXPECT_EQ(bits[1], 0x40); // pixel (9, 1): first stored row, second byte
    }
    EXPECT_EQ(mono.GetPixelValue(0, 0), 1);
    mono.SetPixel(0, 0, 0);
    EXPECT_EQ(mono.GetPixelValue(0, 0), 0);

    CDibImage nibbles;
    ASSERT_TRUE(nibbles.Create(3, 1, 4));
    nibbles.SetPixel(0, 0, 0xA);
    nibbles.SetPixel(1, 0, 0x3);
    // Two pixels share a byte, with the left one in the upper half. Writing the second must leave
    // the first as it was.
    EXPECT_EQ(*nibbles.GetPixelAddress(0, 0), 0xA3);
    EXPECT_EQ(nibbles.GetPixelValue(1, 0), 3);

    auto wide = patternImage(4, 3);
    COLORREF value = 0;
    // Column 4 is the first one outside a width of 4. Reading reports false there, while the form
    // that returns the value gives -1.
    EXPECT_FALSE(wide->GetPixel(4, 0, &value));
    EXPECT_FALSE(wide->GetPixel(0, -1, &value));
    EXPECT_EQ(wide->GetPixelValue(0, 3), -1);
    EXPECT_EQ(wide->GetPixelAddress(-1, 0), nullptr);
    wide->SetPixel(99, 99, 0); // ignored
    EXPECT_EQ(wide->GetAlpha(1, 0), 8); // alpha row 0 is the top row
    // Outside the image alpha counts as fully opaque, so a caller that does not check its position
    // sees 255 and not an error.
    EXPECT_EQ(wide->GetAlpha(9, 0), 255);
    std::uint8_t triple[3];
    wide->GetPixelTriple(-3, 100, triple); // clamped to (0, 2)
    COLORREF corner = static_cast<COLORREF>(wide->GetPixelValue(0, 2));
    // The triple holds blue, green, red in that order, so red is the last byte.
    EXPECT_EQ(triple[2], GetRValue(corner));
    EXPECT_EQ(triple[0], GetBValue(corner));
    EXPECT_TRUE(wide->SetPixelRGB(1, 1, RGB(1, 2, 3)));
    EXPECT_TRUE(wide->GetPixelRGB(1, 1, &value));
    EXPECT_EQ(value, RGB(1, 2, 3));
    // Writing by colour works on 24-bit images only. A palette image refuses it and does not look
    // for the nearest entry.
    EXPECT_FALSE(nibbles.SetPixelRGB(0, 0, 0));
    nibbles.GetPixelTriple(0, 0, triple);
    // For a palette image the triple does not hold a colour: the first byte is the index, and the
    // second is 255.
    EXPECT_EQ(triple[0], 0xA);
    EXPECT_EQ(triple[1], 255);
}

class EngineImageTool : public IsolatedTest {
protected:
    void SetUp() override
    {
        // The base class must set up first, because the paths used below come from it. A skip at
        // this point also keeps the test bodies from running.
        IsolatedTest::SetUp();
        if (!enginetest::ConvertTool())
            GTEST_SKIP() << "ImageMagick is not installed";
    }
    // Runs convert with the operation on a PPM of the colours (rows from the top).
    std::vector<std::uint8_t> convert(int width, int height, const std::vector<std::uint8_t>& rgb,
        const std::string& operation, int& outWidth, int& outHeight)
    {
        enginetest::WritePpm(path("in.ppm"), width, height, rgb);
        // The paths stand in quotes because the command goes through a shell. A fixed depth of 8
        // bits keeps the output at one byte for each channel, so it can be compared directly.
        enginetest::RunTool(std::string(enginetest::ConvertTool()) + " '" + path("in.ppm") + "' " + operation
            + " -depth 8 '" + path("out.ppm") + "'");
        std::vector<std::uint8_t> out;
        EXPECT_TRUE(enginetest::ReadPpm(path("out.ppm"), outWidth, outHeight, out));
        // The output name is used again by the next call. If the tool then fails, the missing file
        // is noticed, where an old result could pass for a new one.
        std::filesystem::remove(path("out.ppm"));
        return out;
    }
    // The image's colours (24 bits) or its indices as greys (palette images), rows from the top.
    static std::vector<std::uint8_t> colours(const CDibImage& image)
    {
        std::vector<std::uint8_t> out;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                // Indices are spread over the grey range: by 255 for one bit and by 17 otherwise,
                // so that 15 becomes 255. An 8-bit image must therefore use only indices up to 15,
                // since 16 x 17 no longer fits a byte.
                auto v = static_cast<COLORREF>(image.GetPixelValue(x, y));
                if (image.bitsPerPixel == 24)
                    out.insert(out.end(), { GetRValue(v), GetGValue(v), GetBValue(v) });
                else
                    out.insert(out.end(), 3, static_cast<std::uint8_t>(v * (image.bitsPerPixel == 1 ? 255 : 17)));
            }
        return out;
    }
    static std::vector<std::uint8_t> alphaAsGrey(const CDibImage& image)
    {
        // The file format used has no alpha channel, so the alpha values travel as a grey picture
        // of their own. This assumes one value for each pixel.
        std::vector<std::uint8_t> out;
        for (std::uint32_t i = 0; i < image.alphaSize; ++i)
            out.insert(out.end(), 3, image.alpha[i]);
        return out;
    }
    // The image after the operation equals what convert makes of it, colours and alpha alike.
    void expectSameAs(const CDibImage& before, const CDibImage& after, const std::string& operation)
    {
        // The same operation is applied separately to the colours and to the alpha. An operation
        // of the image that moves only one of the two fails in the second comparison.
        SCOPED_TRACE(operation);
        int w = 0, h = 0;
        auto expected = convert(before.width, before.height, colours(before), operation, w, h);
        ASSERT_EQ(w, after.width);
        ASSERT_EQ(h, after.height);
        EXPECT_EQ(colours(after), expected);
        if (before.alpha) {
            auto expectedAlpha = convert(before.width, before.height, alphaAsGrey(before), operation, w, h);
            EXPECT_EQ(alphaAsGrey(after), expectedAlpha);
        }
    }
};

TEST_F(EngineImageTool, PixelsMatchWhatTheToolDecodes)
{
    for (int bits : { 1, 4, 8, 24 }) {
        SCOPED_TRACE(bits);
        CDibImage image;
        if (bits == 24)
            image.Attach(enginetest::Dib24(7, 5, enginetest::Pattern(7, 5, 3)));
        else {
            // With 13 pixels, the 1-bit and 4-bit rows end in the middle of a byte, and the 8-bit
            // rows need padding.
            ASSERT_TRUE(image.Create(13, 5, bits));
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < 13; ++x)
                    image.SetPixel(x, y, static_cast<COLORREF>((x * 3 + y * 5) % (1 << bits)));
        }
        ASSERT_TRUE(WriteBmpFile(image.dib, path("image.bmp"), nullptr));
        enginetest::RunTool(std::string(enginetest::ConvertTool()) + " '" + path("image.bmp") + "' -depth 8 '"
            + path("image.ppm") + "'");
        int w = 0, h = 0;
        std::vector<std::uint8_t> rgb;
        ASSERT_TRUE(enginetest::ReadPpm(path("image.ppm"), w, h, rgb));
        ASSERT_EQ(w, image.width);
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                auto v = static_cast<COLORREF>(image.GetPixelValue(x, y));
                // The tool returns colours, but a palette image returns indices. They must go
                // through the DIB's own table before the two can be compared.
                if (bits != 24) {
                    GlobalLockGuard lock(image.dib);
                    v = DibTableColor(lock.data(), v);
                }
                const std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * w + x) * 3];
                ASSERT_EQ(RGB(p[0], p[1], p[2]), v) << x << "," << y;
            }
    }
}

TEST_F(EngineImageTool, RotationAndFlipsMatchTheTool)
{
    // Width and height differ, so a turn that forgets to exchange them is noticed. The alpha
    // values turn along with the pixels.
    auto source = patternImage(7, 5);
    {
        std::unique_ptr<CDibImage> turned(source->Rotate90());
        expectSameAs(*source, *turned, "-rotate 90");
        std::unique_ptr<CDibImage> twice(turned->Rotate90());
        // Three quarter turns equal one turn back. Each turn returns a new image owned by the
        // caller and leaves its source alone, so the source can still be compared.
        std::unique_ptr<CDibImage> thrice(twice->Rotate90());
        expectSameAs(*source, *thrice, "-rotate -90");
    }
    CDibImage flipped(*source, true);
    flipped.FlipVertical();
    expectSameAs(*source, flipped, "-flip");
    // This flip acts on the image that is already upside down, and the two flips together make
    // half a turn.
    flipped.FlipHorizontal();
    expectSameAs(*source, flipped, "-rotate 180");
    CDibImage mirrored(*source, true);
    mirrored.FlipHorizontal();
    expectSameAs(*source, mirrored, "-flop");
    // A rectangle flips alone; the rest stays.
    CDibImage part(*source, true);
    // Right and bottom are not included: 1 to 5 and 1 to 4 are 4 x 3 pixels at (1, 1), the region
    // named in the tool's commands.
    RECT rect { 1, 1, 5, 4 };
    part.FlipVertical(&rect);
    expectSameAs(*source, part, "-region 4x3+1+1 -flip");
    part.FlipHorizontal(&rect);
    expectSameAs(*source, part, "-region 4x3+1+1 -rotate 180");

    // Palette images rotate and flip their indices the same way.
    for (int bits : { 1, 4, 8 }) {
        SCOPED_TRACE(bits);
        CDibImage small;
        // Eleven pixels do not fill whole bytes at 1 or 4 bits. Flipping by exchanging bytes would
        // move the unused bits into the picture.
        ASSERT_TRUE(small.Create(11, 3, bits));
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 11; ++x)
                small.SetPixel(x, y, static_cast<COLORREF>((x * 7 + y * 3) % (bits == 8 ? 16 : 1 << bits)));
        std::unique_ptr<CDibImage> turned(small.Rotate90());
        expectSameAs(small, *turned, "-rotate 90");
        CDibImage flipped(small, true);
        flipped.FlipHorizontal();
        expectSameAs(small, flipped, "-flop");
        flipped.FlipVertical();
        expectSameAs(small, flipped, "-rotate 180");
    }
}

// Turns of pictures larger than the blocks the turn works in, with partial blocks at both
// edges: every pixel and alpha value lands at (height - 1 - y, x); in place the attributes stay.
TEST(EngineImageOps, TurnsAcrossBlockEdges)
{
    for (int bits : { 8, 24 }) {
        SCOPED_TRACE(bits);
        CDibImage source;
        ASSERT_TRUE(source.Create(131, 70, bits));
        ASSERT_TRUE(source.CreateAlpha(0));
        const COLORREF values = bits == 8 ? 256 : 1u << 24;
        for (int y = 0; y < source.height; ++y)
            for (int x = 0; x < source.width; ++x) {
                // The largest sum is below 2 to the power of 24, so at 24 bits the remainder
                // changes nothing. At 8 bits it keeps the index within the table.
                source.SetPixel(x, y, static_cast<COLORREF>((x * 7919 + y * 104729) % values));
                source.SetAlpha(x, y, static_cast<std::uint8_t>(x * 3 + y));
            }
        source.offsetX = 4, source.offsetY = 9;
        CDibImage turned(source, true);
        // The copy is turned while the source stays as the reference for the loop below.
        ASSERT_TRUE(turned.Rotate90InPlace());
        ASSERT_EQ(turned.width, 70);
        ASSERT_EQ(turned.height, 131);
        EXPECT_EQ(turned.offsetX, 4);
        EXPECT_EQ(turned.offsetY, 9);
        for (int y = 0; y < source.height; ++y)
            for (int x = 0; x < source.width; ++x) {
                // For a height of 70, the source pixel (0, 0) goes to (69, 0), and the last one,
                // (130, 69), goes to (0, 130).
                ASSERT_EQ(turned.GetPixelValue(source.height - 1 - y, x), source.GetPixelValue(x, y)) << x << "," << y;
                ASSERT_EQ(turned.GetAlpha(source.height - 1 - y, x), source.GetAlpha(x, y)) << x << "," << y;
            }
    }
    CDibImage empty;
    // Without a DIB there is nothing to turn or flip, and the operations report false instead of
    // reading through a missing block.
    EXPECT_FALSE(empty.Rotate90InPlace());
    EXPECT_FALSE(empty.FlipVertical());
    EXPECT_FALSE(empty.FlipHorizontal());
}

// Records the steps an image asks its document to keep, as the document's undo list would.
class RecordingDocument : public DocumentServices {
public:
    // One record serves undo and redo alike: restoring swaps its contents with the image's. It
    // must be kept after an undo and freed only through its release callback.
    struct Step {
        unsigned id;
        void* record;
        UndoCallback restore, release;
    };
    bool AddUndo(CImageDoc*, unsigned id, void* record, int kind, UndoCallback restore, UndoCallback release) override
    {
        EXPECT_EQ(kind, 34);
        // Returning true means that the record has been taken over. From then on this object has
        // to release it.
        steps.push_back({ id, record, restore, release });
        return true;
    }
    bool UndoSteps(CImageDoc*) override
    {
        if (steps.empty())
            return false;
        // The newest step is restored first and then moved to the redo list. Steps undone in
        // another order would meet an image in a state they were not recorded for.
        steps.back().restore(steps.back().record);
        redo.push_back(steps.back());
        steps.pop_back();
        return true;
    }
    void InvalidateAreas(CImageDoc*, const RECT* first, const RECT*) override { invalidated.push_back(*first); }
    int HorizontalResolution(const CImageDoc*) override { return 300; }
    // A record is in exactly one of the two lists, so each is released once. The images are locals
    // of the tests and are already gone by then, so releasing must not depend on them.
    ~RecordingDocument() override
    {
        for (auto& s : steps)
            s.release(s.record);
        for (auto& s : redo)
            s.release(s.record);
    }
    std::vector<Step> steps, redo;
    std::vector<RECT> invalidated;
};

class EngineImageUndo : public ::testing::Test {
protected:
    // The services are global to the engine. The previous ones are kept so that later tests do not
    // reach an object that no longer exists.
    void SetUp() override { previous_ = SetDocumentServices(&document); }
    void TearDown() override { SetDocumentServices(previous_); }
    RecordingDocument document;
    // Serves only as a non-null mark that a document is present. The services above never look
    // through the pointer, and nothing may use it as a real document.
    CImageDoc* const doc = reinterpret_cast<CImageDoc*>(&document);

private:
    DocumentServices* previous_ = nullptr;
};

TEST_F(EngineImageUndo, UndoRestoresTheBytesAndRedoTheChange)
{
    auto image = patternImage(6, 4);
    // Without a document there is nobody to keep the step, so 0 is returned and the caller holds
    // no record.
    EXPECT_EQ(image->PushUndo(1, true, RECT {}), 0); // no document yet
    image->document = doc;
    image->offsetX = 2;
    const auto before = dibBytes(*image);
    const auto alphaBefore = alphaBytes(*image);
    // The step has to be recorded before the change, since it saves the present state. An empty
    // rectangle stands for the whole picture.
    ASSERT_EQ(image->PushUndo(1, true, RECT {}), 1);
    image->FillColor(RGB(9, 9, 9));
    // The highest alpha value in this picture is 23 x 7 + 1 = 162, so all 24 values become 0 and
    // the alpha differs from its former state.
    image->ClearAlphaBelow(255);
    const auto after = dibBytes(*image);
    const auto alphaAfter = alphaBytes(*image);
    ASSERT_NE(before, after);

    EXPECT_EQ(image->CancelUndo(), 1);
    EXPECT_EQ(dibBytes(*image), before);
    EXPECT_EQ(alphaBytes(*image), alphaBefore);
    ASSERT_EQ(document.redo.size(), 1u);
    document.redo[0].restore(document.redo[0].record); // redo: the same record swaps back
    EXPECT_EQ(dibBytes(*image), after);
    EXPECT_EQ(alphaBytes(*image), alphaAfter);
    // A third swap of the same record gives the first state again, so it can go back and forth
    // without being recorded anew.
    document.redo[0].restore(document.redo[0].record);
    EXPECT_EQ(dibBytes(*image), before);
    ASSERT_FALSE(document.invalidated.empty());
    EXPECT_EQ(document.invalidated.back().left, 2); // the image's area on the canvas
    // The image starts at offset 2 and is 6 wide, so its right edge on the canvas is 8. The area
    // is given in canvas coordinates, not in those of the image.
    EXPECT_EQ(document.invalidated.back().right, 8);
}

TEST_F(EngineImageUndo, RectangleStepsAndStepsWithoutPixels)
{
    auto image = patternImage(6, 4);
    image->document = doc;
    const auto before = dibBytes(*image);
    RECT rect { 1, 1, 4, 3 };
    ASSERT_EQ(image->PushUndo(2, true, rect), 1);
    // The changes stay within the recorded rectangle, whose right and bottom edges are not
    // included: columns 1 to 3 and rows 1 and 2.
    for (int y = 1; y < 3; ++y)
        for (int x = 1; x < 4; ++x) {
            image->SetPixel(x, y, RGB(1, 2, 3));
            image->SetAlpha(x, y, 0);
        }
    const auto after = dibBytes(*image);
    image->CancelUndo();
    EXPECT_EQ(dibBytes(*image), before);
    document.redo.back().restore(document.redo.back().record);
    EXPECT_EQ(dibBytes(*image), after);

    // Without pixels a step keeps the attributes and alpha; the pixels stay as they are.
    auto alphaBefore = alphaBytes(*image);
    // The second argument leaves out the pixels. That suits a caller that changes only the alpha
    // or the position, but a change to pixels is then not undone.
    ASSERT_EQ(image->PushUndo(3, false, RECT {}), 1);
    image->FreeAlpha();
    image->offsetY = 40;
    image->SetPixel(0, 0, RGB(200, 0, 0));
    const auto changedPixels = dibBytes(*image);
    image->CancelUndo();
    EXPECT_EQ(alphaBytes(*image), alphaBefore);
    EXPECT_EQ(image->offsetY, 0);
    // The pixel painted after the step is still there, although the alpha and the offset have gone
    // back.
    EXPECT_EQ(dibBytes(*image), changedPixels);
}

TEST_F(EngineImageUndo, PaletteChangesAreUndoable)
{
    auto image = paletteImage();
    image->document = doc;
    const auto before = dibBytes(*image);
    HPALETTE greys = new PaletteObject;
    for (int i = 0; i < 256; ++i)
        greys->entries.push_back({ static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0 });
    ASSERT_EQ(image->SetColorTable(greys), 1);
    // Setting the table recorded a step of its own, with its own number. The caller does not have
    // to record one first.
    EXPECT_EQ(document.steps.back().id, 1023u);
    {
        GlobalLockGuard lock(image->dib);
        EXPECT_EQ(DibTableColor(lock.data(), 100), RGB(100, 100, 100));
    }
    image->CancelUndo();
    // The comparison covers the whole block, so the old colour table must be back along with the
    // size it had.
    EXPECT_EQ(dibBytes(*image), before);
    ASSERT_EQ(image->RemapToPalette(greys), 1);
    EXPECT_EQ(GetPaletteEntryCount(image->palette), 256u);
    DeletePalette(greys);
}

TEST(EngineImageOps, CompositeClipsAndBlends)
{
    CDibImage target;
    target.Create(30, 2, 24);
    target.FillColor(RGB(0, 0, 0));
    auto source = patternImage(25, 2, false);
    // The arguments after the target are position, size and source start. A source start of -5
    // means that the first five columns have nothing to copy, so they are left out on the target
    // as well.
    source->CompositeOnto(target, 2, 0, 20, 2, -5, 0);
    // 15 columns, starting 5 pixels right of destX, from source column 0.
    EXPECT_EQ(target.GetPixelValue(6, 0), 0);
    EXPECT_EQ(target.GetPixelValue(7, 0), source->GetPixelValue(0, 0));
    // Column 21 is the last one written: 7 + 15 - 1. It holds source column 14.
    EXPECT_EQ(target.GetPixelValue(21, 1), source->GetPixelValue(14, 1));
    EXPECT_EQ(target.GetPixelValue(22, 1), 0);

    CDibImage over;
    over.Create(3, 1, 24);
    over.FillColor(RGB(200, 100, 50));
    over.CreateAlpha(255);
    over.SetAlpha(1, 0, 51);
    over.SetAlpha(2, 0, 0);
    // The target gets a flat grey so that blending can be worked out by hand. For red at alpha 51
    // this is (100 x 204 + 200 x 51) / 255 = 120.
    target.FillColor(RGB(100, 100, 100));
    over.CompositeOnto(target, 0, 0, 3, 1, 0, 0);
    EXPECT_EQ(target.GetPixelValue(0, 0), static_cast<long>(RGB(200, 100, 50)));
    // (target x (255 - A) + source x A) / 255
    EXPECT_EQ(target.GetPixelValue(1, 0), static_cast<long>(RGB(120, 100, 90)));
    EXPECT_EQ(target.GetPixelValue(2, 0), static_cast<long>(RGB(100, 100, 100)));
    // With a background image, anything not opaque shows the background.
    CDibImage background;
    background.Create(30, 2, 24);
    background.FillColor(RGB(1, 2, 3));
    int tested = 0;
    // The function decides for each pixel whether it may be written, and here it agrees each time.
    // It also counts its calls, which shows that it is asked three times, once for each column.
    over.CompositeOnto(target, 0, 0, 3, 1, 0, 0, &background, [&](int, int) { return ++tested > 0; });
    EXPECT_EQ(tested, 3);
    // Alpha 51 does not blend here: the pixel becomes exactly the background colour.
    EXPECT_EQ(target.GetPixelValue(1, 0), static_cast<long>(RGB(1, 2, 3)));
}

TEST(EngineImageOps, CopyPasteAndAlphaHelpers)
{
    auto image = patternImage(5, 4);
    image->SetAlpha(1, 1, 0);
    image->SetAlpha(2, 1, 128);
    CDibImage part;
    RECT rect { 1, 1, 4, 3 };
    ASSERT_EQ(image->CopyRect(part, &rect, false), 1);
    EXPECT_EQ(part.width, 3);
    EXPECT_EQ(part.GetPixelValue(0, 0), image->GetPixelValue(1, 1));
    // Position (1, 0) of the part is (2, 1) of the image, so the alpha moved by the same distance
    // as the pixels.
    EXPECT_EQ(part.GetAlpha(1, 0), 128);
    CDibImage white;
    // The last argument asks for the alpha to be worked into the pixels against white. The result
    // is opaque and has no alpha of its own.
    image->CopyRect(white, &rect, true);
    EXPECT_EQ(white.alpha, nullptr);
    EXPECT_EQ(white.GetPixelValue(0, 0), static_cast<long>(RGB(255, 255, 255)));
    auto c = static_cast<COLORREF>(image->GetPixelValue(2, 1));
    // White adds 255 x 127 / 255 = 127 at alpha 128. The division applies to the pixel's share
    // alone, which gives the same result because white's share is a whole number.
    auto over = [](int v) { return v * 128 / 255 + 127; };
    EXPECT_EQ(
        white.GetPixelValue(1, 0), static_cast<long>(RGB(over(GetRValue(c)), over(GetGValue(c)), over(GetBValue(c)))));

    CDibImage canvas;
    canvas.Create(6, 6, 24);
    // This paste succeeds and still returns 0, so the value must not be read as a failure. The
    // canvas had no alpha and gets one, which is opaque outside the pasted area.
    EXPECT_EQ(canvas.PasteRect(part, RECT { 2, 3, 5, 5 }), 0);
    EXPECT_EQ(canvas.GetPixelValue(2, 3), part.GetPixelValue(0, 0));
    EXPECT_EQ(canvas.GetAlpha(3, 3), 128);
    EXPECT_EQ(canvas.GetAlpha(0, 0), 255);

    CDibImage same;
    same.Create(5, 4, 24);
    // Null for both rectangle and position copies the whole plane, which presumes that both images
    // have the same size.
    image->CopyAlphaTo(same, nullptr, nullptr);
    EXPECT_EQ(alphaBytes(same), alphaBytes(*image));
    POINT at { 0, 0 };
    canvas.FreeAlpha();
    // The target's alpha was freed, so a new plane is made first and filled with 255. The copied
    // area is 3 x 2, which leaves column 3 opaque.
    image->CopyAlphaTo(canvas, &rect, &at);
    EXPECT_EQ(canvas.GetAlpha(0, 0), 0);
    EXPECT_EQ(canvas.GetAlpha(3, 0), 255);

    CDibImage flat;
    flat.Create(3, 1, 24);
    flat.FillColor(RGB(10, 10, 10));
    flat.SetPixel(2, 0, RGB(12, 10, 10));
    flat.MakeColorTransparent(0, RGB(10, 10, 10), 0);
    EXPECT_EQ(alphaBytes(flat), (std::vector<std::uint8_t> { 0, 0, 255 }));
    flat.FreeAlpha();
    // The last argument is the tolerance, and its limit counts as a match: red 12 differs from 10
    // by exactly 2, so the third pixel is set too.
    flat.MakeColorTransparent(7, RGB(10, 10, 10), 2);
    EXPECT_EQ(alphaBytes(flat), (std::vector<std::uint8_t> { 7, 7, 7 }));
    flat.FreeAlpha();
    EXPECT_EQ(flat.SetAlphaForValue(3, RGB(12, 10, 10)), static_cast<long>(RGB(12, 10, 10)));
    EXPECT_EQ(alphaBytes(flat), (std::vector<std::uint8_t> { 255, 255, 3 }));
    // No pixel has this colour. The result is -1, while a match returns the value searched for.
    EXPECT_EQ(flat.SetAlphaForValue(3, RGB(1, 1, 1)), -1);
    flat.ClearAlphaBelow(4);
    EXPECT_EQ(alphaBytes(flat), (std::vector<std::uint8_t> { 255, 255, 0 }));
}

TEST(EngineImageOps, CreationCopiesAndConversion)
{
    CDibImage eight;
    ASSERT_TRUE(eight.Create(4, 2, 8));
    EXPECT_EQ(GetPaletteEntryCount(eight.palette), 256u); // the halftone palette without one given
    EXPECT_EQ(eight.GetBitCount(), 8);
    // A depth of 0 is refused, and the picture the image held before is gone as well. A failed
    // creation does not leave the old contents in place.
    EXPECT_EQ(eight.Create(4, 2, 0), 0);
    EXPECT_FALSE(eight.HasDib());

    CDibImage grey;
    ASSERT_TRUE(grey.CreateGray8(3, 3));
    // The greys are only in the DIB's own table and there is no palette object. Code that needs a
    // palette must not expect one here.
    EXPECT_EQ(grey.palette, nullptr);
    {
        GlobalLockGuard lock(grey.dib);
        EXPECT_EQ(DibTableColor(lock.data(), 77), RGB(77, 77, 77));
    }

    auto image = paletteImage();
    image->archiveVersion = 4;
    CDibImage copy(*image, true);
    // A copy does not inherit the version it was loaded from, nor the value 22 in the second
    // reserved field. Other attributes do pass over, as the check of the fifth shows.
    EXPECT_EQ(copy.archiveVersion, 3);
    EXPECT_EQ(copy.reserved2, -1);
    EXPECT_EQ(copy.reserved5, 55u);
    EXPECT_EQ(dibBytes(copy), dibBytes(*image));
    EXPECT_NE(copy.dib, image->dib);
    // False leaves out the picture but still copies the alpha. The result has an alpha plane and
    // no DIB, so the presence of one says nothing about the other.
    CDibImage attributes(*image, false);
    EXPECT_FALSE(attributes.HasDib());
    EXPECT_EQ(alphaBytes(attributes), alphaBytes(*image));

    ASSERT_EQ(copy.ConvertTo24Bit(), 1);
    EXPECT_EQ(copy.bitsPerPixel, 24);
    EXPECT_EQ(copy.sourceDepth, 8);
    // Pixel (4, 0) has index 4, whose palette entry is red 200, green 196 and blue 4.
    EXPECT_EQ(copy.GetPixelValue(4, 0), static_cast<long>(RGB(200, 196, 4)));
    // The second call finds 24 bits already and returns 0. Here that means nothing was done and
    // the picture is still there.
    EXPECT_EQ(copy.ConvertTo24Bit(), 0);

    // A block whose header lies is refused and freed, not attached.
    HGLOBAL lying = CreateEmptyDib(4, 4, 24);
    {
        GlobalLockGuard lock(lying);
        // The height now claims 4000 rows in a block made for four. The refused block is freed by
        // the call, so this test must not free it again.
        static_cast<BITMAPINFOHEADER*>(lock.data())->biHeight = 4000;
    }
    CDibImage refused;
    EXPECT_EQ(refused.Attach(lying), 0);
    EXPECT_FALSE(refused.HasDib());
    EXPECT_EQ(refused.Attach(nullptr), 0);
    // The block passes to the caller, who has to free it. The image is left empty and does not
    // free it a second time.
    HGLOBAL detached = copy.Detach();
    EXPECT_FALSE(copy.HasDib());
    GlobalFree(detached);
}

TEST(EngineImageOps, PaletteCountsAndOrders)
{
    CDibImage image;
    image.Create(16, 16, 24);
    for (int i = 0; i < 256; ++i)
        image.SetPixel(i % 16, i / 16, RGB(i, 0, 0));
    LOGPALETTE record {};
    EXPECT_EQ(image.CountColors(), 256);
    // 256 different colours already give 0 with a limit of 256, while the 255 below succeed.
    EXPECT_EQ(image.BuildExactPalette(&record, 256), 0);
    // The first pixel now has the same colour as the second. The two share one entry, which leaves
    // 255 colours.
    image.SetPixel(0, 0, RGB(1, 0, 0));
    EXPECT_EQ(image.BuildExactPalette(&record, 256), 255);
    EXPECT_EQ(record.palPalEntry[0].peRed, 1);
    EXPECT_EQ(record.palPalEntry[1].peRed, 2);

    HPALETTE colours
        = new PaletteObject { { { 255, 0, 0, 3 }, { 0, 255, 0, 9 }, { 0, 0, 255, 1 }, { 250, 250, 250, 0 } } };
    LOGPALETTE* byHue = SortPaletteColors(colours, false);
    EXPECT_EQ(byHue->palPalEntry[0].peBlue, 255); // hue 240 first
    // Hues go from high to low, so green at 120 follows blue at 240.
    EXPECT_EQ(byHue->palPalEntry[1].peGreen, 255);
    FreeIfSet(byHue);
    LOGPALETTE* byLight = SortPaletteColors(colours, true);
    // The light grey comes first because the three pure colours have only half the full lightness.
    EXPECT_EQ(byLight->palPalEntry[0].peRed, 250);
    FreeIfSet(byLight);
    LOGPALETTE* byFlags = SortPaletteByFlags(colours);
    EXPECT_EQ(byFlags->palPalEntry[0].peFlags, 9);
    FreeIfSet(byFlags);
    // A positive result puts the first colour after the second. The darker grey follows the
    // lighter one, which fits the falling order of the sorted palettes.
    EXPECT_GT(CompareHueLightness({ 10, 10, 10, 0 }, { 200, 200, 200, 0 }), 0); // greys: by lightness
    EXPECT_EQ(CompareLightness({ 0, 0, 3, 0 }, { 0, 0, 3, 0 }), 0);
    // Hues a quarter of a degree apart, and lightnesses half a step apart, still have an order.
    EXPECT_LT(CompareHueLightness({ 250, 20, 40, 0 }, { 250, 20, 41, 0 }), 0);
    EXPECT_LT(CompareLightness({ 0, 0, 3, 0 }, { 0, 0, 2, 0 }), 0);

    CDibImage indexed;
    indexed.Create(4, 1, 8, colours);
    indexed.SetPixel(0, 0, 2);
    indexed.SetPixel(1, 0, 2);
    indexed.SetPixel(2, 0, 1);
    LOGPALETTE* used = indexed.GetPaletteByUsage();
    EXPECT_EQ(used->palPalEntry[0].peBlue, 255); // index 2, twice
    // The palette passed in had the flag value 1 for this colour. The result has 0, so neither old
    // flags nor the counts used for sorting are left in it.
    EXPECT_EQ(used->palPalEntry[0].peFlags, 0);
    FreeIfSet(used);
    DeletePalette(colours);
}

class EngineImageProfile : public IsolatedTest { };

TEST_F(EngineImageProfile, CheckerboardUsesTheTransparencyColours)
{
    // The engine's settings hold the colours (the preferences change them there); the profile is
    // only read at start.
    const EngineSettings saved = GetEngineSettings();
    GetEngineSettings().transparencyColor1 = RGB(255, 255, 255);
    GetEngineSettings().transparencyColor2 = RGB(0, 0, 255);
    // Writes green to the profile, a colour that differs from both settings. If drawing read the
    // profile, the cells of the second colour would be green and not blue.
    WriteProfileInt("trans", "color2", static_cast<int>(RGB(0, 255, 0)));
    CDibImage image;
    // The squares are ten pixels wide, so 25 x 12 ends in cut squares on the right and at the
    // bottom.
    image.Create(25, 12, 24);
    image.FillCheckerboard();
    GetEngineSettings().transparencyColor1 = saved.transparencyColor1;
    GetEngineSettings().transparencyColor2 = saved.transparencyColor2;
    EXPECT_EQ(image.GetPixelValue(0, 0), static_cast<long>(RGB(255, 255, 255)));
    EXPECT_EQ(image.GetPixelValue(9, 9), static_cast<long>(RGB(255, 255, 255)));
    EXPECT_EQ(image.GetPixelValue(10, 0), static_cast<long>(RGB(0, 0, 255)));
    EXPECT_EQ(image.GetPixelValue(0, 10), static_cast<long>(RGB(0, 0, 255)));
    EXPECT_EQ(image.GetPixelValue(24, 11), static_cast<long>(RGB(0, 0, 255)));
    EXPECT_EQ(image.GetPixelValue(24, 10), static_cast<long>(RGB(0, 0, 255)));
    // The square in column 2, row 1 has an odd sum and takes the second colour. The one above it,
    // with sum 2, takes the first.
    EXPECT_EQ(image.GetPixelValue(20, 10), static_cast<long>(RGB(0, 0, 255)));
    EXPECT_EQ(image.GetPixelValue(20, 0), static_cast<long>(RGB(255, 255, 255)));
}

} // namespace
