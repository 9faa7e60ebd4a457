// The stored font record, text-outs, the installed font service and the code page of texts.
#include "engine/core/TextEngine.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>

#include <iconv.h>

namespace engine {

// Moves font records between stored bytes and memory, gathers text-outs in a device context, and
// keeps the installed font service and the Windows-1252 table. Both byte functions need room for a
// whole record, at any alignment. The service pointer is atomic, but its owner must keep the
// object alive while others use it.
LogFont LogFontFromBytes(const std::uint8_t* bytes)
{
    LogFont font;
    std::memcpy(&font, bytes, sizeof font);
    // A stored name may fill all 32 bytes, so the last one is forced to end the string.
    font.faceName[sizeof font.faceName - 1] = '\0';
    return font;
}

void LogFontToBytes(const LogFont& font, std::uint8_t* bytes)
{
    std::memcpy(bytes, &font, sizeof font);
}

void TextOutW(TextDC& dc, int x, int y, const wchar_t* text, int count)
{
    if (!text || count <= 0)
        return;
    dc.runs.push_back(TextRun { x, y, std::wstring(text, static_cast<std::size_t>(count)) });
}

namespace {

std::atomic<TextEngine*> g_textEngine { nullptr };

// The code page's table, asked of the system's converter once.
std::array<wchar_t, 256> makeCp1252Table()
{
    std::array<wchar_t, 256> table {};
    // Identity is the fallback for every byte, including when no converter opens.
    for (int b = 0; b < 256; ++b)
        table[b] = static_cast<wchar_t>(b);
    iconv_t cd = iconv_open("WCHAR_T", "WINDOWS-1252");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return table;
    // Only 0x80 to 0x9F differ from Unicode's first 256 values; 0x80 becomes U+20AC.
    for (int b = 0x80; b < 0xA0; ++b) {
        char in = static_cast<char>(b);
        wchar_t out = 0;
        char* inPtr = &in;
        char* outPtr = reinterpret_cast<char*>(&out);
        std::size_t inLeft = 1, outLeft = sizeof out;
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1) && outLeft == 0)
            table[b] = out;
        // Resets the converter so a failed byte cannot affect the next.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(cd);
    return table;
}

} // namespace

TextEngine* SetTextEngine(TextEngine* engine)
{
    return g_textEngine.exchange(engine);
}

TextEngine* GetTextEngine()
{
    return g_textEngine.load();
}

wchar_t Cp1252ToWide(std::uint8_t byte)
{
    static const std::array<wchar_t, 256> table = makeCp1252Table();
    return table[byte];
}

} // namespace engine
