// Shared helpers of the engine core tests: a private folder and environment per test, DIBs
// built from pixel lists, and the independent image tool.
#pragma once

#include "engine/core/Dib.h"
#include "engine/core/DibImage.h"
#include "engine/core/Services.h"
#include "platform/profile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace enginetest {

// A document as far as the format readers and writers see one: its blocks, resolution, save
// values, TIFF compression and the channels a reader adds. Any non-null document pointer stands
// for it once it is installed.
class DocumentDouble : public engine::DocumentServices {
public:
    bool AddUndo(engine::CImageDoc*, unsigned, void*, int, engine::UndoCallback, engine::UndoCallback) override
    {
        return false;
    }
    bool UndoSteps(engine::CImageDoc*) override { return false; }
    void InvalidateAreas(engine::CImageDoc*, const platform::RECT*, const platform::RECT*) override { }
    int HorizontalResolution(const engine::CImageDoc*) override { return x; }
    platform::NamedBlockStore* DataBlocks(engine::CImageDoc*) override { return &blocks; }
    void GetResolution(const engine::CImageDoc*, int& h, int& v) override { h = x, v = y; }
    void SetResolution(engine::CImageDoc*, int h, int v) override { x = h, y = v; }
    void SetSourceDepth(engine::CImageDoc*, int depth) override { sourceDepth = depth; }
    void SetSourceCompression(engine::CImageDoc*, int value) override { sourceCompression = value; }
    void SetSourceTransparency(engine::CImageDoc*, int flag, platform::COLORREF colour) override
    {
        transparency = flag, transparentColor = colour;
    }
    void SetSourceInterlace(engine::CImageDoc*, int value) override { interlace = value; }
    engine::DocumentSaveValues SaveValues(engine::CImageDoc*) override { return values; }
    int TiffCompression(const engine::CImageDoc*) override { return compression; }
    void SetTiffCompression(engine::CImageDoc*, int c) override { compression = c; }
    bool AddTiffChannel(engine::CImageDoc*, int width, int height, const std::uint8_t* plane) override
    {
        channels.emplace_back(plane, plane + std::size_t(width) * std::size_t(height));
        return true;
    }
    bool AddChannel(engine::CImageDoc*, const char* name, int opacity, int width, int height,
        const std::uint8_t* plane) override
    {
        channelNames.push_back(name);
        channelOpacities.push_back(opacity);
        return AddTiffChannel(nullptr, width, height, plane);
    }

    platform::NamedBlockList blocks;
    engine::DocumentSaveValues values;
    int x = 150, y = 150, compression = 1;
    int sourceDepth = 0, sourceCompression = -1, transparency = -1, interlace = -1;
    platform::COLORREF transparentColor = 0;
    std::vector<std::vector<std::uint8_t>> channels;
    std::vector<std::string> channelNames; // of the channels added by name
    std::vector<int> channelOpacities;
};

// A fresh folder that is also the profile folder, HOME and the XDG folders of the test;
// everything is put back at the end.
class IsolatedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tess-engine-XXXXXX").string();
        ASSERT_TRUE(mkdtemp(pattern.data()));
        dir = pattern;
        for (const char* name : { "TESSALINE_PROFILE_DIR", "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "TMPDIR",
                 "XDG_RUNTIME_DIR" }) {
            const char* value = std::getenv(name);
            saved_.push_back({ name, value ? std::optional<std::string>(value) : std::nullopt });
        }
        std::filesystem::create_directories(dir / "profile");
        std::filesystem::create_directories(dir / "home");
        setenv("TESSALINE_PROFILE_DIR", (dir / "profile").c_str(), 1);
        setenv("HOME", (dir / "home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir / "home/.config").c_str(), 1);
        setenv("XDG_DATA_HOME", (dir / "home/.local/share").c_str(), 1);
        setenv("TMPDIR", dir.c_str(), 1);
        unsetenv("XDG_RUNTIME_DIR");
        platform::ReloadProfile();
    }
    void TearDown() override
    {
        for (const auto& [name, value] : saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        platform::ReloadProfile();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::string path(const std::string& name) const { return (dir / name).string(); }

    std::filesystem::path dir;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// A reader test: the document double installed as the document services, a file written from
// bytes for the reader, and pixel colours of what it returns.
class ReaderTest : public IsolatedTest {
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        previous_ = engine::SetDocumentServices(&document);
    }
    void TearDown() override
    {
        engine::SetDocumentServices(previous_);
        IsolatedTest::TearDown();
    }
    // The bytes as a file in the test's folder; its path.
    std::string WriteInput(const std::vector<std::uint8_t>& bytes, const char* name)
    {
        const std::string file = path(name);
        FILE* f = std::fopen(file.c_str(), "wb");
        if (!bytes.empty())
            std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        return file;
    }
    engine::CImageDoc* Document() { return reinterpret_cast<engine::CImageDoc*>(&document); }
    // The colour of a 24-bit pixel, or of a palette pixel's colour table entry.
    static platform::COLORREF At(const engine::CDibImage& image, int x, int y)
    {
        platform::COLORREF c = 0;
        if (image.GetPixelRGB(x, y, &c))
            return c;
        const long index = image.GetPixelValue(x, y);
        platform::GlobalLockGuard lock(image.dib);
        const auto* table = reinterpret_cast<const platform::RGBQUAD*>(lock.bytes() + engine::DibHeaderSize(lock.data()));
        return platform::RGB(table[index].rgbRed, table[index].rgbGreen, table[index].rgbBlue);
    }

    DocumentDouble document;

private:
    engine::DocumentServices* previous_ = nullptr;
};

// ImageMagick's convert, by its installed path (a stand-in of the same name may come first on PATH).
inline const char* ConvertTool()
{
    static const char* tool = std::filesystem::exists("/usr/bin/convert") ? "/usr/bin/convert" : nullptr;
    return tool;
}

inline std::string RunTool(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

// Writes a binary PPM (P6) of width x height red, green, blue triples, rows from the top.
inline void WritePpm(const std::string& file, int width, int height, const std::vector<std::uint8_t>& rgb)
{
    FILE* f = std::fopen(file.c_str(), "wb");
    std::fprintf(f, "P6\n%d %d\n255\n", width, height);
    std::fwrite(rgb.data(), 1, rgb.size(), f);
    std::fclose(f);
}

// Reads a binary PPM as written by convert: width, height and the triples.
inline bool ReadPpm(const std::string& file, int& width, int& height, std::vector<std::uint8_t>& rgb)
{
    FILE* f = std::fopen(file.c_str(), "rb");
    if (!f)
        return false;
    int maxValue = 0;
    bool ok = std::fscanf(f, "P6 %d %d %d", &width, &height, &maxValue) == 3 && maxValue == 255;
    std::fgetc(f);
    rgb.resize(static_cast<std::size_t>(width) * height * 3);
    ok = ok && std::fread(rgb.data(), 1, rgb.size(), f) == rgb.size();
    std::fclose(f);
    return ok;
}

// A 24-bit DIB from red, green, blue triples, rows from the top.
inline platform::HGLOBAL Dib24(int width, int height, const std::vector<std::uint8_t>& rgb)
{
    platform::HGLOBAL dib = engine::CreateEmptyDib(width, height, 24);
    platform::GlobalLockGuard lock(dib);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
            engine::SetDibPixel(lock.data(), x, y, platform::RGB(p[0], p[1], p[2]));
        }
    return dib;
}

// Deterministic test colours.
inline std::vector<std::uint8_t> Pattern(int width, int height, unsigned seed = 1)
{
    std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * height * 3);
    for (auto& b : out) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(seed >> 16);
    }
    return out;
}

// An engine image over a 24-bit DIB, for filter tests.
struct TestImage {
    TestImage(int w, int h, const std::vector<std::uint8_t>& rgb) { dib.Attach(Dib24(w, h, rgb)); }
    TestImage(int w, int h, std::uint8_t grey)
        : TestImage(w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h * 3, grey))
    {
    }
    // Red, green, blue triples, rows from the top.
    std::vector<std::uint8_t> rgb() const
    {
        std::vector<std::uint8_t> out;
        for (int y = 0; y < dib.height; ++y)
            for (int x = 0; x < dib.width; ++x) {
                platform::COLORREF c = colour(x, y);
                out.insert(out.end(), { platform::GetRValue(c), platform::GetGValue(c), platform::GetBValue(c) });
            }
        return out;
    }
    platform::COLORREF colour(int x, int y) const
    {
        platform::COLORREF c = 0;
        dib.GetPixelRGB(x, y, &c);
        return c;
    }
    int red(int x, int y) const { return platform::GetRValue(colour(x, y)); }
    engine::CDibImage dib;
};

// Grey pixels of the given levels as red, green, blue triples.
inline std::vector<std::uint8_t> Greys(const std::vector<int>& levels)
{
    std::vector<std::uint8_t> out;
    for (int v : levels)
        out.insert(out.end(), 3, static_cast<std::uint8_t>(v));
    return out;
}

} // namespace enginetest
