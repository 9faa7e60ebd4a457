// Decoding and encoding a 12-megapixel photo as JPEG and PNG, with libjpeg-turbo's and libpng's own
// decodes of the same files into a reused buffer beside ours, and the main road of a batch (decode,
// fit, encode) beside its three steps measured alone.
#include "app/image/CDibImage.h"
#include "app/image/DibResample.h"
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
#include <png.h>
#include <unistd.h>

namespace {

using benchphoto::kHeight;
using benchphoto::kWidth;
using benchphoto::MakePhoto;

// The batch: twelve photos fitted into 1600 x 1200 with Lanczos3, as the framing pipeline fits them.
constexpr int kBatch = 12;
constexpr int kFitWidth = 1600;
constexpr int kFitHeight = 1200;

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
        for (int i = 0; i < kBatch; ++i)
            std::filesystem::copy_file(jpeg, BatchPath(i), std::filesystem::copy_options::overwrite_existing);
    }
    std::string BatchPath(int i) const { return folder + "/batch" + std::to_string(i) + ".jpg"; }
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

// libjpeg-turbo's own decode of the same file, as djpeg does it, into one buffer of BGR rows
// kept across pictures.
void BM_LibjpegTurboDecode(benchmark::State& state)
{
    const std::string& path = Shared().jpeg;
    static std::vector<JSAMPLE> pixels; // kept across runs, as the reused frame is
    for (auto _ : state) {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        jpeg_decompress_struct cinfo;
        jpeg_error_mgr errors;
        cinfo.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&cinfo);
        jpeg_stdio_src(&cinfo, file);
        jpeg_read_header(&cinfo, TRUE);
        cinfo.out_color_space = JCS_EXT_BGR;
        jpeg_start_decompress(&cinfo);
        std::size_t stride = std::size_t(cinfo.output_width) * cinfo.output_components;
        pixels.resize(stride * cinfo.output_height);
        while (cinfo.output_scanline < cinfo.output_height) {
            JSAMPROW rows[16];
            JDIMENSION count = std::min<JDIMENSION>(16, cinfo.output_height - cinfo.output_scanline);
            for (JDIMENSION i = 0; i < count; ++i)
                rows[i] = pixels.data() + stride * (cinfo.output_scanline + i);
            jpeg_read_scanlines(&cinfo, rows, count);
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

// libpng's own decode of the same file into one buffer of BGR rows kept across pictures.
void BM_LibpngDecode(benchmark::State& state)
{
    const std::string& path = Shared().png;
    static std::vector<png_byte> pixels; // kept across runs, as the reused frame is
    static std::vector<png_bytep> rows;
    for (auto _ : state) {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        if (setjmp(png_jmpbuf(png))) {
            state.SkipWithError("libpng failed");
            break;
        }
        png_init_io(png, file);
        png_read_info(png, info);
        png_set_bgr(png);
        png_read_update_info(png, info);
        std::size_t stride = png_get_rowbytes(png, info);
        png_uint_32 height = png_get_image_height(png, info);
        pixels.resize(stride * height);
        rows.resize(height);
        for (png_uint_32 y = 0; y < height; ++y)
            rows[y] = pixels.data() + stride * y;
        png_read_image(png, rows.data());
        png_read_end(png, nullptr);
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        benchmark::DoNotOptimize(pixels.data());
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

// The steps of the main road after the decode, each alone on a prepared input.
void BM_FitLanczos3(benchmark::State& state)
{
    for (auto _ : state) {
        platform::HGLOBAL fitted = app::ResizeDib(Shared().photo, kFitWidth, kFitHeight, app::RESIZE_FILTERED);
        if (!fitted)
            state.SkipWithError("fit failed");
        benchmark::DoNotOptimize(fitted);
        app::FreeGlobalHandle(fitted);
    }
}

void BM_WriteFittedJpeg(benchmark::State& state)
{
    platform::HGLOBAL fitted = app::ResizeDib(Shared().photo, kFitWidth, kFitHeight, app::RESIZE_FILTERED);
    std::string out = Shared().folder + "/fitted.jpg";
    for (auto _ : state) {
        if (!app::WriteJpegWithMarkers(out, fitted, 90, 0, nullptr, 0))
            state.SkipWithError("encode failed");
    }
    app::FreeGlobalHandle(fitted);
}

// Twelve photos decoded, fitted and encoded one after another in this process; the time is per
// photo, to set beside the sum of the three steps alone.
void BM_BatchDecodeFitEncode(benchmark::State& state)
{
    Files& files = Shared();
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) {
            platform::HGLOBAL dib = app::ReadJpegFile(files.BatchPath(i));
            platform::HGLOBAL fitted = dib ? app::ResizeDib(dib, kFitWidth, kFitHeight, app::RESIZE_FILTERED) : nullptr;
            app::FreeGlobalHandle(dib);
            std::string out = files.folder + "/framed" + std::to_string(i) + ".jpg";
            if (!fitted || !app::WriteJpegWithMarkers(out, fitted, 90, 0, nullptr, 0))
                state.SkipWithError("batch step failed");
            app::FreeGlobalHandle(fitted);
        }
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    state.counters["seconds_per_photo"] = benchmark::Counter(
        double(kBatch) * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_ReadJpegFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibjpegTurboDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteJpegWithMarkers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPngFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibpngDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WritePngFile)->Unit(benchmark::kMillisecond);
// The fit works on several threads and the encoder's write waits for the disk: wall time counts.
BENCHMARK(BM_FitLanczos3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WriteFittedJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BatchDecodeFitEncode)->Unit(benchmark::kMillisecond)->UseRealTime();
