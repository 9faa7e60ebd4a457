// A document whose background layer an adjustment test paints and reads back as red, green,
// blue bytes.
#pragma once

#include "engine/core/DibImage.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/Sprite.h"
#include "engine/pixel/paint_core.h"
#include "tests/engine/engine_fixture.h"

#include <cstdint>
#include <vector>

namespace enginetest {

// While it lives, every view's active layer is the one given.
struct ActiveLayerServices : engine::PaintCoreServices {
    explicit ActiveLayerServices(engine::CDibImage* active)
        : image(active)
        , before(&engine::GetPaintCoreServices())
    {
        // The services in force were saved in the initializer list, so installing this object
        // comes last. Nested instances must end in reverse order, or a destructor puts back a
        // pointer to one already gone.
        engine::SetPaintCoreServices(this);
    }
    ~ActiveLayerServices() override { engine::SetPaintCoreServices(before); }
    engine::CDibImage* ActiveImage(engine::CImageObjectView*) override { return image; }
    engine::CDibImage* image;
    engine::PaintCoreServices* before;
};

template <int W, int H>
class AdjustmentFixture : public EngineFixture {
protected:
    static constexpr int kW = W, kH = H;

    void SetUp() override
    {
        EngineFixture::SetUp();
        saved_ = engine::GetEngineSettings();
        engine::EngineSettings& s = engine::GetEngineSettings();
        s.newDocumentSource = 2;
        s.newCanvasWidth = kW, s.newCanvasHeight = kH;
        ASSERT_TRUE(doc.OnNewDocument());
        // Borrowed from the document, which keeps the layer; a test that replaces the layer's
        // image must fetch this pointer again.
        layer = doc.layers.layers.front()->GetImage();
    }
    void TearDown() override
    {
        // The document is emptied while what the base fixture set up still stands, so this goes
        // before the base TearDown.
        doc.DeleteContents();
        engine::EngineSettings& s = engine::GetEngineSettings();
        // undoMode is put back too, although SetUp leaves it alone, so a test body may change it
        // freely.
        s.undoMode = saved_.undoMode, s.newDocumentSource = saved_.newDocumentSource;
        EngineFixture::TearDown();
    }
    // Row by row with three bytes a pixel, so channel c of (x, y) is at (y * kW + x) * 3 + c: with
    // kW 41, pixel (2, 1) starts at 129.
    std::vector<std::uint8_t> rgb() const
    {
        std::vector<std::uint8_t> out;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                platform::COLORREF c = 0;
                layer->GetPixelRGB(x, y, &c);
                out.insert(out.end(), { platform::GetRValue(c), platform::GetGValue(c), platform::GetBValue(c) });
            }
        return out;
    }

    engine::CImageDoc doc;
    engine::CDibImage* layer = nullptr;
    engine::EngineSettings saved_;
};

} // namespace enginetest
