// The engine's PSD reader: ImageMagick's layered file against its own flattening, hand-built
// layered and flat files for modes, masks, visibility, channels and resolution, and files that
// must be refused.
#include "engine/core/PsdFile.h"

#include "fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// Fields a designated initializer leaves out keep their defaults, which is what the cases want.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

using namespace enginetest;
using engine::CDibImage;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The casts keep the low bits, so the value goes out high byte first and a negative one as two's
// complement: -1 becomes FF FF, which serves for channel ids and for a negative layer count.
void Put16(Bytes& out, int v) { out.insert(out.end(), { std::uint8_t(v >> 8), std::uint8_t(v) }); }
// The 64-bit parameter accepts both container sizes and signed coordinates without a narrowing
// error; just the low 32 bits are stored, high byte first.
void Put32(Bytes& out, std::int64_t v)
{
    out.insert(out.end(), { std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v) });
}
void Append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

Bytes Resource(int id, const Bytes& data)
{
    Bytes out = { '8', 'B', 'I', 'M' };
    Put16(out, id);
    out.insert(out.end(), { 0, 0 }); // empty name and its pad byte
    // The length is that of the data alone; the pad byte added below for odd data is not counted.
    // The names resource for "Sky" has 4 bytes and needs no pad, the one for "Mask" has 5 and gets
    // one.
    Put32(out, std::int64_t(data.size()));
    Append(out, data);
    if (data.size() % 2)
        out.push_back(0);
    return out;
}

// Resource 1005 at `dpi` pixels per inch with the width unit.
Bytes ResolutionResource(int dpi, int widthUnit)
{
    Bytes data;
    for (int i = 0; i < 2; ++i) {
        // The resolution is 16.16 fixed point, so 72 is stored as 0x00480000. The loop writes the
        // same group twice, horizontal and then vertical.
        Put32(data, std::int64_t(dpi) << 16);
        Put16(data, 1);
        Put16(data, widthUnit);
    }
    return Resource(1005, data);
}

Bytes NamesResource(const std::vector<std::string>& names)
{
    Bytes data;
    for (const std::string& n : names) {
        // Each name is a length byte followed by its characters with no terminator, so a name must
        // not be longer than 255 characters.
        data.push_back(std::uint8_t(n.size()));
        data.insert(data.end(), n.begin(), n.end());
    }
    return Resource(1006, data);
}

struct LayerSpec {
    std::int32_t top = 0, left = 0, bottom = 0, right = 0;
    // BuildPsd puts the compression word before each plane, so the bytes here are samples alone.
    // Nothing checks them against the rectangle, which lets a case describe a layer that lies
    // about its size.
    std::vector<std::pair<std::int16_t, Bytes>> channels; // id and its raw plane
    std::string key = "norm";
    std::uint8_t opacity = 255, flags = 0;
    bool mask = false;
    std::int32_t maskTop = 0, maskLeft = 0, maskBottom = 0, maskRight = 0;
};

// The defaults describe one 8-bit RGB pixel, and a case names just what differs. BuildPsd writes
// the fields as given, even when they contradict each other, because the refusal cases depend on
// that.
struct PsdSpec {
    int channels = 3, rows = 1, columns = 1, depth = 8, mode = 3;
    Bytes colorData, resources;
    std::vector<LayerSpec> layers;
    // Writes the layer count as a negative number, which marks the first merged channel after the
    // colours as transparency rather than a channel of its own.
    bool negativeCount = false;
    Bytes planes; // raw merged planes, channel after channel
};

// Writes the sections in the order the format fixes: header, colour data, resources, layers,
// merged image. A variable-size part is built in its own buffer first, because its length has to
// stand before it.
Bytes BuildPsd(const PsdSpec& s)
{
    Bytes out = { '8', 'B', 'P', 'S' };
    Put16(out, 1);
    out.insert(out.end(), 6, 0);
    Put16(out, s.channels);
    Put32(out, s.rows);
    Put32(out, s.columns);
    Put16(out, s.depth);
    Put16(out, s.mode);
    Put32(out, std::int64_t(s.colorData.size()));
    Append(out, s.colorData);
    Put32(out, std::int64_t(s.resources.size()));
    Append(out, s.resources);
    // Stays empty without layers; the whole layer section is then a single zero length, and a
    // reader has just the merged planes to go by.
    Bytes info;
    if (!s.layers.empty()) {
        Put16(info, s.negativeCount ? -int(s.layers.size()) : int(s.layers.size()));
        for (const LayerSpec& l : s.layers) {
            for (std::int32_t v : { l.top, l.left, l.bottom, l.right })
                Put32(info, v);
            Put16(info, int(l.channels.size()));
            for (const auto& [id, plane] : l.channels) {
                Put16(info, id);
                // The stored length includes the two-byte compression word written before the
                // plane further down, so a plane of 4 samples is announced as 6 bytes.
                Put32(info, std::int64_t(plane.size()) + 2);
            }
            info.insert(info.end(), { '8', 'B', 'I', 'M' });
            info.insert(info.end(), l.key.begin(), l.key.end());
            // Opacity, clipping, flags and a filler byte. The record has a fixed layout, so the
            // zeros must stay even though no case uses them.
            info.insert(info.end(), { l.opacity, 0, l.flags, 0 });
            Bytes extra;
            if (l.mask) {
                // 20 bytes: four coordinates of 4 bytes, then the value that applies outside the
                // mask, the mask flags and two pad bytes.
                Put32(extra, 20);
                for (std::int32_t v : { l.maskTop, l.maskLeft, l.maskBottom, l.maskRight })
                    Put32(extra, v);
                // 255 outside the rectangle leaves the layer showing there; the masked case relies
                // on this for its right pixel.
                extra.insert(extra.end(), { 255, 0, 0, 0 });
            } else {
                Put32(extra, 0);
            }
            Put32(extra, 0); // blending ranges
            extra.insert(extra.end(), { 1, 'L', 0, 0 }); // name padded to 4
            Put32(info, std::int64_t(extra.size()));
            Append(info, extra);
        }
        // The planes follow after the last layer record, in the order of the records. They need a
        // loop of their own, since the format does not mix records with pixel data.
        for (const LayerSpec& l : s.layers)
            for (const auto& channel : l.channels) {
                Put16(info, 0);
                Append(info, channel.second);
            }
    }
    Bytes section;
    if (!info.empty()) {
        Put32(section, std::int64_t(info.size()));
        Append(section, info);
        Put32(section, 0); // global mask information
    }
    Put32(out, std::int64_t(section.size()));
    Append(out, section);
    // Compression 0, so the merged planes follow as raw bytes. With no planes given, the file ends
    // right after this word.
    Put16(out, 0);
    Append(out, s.planes);
    return out;
}

// The parentheses matter: with braces the vector would hold two elements, the count and the value,
// instead of `count` copies.
Bytes Fill(int count, std::uint8_t value) { return Bytes(std::size_t(count), value); }

// A full-canvas RGB layer of one colour, with an alpha plane when given.
LayerSpec RgbLayer(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b, int alpha = -1)
{
    LayerSpec l;
    l.bottom = height;
    l.right = width;
    const int n = width * height;
    // Alpha goes first with id -1, which leaves blue as the last channel; the case of a layer
    // without its blue channel removes it with pop_back.
    if (alpha >= 0)
        l.channels.push_back({ -1, Fill(n, std::uint8_t(alpha)) });
    l.channels.push_back({ 0, Fill(n, r) });
    l.channels.push_back({ 1, Fill(n, g) });
    l.channels.push_back({ 2, Fill(n, b) });
    return l;
}

class PsdReaderTest : public ReaderTest {
protected:
    // Writes the bytes to a file, as the reader takes a path, and owns the image it returns. A
    // null result means the file was refused. With `withDocument` the reader also fills the
    // fixture's `document`, which the tests then inspect.
    std::unique_ptr<CDibImage> Read(const Bytes& bytes, bool withDocument = false)
    {
        return std::unique_ptr<CDibImage>(
            engine::ReadPsdFile(WriteInput(bytes, "hand.psd"), withDocument ? Document() : nullptr));
    }
};

TEST_F(PsdReaderTest, ImageMagickLayersEqualItsFlattening)
{
    // Four layers, two of them reaching past the canvas and one half transparent.
    std::unique_ptr<CDibImage> image(engine::ReadPsdFile(TESS_TEST_DATA "/psd/layers.psd", nullptr));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetBitCount(), 24);
    int width = 0, height = 0;
    std::vector<std::uint8_t> expected;
    ASSERT_TRUE(ReadPpm(TESS_TEST_DATA "/psd/layers_flat.ppm", width, height, expected));
    ASSERT_EQ(image->width, width);
    ASSERT_EQ(image->height, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const platform::COLORREF c = At(*image, x, y);
            // The flattened picture is packed RGB by rows, so pixel (x, y) starts at (y * width +
            // x) * 3.
            const std::uint8_t* e = &expected[(std::size_t(y) * width + x) * 3];
            // One step of tolerance, because two blenders may round a half-transparent pixel
            // differently.
            EXPECT_NEAR(platform::GetRValue(c), e[0], 1) << x << "," << y;
            EXPECT_NEAR(platform::GetGValue(c), e[1], 1) << x << "," << y;
            EXPECT_NEAR(platform::GetBValue(c), e[2], 1) << x << "," << y;
        }
}

// Each case lays one layer over an opaque grey 100 background on a canvas two pixels wide, so a
// wrong mode, offset or mask shows up in the left or the right pixel.
TEST_F(PsdReaderTest, LayersKeepModeOpacityVisibilityAndMask)
{
    struct Case {
        const char* what;
        LayerSpec top;
        platform::COLORREF left, right; // the result's two pixels
    };
    LayerSpec screen = RgbLayer(2, 1, 0, 0, 200);
    screen.key = "scrn";
    screen.opacity = 128;
    LayerSpec hidden = RgbLayer(2, 1, 0, 0, 200);
    hidden.flags = 2;
    // The mask covers the layer's left pixel only, and hides it.
    LayerSpec masked = RgbLayer(2, 1, 0, 0, 200, 255);
    masked.mask = true;
    masked.maskBottom = 1;
    masked.maskRight = 1;
    // One sample is enough, since the mask rectangle is 1 x 1. Its value 0 hides the pixel, and id
    // -2 marks the plane as the mask.
    masked.channels.push_back({ -2, { 0 } });
    // Upper layer moved one pixel right, past the canvas.
    LayerSpec moved = RgbLayer(2, 1, 0, 0, 200);
    // The layer spans columns 1 and 2 while the canvas has 0 and 1: its first sample lands on the
    // right pixel, its second is clipped, and the left pixel stays grey.
    moved.left = 1;
    moved.right = 3;
    // Screen of blue 200 at half strength over grey 100: 100 + (255 - (155 * 55 / 255)) ... per channel.
    const auto screened = [](int below, int above) {
        // For 100 below and 200 above: 155 * 55 / 255 is 33, so the screen value is 222. At
        // opacity 128 the result is 100 + 122 * 128 / 255 = 161. With 0 above, the screen value is
        // 100 and nothing changes.
        const int s = 255 - (255 - below) * (255 - above) / 255;
        return below + (s - below) * 128 / 255;
    };
    const Case cases[] = {
        { "screen at half", screen, platform::RGB(screened(100, 0), screened(100, 0), screened(100, 200)),
            platform::RGB(screened(100, 0), screened(100, 0), screened(100, 200)) },
        { "hidden", hidden, platform::RGB(100, 100, 100), platform::RGB(100, 100, 100) },
        { "masked left half", masked, platform::RGB(100, 100, 100), platform::RGB(0, 0, 200) },
        { "offset past the canvas", moved, platform::RGB(100, 100, 100), platform::RGB(0, 0, 200) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The merged planes are left out, so the expected colours can come from nowhere but the
        // blended layers.
        PsdSpec spec { .rows = 1, .columns = 2, .layers = { RgbLayer(2, 1, 100, 100, 100), c.top } };
        std::unique_ptr<CDibImage> image = Read(BuildPsd(spec));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->GetBitCount(), 24);
        for (int x = 0; x < 2; ++x) {
            const platform::COLORREF got = At(*image, x, 0), want = x ? c.right : c.left;
            EXPECT_NEAR(platform::GetRValue(got), platform::GetRValue(want), 1) << x;
            EXPECT_NEAR(platform::GetGValue(got), platform::GetGValue(want), 1) << x;
            EXPECT_NEAR(platform::GetBValue(got), platform::GetBValue(want), 1) << x;
        }
    }
}

TEST_F(PsdReaderTest, FlatFilesByColourMode)
{
    // The table holds 256 reds, then 256 greens, then 256 blues, so entry 1 is spread over offsets
    // 1, 257 and 513. Entry 0 stays black.
    Bytes table(768, 0);
    table[1] = 200, table[256 + 1] = 100, table[512 + 1] = 50;
    struct Case {
        const char* what;
        PsdSpec spec;
        int bits;
        platform::COLORREF first, second;
    } cases[] = {
        { "grey", { .channels = 1, .columns = 2, .mode = 1, .planes = { 30, 220 } }, 8, platform::RGB(30, 30, 30),
            platform::RGB(220, 220, 220) },
        { "indexed", { .channels = 1, .columns = 2, .mode = 2, .colorData = table, .planes = { 1, 0 } }, 8,
            platform::RGB(200, 100, 50), platform::RGB(0, 0, 0) },
        { "rgb", { .channels = 3, .columns = 2, .planes = { 1, 2, 3, 4, 5, 6 } }, 24, platform::RGB(1, 3, 5),
            platform::RGB(2, 4, 6) },
        // C, M and Y as stored become red, green and blue; K is dropped.
        { "cmyk", { .channels = 4, .columns = 2, .mode = 4, .planes = { 10, 11, 20, 21, 30, 31, 250, 250 } }, 24,
            platform::RGB(10, 20, 30), platform::RGB(11, 21, 31) },
        // Bits padded to a byte a row; a set bit is black.
        { "bitmap", { .channels = 1, .columns = 2, .depth = 1, .mode = 0, .planes = { 0x80 } }, 8,
            platform::RGB(0, 0, 0), platform::RGB(255, 255, 255) },
    };
    // Nothing is blended here, so the colours are compared without tolerance. Grey, indexed and
    // bitmap files are expected to give an 8-bit image, RGB and CMYK a 24-bit one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<CDibImage> image = Read(BuildPsd(c.spec));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->GetBitCount(), c.bits);
        EXPECT_EQ(At(*image, 0, 0), c.first);
        EXPECT_EQ(At(*image, 1, 0), c.second);
    }
}

TEST_F(PsdReaderTest, DocumentGetsResolutionAndNamedChannels)
{
    // A flat RGB file with a fourth channel named by resource 1006, and a fifth without a name.
    document.channels.clear();
    // The checks below compare the whole name list and look at index 0, so the lists must start
    // empty.
    document.channelNames.clear();
    // Five planes of two pixels: the first three are the colours, {70, 80} becomes "Sky", and {90,
    // 91} finds no name left in the resource and gets the default one.
    PsdSpec flat { .channels = 5, .columns = 2, .resources = NamesResource({ "Sky" }),
        .planes = { 1, 2, 3, 4, 5, 6, 70, 80, 90, 91 } };
    ASSERT_TRUE(Read(BuildPsd(flat), true));
    ASSERT_EQ(document.channelNames, (std::vector<std::string> { "Sky", "Unnamed channel" }));
    EXPECT_EQ(document.channels[0], (Bytes { 70, 80 }));
    EXPECT_EQ(document.channelOpacities[0], 255);

    // Layered: the resolution's width unit decides centimetres; the merged image's channels after
    // the colours (less the transparency of a negative layer count) become the document's.
    for (const auto& [unit, dpi] : { std::pair { 1, 72 }, std::pair { 2, 182 } }) {
        SCOPED_TRACE(unit);
        document.channels.clear();
        document.channelNames.clear();
        // The negative count makes the fourth plane {255, 255} the merged transparency. It is
        // skipped, so the one name in the resource belongs to the fifth plane {40, 41}.
        PsdSpec layered { .channels = 5, .columns = 2, .layers = { RgbLayer(2, 1, 9, 9, 9) }, .negativeCount = true,
            .planes = { 1, 2, 3, 4, 5, 6, 255, 255, 40, 41 } };
        Append(layered.resources, ResolutionResource(72, unit));
        Append(layered.resources, NamesResource({ "Mask" }));
        ASSERT_TRUE(Read(BuildPsd(layered), true));
        // With unit 2 the value is taken per centimetre: 72 * 2.54 = 182.88, cut to 182. With unit
        // 1 it stays 72.
        EXPECT_EQ(document.x, dpi);
        EXPECT_EQ(document.y, dpi);
        ASSERT_EQ(document.channelNames, (std::vector<std::string> { "Mask" }));
        EXPECT_EQ(document.channels[0], (Bytes { 40, 41 }));
    }
}

TEST_F(PsdReaderTest, BadFilesAreRefused)
{
    // Both base files must be readable as they stand; otherwise a refusal below would say nothing
    // about the single edit made to each copy.
    const PsdSpec layered { .rows = 2, .columns = 2, .layers = { RgbLayer(2, 2, 1, 2, 3) } };
    const PsdSpec flat { .rows = 2, .columns = 2, .planes = Fill(12, 7) };
    ASSERT_TRUE(Read(BuildPsd(layered)));
    ASSERT_TRUE(Read(BuildPsd(flat)));
    // Takes the spec by value, so an edit changes a copy and the base stays good for the next
    // case.
    auto change = [](PsdSpec s, auto edit) {
        edit(s);
        return s;
    };
    // Several cases sit right at a limit: 11 of 12 merged bytes, 101 layers, 31 channels, 31
    // names. The oversized layer claims 8000 x 8000 samples but brings 4 per plane, so its size
    // has to be checked against the data.
    struct Case {
        const char* what;
        PsdSpec spec;
    } cases[] = {
        { "layered CMYK", change(layered, [](PsdSpec& s) { s.mode = 4; }) },
        { "layered indexed", change(layered, [](PsdSpec& s) { s.mode = 2; }) },
        { "Lab", change(flat, [](PsdSpec& s) { s.mode = 9; }) },
        { "16-bit merged image", change(flat, [](PsdSpec& s) { s.depth = 16; }) },
        { "merged image cut short", change(flat, [](PsdSpec& s) { s.planes.resize(11); }) },
        { "fewer channels than the mode", change(flat, [](PsdSpec& s) { s.channels = 2; }) },
        { "huge canvas", change(flat, [](PsdSpec& s) { s.rows = s.columns = 1 << 20; }) },
        { "layer far larger than its data", change(layered, [](PsdSpec& s) { s.layers[0].bottom = s.layers[0].right = 8000; }) },
        { "negative layer size", change(layered, [](PsdSpec& s) { s.layers[0].right = -5; }) },
        { "layer without its blue channel", change(layered, [](PsdSpec& s) { s.layers[0].channels.pop_back(); }) },
        { "more than 100 layers",
            change(layered, [](PsdSpec& s) { s.layers.assign(101, RgbLayer(2, 2, 1, 2, 3)); }) },
        { "more than 30 channels in a layer",
            change(layered, [](PsdSpec& s) { s.layers[0].channels.resize(31, { 5, Fill(4, 0) }); }) },
        { "more than 30 channel names",
            change(flat, [](PsdSpec& s) { s.resources = NamesResource(std::vector<std::string>(31, "x")); }) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(Read(BuildPsd(c.spec)));
    }

    // Patched bytes: the signature, the version and the blend signature.
    const Bytes good = BuildPsd(layered);
    // Offset 0 is the first signature character and offset 5 the low byte of the version, which
    // turns from 1 into 65.
    for (std::size_t at : { std::size_t(0), std::size_t(5) }) {
        Bytes bad = good;
        bad[at] ^= 0x40;
        EXPECT_FALSE(Read(bad)) << at;
    }
    Bytes badBlend = good;
    // Searching for the signature together with the mode key finds the layer record's blend
    // signature; "8BIM" alone could also match a resource header.
    const std::string sig = "8BIMnorm";
    auto at = std::search(badBlend.begin(), badBlend.end(), sig.begin(), sig.end());
    ASSERT_NE(at, badBlend.end());
    at[0] = 'X';
    EXPECT_FALSE(Read(badBlend));

    // Every cut through the layer section fails; none reads past what is there.
    const std::size_t layerEnd = good.size() - 2;
    // The layered file has no merged planes, so its last two bytes are the merged compression
    // word. The cuts stop before that word, where the layer data is still incomplete.
    for (std::size_t size = 0; size < layerEnd; ++size)
        EXPECT_FALSE(Read(Bytes(good.begin(), good.begin() + std::ptrdiff_t(size)))) << size;
    const Bytes goodFlat = BuildPsd(flat);
    // A flat file has no spare byte at its end: even the longest cut, one sample short, must be
    // refused.
    for (std::size_t size = 0; size < goodFlat.size(); ++size)
        EXPECT_FALSE(Read(Bytes(goodFlat.begin(), goodFlat.begin() + std::ptrdiff_t(size)))) << size;
}

} // namespace
