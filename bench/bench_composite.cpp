// The document's composite of a 12-megapixel document with three layers (a photo, a framing
// layer whose alpha is clear outside, opaque inside and soft at its edges, and a half-size
// layer with partial alpha everywhere), beside a plain copy of the bytes the composite writes.
#include "bench_photo.h"

#include "engine/core/DibImage.h"
#include "engine/document/CImageDoc.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using benchphoto::kHeight;
using benchphoto::kWidth;

engine::CSprite* addLayer(engine::CImageDoc& doc, int w, int h, int x, int y, int (*alphaAt)(int, int, int, int))
{
    std::unique_ptr<engine::CDibImage> image = engine::NewLayerImage(w, h, 24, true);
    image->FillColor(platform::RGB(180, 40, 90));
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col)
            image->alpha[static_cast<std::size_t>(row) * w + col] = static_cast<std::uint8_t>(alphaAt(col, row, w, h));
    engine::CSprite* layer = engine::CreateLayer(image.release(), "Layer", 100, 0, &doc);
    layer->SetPosition(x, y);
    doc.AddLayer(layer, -1);
    return layer;
}

engine::CImageDoc& document()
{
    static engine::CImageDoc* doc = [] {
        engine::EngineSettings& s = engine::GetEngineSettings();
        s.undoMode = 0;
        s.newDocumentSource = 2;
        s.newCanvasWidth = kWidth, s.newCanvasHeight = kHeight;
        auto* made = new engine::CImageDoc;
        made->OnNewDocument();
        made->recording = false;
        auto* photo = new engine::CDibImage;
        photo->Attach(benchphoto::MakePhoto());
        made->layers.layers.front()->SetImage(photo);
        // A mat: clear outside a 200-pixel border, a 40-pixel soft edge, opaque inside.
        addLayer(*made, kWidth, kHeight, 0, 0, [](int x, int y, int w, int h) {
            const int d = std::min({ x, y, w - 1 - x, h - 1 - y }) - 200;
            return std::clamp(d * 255 / 40, 0, 255);
        });
        // A glow: partial alpha everywhere.
        addLayer(*made, kWidth / 2, kHeight / 2, kWidth / 4, kHeight / 4,
            [](int x, int y, int, int) { return 1 + (x + y) % 254; });
        return made;
    }();
    return *doc;
}

void BM_CompositeThreeLayers(benchmark::State& state)
{
    engine::CImageDoc& doc = document();
    for (auto _ : state) {
        doc.CompositeArea(0, 0, kWidth, kHeight);
        benchmark::DoNotOptimize(doc.GetCompositeImage()->dib);
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(kWidth) * kHeight * 4);
}
BENCHMARK(BM_CompositeThreeLayers)->Unit(benchmark::kMillisecond);

// The peer: copying the bytes the composite writes (colour and alpha of the canvas).
void BM_MemcpyCompositeBytes(benchmark::State& state)
{
    const std::size_t bytes = std::size_t(kWidth) * kHeight * 4;
    std::vector<std::uint8_t> from(bytes, 1), to(bytes, 0);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(bytes));
}
BENCHMARK(BM_MemcpyCompositeBytes)->Unit(benchmark::kMillisecond);

} // namespace
