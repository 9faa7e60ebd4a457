// Reading and writing a 12-megapixel LZW TIFF (predictor 2), beside libtiff's own cost for the
// same work: its strip decoding and encoding in this process, and its tiffcp program. Also files
// that claim far more pixels than their strips hold, which must fail fast and small (run one
// alone under `/usr/bin/time -v` for its peak memory).
#include "app/document/CImageDoc.h"
#include "app/image/CDibImage.h"
#include "app/imagefiles/SaveDispatcher.h"
#include "app/imagefiles/TiffFile.h"
#include "bench_photo.h"
#include "engine/core/TiffFile.h"

#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using benchphoto::kHeight;
using benchphoto::kWidth;

const std::string& Folder()
{
    static const std::string folder = [] {
        auto path = std::filesystem::temp_directory_path() / "tess-bench-tiff";
        std::filesystem::create_directories(path);
        return path.string();
    }();
    return folder;
}

// The photo written once by this program with LZW, red first as the save pipeline hands it over.
const std::string& LzwFile()
{
    static const std::string path = [] {
        std::string file = Folder() + "/photo_lzw.tif";
        platform::HGLOBAL photo = benchphoto::MakePhoto();
        app::CImageDoc document;
        document.m_tiffCompression = COMPRESSION_LZW;
        app::SaveImageParams params;
        params.fileName = file;
        app::CTif::Write(params, photo, nullptr, &document);
        platform::GlobalFree(photo);
        return file;
    }();
    return path;
}

void BM_ReadTiffLzw(benchmark::State& state)
{
    const std::string& file = LzwFile();
    for (auto _ : state) {
        app::CImageDoc document;
        std::unique_ptr<app::CDibImage> image(app::ReadTiffFile(file, &document));
        benchmark::DoNotOptimize(image.get());
    }
}
BENCHMARK(BM_ReadTiffLzw)->Unit(benchmark::kMillisecond);

// libtiff decoding every strip of the same file.
void BM_LibtiffDecodeLzw(benchmark::State& state)
{
    const std::string& file = LzwFile();
    for (auto _ : state) {
        TIFF* tif = TIFFOpen(file.c_str(), "r");
        std::vector<std::uint8_t> strip(static_cast<std::size_t>(TIFFStripSize(tif)));
        for (tstrip_t s = 0; s < TIFFNumberOfStrips(tif); ++s)
            TIFFReadEncodedStrip(tif, s, strip.data(), static_cast<tmsize_t>(strip.size()));
        TIFFClose(tif);
        benchmark::DoNotOptimize(strip.data());
    }
}
BENCHMARK(BM_LibtiffDecodeLzw)->Unit(benchmark::kMillisecond);

void BM_WriteTiffLzw(benchmark::State& state)
{
    platform::HGLOBAL photo = benchphoto::MakePhoto();
    app::CImageDoc document;
    document.m_tiffCompression = COMPRESSION_LZW;
    app::SaveImageParams params;
    params.fileName = Folder() + "/written.tif";
    for (auto _ : state)
        benchmark::DoNotOptimize(app::CTif::Write(params, photo, nullptr, &document));
    platform::GlobalFree(photo);
}
BENCHMARK(BM_WriteTiffLzw)->Unit(benchmark::kMillisecond);

// libtiff encoding the same rows with LZW and predictor 2 straight to a file.
void BM_LibtiffEncodeLzw(benchmark::State& state)
{
    platform::HGLOBAL photo = benchphoto::MakePhoto();
    platform::GlobalLockGuard lock(photo);
    const std::string file = Folder() + "/libtiff.tif";
    for (auto _ : state) {
        TIFF* tif = TIFFOpen(file.c_str(), "w");
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, std::uint32_t(kWidth));
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, std::uint32_t(kHeight));
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
        TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 1);
        for (int y = 0; y < kHeight; ++y)
            TIFFWriteScanline(tif, app::DibPixelAddress(lock.data(), 0, y), std::uint32_t(y), 0);
        TIFFClose(tif);
    }
}
BENCHMARK(BM_LibtiffEncodeLzw)->Unit(benchmark::kMillisecond);

// tiffcp decoding the file and encoding it again with LZW and predictor 2.
void BM_TiffcpLzw(benchmark::State& state)
{
    const std::string command = "tiffcp -c lzw:2 '" + LzwFile() + "' '" + Folder() + "/tiffcp.tif'";
    for (auto _ : state)
        benchmark::DoNotOptimize(std::system(command.c_str()));
}
BENCHMARK(BM_TiffcpLzw)->Unit(benchmark::kMillisecond);

// An 84 x 84 picture (about 14 KB) in one deflate strip, padded with zeros to `padTo` bytes, whose
// size tags then claim `side` x `side`; without a side, the largest square a guard of 32768 times
// the file's size lets through.
std::string LyingFile(const std::string& name, std::uint32_t side, std::uintmax_t padTo)
{
    const std::string file = Folder() + "/" + name;
    const std::string plain = Folder() + "/plain_" + name;
    platform::HGLOBAL photo = benchphoto::MakePhoto(84, 84);
    app::CImageDoc document;
    app::SaveImageParams params;
    params.fileName = plain;
    app::CTif::Write(params, photo, nullptr, &document);
    platform::GlobalFree(photo);
    if (std::system(("tiffcp -c zip -r 100000 '" + plain + "' '" + file + "'").c_str()) != 0)
        return {};
    if (padTo > std::filesystem::file_size(file))
        std::filesystem::resize_file(file, padTo);
    if (side == 0)
        side = static_cast<std::uint32_t>(std::sqrt(double(std::filesystem::file_size(file)) * 32768 / 4));
    const std::string command = "tiffset -s 256 " + std::to_string(side) + " '" + file + "' && tiffset -s 257 "
        + std::to_string(side) + " '" + file + "'";
    if (std::system(command.c_str()) != 0)
        return {};
    return file;
}

void ReadLying(benchmark::State& state, const std::string& file)
{
    if (file.empty()) {
        state.SkipWithError("tiffset failed");
        return;
    }
    for (auto _ : state) {
        app::CImageDoc document;
        std::unique_ptr<app::CDibImage> image(app::ReadTiffFile(file, &document));
        // The engine's reader makes its picture another way; both share the guard.
        const int run = 1;
        platform::HGLOBAL engineImage = engine::ReadTiffSimple(file, &run);
        if (image || engineImage)
            state.SkipWithError("the lying file loaded");
        if (engineImage)
            platform::GlobalFree(engineImage);
    }
}

// 15 KB claiming about 10900 x 10900.
void BM_ReadLyingTiff14KB(benchmark::State& state)
{
    static const std::string file = LyingFile("lying_14k.tif", 0, 0);
    ReadLying(state, file);
}
BENCHMARK(BM_ReadLyingTiff14KB)->Unit(benchmark::kMillisecond);

// The same padded to 1 MB, claiming 20000 x 20000.
void BM_ReadLyingTiff1MB(benchmark::State& state)
{
    static const std::string file = LyingFile("lying_1m.tif", 20000, 1u << 20);
    ReadLying(state, file);
}
BENCHMARK(BM_ReadLyingTiff1MB)->Unit(benchmark::kMillisecond);

} // namespace
