// Levels on a whole 12-megapixel layer through the image map (restore, table, write back), beside
// ImageMagick's -level on the same pixels held to one thread.
#include "bench_photo.h"
#include "engine/core/DibImage.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/Levels.h"
#include "engine/document/Sprite.h"
#include "engine/pixel/fills.h"
#include "engine/pixel/regions.h"

#include <benchmark/benchmark.h>
#include <magick/MagickCore.h>

#include <vector>

namespace {

// One document serves both benchmarks, so the engine and ImageMagick work on the same pixels.
// `layer` is a plain pointer to an image reached through `doc`, which has to outlive it.
struct LevelsDocument {
    LevelsDocument()
    {
        // The size and source must be in place before OnNewDocument runs. `s` refers to the
        // engine's own settings, so these values stay set after the constructor.
        engine::EngineSettings& s = engine::GetEngineSettings();
        s.undoMode = 0;
        s.newDocumentSource = 2;
        s.newCanvasWidth = benchphoto::kWidth, s.newCanvasHeight = benchphoto::kHeight;
        doc.OnNewDocument();
        layer = doc.layers.layers.front()->GetImage();
        photo.Attach(benchphoto::MakePhoto());
        engine::PixelRegion from, to;
        engine::PixelRegionInit(&from, &photo, 0, 0, benchphoto::kWidth, benchphoto::kHeight, false);
        engine::PixelRegionInit(&to, layer, 0, 0, benchphoto::kWidth, benchphoto::kHeight, true);
        engine::CopyRegion(&from, &to);
    }
    engine::CImageDoc doc;
    engine::CDibImage photo;
    engine::CDibImage* layer = nullptr;
};

// Built on the first call, before either timed loop starts, and kept until the process ends.
LevelsDocument& levelsDocument()
{
    static LevelsDocument d;
    return d;
}

void Engine_Levels(benchmark::State& state)
{
    LevelsDocument& d = levelsDocument();
    engine::LevelsRecord* r = engine::LevelsToolInit(nullptr, d.layer);
    r->values.lowInput[0] = 20, r->values.highInput[0] = 230, r->values.gamma[0] = 1.4;
    // Only the preview is timed; opening and cancelling the tool stay outside the loop.
    for (auto _ : state)
        engine::LevelsPreview(r); // every preview starts from the backup
    engine::LevelsCancel(r);
}

void Magick_Level(benchmark::State& state)
{
    MagickCoreGenesis(nullptr, MagickFalse);
    // Set before any image work, so that the level operation is held to one thread.
    SetMagickResourceLimit(ThreadResource, 1);
    LevelsDocument& d = levelsDocument();
    std::vector<std::uint8_t> rgb;
    rgb.reserve(static_cast<std::size_t>(benchphoto::kWidth) * benchphoto::kHeight * 3);
    for (int y = 0; y < benchphoto::kHeight; ++y)
        for (int x = 0; x < benchphoto::kWidth; ++x) {
            platform::COLORREF c = 0;
            (d.layer->GetPixelRGB)(x, y, &c, nullptr);
            // Bytes go in as red, green, blue to match the "RGB" map given to ConstituteImage:
            // 4000 x 3000 x 3 = 36,000,000 bytes, the amount reserved above.
            rgb.insert(rgb.end(), { platform::GetRValue(c), platform::GetGValue(c), platform::GetBValue(c) });
        }
    ExceptionInfo* exception = AcquireExceptionInfo();
    Image* source = ConstituteImage(benchphoto::kWidth, benchphoto::kHeight, "RGB", CharPixel, rgb.data(), exception);
    // Scales 8-bit levels to ImageMagick's quantum range. With 16-bit quanta q is 65535 / 255 =
    // 257, so 20 becomes 5140 and 230 becomes 59110; with 8-bit quanta q is 1.
    const double q = QuantumRange / 255.0;
    for (auto _ : state) {
        state.PauseTiming();
        // LevelImageChannel changes its image in place, so each pass needs a new clone; otherwise
        // the second pass would level an already levelled picture.
        Image* work = CloneImage(source, 0, 0, MagickTrue, exception);
        state.ResumeTiming();
        LevelImageChannel(work, DefaultChannels, 20 * q, 230 * q, 1.4);
        state.PauseTiming();
        DestroyImage(work);
        state.ResumeTiming();
    }
    DestroyImage(source);
    DestroyExceptionInfo(exception);
}

} // namespace

BENCHMARK(Engine_Levels)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Magick_Level)->Unit(benchmark::kMillisecond)->UseRealTime();
