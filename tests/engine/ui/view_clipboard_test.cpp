// The editing view's clipboard commands through the application's clipboard: copy and paste
// give back the pixels and alpha byte for byte, cut and clear are one undo step each, the
// commands' enabled states, nothing to copy leaves the clipboard alone, a hostile record of the
// editor's own clipboard type pastes nothing and says why, and a PNG offered by another program
// pastes as its independent decode.
#include "engine/core/DibImage.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/ClipboardRecord.h"
#include "engine/document/Sprite.h"
#include "engine/pixel/channel.h"
#include "engine/res/resource.h"
#include "engine/ui/CImageObjectView.h"
#include "platform/clipboardformat.h"
#include "tests/crashers.h"
#include "tests/engine/document/layer_test_util.h"
#include "tests/engine/engine_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMimeData>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace engine {
namespace {

int g_argc = 1;
char g_name[] = "test";
char* g_argv[] = { g_name, nullptr };

constexpr platform::COLORREF kBackground = platform::RGB(30, 60, 90);
const QString kRecordType = QString::fromLatin1(platform::kImageRecordMimeType);

// Colour and alpha of a pixel as one number, so whole areas compare at once.
std::uint64_t at(const CDibImage& image, int x, int y)
{
    platform::COLORREF c = 0;
    image.GetPixelRGB(x, y, &c);
    return (std::uint64_t(image.alpha ? image.GetAlpha(x, y) : 255) << 32) | c;
}

std::vector<std::uint64_t> area(const CDibImage& image, int x, int y, int w, int h)
{
    std::vector<std::uint64_t> out;
    for (int row = y; row < y + h; ++row)
        for (int col = x; col < x + w; ++col)
            out.push_back(at(image, col, row));
    return out;
}

std::vector<std::uint64_t> whole(const CDibImage& image)
{
    return area(image, 0, 0, image.width, image.height);
}

class ViewClipboardTest : public enginetest::EngineFixture {
public:
    void SetUp() override
    {
        EngineFixture::SetUp();
        saved_ = GetEngineSettings();
        app_ = std::make_unique<QApplication>(g_argc, g_argv);
        GetEngineSettings().undoMode = 0; // unlimited steps
        InstallDocumentServices();
        QApplication::clipboard()->clear();
    }
    void TearDown() override
    {
        view_.reset();
        if (doc_)
            doc_->DeleteContents();
        doc_.reset();
        app_.reset();
        GetEngineSettings() = saved_;
        EngineFixture::TearDown();
    }
    // A 40 x 30 canvas on the background colour, and its editing view.
    CImageDoc& document()
    {
        EngineSettings& s = GetEngineSettings();
        s.newDocumentSource = 2;
        s.backgroundColor = kBackground;
        s.newCanvasWidth = 40, s.newCanvasHeight = 30;
        doc_ = std::make_unique<CImageDoc>();
        EXPECT_TRUE(doc_->OnNewDocument());
        view_ = std::make_unique<CImageObjectView>(*doc_);
        view_->resize(200, 200);
        view_->OnInitialUpdate();
        return *doc_;
    }
    // A 20 x 12 layer at (6, 5) whose alpha differs from pixel to pixel, clear in its first
    // three columns and its first row, made the active layer.
    CSprite* clearEdgedLayer()
    {
        CDibImage* picture = layertest::Patterned(20, 12, true, true);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 20; ++x)
                if (x < 3 || y == 0)
                    picture->SetAlpha(x, y, 0);
        CSprite* layer = CreateLayer(picture, "RGBA", 100, 0, doc_.get());
        layer->SetPosition(6, 5);
        doc_->AddLayer(layer, -1);
        return layer;
    }
    void select(int x, int y, int w, int h)
    {
        doc_->selection->Clear(false);
        doc_->selection->CombineRect(kChannelAdd, x, y, w, h);
    }
    bool enabled(unsigned id)
    {
        bool on = false;
        EXPECT_TRUE(view_->OnUpdateClipboardCommand(id, &on)) << id;
        return on;
    }
    std::unique_ptr<CDibImage> clipboardRecord()
    {
        const QMimeData* data = QApplication::clipboard()->mimeData();
        if (!data || !data->hasFormat(kRecordType))
            return nullptr;
        const QByteArray bytes = data->data(kRecordType);
        std::vector<std::uint8_t> record(bytes.begin(), bytes.end());
        return LoadClipboardRecord(record, doc_.get()).image;
    }
    // The list holds the top layer first.
    CSprite* topLayer() const { return doc_->layers.layers.front(); }
    CSprite* backgroundLayer() const { return doc_->layers.layers.back(); }

    EngineSettings saved_;
    std::unique_ptr<QApplication> app_;
    std::unique_ptr<CImageDoc> doc_;
    std::unique_ptr<CImageObjectView> view_;
};

TEST_F(ViewClipboardTest, CopyPutsTheOpaquePartAndPastesGiveItBackByteForByte)
{
    CImageDoc& doc = document();
    CSprite* layer = clearEdgedLayer();
    const CDibImage& source = *layer->GetImage();
    // Layer columns 0-11 and rows 0-7; the opaque part of it starts at layer pixel (3, 1).
    select(6, 5, 12, 8);
    ASSERT_TRUE(view_->OnClipboardCommand(res::ID_EDIT_COPY));
    EXPECT_TRUE(messages_.empty());

    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(data);
    EXPECT_TRUE(data->hasImage());
    std::unique_ptr<CDibImage> copy = clipboardRecord();
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->width, 9);
    ASSERT_EQ(copy->height, 7);
    EXPECT_EQ(copy->offsetX, 9);
    EXPECT_EQ(copy->offsetY, 6);
    const std::vector<std::uint64_t> copied = area(source, 3, 1, 9, 7);
    EXPECT_EQ(whole(*copy), copied);
    // Other programs get the colours of the same pixels.
    const QImage picture = QApplication::clipboard()->image();
    ASSERT_EQ(picture.size(), QSize(9, 7));
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x)
            EXPECT_EQ(picture.pixel(x, y) & 0xFFFFFF, qRgb(3 + x, 1 + y, 7) & 0xFFFFFF);

    // To the same location: the copied place on the canvas, nothing else, one "Paste" step.
    const int steps = doc.undoStepCount();
    ASSERT_TRUE(view_->OnClipboardCommand(res::ID_PASTE_SAME_LOCATION));
    CSprite* same = topLayer();
    ASSERT_NE(same, layer);
    EXPECT_EQ(doc.undoStepCount(), steps + 1);
    EXPECT_NE(doc.GetUndoText().find("Paste"), std::string::npos) << doc.GetUndoText();
    const CDibImage& placed = *same->GetImage();
    const POINT origin = same->GetPosition();
    EXPECT_EQ(area(placed, 9 - origin.x, 6 - origin.y, 9, 7), copied);
    int opaque = 0;
    for (std::uint64_t p : whole(placed))
        opaque += (p >> 32) != 0;
    int copiedOpaque = 0;
    for (std::uint64_t p : copied)
        copiedOpaque += (p >> 32) != 0;
    EXPECT_EQ(opaque, copiedOpaque);

    // A plain paste places it by the document; the bytes are the same wherever that is.
    ASSERT_TRUE(view_->OnClipboardCommand(res::ID_EDIT_PASTE));
    CSprite* pasted = topLayer();
    ASSERT_NE(pasted, same);
    const CDibImage& image = *pasted->GetImage();
    int left = image.width, top = image.height;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.GetAlpha(x, y))
                left = std::min(left, x), top = std::min(top, y);
    ASSERT_LT(left, image.width);
    // The copy's first column and row hold opaque pixels, so they mark where it landed.
    EXPECT_EQ(area(image, left, top, 9, 7), copied);

    // Into a selection: floating over the active image, centred on the selection.
    select(20, 10, 13, 9);
    ASSERT_TRUE(view_->OnClipboardCommand(res::ID_PASTE_INTO_SELECTION));
    ASSERT_TRUE(doc.floatingLayer);
    EXPECT_EQ(doc.floatingLayer->GetImage()->width, 9);
    EXPECT_EQ(doc.floatingLayer->GetPosition().x, 20 + 13 / 2 - 9 / 2);
    EXPECT_EQ(whole(*doc.floatingLayer->GetImage()), copied);
}

TEST_F(ViewClipboardTest, CopyMergedIsTheCompositeUncutWithAlpha)
{
    CImageDoc& doc = document();
    clearEdgedLayer();
    select(2, 3, 25, 15);
    ASSERT_TRUE(view_->OnClipboardCommand(res::ID_COPY_MERGED));
    std::unique_ptr<CDibImage> copy = clipboardRecord();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->width, 25);
    EXPECT_EQ(copy->height, 15);
    ASSERT_NE(copy->alpha, nullptr);
    // Rendered apart from the view's composite, at the canvas size.
    std::unique_ptr<CDibImage> seen(doc.RenderComposite(40, 30));
    ASSERT_TRUE(seen);
    EXPECT_EQ(whole(*copy), area(*seen, 2, 3, 25, 15));
    // The background shows where the layer is clear, the layer's colour where it is opaque.
    EXPECT_EQ(at(*copy, 0, 0), (std::uint64_t(255) << 32) | kBackground);
}

TEST_F(ViewClipboardTest, CutAndClearAreOneStepThatUndoGivesBack)
{
    CImageDoc& doc = document();
    CSprite* layer = clearEdgedLayer();
    CDibImage& background = *backgroundLayer()->GetImage();
    const std::vector<std::uint64_t> layerBefore = whole(*layer->GetImage());
    const std::vector<std::uint64_t> backgroundBefore = whole(background);

    select(10, 8, 6, 4);
    const int steps = doc.undoStepCount();
    ASSERT_TRUE(view_->OnClipboardCommand(res::ID_EDIT_CUT));
    EXPECT_TRUE(messages_.empty());
    ASSERT_TRUE(clipboardRecord());
    EXPECT_EQ(doc.undoStepCount(), steps + 1);
    EXPECT_NE(doc.GetUndoText().find("Cut/Clear"), std::string::npos) << doc.GetUndoText();
    // Layer pixels (4, 3) to (9, 6) were cut out: clear now.
    EXPECT_EQ(layer->GetImage()->GetAlpha(4, 3), 0);
    EXPECT_EQ(layer->GetImage()->GetAlpha(9, 6), 0);
    EXPECT_NE(layer->GetImage()->GetAlpha(10, 6), 0);
    doc.UndoSteps(true, true, nullptr);
    EXPECT_EQ(whole(*layer->GetImage()), layerBefore);
    EXPECT_FALSE(doc.NothingSelected());

    // Clear: transparency on the layer with alpha, the background colour on the one without.
    struct Case {
        const char* name;
        CSprite* target;
        bool selected;
    };
    const Case cases[] = {
        { "layer with alpha, selection", layer, true },
        { "background, nothing selected", backgroundLayer(), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        doc.SetActiveLayer(c.target);
        if (c.selected)
            select(10, 8, 6, 4);
        else
            doc.selection->Clear(false);
        CDibImage& image = *c.target->GetImage();
        const std::vector<std::uint64_t> before = whole(image);
        const int clearSteps = doc.undoStepCount();
        ASSERT_TRUE(view_->OnClipboardCommand(res::ID_EDIT_CLEAR));
        EXPECT_EQ(doc.undoStepCount(), clearSteps + 1);
        EXPECT_NE(doc.GetUndoText().find("Delete"), std::string::npos) << doc.GetUndoText();
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                const bool inside = !c.selected || (x >= 4 && x < 10 && y >= 3 && y < 7);
                const std::uint64_t want = !inside ? before[std::size_t(y) * image.width + x]
                    : image.alpha                  ? at(image, x, y) & 0xFFFFFFFF // only the alpha is promised
                                                   : (std::uint64_t(255) << 32) | kBackground;
                ASSERT_EQ(at(image, x, y), want) << x << "," << y;
                if (inside && image.alpha)
                    ASSERT_EQ(image.GetAlpha(x, y), 0) << x << "," << y;
            }
        doc.UndoSteps(true, true, nullptr);
        EXPECT_EQ(whole(image), before);
    }
    EXPECT_EQ(whole(background), backgroundBefore);
}

TEST_F(ViewClipboardTest, NothingToCopyOrCutLeavesClipboardAndImage)
{
    CImageDoc& doc = document();
    CSprite* layer = clearEdgedLayer();
    // Layer columns 0-2 only: all clear.
    select(6, 5, 3, 6);
    QApplication::clipboard()->setText("kept");
    const std::vector<std::uint64_t> before = whole(*layer->GetImage());
    const std::size_t records = doc.undoRecords().size();

    ASSERT_TRUE(view_->OnClipboardCommand(res::ID_EDIT_COPY));
    ASSERT_TRUE(view_->OnClipboardCommand(res::ID_COPY_MERGED)); // the background is opaque: copied
    EXPECT_TRUE(clipboardRecord());
    QApplication::clipboard()->setText("kept");
    ASSERT_TRUE(view_->OnClipboardCommand(res::ID_EDIT_CUT));
    ASSERT_EQ(messages_.size(), 2u);
    EXPECT_EQ(messages_[0], "Failed to copy.  The image could be empty.");
    EXPECT_EQ(messages_[1], "Failed to cut.  The image could be empty.");
    EXPECT_EQ(QApplication::clipboard()->text(), "kept");
    EXPECT_EQ(whole(*layer->GetImage()), before);
    EXPECT_EQ(doc.undoRecords().size(), records);
    EXPECT_FALSE(doc.NothingSelected());
}

// A cut that finds nothing to cut takes back exactly its own work whatever the undo settings:
// the picture reads as saved and what could be redone still can.
TEST_F(ViewClipboardTest, ACutOfNothingLeavesTheChangedStateAndRedo)
{
    CImageDoc& doc = document();
    CSprite* layer = clearEdgedLayer();
    const std::vector<std::uint64_t> before = whole(*layer->GetImage());
    for (bool unlimited : { false, true }) {
        SCOPED_TRACE(unlimited ? "unlimited undo" : "starting settings");
        unlimited ? enginetest::UseUnlimitedUndo() : enginetest::UseStartingUndo();
        select(6, 5, 3, 6); // only clear pixels of the layer
        layertest::OfferARedo(doc);
        const std::size_t undo = doc.undoRecords().size();
        messages_.clear();
        ASSERT_TRUE(view_->OnClipboardCommand(res::ID_EDIT_CUT));
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_EQ(messages_[0], "Failed to cut.  The image could be empty.");
        EXPECT_EQ(whole(*layer->GetImage()), before);
        EXPECT_FALSE(doc.IsModified());
        EXPECT_EQ(doc.undoRecords().size(), undo);
        EXPECT_EQ(doc.GetRedoText(), unlimited ? "Layer Rename" : "");
    }
}

TEST_F(ViewClipboardTest, CommandsAreEnabledByTheSelectionModeAndClipboard)
{
    CImageDoc& doc = document();
    clearEdgedLayer();
    enum Clip { kEmpty, kPicture, kRecord };
    struct Case {
        const char* name;
        int mode;
        bool selected;
        Clip clip;
        bool copy, paste, intoSelection, sameLocation;
    };
    const Case cases[] = {
        { "edit, nothing selected, empty clipboard", kViewEdit, false, kEmpty, false, false, false, false },
        { "edit, selection, own record", kViewEdit, true, kRecord, true, true, true, true },
        { "edit, nothing selected, picture only", kViewEdit, false, kPicture, false, true, false, false },
        { "edit, selection, picture only", kViewEdit, true, kPicture, true, true, true, false },
        { "canvas mode, nothing selected", kViewCanvas, false, kEmpty, true, false, false, false },
        { "image map", kViewImageMap, true, kRecord, false, true, true, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        doc.viewMode = c.mode;
        if (c.selected)
            select(8, 8, 5, 5);
        else
            doc.selection->Clear(false);
        QApplication::clipboard()->clear();
        if (c.clip == kPicture)
            QApplication::clipboard()->setImage(QImage(3, 3, QImage::Format_RGB32));
        else if (c.clip == kRecord) {
            auto* data = new QMimeData;
            data->setData(kRecordType, "x");
            QApplication::clipboard()->setMimeData(data);
        }
        for (unsigned id : { res::ID_EDIT_COPY, res::ID_COPY_MERGED, res::ID_EDIT_CUT, res::ID_EDIT_CLEAR })
            EXPECT_EQ(enabled(id), c.copy) << id;
        EXPECT_EQ(enabled(res::ID_EDIT_PASTE), c.paste);
        EXPECT_EQ(enabled(res::ID_PASTE_INTO_SELECTION), c.intoSelection);
        EXPECT_EQ(enabled(res::ID_PASTE_SAME_LOCATION), c.sameLocation);
    }
    // A floating layer allows the copy commands with nothing selected.
    doc.viewMode = kViewEdit;
    select(8, 8, 5, 5);
    ASSERT_TRUE(doc.FloatSelection(doc.GetActiveImage(), 0, 0));
    doc.selection->Clear(false);
    EXPECT_TRUE(enabled(res::ID_EDIT_COPY));
    bool on = true;
    EXPECT_FALSE(view_->OnUpdateClipboardCommand(res::ID_FILE_PRINT, &on));
    EXPECT_FALSE(view_->OnClipboardCommand(res::ID_FILE_PRINT));
}

TEST_F(ViewClipboardTest, HostileRecordsPasteNothingAndSayWhy)
{
    CImageDoc& doc = document();
    clearEdgedLayer();
    select(6, 5, 12, 8);
    ASSERT_TRUE(view_->OnClipboardCommand(res::ID_EDIT_COPY));
    const QByteArray sound = QApplication::clipboard()->mimeData()->data(kRecordType);
    ASSERT_GT(sound.size(), 60);
    QByteArray huge = sound;
    const std::int32_t side = 100000;
    std::memcpy(huge.data() + 12, &side, 4);
    std::memcpy(huge.data() + 16, &side, 4);
    QByteArray noise(500, '\0');
    std::mt19937 random(53);
    for (char& byte : noise)
        byte = static_cast<char>(random());
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* reason;
    };
    const Case cases[] = {
        { "cut short", sound.left(sound.size() / 2), "damaged or incomplete" },
        { "100000 x 100000", huge, "too large" },
        { "random bytes", noise, "" }, // damaged or claiming too much, as the bytes fall
    };
    const std::size_t layers = doc.layers.layers.size();
    const std::size_t records = doc.undoRecords().size();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (unsigned id : { res::ID_EDIT_PASTE, res::ID_PASTE_SAME_LOCATION, res::ID_PASTE_INTO_SELECTION }) {
            // A picture beside the record is not taken in its place: the record was meant.
            auto* data = new QMimeData;
            data->setData(kRecordType, c.bytes);
            data->setImageData(QImage(4, 4, QImage::Format_RGB32));
            QApplication::clipboard()->setMimeData(data);
            messages_.clear();
            ASSERT_TRUE(view_->OnClipboardCommand(id));
            ASSERT_EQ(messages_.size(), 1u) << id;
            EXPECT_NE(messages_[0].find("Fails to paste in image."), std::string::npos) << messages_[0];
            EXPECT_NE(messages_[0].find(c.reason), std::string::npos) << messages_[0];
            EXPECT_EQ(doc.layers.layers.size(), layers);
            EXPECT_EQ(doc.undoRecords().size(), records);
            EXPECT_FALSE(doc.NothingSelected());
        }
    }
}

TEST_F(ViewClipboardTest, PngFromAnotherProgramPastesAsItsDecode)
{
    CImageDoc& doc = document();
    // Another program offers PNG bytes; the reference is netpbm's decode of the same file.
    QFile png(QString::fromLatin1(TESS_TEST_DATA "/imagefiles/png_rgba.png"));
    ASSERT_TRUE(png.open(QIODevice::ReadOnly));
    std::unique_ptr<CDibImage> reference(layertest::ReadNetpbm("imagefiles/png_rgba.pam"));
    ASSERT_TRUE(reference);
    auto* data = new QMimeData;
    data->setData(QStringLiteral("image/png"), png.readAll());
    QApplication::clipboard()->setMimeData(data);
    EXPECT_TRUE(enabled(res::ID_EDIT_PASTE));
    EXPECT_FALSE(enabled(res::ID_PASTE_SAME_LOCATION));

    const std::size_t layers = doc.layers.layers.size();
    ASSERT_TRUE(view_->OnClipboardCommand(res::ID_EDIT_PASTE));
    EXPECT_TRUE(messages_.empty());
    ASSERT_EQ(doc.layers.layers.size(), layers + 1);
    // The picture is the canvas's size, so its layer covers the canvas exactly.
    const CDibImage& pasted = *topLayer()->GetImage();
    ASSERT_EQ(pasted.width, reference->width);
    ASSERT_EQ(pasted.height, reference->height);
    EXPECT_EQ(whole(pasted), whole(*reference));
    // What a person sees: the picture over the canvas, the canvas through its clear parts.
    view_->update();
    view_->grab().save(QStringLiteral(TESS_BUILD_DIR "/view_clipboard_png_paste.png"));
}

TEST_F(ViewClipboardTest, PngFromAnotherProgramClaimingMoreThanItHoldsPastesNothing)
{
    CImageDoc& doc = document();
    QFile png(QString::fromLatin1(TESS_TEST_DATA "/png/crashers/png-text-length-beyond-file.png"));
    ASSERT_TRUE(png.open(QIODevice::ReadOnly));
    auto* data = new QMimeData;
    data->setData(QStringLiteral("image/png"), png.readAll());
    QApplication::clipboard()->setMimeData(data);
    const std::size_t layers = doc.layers.layers.size();
    const auto largest = testsupport::LargestAllocation([this] { view_->OnClipboardCommand(res::ID_EDIT_PASTE); });
    EXPECT_EQ(doc.layers.layers.size(), layers);
    if (largest)
        EXPECT_LT(*largest, testsupport::kCrasherAllocationLimit);
}

} // namespace
} // namespace engine
