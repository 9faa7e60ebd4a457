// Documents that hold every kind of content the layered file keeps, saved through File Save and
// through the auto-save timer, reopen as they were: layer by layer in order, kind, position,
// pixels and flags, with the same floating layer over the same base, wherever the floating
// layer lies in the stack.
#include "engine/core/EngineSettings.h"
#include "engine/document/CEngineApp.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/DocumentCommands.h"
#include "engine/document/SaveFormats.h"
#include "engine/document/Sprite.h"
#include "engine/document/TextLayers.h"
#include "engine/pixel/channel.h"
#include "engine/pixel/paint_funcs.h"
#include "engine/pixel/paths.h"
#include "engine/ui/CDockChildWnd.h"
#include "engine/ui/CImageObjectView.h"
#include "engine/ui/EngineWindows.h"
#include "engine/ui/ViewCommands.h"
#include "platform/namedblock.h"
#include "tests/engine/document/layer_test_util.h"
#include "tests/engine/ui/focused_document.h"
#include "tests/engine/ui/ui_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace engine {
namespace {

constexpr int kWidth = 16, kHeight = 12;
constexpr unsigned kFileSave = 57603, kFloat = 8657;

// The layer's place in the list, -1 when it is not listed; the layer owning an image likewise.
int indexOf(const CImageDoc& doc, const CSprite* layer)
{
    return layer ? doc.layers.IndexOf(layer) : -1;
}
int ownerIndex(const CImageDoc& doc, const CDibImage* image)
{
    int i = 0;
    for (const CSprite* each : doc.layers.layers) {
        if (image && each->image == image)
            return i;
        ++i;
    }
    return -1;
}

// Everything the layered file keeps, by position, so that two documents compare whole. Layer
// masks, the linked and locked flags and guides are not part of the file.
std::string StoredContents(const CImageDoc& doc)
{
    std::ostringstream out;
    out << "canvas " << doc.canvasWidth << 'x' << doc.canvasHeight << " dpi " << doc.resolutionX << ','
        << doc.resolutionY << " active " << indexOf(doc, doc.activeLayer) << " floating "
        << indexOf(doc, doc.floatingLayer) << '\n';
    for (const CSprite* l : doc.layers.layers) {
        out << l->name << " k" << l->kind << " pri" << l->priority << " o" << l->opacity << " m" << l->paintMode
            << " lt" << l->lockTransparency << " p" << l->GetPosition().x << ',' << l->GetPosition().y << " base "
            << ownerIndex(doc, l->base) << " text '" << l->text << "' box" << l->boxLeft << ',' << l->boxTop
            << " anchor" << l->anchorX << ',' << l->anchorY << " colours" << l->textColour << ',' << l->hardShadowColour
            << " opts" << l->alignment << l->antialias << l->outlineOnly << l->hardShadow << l->softShadow << ','
            << l->softShadowRadius << ',' << l->softShadowStrength << " values" << l->value1 << ',' << l->value2 << ','
            << l->value3 << ',' << l->value4 << ',' << l->value5 << " font";
        for (std::uint8_t b : l->logFont)
            out << ' ' << int(b);
        out << "\n  ";
        for (const CDibImage* image : { l->image, l->textImage, l->textImage2 })
            layertest::PutImage(out, image);
        out << '\n';
    }
    out << "selection ";
    layertest::PutImage(out, doc.selection ? doc.selection->mask : nullptr);
    for (const CChannel* each : doc.savedChannels) {
        out << "\nchannel " << each->GetName() << ' ';
        layertest::PutImage(out, each->mask);
    }
    for (const auto& block : doc.dataBlocks.Blocks()) {
        out << "\nblock " << block->name << ' ' << int(block->flags);
        for (std::uint8_t b : block->Bytes())
            out << ' ' << int(b);
    }
    layertest::PutPath(out, doc.pathRecord.get());
    return out.str();
}

class SavedDocuments : public enginetest::UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        folder_ = fs::temp_directory_path() / ("tess-saved-" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        // The auto-save folder lies under the user's documents: a home of the test's own.
        const char* home = std::getenv("HOME");
        keptHome_ = home ? home : "";
        setenv("HOME", folder_.c_str(), 1);
        frame_ = enginetest::StartEditorFrame();
        ASSERT_NE(frame_, nullptr);
        saved_ = GetEngineSettings();
    }
    void TearDown() override
    {
        GetEngineSettings() = saved_;
        StopEngineWithWindows();
        setenv("HOME", keptHome_.c_str(), 1);
        fs::remove_all(folder_);
        UiFixture::TearDown();
    }

    static CImageObjectView* viewOf(CImageDoc* doc)
    {
        auto* child = static_cast<CDockChildWnd*>(doc->frame);
        return child ? qobject_cast<CImageObjectView*>(child->activeView()) : nullptr;
    }
    // A command as the editor routes it: the document's view first, then the document.
    static bool route(CImageDoc* doc, unsigned id)
    {
        ViewCommandTarget view(*viewOf(doc));
        DocumentCommandTarget document(*doc);
        CCmdTarget* const chain[] = { &view, &document };
        return RouteCommand(chain, id);
    }

    // A new document holding every kind of content the file keeps: an opaque background, image
    // layers with alpha in every paint mode at opacities from 0 to 100, one hidden, one with
    // its transparency locked, text layers, an old object layer, layer masks with each flag, a
    // selection, saved channels, named data blocks, a path and guides. The top layer is an image
    // layer or, with `textOnTop`, a text layer.
    CImageDoc* build(bool textOnTop)
    {
        EngineSettings& s = GetEngineSettings();
        s.newDocumentSource = 2;
        s.backgroundColor = platform::RGB(200, 210, 220);
        s.newCanvasWidth = kWidth, s.newCanvasHeight = kHeight;
        CImageDoc* doc = TheEngineApp()->NewImageDocument();
        if (!doc)
            return nullptr;
        for (int mode = 0; mode < kPaintModeCount; ++mode) {
            CSprite* layer = CreateLayer(layertest::Patterned(5 + mode % 4, 4 + mode % 3, true, true),
                "Mode " + std::to_string(mode), (mode * 37) % 101, mode, doc);
            layer->SetPosition(mode % 9 - 1, mode % 7);
            doc->AddLayer(layer, -1);
        }
        CSprite* last = doc->activeLayer;
        last->opacity = 100;
        SetImageVisible(*last->image, false);
        CSprite* locked = *std::next(doc->layers.layers.begin(), 2);
        locked->lockTransparency = 1;

        TextLayerParams text;
        std::strcpy(text.font.faceName, "DejaVu Sans");
        text.font.height = -9;
        text.text = "Ab";
        text.x = 2, text.y = 1;
        text.colour = platform::RGB(200, 30, 40);
        text.hardShadow = 1;
        doc->SetActiveLayer(*std::next(doc->layers.layers.begin(), 6));
        EXPECT_TRUE(doc->AddTextLayer(text));
        if (textOnTop) {
            doc->SetActiveLayer(doc->layers.layers.front());
            text.text = "Top";
            text.alignment = 1;
            EXPECT_TRUE(doc->AddTextLayer(text));
        }

        CSprite* object = CreateLayer(nullptr, "Old picture", 100, 0, doc);
        object->kind = kLayerObject;
        doc->SetActiveLayer(*std::next(doc->layers.layers.begin(), 12));
        doc->AddLayer(object, -1);

        for (int kind = 0; kind < 3; ++kind) {
            CSprite* layer = *std::next(doc->layers.layers.begin(), 3 + kind * 4);
            if (CChannel* mask = layer->NewMask(kind); layer->AddMask(mask) && kind == 1)
                layer->ToggleMaskFlag();
        }

        for (const char* name : { "Kept", "Second" }) {
            CChannel* channel = NewChannel(kWidth, kHeight, name, 60, nullptr, doc);
            channel->CombineRect(kChannelAdd, 1, 2, 5 + name[0] % 4, 4);
            doc->AddChannelWithUndo(channel);
        }
        doc->AddDataBlock(platform::NewMetadataBlock("Notes", 3, "abc", 3));
        doc->pathRecord = PathNew(1, { { 1, 0.5, 1.0 }, { 2, 10.0, 12.5 }, { 1, 3.25, 7.0 } }, true, 4, 0);
        doc->AddVerticalGuide()->position = 5;
        doc->AddHorizontalGuide()->position = 7;
        return doc;
    }
    // Floats a part of the layer as the user does: the layer chosen, a rectangle selected over
    // it, then Float. False when no floating layer came of it.
    static bool floatPartOf(CImageDoc* doc, CSprite* layer)
    {
        doc->SetActiveLayer(layer);
        // While its mask is edited, a layer floats its mask's pixels, which the file does not
        // keep.
        layer->SetMaskEditing(0);
        const RECT r = layer->GetRect();
        doc->selection->Clear(false);
        doc->selection->CombineRect(kChannelAdd, std::max(0, r.left), std::max(0, r.top), 3, 2);
        return route(doc, kFloat) && doc->floatingLayer && doc->floatingLayer->base == layer->image;
    }
    // The document's stored contents, a floating layer's base seen without the floating
    // layer laid onto it (as the file keeps it; the view lays it on again when it paints).
    static std::string described(CImageDoc* doc)
    {
        if (doc->floatingLayer)
            doc->floatingLayer->DropOntoBase(false);
        return StoredContents(*doc);
    }
    // Saved the one way or the other, the file reopened as the user opens it; the document
    // itself is closed first, or the open would only find it again.
    CImageDoc* saveAndReopen(CImageDoc* doc, bool autoSave, std::string* before)
    {
        std::string path;
        if (autoSave) {
            GetEngineSettings().autoSave = 1;
            viewOf(doc)->OnTimer(CImageObjectView::kAutoSaveTimer);
            path = doc->AutoSavePath();
            // The auto-saved copy is removed with its document: kept aside to open afterwards.
            const fs::path kept = folder_ / "auto-kept.vka";
            fs::copy_file(path, kept, fs::copy_options::overwrite_existing);
            path = kept.string();
        } else {
            path = (folder_ / "saved.vka").string();
            doc->SetPathName(path);
            doc->fileType = kFileTypeOwn;
            if (!route(doc, kFileSave))
                return nullptr;
        }
        *before = described(doc);
        TheEngineApp()->CloseDocument(doc);
        return TheEngineApp()->OpenImageFile(path, kFileTypeOwn);
    }

    CMainFrame* frame_ = nullptr;
    fs::path folder_;
    std::string keptHome_;
    EngineSettings saved_;
};

TEST_F(SavedDocuments, EveryContentReopensEqualWithTheFloatingLayerOverEachPosition)
{
    // Floating over each layer that has pixels of its own, and over none, under a top layer of
    // pixels and under a text layer on top.
    for (const bool textOnTop : { false, true })
        for (const bool autoSave : { false, true }) {
            CImageDoc* probe = build(textOnTop);
            ASSERT_NE(probe, nullptr);
            const int count = static_cast<int>(probe->layers.layers.size());
            TheEngineApp()->CloseDocument(probe);
            for (int over = -1; over < count; ++over) {
                SCOPED_TRACE(std::string(textOnTop ? "text on top, " : "image on top, ")
                    + (autoSave ? "auto-save" : "File Save") + ", floating over layer " + std::to_string(over));
                CImageDoc* doc = build(textOnTop);
                ASSERT_NE(doc, nullptr);
                if (over >= 0) {
                    CSprite* base = *std::next(doc->layers.layers.begin(), over);
                    if (base->kind != kLayerImage) {
                        TheEngineApp()->CloseDocument(doc);
                        continue;
                    }
                    ASSERT_TRUE(floatPartOf(doc, base));
                }
                std::string before;
                CImageDoc* reopened = saveAndReopen(doc, autoSave, &before);
                ASSERT_NE(reopened, nullptr) << testing::PrintToString(messages_);
                EXPECT_TRUE(messages_.empty()) << testing::PrintToString(messages_);
                const std::string after = described(reopened);
                EXPECT_EQ(layertest::FirstDifference(after, before), "");
                TheEngineApp()->CloseDocument(reopened);
                messages_.clear();
            }
        }
}

} // namespace
} // namespace engine
