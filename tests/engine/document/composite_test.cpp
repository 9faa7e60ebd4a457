// The document's composite of its layers: it agrees with flattening, with ImageMagick's
// over-compositing, and with itself when recomputed by rectangles; scaled composites and
// their preview cache; copies of the document and the export plans of its flattened copies.
#include "engine/core/Utilities.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/OptimizeSettings.h"
#include "engine/document/ServiceWindows.h"
#include "engine/document/SaveFormats.h"
#include "engine/pixel/combine.h"
#include "engine/pixel/channel.h"
#include "engine/pixel/paint_funcs.h"
#include "engine/res/resource.h"
#include "platform/saveformats.h"
#include "tests/engine/document/layer_test_util.h"
#include "tests/engine/engine_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace engine {
namespace {

// Builds small layered documents, composes them and compares the result pixel by pixel with a
// reference reached another way: a merge, a hand-run blend, a stored picture or a file read back
// from disk. Canvas size, colour and save format reach the document through the global engine
// settings, so they are set before the call that reads them. The composite image belongs to its
// document and is reused while the size stays the same, so a test that needs an earlier state
// copies it before composing again. The save tests swap the service windows for a recorder that
// answers the dialogs and counts them.
class CompositeTest : public enginetest::EngineFixture {
public:
    void SetUp() override
    {
        EngineFixture::SetUp();
        saved_ = GetEngineSettings();
        GetEngineSettings().undoMode = 0;
    }
    void TearDown() override
    {
        EngineSettings& s = GetEngineSettings();
        s.undoMode = saved_.undoMode, s.newDocumentSource = saved_.newDocumentSource;
        s.backgroundColor = saved_.backgroundColor;
        s.saveFormat = saved_.saveFormat;
        EngineFixture::TearDown();
    }
    // A new document of the canvas size in the background colour.
    std::unique_ptr<CImageDoc> newDocument(int w, int h)
    {
        // OnNewDocument takes no arguments, so the canvas size and the colour are handed over
        // through the global settings and must be in place before the call.
        EngineSettings& s = GetEngineSettings();
        s.newDocumentSource = 2;
        s.backgroundColor = platform::RGB(200, 210, 220);
        s.newCanvasWidth = w, s.newCanvasHeight = h;
        auto doc = std::make_unique<CImageDoc>();
        EXPECT_TRUE(doc->OnNewDocument());
        return doc;
    }
    // The background of bottom.ppm, the middle and top layers of the fixtures above it.
    std::unique_ptr<CImageDoc> fixtureDocument()
    {
        // AddLayer with -1 puts the new layer on top, and the top is the front of the list. The
        // finished order is therefore Top, Middle, background, which is why the tests reach them
        // with front(), std::next(begin()) and back().
        auto doc = newDocument(40, 30);
        doc->layers.layers.front()->SetImage(layertest::ReadNetpbm("composite/bottom.ppm"));
        CSprite* middle = CreateLayer(layertest::ReadNetpbm("composite/middle.pam"), "Middle", 100, 0, doc.get());
        // Layer pixel (0, 0) now lies on canvas pixel (5, 4); the shown-mask check further down
        // relies on this offset.
        middle->SetPosition(5, 4);
        doc->AddLayer(middle, -1);
        CSprite* top = CreateLayer(layertest::ReadNetpbm("composite/top.pam"), "Top", 100, 0, doc.get());
        top->SetPosition(28, 15);
        doc->AddLayer(top, -1);
        return doc;
    }
    // Recomputes the whole canvas and returns the document's own image, not a copy. The caller
    // must not delete it, and a later call may overwrite the pixels behind the same pointer or,
    // after a canvas size change, leave the old pointer stale.
    static CDibImage* composed(CImageDoc& doc)
    {
        doc.CompositeArea(0, 0, doc.canvasWidth, doc.canvasHeight);
        return doc.GetCompositeImage();
    }
    EngineSettings saved_;
};

// Every pixel of two images of the same size within the tolerance; colour only.
void expectSamePixels(const CDibImage& got, const CDibImage& want, int tolerance, const std::string& what)
{
    ASSERT_EQ(got.width, want.width);
    ASSERT_EQ(got.height, want.height);
    // Counts the pixels beyond the tolerance so that a wholly wrong picture reports five of them
    // and not thousands. The count is raised only when the tolerance test has already failed,
    // because && stops at the first false operand.
    int bad = 0;
    for (int y = 0; y < got.height; ++y)
        for (int x = 0; x < got.width; ++x) {
            COLORREF a = 0, b = 0;
            got.GetPixelRGB(x, y, &a);
            want.GetPixelRGB(x, y, &b);
            // The distance is the largest difference of the three channels, not their sum: (10,
            // 20, 30) against (11, 18, 30) gives 2. The casts to int keep the subtraction signed.
            const int d = std::max({ std::abs(int(platform::GetRValue(a)) - int(platform::GetRValue(b))),
                std::abs(int(platform::GetGValue(a)) - int(platform::GetGValue(b))), std::abs(int(platform::GetBValue(a)) - int(platform::GetBValue(b))) });
            if (d > tolerance && bad++ < 5)
                ADD_FAILURE() << what << " at " << x << "," << y << ": " << std::hex << a << " vs " << b;
        }
}

TEST_F(CompositeTest, EqualsFlatteningInEveryPaintMode)
{
    // Each mode gets a fresh document, since the merge at the end of a pass replaces the layers
    // that the next pass would need.
    for (int mode = 0; mode < kPaintModeCount; ++mode) {
        SCOPED_TRACE(GetPaintModeInfo(mode).name);
        auto doc = fixtureDocument();
        // Layers at partial opacity in the mode, one of them without alpha, one with a mask.
        CSprite* middle = *std::next(doc->layers.layers.begin());
        // The list holds just the three fixture layers here, so the second entry is still Middle.
        // After the layers below are added on top it would be another one.
        middle->opacity = 70, middle->paintMode = mode;
        CSprite* plain = CreateLayer(layertest::Patterned(15, 12, false), "Plain", 45, mode, doc.get());
        // The 15 x 12 layer sticks out of the 40 x 30 canvas by three columns on the left and two
        // rows at the bottom, so clipping at both edges is compared as well.
        plain->SetPosition(-3, 20);
        doc->AddLayer(plain, -1);
        CSprite* masked = CreateLayer(layertest::Patterned(12, 9, true, true), "Masked", 100, mode, doc.get());
        masked->SetPosition(10, 2);
        doc->AddLayer(masked, -1);
        // The command names no layer and works on the active one. The assertion after it makes
        // sure that this is the layer just added, before its mask is written to.
        doc->OnAddLayerMask(0);
        ASSERT_TRUE(masked->mask);
        // The mask rises from 0 in column 0 to 220 in column 11, so the layer goes from hidden to
        // nearly full strength and the partial values are blended in every mode.
        for (int x = 0; x < 12; ++x)
            for (int y = 0; y < 9; ++y)
                masked->mask->mask->SetPixel(x, y, platform::RGB(x * 20, x * 20, x * 20));
        CDibImage* composite = composed(*doc);
        ASSERT_TRUE(composite);
        const bool takesOpacityAway = GetPaintModeInfo(mode).decreasesOpacity;
        // A deep copy, taken before the merge, so that nothing MergeAll does to the document can
        // change the picture it is compared with.
        std::unique_ptr<CDibImage> shown(new CDibImage(*composite, true));
        CSprite* flat = doc->MergeAll();
        ASSERT_TRUE(flat);
        if (takesOpacityAway)
            continue; // the composite shows what is erased; a flat picture cannot
        // expectSamePixels looks at colours only, so the opacity of the composite is checked
        // separately here.
        for (std::uint32_t i = 0; i < shown->alphaSize; ++i)
            ASSERT_EQ(shown->alpha[i], 255) << i;
        expectSamePixels(*shown, *flat->image, 0, "composite vs merge");
    }
}

// The copied and skipped runs of a layer's alpha, found eight pixels at a time, give what
// blending every pixel gives, onto an opaque picture and onto a transparent one.
TEST_F(CompositeTest, AlphaRunsGiveWhatBlendingEveryPixelGives)
{
    // The two passes need different combine operations in the reference: with its own alpha the
    // bottom is blended alpha onto alpha, without it the layer is laid onto plain colour.
    for (bool transparentBottom : { false, true }) {
        SCOPED_TRACE(transparentBottom);
        auto doc = newDocument(70, 6);
        CSprite* bottom = doc->layers.layers.front();
        bottom->SetImage(layertest::Patterned(70, 6, transparentBottom, true));
        // Runs of every length from 1 to 40 of clear, opaque and partial alpha.
        CDibImage* image = layertest::Patterned(61, 6, true);
        for (int y = 0; y < 6; ++y) {
            // Each row starts with another length and kind. Row 0 has 1 clear, 8 opaque, 15
            // partial and 22 clear pixels, then 15 opaque ones, the next run of 29 being cut off
            // at column 61. Row 5 starts with 16 partial pixels, so the runs begin at differing
            // places within a group of eight.
            int x = 0, length = 1 + y * 3, kind = y;
            while (x < 61) {
                // Kind 0 is clear, 1 opaque and 2 partial. The partial formula stays within 1 to
                // 254, for example 64 at x = 9, so a partial pixel can never pass for a clear or
                // opaque one.
                for (int i = 0; i < length && x < 61; ++i, ++x)
                    image->SetAlpha(x, y, kind % 3 == 0 ? 0 : kind % 3 == 1 ? 255 : 1 + (x * 7) % 254);
                ++kind, length = length % 40 + 7;
            }
        }
        CSprite* layer = CreateLayer(image, "Runs", 100, 0, doc.get());
        layer->SetPosition(4, 0);
        doc->AddLayer(layer, -1);
        // The reference: the bottom laid down, the layer blended pixel by pixel.
        CDibImage expected(*bottom->image, true);
        // The alpha of both pictures is compared at the end, so a bottom without an alpha plane
        // gets a fully opaque one first.
        if (!expected.alpha)
            expected.CreateAlpha(255);
        PixelRegion under, over;
        const int affect[4] { 1, 1, 1, 1 };
        // The region starts at column 4, where the layer sits, and is both source and destination,
        // so the blend is written back into the reference. Columns 0 to 3 and 65 to 69 keep the
        // bottom's pixels and show whether the composite leaves them alone.
        PixelRegionInit(&under, &expected, 4, 0, 61, 6, true);
        PixelRegionInit(&over, image, 0, 0, 61, 6, false);
        ASSERT_TRUE(CombineRegions(&under, &over, &under, nullptr, nullptr, 255, 0, affect,
            transparentBottom ? kCombineAlphaAlpha : kCombineIntensityAlphaOnto));
        CDibImage* composite = composed(*doc);
        expectSamePixels(*composite, expected, 0, "composite vs every pixel");
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 70; ++x)
                ASSERT_EQ(composite->GetAlpha(x, y), expected.GetAlpha(x, y)) << x << "," << y;
    }
}

TEST_F(CompositeTest, NormalModeMatchesImageMagickOver)
{
    auto doc = fixtureDocument();
    std::unique_ptr<CDibImage> reference(layertest::ReadNetpbm("composite/flat_over.ppm"));
    // One step per channel is allowed because two implementations of the same blend may round
    // differently. The other comparisons are against the engine's own results and allow none.
    expectSamePixels(*composed(*doc), *reference, 1, "composite vs convert -compose over");
}

TEST_F(CompositeTest, RectanglesAddUpToTheWholeAndClearWhatNothingCovers)
{
    auto doc = fixtureDocument();
    CDibImage* composite = composed(*doc);
    // A change inside one rectangle, recomposed there alone, gives the full recomposition.
    CSprite* top = doc->layers.layers.front();
    // Layer pixels x 1 to 4 and y 2 to 5 lie, with the layer at (28, 15), on canvas pixels x 29 to
    // 32 and y 17 to 20. That is exactly the 4 x 4 rectangle recomposed next; a smaller one would
    // leave old pixels standing.
    for (int y = 2; y < 6; ++y)
        for (int x = 1; x < 5; ++x)
            top->image->SetPixel(x, y, platform::RGB(255, 0, 255));
    doc->CompositeArea(29, 17, 4, 4);
    // The full recomposition below writes into this same image, so without the copy the picture
    // would be compared with itself.
    std::unique_ptr<CDibImage> partial(new CDibImage(*composite, true));
    EXPECT_EQ(doc->GetCompositeImage(), composite); // same size: the image is kept
    expectSamePixels(*partial, *composed(*doc), 0, "partial vs whole");

    // Without an opaque layer under it, a part that no layer covers is transparent black; a
    // canvas size change makes a new image.
    doc->layers.layers.back()->image->CreateAlpha(255);
    SetImageVisible(*doc->layers.layers.back()->image, false);
    // Only the field is changed. The next composition notices the new width and makes another
    // image, so the pointer has to be fetched again and the old one not used any more.
    doc->canvasWidth = 50;
    composite = composed(*doc);
    ASSERT_EQ(composite->width, 50);
    EXPECT_EQ(composite->GetAlpha(45, 2), 0);
    // Starts at a value other than the expected 0, so that a read which left it untouched would
    // fail the check.
    COLORREF c = 1;
    composite->GetPixelRGB(45, 2, &c);
    EXPECT_EQ(c, 0u);
    EXPECT_EQ(composite->GetAlpha(8, 6), 255); // the middle layer's opaque part

    // A layer whose mask is shown gives the mask as grey in its place.
    CSprite* middle = *std::next(doc->layers.layers.begin());
    // Both the mask command and the display below are meant for Middle, so it has to be the active
    // layer first.
    doc->SetActiveLayer(middle);
    doc->OnAddLayerMask(1);
    middle->maskFlag = 1;
    middle->mask->mask->SetPixel(0, 0, platform::RGB(77, 77, 77));
    composite = composed(*doc);
    composite->GetPixelRGB(5, 4, &c);
    EXPECT_EQ(c, platform::RGB(77, 77, 77));
    EXPECT_EQ(composite->GetAlpha(5, 4), 255);
}

TEST_F(CompositeTest, ScaledCompositesAndTheirCache)
{
    // A 400 x 300 canvas to 100 x 100: both axes by 0.25, the rest opaque as made.
    auto doc = newDocument(400, 300);
    // The scale is the smaller of 100 / 400 and 100 / 300, which keeps the proportions. The
    // picture is then 300 x 0.25 = 75 rows high: row 74 is the last with the background colour and
    // row 75 the first that is black but opaque. Unlike the canvas composite, the returned image
    // belongs to the caller.
    std::unique_ptr<CDibImage> small(doc->RenderComposite(100, 100));
    ASSERT_TRUE(small);
    COLORREF c = 0;
    small->GetPixelRGB(50, 74, &c);
    EXPECT_EQ(c, platform::RGB(200, 210, 220));
    small->GetPixelRGB(50, 75, &c);
    EXPECT_EQ(c, 0u);
    EXPECT_EQ(small->GetAlpha(50, 75), 255);
    EXPECT_EQ(small->GetAlpha(50, 74), 255);

    // At full size the scaled composite is the canvas composite.
    auto fixture = fixtureDocument();
    std::unique_ptr<CDibImage> full(fixture->RenderComposite(40, 30));
    expectSamePixels(*full, *composed(*fixture), 0, "render vs composite");

    // Channel 3 after channel 2 of the same size reuses the image; any layer change renders
    // both again.
    CDibImage* two = fixture->GetChannelPreview(2, 20, 15);
    // The preview belongs to the document's cache, so it is held as a plain pointer and not
    // deleted.
    ASSERT_TRUE(two);
    EXPECT_EQ(fixture->GetChannelPreview(3, 20, 15), two);
    // Channel 4 was not asked for, yet it is valid through the image rendered for channel 2, while
    // channel 0 is not covered by it.
    EXPECT_TRUE(fixture->IsChannelPreviewValid(4));
    EXPECT_FALSE(fixture->IsChannelPreviewValid(0));
    // Channel 5 has no image to give, but it still counts as valid afterwards, so a null preview
    // does not mean a stale one.
    EXPECT_EQ(fixture->GetChannelPreview(5, 20, 15), nullptr);
    EXPECT_TRUE(fixture->IsChannelPreviewValid(5));
    fixture->layers.layers.front()->image->ClearCachedState();
    EXPECT_FALSE(fixture->IsChannelPreviewValid(2));
    EXPECT_FALSE(fixture->IsChannelPreviewValid(3));
    // Asking for channel 3 alone is enough to make channel 2 valid again. The moves below start
    // from such a freshly filled cache, or their checks would hold trivially.
    fixture->GetChannelPreview(3, 20, 15);
    EXPECT_TRUE(fixture->IsChannelPreviewValid(2));
    fixture->MoveLayerDown(fixture->layers.layers.front());
    EXPECT_FALSE(fixture->IsChannelPreviewValid(2));
    fixture->GetChannelPreview(3, 20, 15);
    fixture->InvalidateChannelPreviews();
    EXPECT_FALSE(fixture->IsChannelPreviewValid(4));
}

TEST_F(CompositeTest, CanvasSizeUndoForgetsThePreviews)
{
    auto doc = fixtureDocument();
    doc->BeginUndoGroup(res::IDS_UNDO_CANVAS_SIZE);
    // The undo record has to be taken before the width changes, because it must hold the old value
    // of 40 that the undo brings back.
    doc->AddCanvasSizeUndo();
    doc->canvasWidth = 60;
    doc->EndUndoGroup(res::IDS_UNDO_CANVAS_SIZE);
    // This preview is made at the width of 60. If it stayed valid after the undo, it would show a
    // canvas size that the document no longer has.
    ASSERT_TRUE(doc->GetChannelPreview(0, 30, 15));
    ASSERT_TRUE(doc->IsChannelPreviewValid(0));
    ASSERT_GT(doc->UndoSteps(true, true, nullptr), 0);
    EXPECT_EQ(doc->canvasWidth, 40);
    EXPECT_FALSE(doc->IsChannelPreviewValid(0));
}

TEST_F(CompositeTest, DuplicateIsAFullIndependentCopy)
{
    auto doc = fixtureDocument();
    doc->selection->CombineRect(kChannelAdd, 3, 4, 10, 8);
    doc->AddVerticalGuide()->position = 17;
    doc->channelVisible = { 1, 0, 1, 1 };
    doc->resolutionX = 300;
    const char comment[] = "kept";
    // sizeof counts the closing zero too, so the block holds five bytes.
    doc->dataBlocks.AddBlock(platform::NewMetadataBlock("comment", 1, comment, sizeof comment));
    CSprite* middle = *std::next(doc->layers.layers.begin());
    doc->SetActiveLayer(middle);
    std::unique_ptr<CImageDoc> copy(doc->DuplicateDocument());
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->recording);
    ASSERT_EQ(copy->layers.layers.size(), 3u);
    // Joins name and left edge in list order, beginning with "Top@28;Middle@5;", so one comparison
    // catches a layer that is missing, out of order or moved.
    auto names = [](const CImageDoc& d) {
        std::string all;
        for (const CSprite* each : d.layers.layers)
            all += each->name + "@" + std::to_string(each->GetRect().left) + ";";
        return all;
    };
    EXPECT_EQ(names(*copy), names(*doc));
    EXPECT_EQ(copy->activeLayer->name, "Middle");
    // The back pointers of the layer and its image must lead to the copy. If they still named the
    // source, work on the copy would reach into the other document, or into freed memory once that
    // is gone.
    EXPECT_EQ(copy->activeLayer->document, copy.get());
    EXPECT_EQ(copy->activeLayer->image->document, copy.get());
    EXPECT_EQ(copy->resolutionX, 300);
    EXPECT_EQ(copy->channelVisible, doc->channelVisible);
    ASSERT_EQ(copy->guides.size(), 1u);
    EXPECT_EQ(copy->guides.front()->position, 17);
    EXPECT_EQ(copy->guides.front()->orientation, 1);
    const platform::NamedDataBlock* block = copy->dataBlocks.FindBlock("comment");
    ASSERT_TRUE(block);
    EXPECT_EQ(block->Bytes(), doc->dataBlocks.FindBlock("comment")->Bytes());
    // The selected rectangle covers x 3 to 12 and y 4 to 11, so (5, 6) lies inside and (1, 1)
    // outside.
    EXPECT_EQ(copy->selection->Value(5, 6), 255);
    EXPECT_EQ(copy->selection->Value(1, 1), 0);
    expectSamePixels(*composed(*copy), *composed(*doc), 0, "copy vs source");
    // The copy's pixels are its own.
    copy->layers.layers.front()->image->FillColor(0);
    // The source's composite still dates from before the copy was filled. It is saved and then
    // recomputed from the source's layers; pixels shared with the copy would show up as a
    // difference.
    std::unique_ptr<CDibImage> before(new CDibImage(*doc->GetCompositeImage(), true));
    expectSamePixels(*composed(*doc), *before, 0, "source after changing the copy");
}

TEST_F(CompositeTest, ExportPlans)
{
    constexpr int kJpeg = kSaveTrueColour, kBmp = kSaveTrueColour;
    constexpr int kGif = kSaveIndexed | kSaveTransparency;
    auto one = newDocument(10, 10);
    EXPECT_EQ(one->SavePlan(kJpeg), std::vector<int> {});
    EXPECT_EQ(one->FlattenedCopyPlan(), std::vector<int> {});
    EXPECT_EQ(one->OptimizeImagePlan(), std::vector<int> {});
    // With nothing to flatten the document itself is returned, not a copy. A caller must compare
    // the pointers before taking ownership, or it would delete a live document; further down the
    // result is a new document and goes into a unique_ptr.
    EXPECT_EQ(one->GetFlattenedCopy(), one.get());
    // This one is a new image even when the plan is empty, so the caller owns it in either case.
    std::unique_ptr<CDibImage> optimize(one->MakeOptimizeImage());
    ASSERT_TRUE(optimize);
    EXPECT_NE(optimize.get(), one->GetActiveImage());

    // A transparent top layer saved as BMP is flattened; two layers to GIF over a visible
    // opaque bottom are flattened and made indexed.
    auto doc = fixtureDocument();
    EXPECT_EQ(doc->SavePlan(kBmp), std::vector<int> { 3 });
    EXPECT_EQ(doc->SavePlan(kGif), (std::vector<int> { 3, 4 }));
    EXPECT_EQ(doc->FlattenedCopyPlan(), std::vector<int> { 3 });
    EXPECT_EQ(doc->OptimizeImagePlan(), std::vector<int> { 3 });
    // Hiding the opaque bottom changes the first step of the plan from 3 to 0, while step 4 stays
    // because the format is still indexed. The bottom is shown again afterwards, since the
    // flattened copy below is compared with the full picture.
    SetImageVisible(*doc->layers.layers.back()->image, false);
    EXPECT_EQ(doc->SavePlan(kGif), (std::vector<int> { 0, 4 }));
    EXPECT_EQ(doc->OptimizeImagePlan(), std::vector<int> { 0 });
    SetImageVisible(*doc->layers.layers.back()->image, true);

    // The flattened copy is one layer equal to the flattened document; the document keeps its
    // layers.
    std::unique_ptr<CImageDoc> flat(doc->GetFlattenedCopy());
    ASSERT_TRUE(flat && flat.get() != doc.get());
    EXPECT_EQ(doc->layers.layers.size(), 3u);
    ASSERT_EQ(flat->layers.layers.size(), 1u);
    EXPECT_EQ(flat->activeLayer, flat->layers.layers.front());
    std::unique_ptr<CDibImage> image(doc->MakeOptimizeImage());
    ASSERT_TRUE(image);
    expectSamePixels(*image, *flat->activeLayer->image, 0, "optimize image vs flattened copy");
    expectSamePixels(*flat->activeLayer->image, *composed(*doc), 0, "flattened copy vs composite");
}

// The dialogs of a save, answering as told and keeping what they were shown.
class RecordedSaveDialogs : public ServiceWindows {
public:
    // Puts itself in place of the current service windows and remembers them; the destructor puts
    // them back. Declaring the object first in a test keeps it installed until the documents
    // declared after it are gone.
    RecordedSaveDialogs() { previous_ = SetServiceWindows(this); }
    ~RecordedSaveDialogs() override { SetServiceWindows(previous_); }
    std::optional<std::string> ChooseSaveFile(const SaveFileRequest&) override { return std::nullopt; }
    bool IsPanelVisible(PanelKind) override { return false; }
    void ShowPanel(PanelKind, bool) override {}
    void SetClipboardText(const std::string&) override {}
    SaveImageAnswer RunSaveImage(
        CImageDoc&, const CDibImage& image, bool indexed, const std::string& prompt) override
    {
        ++saveImageRuns;
        // The image is passed by reference and may not outlive the call, so the recorder keeps a
        // deep copy for the test to look at later.
        shown.reset(new CDibImage(image, true));
        shownIndexed = indexed;
        shownPrompt = prompt;
        SaveImageAnswer answer;
        answer.ok = saveImageOk;
        // Distinctive values that the test looks for in the document's optimize settings after the
        // save.
        answer.matteColor = 0x123456;
        answer.transparency = 1;
        return answer;
    }
    bool RunSaveOptionsDialog(SaveOptionValues&) override
    {
        ++optionsRuns;
        return optionsOk;
    }
    bool saveImageOk = true, optionsOk = true;
    int saveImageRuns = 0, optionsRuns = 0;
    std::unique_ptr<CDibImage> shown;
    bool shownIndexed = false;
    std::string shownPrompt;

private:
    ServiceWindows* previous_ = nullptr;
};

std::filesystem::path saveDir(const std::string& name)
{
    // The process id keeps test processes running side by side out of each other's directory, and
    // remove_all clears what an earlier run with the same id may have left. The caller deletes the
    // directory at its end.
    auto dir = std::filesystem::temp_directory_path() / ("tess-save-" + name + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// A BMP file's picture (the packed DIB after its 14-byte file header).
std::unique_ptr<CDibImage> readBmp(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that does not exist ends here too, because a stream that failed to open reads as zero
    // bytes. The size check also keeps the subtraction of 14 below from wrapping around or giving
    // an empty block.
    if (bytes.size() <= 14 || bytes.compare(0, 2, "BM") != 0)
        return nullptr;
    // A moveable block is reached through its handle, so it is locked for the copy and unlocked
    // before the image takes it.
    platform::HGLOBAL dib = platform::GlobalAlloc(platform::GMEM_MOVEABLE, bytes.size() - 14);
    std::memcpy(platform::GlobalLock(dib), bytes.data() + 14, bytes.size() - 14);
    platform::GlobalUnlock(dib);
    auto image = std::make_unique<CDibImage>();
    if (!image->Attach(dib, nullptr))
        return nullptr;
    return image;
}

TEST_F(CompositeTest, SaveFlattensACopyWhatTheFormatCannotKeep)
{
    RecordedSaveDialogs dialogs;
    const auto dir = saveDir("flatten");
    auto doc = fixtureDocument();
    GetEngineSettings().saveFormat = platform::kSaveBmp;
    const std::string path = (dir / "flat.bmp").string();
    // The last argument selects Save As, which asks its questions and writes to the given path;
    // with false the document's own path is used.
    ASSERT_TRUE(doc->SaveWithPreparation(kSaveTrueColour, path, true));
    // The dialog showed the flattened picture with the notice; its choices stay with the document.
    ASSERT_EQ(dialogs.saveImageRuns, 1);
    EXPECT_EQ(dialogs.optionsRuns, 0) << "BMP has no options to ask";
    EXPECT_FALSE(dialogs.shownIndexed);
    EXPECT_EQ(dialogs.shownPrompt, LoadResCString(res::IDS_SAVE_IMAGE_PROMPT));
    expectSamePixels(*dialogs.shown, *composed(*doc), 0, "shown vs composite");
    EXPECT_EQ(doc->optimize->matteColor, 0x123456);
    EXPECT_EQ(doc->optimize->transparency, 1);
    std::unique_ptr<CDibImage> written = readBmp(path);
    ASSERT_TRUE(written);
    expectSamePixels(*written, *composed(*doc), 0, "file vs composite");
    EXPECT_EQ(doc->layers.layers.size(), 3u) << "the document keeps its layers";

    // A format that needs a palette is told so; cancelling either dialog writes nothing.
    const std::string gif = (dir / "flat.gif").string();
    GetEngineSettings().saveFormat = platform::kSaveGif;
    // The first attempt gets through the Save Image dialog and stops at the options, the second
    // stops at the Save Image dialog. The options are thus asked once in all, and neither cancel
    // counts as an error worth a message.
    dialogs.optionsOk = false;
    EXPECT_FALSE(doc->SaveWithPreparation(kSaveIndexed | kSaveTransparency, gif, true));
    EXPECT_TRUE(dialogs.shownIndexed);
    dialogs.saveImageOk = false;
    EXPECT_FALSE(doc->SaveWithPreparation(kSaveIndexed | kSaveTransparency, gif, true));
    EXPECT_EQ(dialogs.optionsRuns, 1) << "no options after a cancelled Save Image dialog";
    EXPECT_FALSE(std::filesystem::exists(gif));
    EXPECT_TRUE(messages_.empty());

    // A write that fails is reported and is no success.
    dialogs.saveImageOk = dialogs.optionsOk = true;
    GetEngineSettings().saveFormat = platform::kSaveBmp;
    // The directory "missing" is never created, so the file cannot be opened although both dialogs
    // agree.
    EXPECT_FALSE(doc->SaveWithPreparation(kSaveTrueColour, (dir / "missing" / "x.bmp").string(), true));
    EXPECT_EQ(messages_, std::vector<std::string> { "Failed to save document." });
    std::filesystem::remove_all(dir);
}

TEST_F(CompositeTest, SaveOfAFlatDocumentWritesTheActiveImage)
{
    RecordedSaveDialogs dialogs;
    const auto dir = saveDir("plain");
    auto doc = newDocument(12, 8);
    // Save As asks the format's options only, and a cancel there writes nothing.
    GetEngineSettings().saveFormat = platform::kSavePng;
    const std::string png = (dir / "as.png").string();
    dialogs.optionsOk = false;
    EXPECT_FALSE(doc->SaveWithPreparation(kSaveTrueColour, png, true));
    EXPECT_FALSE(std::filesystem::exists(png));
    dialogs.optionsOk = true;
    ASSERT_TRUE(doc->SaveWithPreparation(kSaveTrueColour, png, true));
    EXPECT_TRUE(std::filesystem::exists(png));
    GetEngineSettings().saveFormat = platform::kSaveBmp;
    const std::string asked = (dir / "as.bmp").string();
    ASSERT_TRUE(doc->SaveWithPreparation(kSaveTrueColour, asked, true));
    EXPECT_EQ(dialogs.saveImageRuns, 0);
    // The two runs are the refused and the accepted PNG save; the BMP save added none.
    EXPECT_EQ(dialogs.optionsRuns, 2) << "BMP has no options to ask";
    std::unique_ptr<CDibImage> written = readBmp(asked);
    ASSERT_TRUE(written);
    expectSamePixels(*written, *doc->GetActiveImage(), 0, "Save As vs active image");
    // Save writes to the document's own path and asks nothing.
    const std::string own = (dir / "own.bmp").string();
    // The save below is still handed the other path, so a file at this one shows that the
    // document's own path was used.
    doc->SetPathName(own);
    ASSERT_TRUE(doc->SaveWithPreparation(kSaveTrueColour, asked, false));
    EXPECT_EQ(dialogs.optionsRuns, 2);
    EXPECT_TRUE(readBmp(own));
    std::filesystem::remove_all(dir);
}

TEST_F(CompositeTest, DuplicateCanvasOpensTheCopyInTheEditViewOnly)
{
    ASSERT_TRUE(StartEngine());
    CEngineApp* app = TheEngineApp();
    EngineSettings& s = GetEngineSettings();
    s.newDocumentSource = 2;
    s.newCanvasWidth = 14, s.newCanvasHeight = 9;
    CImageDoc* doc = app->NewImageDocument();
    ASSERT_TRUE(doc);
    // In this view the command is disabled, and calling its handler directly must do nothing
    // either, so the document count stays at one.
    doc->viewMode = 2;
    EXPECT_FALSE(doc->OnUpdateDuplicateCanvas());
    doc->OnDuplicateCanvas();
    EXPECT_EQ(app->docTemplate()->GetDocumentCount(), 1u);
    doc->viewMode = 3;
    ASSERT_TRUE(doc->OnUpdateDuplicateCanvas());
    doc->OnDuplicateCanvas();
    ASSERT_EQ(app->docTemplate()->GetDocumentCount(), 2u);
    // The template owns its documents and lists the new one second, so the test only borrows the
    // pointer.
    const CImageDoc* copy = app->docTemplate()->documents()[1].get();
    EXPECT_EQ(copy->fileType, kFileTypeOwn);
    EXPECT_EQ(copy->GetTitle(), "Untitled");
    EXPECT_EQ(copy->canvasWidth, 14);
    EXPECT_EQ(copy->layers.layers.size(), doc->layers.layers.size());
}

} // namespace
} // namespace engine
