// Decoding and encoding a 12-megapixel photo as JPEG and PNG, with libjpeg-turbo's own decode of
// the same JPEG file beside ours for comparison.
#include "app/image/CDibImage.h"
#include "app/image/PackedDib.h"
#include "app/imagefiles/JpegFile.h"
#include "app/imagefiles/PngFile.h"

#include "bench_photo.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <unistd.h>

namespace {

using benchphoto::kHeight;
using benchphoto::kWidth;
using benchphoto::MakePhoto;

struct Files {
    std::string folder;
    std::string jpeg;
    std::string png;
    platform::HGLOBAL photo = nullptr;
    Files()
    {
        folder = (std::filesystem::temp_directory_path() / ("tess-bench-" + std::to_string(::getpid()))).string();
        std::filesystem::create_directories(folder);
        jpeg = folder + "/photo.jpg";
        png = folder + "/photo.png";
        photo = MakePhoto();
        app::WriteJpegWithMarkers(jpeg, photo, 90, 0, nullptr, 0);
        app::WritePngFile(png, photo, nullptr, 0, 0, platform::COLORREF(-1), nullptr);
    }
    ~Files()
    {
        app::FreeGlobalHandle(photo);
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

Files& Shared()
{
    static Files files;
    return files;
}

void BM_ReadJpegFile(benchmark::State& state)
{
    const std::string& path = Shared().jpeg;
    for (auto _ : state) {
        platform::HGLOBAL dib = app::ReadJpegFile(path);
        if (!dib)
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(dib);
        app::FreeGlobalHandle(dib);
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

// libjpeg-turbo's own decode of the same file into a buffer of RGB rows, as djpeg does it.
void BM_LibjpegTurboDecode(benchmark::State& state)
{
    const std::string& path = Shared().jpeg;
    for (auto _ : state) {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        jpeg_decompress_struct cinfo;
        jpeg_error_mgr errors;
        cinfo.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&cinfo);
        jpeg_stdio_src(&cinfo, file);
        jpeg_read_header(&cinfo, TRUE);
        jpeg_start_decompress(&cinfo);
        std::size_t stride = std::size_t(cinfo.output_width) * cinfo.output_components;
        std::vector<JSAMPLE> pixels(stride * cinfo.output_height);
        while (cinfo.output_scanline < cinfo.output_height) {
            JSAMPROW row = pixels.data() + stride * cinfo.output_scanline;
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        std::fclose(file);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void BM_WriteJpegWithMarkers(benchmark::State& state)
{
    std::string out = Shared().folder + "/out.jpg";
    for (auto _ : state) {
        if (!app::WriteJpegWithMarkers(out, Shared().photo, 90, 0, nullptr, 0))
            state.SkipWithError("encode failed");
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void BM_ReadPngFile(benchmark::State& state)
{
    const std::string& path = Shared().png;
    for (auto _ : state) {
        std::unique_ptr<app::CDibImage> image(app::ReadPngFile(path, nullptr, nullptr, nullptr, nullptr));
        if (!image)
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(image.get());
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void BM_WritePngFile(benchmark::State& state)
{
    std::string out = Shared().folder + "/out.png";
    for (auto _ : state) {
        if (!app::WritePngFile(out, Shared().photo, nullptr, 0, 0, platform::COLORREF(-1), nullptr))
            state.SkipWithError("encode failed");
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

} // namespace

BENCHMARK(BM_ReadJpegFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibjpegTurboDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteJpegWithMarkers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPngFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WritePngFile)->Unit(benchmark::kMillisecond);
