// Reading and writing a 12-megapixel LZW TIFF (predictor 2), beside libtiff's own cost for the
// same work: its strip decoding and encoding in this process, and its tiffcp program.
#include "app/document/CImageDoc.h"
#include "app/image/CDibImage.h"
#include "app/imagefiles/SaveDispatcher.h"
#include "app/imagefiles/TiffFile.h"
#include "bench_photo.h"

#include <benchmark/benchmark.h>
#include <tiffio.h>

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

} // namespace
