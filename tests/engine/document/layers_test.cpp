// The document's layers: a new document from a packed DIB, canvas fitting, pasting a picture
// as a layer, floating layers and the stored layer record.
#include "engine/document/CImageDoc.h"
#include "engine/pixel/preview_cache.h"
#include "platform/msgbox.h"
#include "tests/engine/document/layer_test_util.h"
#include "tests/engine/pixel/pixel_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <span>

namespace engine {
namespace {

// Checks how layers are made, fitted, pasted, floated, copied, masked, outlined, previewed and
// stored, mostly on small blank documents from canvasDoc. Pictures come from Patterned, whose
// colour at (x, y) is (x, y, 7), so an expected pixel tells which source pixel landed there.
// Stored forms are compared as whole byte vectors, then damaged on purpose to see that loading
// throws and leaves the target alone. A layer belongs to the document once it is added or floated;
// a layer that never was is freed by its test. The global settings must be set before
// OnNewDocument reads them.
class LayersTest : public testing::Test {
protected:
    void SetUp() override
    {
        saved_ = GetEngineSettings();
        GetEngineSettings().undoMode = 0;
    }
    // The canvas size and the picture handle stay as the last test left them, so a test that makes
    // a document sets what it needs first.
    void TearDown() override
    {
        GetEngineSettings().undoMode = saved_.undoMode;
        GetEngineSettings().newDocumentSource = 0;
    }
    EngineSettings saved_;
};

// A 4-bit packed DIB with a 16-colour table, odd width so rows carry padding.
std::vector<std::uint8_t> fourBitDib(int w, int h)
{
    // Rows are rounded up to 4 bytes: 13 pixels need 52 bits, so (52 + 31) / 32 * 4 = 8 bytes, of
    // which 7 hold pixels. With 7 rows the whole block is 40 + 64 + 56 = 160 bytes.
    const int stride = (4 * w + 31) / 32 * 4;
    std::vector<std::uint8_t> dib(40 + 64 + static_cast<std::size_t>(stride) * h, 0);
    // Copied bytewise in host order, which matches the format on a little-endian machine.
    auto put32 = [&](std::size_t at, std::int32_t v) { std::memcpy(dib.data() + at, &v, 4); };
    put32(0, 40), put32(4, w), put32(8, h);
    // One plane and 4 bits per pixel. Both are 16-bit fields whose high bytes are already zero.
    dib[12] = 1, dib[14] = 4;
    put32(32, 16);
    // Each entry has its own value in every channel, so a wrong index or swapped channels change
    // the colour. The largest index gives 240, 60 and 108, so nothing wraps.
    for (int i = 0; i < 16; ++i) {
        dib[40 + 4 * i] = std::uint8_t(i * 16); // blue
        dib[40 + 4 * i + 1] = std::uint8_t(255 - i * 13); // green
        dib[40 + 4 * i + 2] = std::uint8_t(i * 7 + 3); // red
    }
    for (int row = 0; row < h; ++row)
        for (int x = 0; x < w; ++x) {
            // Steps of 3 along the row and 5 between rows make a shifted column or a flipped
            // picture visible.
            int index = (x * 3 + row * 5) % 16;
            // Two pixels share a byte, the even one in the high half: in row 1 the first two
            // indexes, 5 and 8, make 0x58. Or-ing works because the buffer starts as zeros.
            std::uint8_t& b = dib[104 + static_cast<std::size_t>(row) * stride + x / 2];
            b |= std::uint8_t(x % 2 ? index : index << 4);
        }
    return dib;
}

// Decodes the same bytes twice, once with ImageMagick from a file and once through the engine's
// new-document path, and compares the pixels.
TEST_F(LayersTest, FourBitDibBecomesALockedTrueColourBackground)
{
    const int w = 13, h = 7;
    auto dib = fourBitDib(w, h);
    auto dir = std::filesystem::temp_directory_path() / "engine-layers-test";
    std::filesystem::create_directories(dir);
    {
        // The inner block closes the stream, so the file is complete before the converter opens
        // it.
        std::ofstream out(dir / "four.bmp", std::ios::binary);
        // A .bmp is the packed DIB behind a 14-byte file header: 174 bytes in all here, with the
        // pixels at 118, after the header and the colour table.
        std::uint32_t fileSize = 14 + static_cast<std::uint32_t>(dib.size()), offset = 14 + 104;
        out.write("BM", 2);
        out.write(reinterpret_cast<const char*>(&fileSize), 4);
        out.write("\0\0\0\0", 4);
        out.write(reinterpret_cast<const char*>(&offset), 4);
        out.write(reinterpret_cast<const char*>(dib.data()), static_cast<std::streamsize>(dib.size()));
    }
    const std::string convert = pixeltest::FindConvert();
    if (convert.empty())
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    ASSERT_TRUE(pixeltest::Run(
        convert + " " + pixeltest::Quote(dir / "four.bmp") + " -depth 8 " + pixeltest::Quote(dir / "four.pam")));
    pixeltest::Planes reference = pixeltest::ReadPam(dir / "four.pam");
    ASSERT_EQ(reference.width, w);

    // GHND memory is movable, so a pointer to it is valid only between GlobalLock and
    // GlobalUnlock.
    platform::HGLOBAL handle = platform::GlobalAlloc(platform::GHND, dib.size());
    std::memcpy(platform::GlobalLock(handle), dib.data(), dib.size());
    platform::GlobalUnlock(handle);
    // Source 99 takes the picture from `newDocumentDib`; the canvas then gets its size from the
    // picture.
    GetEngineSettings().newDocumentSource = 99;
    GetEngineSettings().newDocumentDib = handle;
    CImageDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    ASSERT_EQ(doc.layers.layers.size(), 1u);
    CSprite* background = doc.layers.layers.front();
    EXPECT_EQ(background->name, "Background");
    EXPECT_EQ(background->locked, 1);
    EXPECT_EQ(background->opacity, 100);
    EXPECT_EQ(doc.activeLayer, background);
    CDibImage* image = background->GetImage();
    ASSERT_EQ(image->bitsPerPixel, 24);
    EXPECT_EQ(doc.canvasWidth, w);
    EXPECT_EQ(doc.canvasHeight, h);
    ASSERT_NE(doc.selection, nullptr);
    EXPECT_TRUE(doc.selection->IsEmpty());
    // Creating the document is not itself a step that could be undone.
    EXPECT_FALSE(doc.CanUndo());
    // A DIB with positive height stores its bottom row first. The top left pixel thus comes from
    // stored row 6: index 30 % 16 = 14, which is blue 224, green 73, red 101.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            COLORREF c = 0;
            ASSERT_TRUE(image->GetPixelRGB(x, y, &c));
            // The PAM reader hands colours back in the engine's B, G, R order.
            const std::uint8_t* ref = reference.px(x, y);
            ASSERT_EQ(platform::GetRValue(c), ref[2]) << x << "," << y;
            ASSERT_EQ(platform::GetGValue(c), ref[1]) << x << "," << y;
            ASSERT_EQ(platform::GetBValue(c), ref[0]) << x << "," << y;
        }
}

TEST_F(LayersTest, PastedNewDocumentWithoutAPictureSaysSo)
{
    std::vector<std::string> messages;
    // The handler writes into a local vector, so the previous one must be back before this test
    // ends. It answers OK in place of a person.
    auto previous = platform::SetMessageBoxHandler([&](const std::string& text, const std::string&, unsigned) {
        messages.push_back(text);
        return platform::IDOK;
    });
    GetEngineSettings().newDocumentSource = 99;
    GetEngineSettings().newDocumentDib = nullptr;
    CImageDoc doc;
    EXPECT_FALSE(doc.OnNewDocument());
    platform::SetMessageBoxHandler(previous);
    // Exactly one message: neither silence nor a second box from a caller further up.
    EXPECT_EQ(messages, std::vector<std::string> { "Fails to paste in image." });
    EXPECT_TRUE(doc.layers.layers.empty());
}

// Makes a blank document of the given size, which the caller owns. The size travels through the
// global settings, and the background colour is whatever they hold; the tests that use it expect
// white.
CImageDoc* canvasDoc(int w, int h)
{
    GetEngineSettings().newDocumentSource = 2;
    GetEngineSettings().newCanvasWidth = w;
    GetEngineSettings().newCanvasHeight = h;
    auto* doc = new CImageDoc;
    doc->OnNewDocument();
    return doc;
}

TEST_F(LayersTest, FitToCanvasKeepsTheShiftedPartAndUndoes)
{
    std::unique_ptr<CImageDoc> doc(canvasDoc(50, 40));
    CSprite* layer = CreateLayer(layertest::Patterned(100, 30, false), "L", 100, 0, doc.get());
    doc->AddLayer(layer, -1);
    // A shift of -10 drops the first ten columns: new (0, 0) is old (10, 0), and new (49, 29) is
    // old (59, 29). Columns beyond 59 are cut as well.
    layer->FitToCanvas(50, 40, -10, 0, platform::RGB(1, 2, 3), false);
    CDibImage* image = layer->GetImage();
    ASSERT_EQ(image->width, 50);
    ASSERT_EQ(image->height, 40);
    EXPECT_EQ(image->GetPixelValue(0, 0), long(platform::RGB(10, 0, 7)));
    EXPECT_EQ(image->GetPixelValue(49, 29), long(platform::RGB(59, 29, 7)));
    EXPECT_EQ(image->GetPixelValue(49, 30), long(platform::RGB(1, 2, 3))); // below the old image
    doc->UndoSteps(true, true, nullptr);
    EXPECT_EQ(layer->GetImage()->width, 100);
    // Black room, filled and opaque, round a layer with transparency: the fresh picture's zeros
    // are the black.
    CSprite* clear = CreateLayer(layertest::Patterned(30, 20, true), "C", 100, 0, doc.get());
    doc->AddLayer(clear, -1);
    // The kept colour is (0, 0, 7), which is not black, so it cannot be mistaken for the filling.
    const long kept = clear->GetImage()->GetPixelValue(0, 0);
    clear->FitToCanvas(50, 40, 3, 2, 0, true);
    CDibImage* fitted = clear->GetImage();
    EXPECT_EQ(fitted->GetPixelValue(3, 2), kept);
    // The picture covers columns 3 to 32 and rows 2 to 21. The points are the canvas corner, the
    // pixels just left and right of the picture, and the far corner.
    for (auto [x, y] : { std::pair { 0, 0 }, { 2, 2 }, { 33, 2 }, { 49, 39 } }) {
        EXPECT_EQ(fitted->GetPixelValue(x, y), 0) << x << "," << y;
        EXPECT_EQ(fitted->GetAlpha(x, y), 255) << x << "," << y;
    }
    // A drop shadow only moves.
    CSprite* shadow = CreateLayer(layertest::Patterned(10, 10, true), "Drop Shadow", 100, 0, doc.get());
    // The name given to this layer is what sets it apart; its picture is made like the others. The
    // size stays 10 and only the position takes the shift.
    doc->AddLayer(shadow, -1);
    shadow->FitToCanvas(50, 40, 4, 5, 0, false);
    EXPECT_EQ(shadow->GetImage()->width, 10);
    EXPECT_EQ(shadow->GetPosition().x, 4);
}

TEST_F(LayersTest, InsertImageLayerPlacesAndCutsAtTheCanvasEdge)
{
    struct Case {
        int placement, x, y, ownX, ownY;
        int expectX, expectY; // where the picture's (0, 0) lands
    };
    // The centred picture lands at (15, 12). At (40, -6) its columns 0 to 9 and rows 6 to 15
    // survive, and at (-5, 30) its columns 5 to 19 and rows 0 to 9.
    const Case cases[] = {
        { 1, 0, 0, 0, 0, 50 / 2 - 20 / 2, 40 / 2 - 16 / 2 }, // centred
        { 2, 0, 0, 40, -6, 40, -6 }, // own offset, cut at the right and top
        { 3, -5, 30, 0, 0, -5, 30 }, // given position, cut at the left and bottom
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.placement);
        // A new document for each case keeps the layer number in the expected name at 1.
        std::unique_ptr<CImageDoc> doc(canvasDoc(50, 40));
        CDibImage* picture = layertest::Patterned(20, 16, false);
        picture->offsetX = c.ownX, picture->offsetY = c.ownY;
        CSprite* layer = InsertImageLayer(doc.get(), nullptr, c.placement, picture, c.x, c.y, true);
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->name, c.placement == 1 ? "Floating Layer" : "Layer#1");
        CDibImage* image = layer->GetImage();
        // The layer is as large as the canvas, not the picture; the room around the picture has
        // alpha 0.
        ASSERT_EQ(image->width, 50);
        ASSERT_EQ(image->height, 40);
        ASSERT_NE(image->alpha, nullptr);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 50; ++x) {
                // Maps the canvas pixel back into the picture. Outside it only the alpha is
                // checked, not the colour.
                int px = x - c.expectX, py = y - c.expectY;
                bool inside = px >= 0 && py >= 0 && px < 20 && py < 16;
                ASSERT_EQ(image->GetAlpha(x, y), inside ? 255 : 0) << x << "," << y;
                if (inside) {
                    ASSERT_EQ(image->GetPixelValue(x, y), long(platform::RGB(px, py, 7)));
                }
            }
        EXPECT_EQ(doc->layers.layers.front(), layer);
        EXPECT_EQ(doc->GetUndoText(), "Paste");
    }
    // A target of another depth is refused.
    std::unique_ptr<CImageDoc> doc(canvasDoc(10, 10));
    CDibImage fourBit;
    fourBit.Create(4, 4, 4);
    CDibImage* picture = layertest::Patterned(3, 3, false);
    EXPECT_EQ(InsertImageLayer(doc.get(), &fourBit, 1, picture, 0, 0, false), nullptr);
    // A refused picture stays with the caller, while one that was inserted belongs to its layer
    // and must not be deleted.
    delete picture;
}

TEST_F(LayersTest, FloatingLayersLiftDropGlueAndAnchor)
{
    std::unique_ptr<CImageDoc> doc(canvasDoc(30, 20));
    CDibImage* base = doc->layers.layers.front()->GetImage();
    const COLORREF white = platform::RGB(255, 255, 255);
    // At x = 27 only three of the six columns lie on the 30 pixel wide base. The same `base`
    // pointer is used all through, so gluing and undo must write into that image and not replace
    // it.
    auto makeFloating = [&](int opacity) {
        CSprite* f = CreateLayer(layertest::Patterned(6, 5, true), "Floating Layer", opacity, 0, doc.get());
        f->SetPosition(27, 3); // partly off the base
        f->MakeFloating(base);
        return f;
    };
    CSprite* f = makeFloating(100);
    EXPECT_EQ(doc->floatingLayer, f);
    EXPECT_EQ(f->lockTransparency, 1);
    EXPECT_EQ(f->baseClean, 1);
    // Compositing shows the layer in the base; dropping puts the base back.
    f->CompositeOntoBase(nullptr);
    // Canvas (28, 4) is the layer's pixel (1, 1), which is opaque, so its colour arrives unmixed.
    EXPECT_EQ(base->GetPixelValue(28, 4), long(platform::RGB(1, 1, 7)));
    f->DropOntoBase(false);
    EXPECT_EQ(base->GetPixelValue(28, 4), long(white));
    // Glue leaves the pixels in the base, the layer on the removed list, undo takes it back.
    f->Glue();
    EXPECT_EQ(doc->floatingLayer, nullptr);
    EXPECT_EQ(doc->layers.layers.size(), 1u);
    // Layer pixel (2, 4): the last column that still lies on the base, and the layer's bottom row.
    EXPECT_EQ(base->GetPixelValue(29, 7), long(platform::RGB(2, 4, 7)));
    EXPECT_EQ(doc->GetUndoText(), "Glue");
    doc->UndoSteps(true, true, nullptr);
    EXPECT_EQ(base->GetPixelValue(29, 7), long(white));
    EXPECT_EQ(doc->floatingLayer, f); // floating again
    // Clears the way for the next floating layer, with the base white again for the mixing check.
    f->DropFloating();
    // Half opacity mixes.
    CSprite* half = makeFloating(50);
    half->Glue();
    COLORREF mixed = static_cast<COLORREF>(base->GetPixelValue(27, 3));
    // Red is 0 in the layer's first pixel and 255 in the base, so half opacity gives 127.5; the
    // tolerance leaves room for rounding.
    EXPECT_NEAR(platform::GetRValue(mixed), 127, 2);
    // Anchoring keeps the layer as an ordinary one.
    CSprite* a = makeFloating(100);
    a->FloatingToLayer();
    EXPECT_EQ(a->name, "Anchored Layer");
    EXPECT_EQ(a->base, nullptr);
    EXPECT_EQ(doc->floatingLayer, nullptr);
    // Unlike glue, which left one layer, anchoring leaves two: the background and the former
    // floating layer.
    EXPECT_EQ(doc->layers.layers.size(), 2u);
}

// Segments as sorted tuples, so that outlines compare whatever order they were found in.
std::vector<std::array<int, 5>> segmentsOf(const std::vector<BoundarySegment>& segments)
{
    std::vector<std::array<int, 5>> out;
    for (const BoundarySegment& s : segments)
        out.push_back({ s.x1, s.y1, s.x2, s.y2, s.open });
    // Arrays compare element by element, so equal sets of segments end up as equal vectors.
    std::sort(out.begin(), out.end());
    return out;
}

TEST_F(LayersTest, OutlinesFollowTheFrameAndTheOpaquePixelsAndAreKeptUntilInvalidated)
{
    std::unique_ptr<CImageDoc> doc(canvasDoc(30, 20));
    CDibImage* base = doc->layers.layers.front()->GetImage();
    // The raw pointer is kept to change pixels behind the layer's back later; the layer owns the
    // picture.
    CDibImage* picture = layertest::Patterned(6, 5, true);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 2; ++x)
            picture->SetAlpha(x, y, 0);
    // Made for the document, not put in its list: the test owns it.
    std::unique_ptr<CSprite> owned(CreateLayer(picture, "Shape", 100, 0, doc.get()));
    CSprite* layer = owned.get();
    layer->SetPosition(10, 4);
    // The traced outline of a rectangle of opaque pixels, as the selection outline finds one.
    const auto rectangle = [](int l, int t, int r, int b) {
        // Written in the order segmentsOf sorts into, which holds as long as l < r and t < b. The
        // left and top edges carry the open flag, the right and bottom ones do not.
        return std::vector<std::array<int, 5>> {
            { l, t, l, b, 1 }, { l, t, r, t, 1 }, { l, b, r, b, 0 }, { r, t, r, b, 0 } };
    };
    EXPECT_EQ(segmentsOf(layer->GetFrameOutline()), rectangle(10, 4, 16, 9));
    // The two leftmost columns are transparent, so the outline starts at 12 while the frame starts
    // at 10.
    EXPECT_EQ(segmentsOf(layer->GetOutline()), rectangle(12, 4, 16, 9));
    // Kept until told: a change of the pixels shows only after InvalidateFloating.
    picture->SetAlpha(0, 0, 255);
    EXPECT_EQ(segmentsOf(layer->GetOutline()), rectangle(12, 4, 16, 9));
    // Fills both transparent columns, so that the opaque area is again a plain rectangle, as large
    // as the frame.
    for (int y = 0; y < 5; ++y)
        picture->SetAlpha(0, y, 255), picture->SetAlpha(1, y, 255);
    layer->InvalidateFloating();
    EXPECT_EQ(segmentsOf(layer->GetOutline()), rectangle(10, 4, 16, 9));
    // A move shifts the outline with the layer, whichever road moved it.
    layer->MoveTo(11, 5);
    // No InvalidateFloating was needed: a move must not leave the kept outline at the old place.
    EXPECT_EQ(segmentsOf(layer->GetOutline()), rectangle(11, 5, 17, 10));
    // A floating layer's frame is that of the layer its base belongs to, and so is the active
    // layer's boundary; over a channel's mask it has none.
    CSprite* floating = CreateLayer(layertest::Patterned(4, 4, true), "Floating", 100, 0, doc.get());
    floating->SetPosition(2, 3);
    // Before it floats, the layer has a frame of its own, 4 by 4 at (2, 3).
    EXPECT_EQ(segmentsOf(floating->GetFrameOutline()), rectangle(2, 3, 6, 7));
    floating->MakeFloating(base);
    EXPECT_EQ(segmentsOf(floating->GetFrameOutline()), rectangle(0, 0, 30, 20));
    // The active layer is set by hand for the boundary check and put back before the floating
    // layer is dropped.
    CSprite* wasActive = doc->activeLayer;
    doc->activeLayer = floating;
    std::vector<BoundarySegment> active;
    ASSERT_TRUE(doc->GetActiveLayerBoundary(&active));
    EXPECT_EQ(segmentsOf(active), rectangle(0, 0, 30, 20));
    doc->activeLayer = wasActive;
    floating->DropFloating();
    CSprite* overMask = CreateLayer(layertest::Patterned(3, 3, true), "Over mask", 100, 0, doc.get());
    // The link to a channel marks this image as a mask, which belongs to no layer whose frame
    // could be used.
    ASSERT_NE(doc->selection->mask->channel, nullptr);
    overMask->MakeFloating(doc->selection->mask);
    EXPECT_TRUE(overMask->GetFrameOutline().empty());
    overMask->DropFloating();
}

TEST_F(LayersTest, DuplicatesAndHitTests)
{
    std::unique_ptr<CImageDoc> doc(canvasDoc(30, 20));
    CDibImage* base = doc->layers.layers.front()->GetImage();
    CSprite* f = CreateLayer(layertest::Patterned(6, 5, true), "Floating Layer", 100, 0, doc.get());
    f->SetPosition(2, 3);
    f->GetImage()->SetAlpha(1, 1, 64);
    f->GetImage()->SetAlpha(2, 1, 63);
    f->MakeFloating(base);
    // The copy does not go into the document's list, so the test owns it.
    std::unique_ptr<CSprite> copy(f->Duplicate(false));
    EXPECT_EQ(copy->name, "Floating Layer Copy");
    EXPECT_EQ(copy->base, base);
    ASSERT_NE(copy->savedBase, nullptr);
    // The copy has a saved base of its own with the same pixels, not a second pointer to the
    // original's.
    EXPECT_NE(copy->savedBase, f->savedBase);
    EXPECT_EQ(copy->savedBase->GetPixelValue(1, 1), f->savedBase->GetPixelValue(1, 1));
    EXPECT_EQ(copy->GetPosition().x, 2);
    // Alpha 64 hits, 63 does not; a text layer is hit anywhere inside.
    EXPECT_TRUE(f->HitTest(3, 4));
    // Layer pixel (2, 1), with alpha 63. Canvas points are taken relative to the layer position
    // (2, 3).
    EXPECT_FALSE(f->HitTest(4, 4));
    EXPECT_FALSE(f->HitTestText(3, 4));
    CSprite text;
    text.kind = kLayerText;
    text.textImage = layertest::Patterned(4, 4, true);
    text.textImage->SetAlpha(0, 0, 0);
    // This pixel is fully transparent, yet it hits, because a text layer goes by its box alone.
    // The box ends before x = 4.
    EXPECT_TRUE(text.HitTest(0, 0));
    EXPECT_TRUE(text.HitTestText(3, 3));
    EXPECT_FALSE(text.HitTestText(4, 3));
}

// A copy of a picture layer stores as the same record as the layer, whatever its fields hold,
// and owns its own pixels; a text layer's copy too.
TEST_F(LayersTest, ACopyStoresAsTheLayerItself)
{
    std::unique_ptr<CImageDoc> doc(canvasDoc(30, 20));
    // Writes the bare record through Serialize, without the class header that WriteObject puts in
    // front.
    auto stored = [](CSprite& layer) {
        std::vector<std::uint8_t> bytes;
        platform::CArchive out(bytes);
        layer.Serialize(out);
        return bytes;
    };
    CSprite* picture = CreateLayer(layertest::Patterned(6, 5, true, true), "Picture", 40, 3, doc.get());
    picture->SetPosition(-2, 7);
    // The fields get values set by hand, so one that Duplicate forgets to copy shows up as a
    // difference in the stored bytes.
    picture->priority = 7, picture->lockTransparency = 1, picture->alignment = 2, picture->value5 = 5;
    picture->textColour = 0x123456, picture->outlineOnly = 1, picture->hardShadow = 1;
    picture->hardShadowColour = 0x654321, picture->softShadow = 1, picture->value1 = 11, picture->value2 = 12;
    picture->value3 = 13, picture->value4 = 14, picture->softShadowRadius = 9, picture->softShadowStrength = 8;
    picture->antialias = 0, picture->anchorX = 4, picture->anchorY = 6;
    CDibImage* image = picture->GetImage();
    // The image has fields of its own in the record, and these have to follow the pixels into the
    // copy.
    image->reserved1 = 21, image->reserved2 = 22, image->reserved3 = 23, image->reserved4 = 24;
    image->sourceDepth = 8, image->sourceCompression = 1, image->alphaLocked = 1;
    SetImageVisible(*image, false);
    CSprite text;
    text.kind = kLayerText;
    text.text = "Tessaline";
    text.boxLeft = 3, text.boxTop = 4, text.opacity = 70;
    text.textImage = layertest::Patterned(4, 3, true);
    for (CSprite* layer : { picture, &text }) {
        std::unique_ptr<CSprite> copy(layer->Duplicate(false));
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->name, MakeCopyName(layer->name));
        // The name is part of the record and is the one difference Duplicate makes on purpose, so
        // it is put back before the comparison.
        copy->name = layer->name;
        EXPECT_EQ(stored(*copy), stored(*layer)) << layer->kind;
        // The text layer has no `image`, so the checks on ownership and back links apply to the
        // picture layer only.
        if (layer->image) {
            EXPECT_NE(copy->image, layer->image);
            EXPECT_EQ(copy->image->layer, copy.get());
            EXPECT_EQ(copy->image->document, doc.get());
            // The original's first pixel is (0, 0, 7), so blackening the copy's would show if the
            // two shared their pixels.
            copy->image->SetPixel(0, 0, 0);
            EXPECT_NE(copy->image->GetPixelValue(0, 0), layer->image->GetPixelValue(0, 0));
        }
    }
    // It was made for the document but never added to it, so nothing else frees it.
    delete picture;
}

TEST_F(LayersTest, MasksAttachOnceAndOnlyAtTheImageSize)
{
    std::unique_ptr<CImageDoc> doc(canvasDoc(20, 10));
    CSprite* layer = doc->layers.layers.front();
    // The mask is 5 by 5 and the layer 20 by 10. The refused channel stays with the caller, hence
    // the smart pointer.
    std::unique_ptr<CChannel> wrong(NewMaskChannel(doc.get(), 5, 5, "x", 100, nullptr));
    EXPECT_EQ(layer->AddMask(wrong.get()), nullptr);
    EXPECT_NE(layer->GetImage()->alpha, nullptr); // given its alpha plane first
    // Even the refused call left its entry in the history, together with the alpha plane.
    EXPECT_EQ(doc->FillHistoryList().front().text, "Add Layer Mask");
    // Mode 1 starts as a mask that hides everything, which the hit test at the end relies on; mode
    // 0 starts as one that shows everything.
    CChannel* mask = layer->NewMask(1);
    EXPECT_STREQ(mask->GetName(), "Background mask");
    EXPECT_EQ(layer->AddMask(mask), mask);
    // A layer takes one mask; a second attach is refused even when it is the same channel.
    EXPECT_EQ(layer->AttachMask(mask), nullptr);
    EXPECT_EQ(layer->maskEnabled, 1);
    EXPECT_FALSE(layer->HitTest(3, 3)); // hidden by the mask
}

TEST_F(LayersTest, ThumbnailsAreAveragedAndKeptPerSize)
{
    std::unique_ptr<CImageDoc> doc(canvasDoc(2000, 1000));
    CSprite* layer = doc->layers.layers.front();
    CDibImage* image = layer->GetImage();
    // Left half black, right half white: the thumbnail keeps the halves and greys the seam.
    for (int y = 0; y < 1000; ++y)
        for (int x = 0; x < 1000; ++x)
            image->SetPixel(x, y, 0);
    // The size is a box to fit into: 2000 by 1000 keeps its shape and becomes 112 wide and 56
    // high.
    CDibImage* window = layer->GetThumbnail(112, 112);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->width, 112);
    // The same pointer comes back, so the cache keeps the picture and callers must not delete it.
    EXPECT_EQ(layer->GetThumbnail(112, 112), window); // served from the cache
    EXPECT_EQ(PreviewCacheCount(image->previewCache), 1);
    EXPECT_EQ(window->GetPixelValue(10, 50), 0);
    EXPECT_EQ(window->GetPixelValue(100, 50), long(platform::RGB(255, 255, 255)));
    // The seam falls at 112 * 1000 / 2000 = 56, between these two columns. Either may hold the
    // mixed colour, so they are or-ed together.
    COLORREF seam = static_cast<COLORREF>(window->GetPixelValue(55, 50) | window->GetPixelValue(56, 50));
    EXPECT_NE(seam, 0u);
    // A smaller size comes from the cached one; a mask gets its own.
    CDibImage* small = layer->GetThumbnail(28, 14);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->height, 14);
    EXPECT_EQ(PreviewCacheCount(image->previewCache), 2);
    // No mask, no thumbnail: callers have to expect null.
    EXPECT_EQ(layer->GetMaskThumbnail(20, 20), nullptr);
    ASSERT_NE(layer->AddMask(layer->NewMask(0)), nullptr);
    CDibImage* maskThumb = layer->GetMaskThumbnail(20, 10);
    ASSERT_NE(maskThumb, nullptr);
    EXPECT_EQ(maskThumb->bitsPerPixel, 8);
    // Mode 0 makes a mask of 255 throughout, and averaging equal values must not change them.
    EXPECT_EQ(maskThumb->GetPixelValue(5, 5), 255);
}

// ---- stored form ----

std::vector<std::uint8_t> store(CSprite& layer)
{
    std::vector<std::uint8_t> out;
    platform::CArchive ar(out);
    // WriteObject puts a class header in front of the record, which ReadObject needs to know what
    // to create.
    ar.WriteObject(&layer);
    return out;
}

TEST_F(LayersTest, LayerRecordRoundTripsAndLiesAreRefused)
{
    std::unique_ptr<CSprite> layer(CreateLayer(layertest::Patterned(9, 4, true), "Sky", 64, 3, nullptr));
    layer->SetPosition(-3, 12);
    layer->value2 = 5, layer->textColour = 0x123456, layer->lockTransparency = 1;
    auto first = store(*layer);
    // Built from a span of const bytes the archive reads; built from a vector, as in store, it
    // writes.
    platform::CArchive in { std::span<const std::uint8_t>(first) };
    std::unique_ptr<platform::CObject> object(in.ReadObject(&CSprite::classCSprite));
    auto* loaded = static_cast<CSprite*>(object.get());
    EXPECT_EQ(loaded->name, "Sky");
    EXPECT_EQ(loaded->GetPosition().x, -3);
    EXPECT_EQ(loaded->GetImage()->layer, loaded);
    // Storing the loaded layer again compares every stored field at once, including those not
    // checked by name.
    EXPECT_EQ(store(*loaded), first);

    // A text layer with its text part.
    CSprite text;
    text.kind = kLayerText;
    text.text = "Hello";
    text.logFont[0] = 0xF5;
    text.name = "T";
    auto textBytes = store(text);
    platform::CArchive tin { std::span<const std::uint8_t>(textBytes) };
    std::unique_ptr<platform::CObject> textObject(tin.ReadObject(&CSprite::classCSprite));
    EXPECT_EQ(store(*static_cast<CSprite*>(textObject.get())), textBytes);

    // An image layer whose record holds a text part, a text length beyond the data, a cut.
    const std::size_t kindAt = 2 + 2 + 2 + std::strlen("CSprite");
    auto lie = textBytes;
    // Changes only the low byte of the kind; the text part that follows is now one an image layer
    // must not have.
    lie[kindAt] = kLayerImage;
    auto longText = textBytes;
    // Close to the largest 32-bit value, so adding even a small offset to it could overflow, and
    // reserving memory before checking would ask for about 2 GB.
    std::int32_t huge = 0x7ffffff0;
    std::memcpy(longText.data() + kindAt + 4 + 8 + kLogFontBytes, &huge, 4);
    const std::vector<std::uint8_t> cases[] = {
        lie,
        longText,
        std::vector<std::uint8_t>(first.begin(), first.end() - 3),
    };
    for (const auto& bytes : cases) {
        platform::CArchive bad { std::span<const std::uint8_t>(bytes) };
        // The delete matters only when nothing is thrown: the test then fails without leaking the
        // object.
        EXPECT_THROW(delete bad.ReadObject(&CSprite::classCSprite), platform::ArchiveException);
        // A layer loaded over keeps what it had.
        platform::CArchive again { std::span<const std::uint8_t>(bytes) };
        // Takes the class header off the archive, so that Serialize can read the record straight
        // into an existing layer.
        again.ReadClass(&CSprite::classCSprite);
        EXPECT_THROW(layer->Serialize(again), platform::ArchiveException);
        // Loading has to read and check the whole record before it changes the layer; a half
        // loaded one would have lost its name or its picture.
        EXPECT_EQ(layer->name, "Sky");
        EXPECT_EQ(layer->GetImage()->width, 9);
    }
}

std::vector<std::uint8_t> storeList(CSpriteList& list)
{
    std::vector<std::uint8_t> out;
    platform::CArchive ar(out);
    // A list is stored without a class header: it begins with its 4-byte layer count.
    list.Serialize(ar);
    return out;
}

std::vector<std::string> namesTopDown(const CSpriteList& list)
{
    std::vector<std::string> names;
    for (const CSprite* each : list.layers)
        names.push_back(each->name);
    return names;
}

TEST_F(LayersTest, LayerListRoundTripsAndALyingRecordLeavesTheListAsItWas)
{
    CImageDoc doc;
    CSpriteList& source = doc.layers;
    source.InsertSorted(CreateLayer(layertest::Patterned(11, 3, false), "Base", 100, 0, &doc));
    auto* words = new CSprite;
    words->kind = kLayerText;
    words->name = "Words";
    words->text = "Hello";
    source.AddHead(words);
    CSprite* sky = CreateLayer(layertest::Patterned(9, 4, true), "Sky", 64, 3, &doc);
    sky->SetPosition(-3, 12);
    ASSERT_TRUE(source.AddHead(sky));
    // The list owns its layers, so one listed twice would be deleted twice.
    EXPECT_FALSE(source.AddHead(sky)) << "a listed layer is refused";
    EXPECT_EQ(source.layers.front(), sky);
    const auto bytes = storeList(source);

    CImageDoc other;
    ASSERT_TRUE(other.layers.InsertSorted(CreateLayer(layertest::Patterned(2, 2, false), "Keep", 100, 0, &other)));
    {
        platform::CArchive in { std::span<const std::uint8_t>(bytes) };
        other.layers.Serialize(in);
        EXPECT_EQ(in.Remaining(), 0u);
    }
    // Loaded layers keep their order and go above the layer that was there already.
    EXPECT_EQ(namesTopDown(other.layers), (std::vector<std::string> { "Sky", "Words", "Base", "Keep" }));
    for (CSprite* each : other.layers.layers) {
        // Neither link can come from the file, so loading has to set the document and the image's
        // way back to its layer.
        EXPECT_EQ(each->document, &other);
        if (each->GetImage()) {
            EXPECT_EQ(each->GetImage()->layer, each);
        }
    }
    EXPECT_EQ(other.layers.layers.front()->GetPosition().y, 12);
    // Remove hands the layer back to the caller, who must delete it. Without "Keep", the list
    // holds just what was loaded and must store to the same bytes.
    delete other.layers.Remove(other.layers.layers.back());
    EXPECT_EQ(storeList(other.layers), bytes);

    // Lies: a count beyond the data, an image header wider than its pixels, a cut record.
    auto patch32 = [](std::vector<std::uint8_t> b, std::size_t at, std::int32_t v) {
        // Works on a copy, so each lie differs from the good bytes in one place only.
        std::memcpy(b.data() + at, &v, 4);
        return b;
    };
    std::size_t header = 0;
    const std::uint8_t baseHeader[] = { 40, 0, 0, 0, 11, 0, 0, 0 };
    // Looks for the header of the "Base" image by its size, 40, and its width, 11, which no other
    // layer has. Zero can mean "not found" because the list starts with its count.
    for (std::size_t i = 0; i + 8 <= bytes.size() && !header; ++i)
        if (std::memcmp(bytes.data() + i, baseHeader, 8) == 0)
            header = i;
    ASSERT_NE(header, 0u);
    // Only three layers follow where 1000 are claimed. A width of 4000 needs 12000 bytes a row,
    // while the 11 pixel rows take 36.
    const std::vector<std::uint8_t> lies[] = {
        patch32(bytes, 0, 1000),
        patch32(bytes, header + 4, 4000),
        std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 20),
    };
    for (const auto& lie : lies) {
        CImageDoc target;
        target.layers.InsertSorted(CreateLayer(layertest::Patterned(2, 2, false), "Keep", 100, 0, &target));
        platform::CArchive in { std::span<const std::uint8_t>(lie) };
        EXPECT_THROW(target.layers.Serialize(in), platform::ArchiveException);
        // Layers read before the fault was met must be thrown away, not added: the list changes
        // only when all of it has loaded.
        EXPECT_EQ(namesTopDown(target.layers), std::vector<std::string> { "Keep" });
    }
}

TEST_F(LayersTest, LayerListsThatOnceCrashedAreRefused)
{
    const auto folder = std::filesystem::path(TESS_TEST_DATA) / "enginelayers/crashers";
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream file(entry.path(), std::ios::binary);
        // The extra parentheses keep this from being parsed as a function declaration; the empty
        // braces are the end iterator.
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), {});
        CImageDoc doc;
        platform::CArchive in { std::span<const std::uint8_t>(bytes) };
        EXPECT_THROW(doc.layers.Serialize(in), platform::ArchiveException);
        EXPECT_TRUE(doc.layers.layers.empty());
        ++count;
    }
    // Without this an empty folder would pass with nothing tested.
    EXPECT_GT(count, 0);
}

} // namespace
} // namespace engine
