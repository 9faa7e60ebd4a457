// The picture object's hot paths: row-wise pixel loops, transparency, stored form, screen images.
#include "app/image/CDibImage.h"
#include "app/image/ui/DibPaint.h"

#include <benchmark/benchmark.h>

using namespace app;

namespace {

// Runs CDibImage's pixel access, colour-to-transparent pass, serialization and conversion to a
// screen bitmap on pictures of 3000 x 2000. Each benchmark creates its own picture before the
// loop, so allocating the source is not timed. Rates are given per pixel, 6,000,000 for each
// iteration, except for the stored form, which counts bytes.
constexpr int kWidth = 3000;
constexpr int kHeight = 2000;

// The depth comes from the registered arguments 1, 8 and 24. The bits are locked once per
// iteration and the address is looked up once per row, leaving only SetRowPixel in the inner loop.
// The value x ^ y reaches 4095 (x 2096, y 1999), more than a 1-bit or 8-bit pixel can hold.
void SetRowPixels(benchmark::State& state)
{
    const auto depth = static_cast<std::uint16_t>(state.range(0));
    CDibImage image;
    image.Create(kWidth, kHeight, depth);
    for (auto _ : state) {
        std::uint8_t* bits = image.LockBits();
        for (int y = 0; y < kHeight; ++y) {
            std::uint8_t* row = image.RowAddress(y, bits);
            for (int x = 0; x < kWidth; ++x)
                image.SetRowPixel(x, DWORD(x ^ y), row);
        }
        image.UnlockBits();
        // Makes the compiler treat the written pixels as read, so that it cannot drop the stores.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(SetRowPixels)->Arg(1)->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond);

void GetPixelWithLockedBits(benchmark::State& state)
{
    CDibImage image;
    image.Create(kWidth, kHeight, 24);
    for (auto _ : state) {
        std::uint8_t* bits = image.LockBits();
        // The sum may wrap modulo 2^32; it exists only to keep the reads from being optimized
        // away.
        DWORD sum = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                DWORD value;
                image.GetPixel(x, y, value, bits);
                sum += value;
            }
        image.UnlockBits();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(GetPixelWithLockedBits)->Unit(benchmark::kMillisecond);

void MakeColorTransparent(benchmark::State& state)
{
    CDibImage image;
    image.Create(kWidth, kHeight, 24);
    image.FillCheckerboard();
    for (auto _ : state) {
        // Drops the alpha left by the previous iteration, so that each pass starts from a picture
        // without any.
        image.FreeAlpha();
        image.MakeColorTransparent(0, platform::RGB(255, 255, 255), 10);
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(MakeColorTransparent)->Unit(benchmark::kMillisecond);

void StoredFormRoundTrip(benchmark::State& state)
{
    CDibImage image;
    image.Create(kWidth, kHeight, 24);
    image.CreateAlpha(200);
    for (auto _ : state) {
        std::vector<std::uint8_t> bytes;
        {
            // The inner scope destroys the writing archive before the address and size of the
            // bytes are taken below.
            platform::CArchive out(bytes);
            image.Serialize(out);
        }
        CDibImage read;
        // The archive reads through a span over bytes, which is declared earlier and so outlives
        // it.
        platform::CArchive in(std::span<const std::uint8_t>(bytes.data(), bytes.size()));
        read.Serialize(in);
        benchmark::DoNotOptimize(read.GetHandle());
    }
    // Three colour bytes and one alpha byte per pixel: 3000 x 2000 x 4 = 24,000,000 bytes for each
    // iteration.
    state.SetBytesProcessed(state.iterations() * std::int64_t(kWidth) * kHeight * 4);
}
BENCHMARK(StoredFormRoundTrip)->Unit(benchmark::kMillisecond);

void ScreenImage(benchmark::State& state)
{
    const auto depth = static_cast<std::uint16_t>(state.range(0));
    CDibImage image;
    image.Create(kWidth, kHeight, depth);
    for (auto _ : state)
        benchmark::DoNotOptimize(DibToBitmap(image.GetHandle(), nullptr));
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(ScreenImage)->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond);

} // namespace
