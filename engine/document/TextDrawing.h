// Measuring and drawing the lines of a text through the font service: text widths with the
// characters' overhangs, the box of a text block by its alignment, the box of rotated text, and
// the text-outs of its lines.
#pragma once

#include "engine/core/TextEngine.h"
#include "platform/gdi.h"

#include <string>

namespace engine {

// Width and height of the text in the context's font into `size`; the left overhang of its
// first character in pixels (0 when none). A length of 0 measures up to the terminating zero.
int MeasureTextAbc(TextDC& dc, const char* text, int length, platform::SIZE* size);
// The extra width italics give the text's first character; 0 for an upright font.
int ItalicOverhang(const LogFont* font, const char* text);
// The box of the text's lines in the font with (x, y) as the first baseline's reference point;
// alignment 1 centres on x, 2 ends at x, others start at x. An empty box when no font can be had.
platform::RECT* MeasureTextBlock(platform::RECT* out, const LogFont* font, const char* text, int length, int x, int y,
    int alignment);
// The block's box, or the box around it turned about (x, y) by the font's escapement.
platform::RECT* GetTextBounds(platform::RECT* out, const LogFont* font, const char* text, int length, int x, int y,
    int alignment);
// The first `length` bytes of the text (Windows-1252) as wide characters, cut to capacity - 1
// and always terminated; the rest of the buffer is zero.
void ToWideText(const std::string& text, int length, wchar_t* buffer, int capacity);
// The lines as text-outs from (x, y) down by the font's line step.
void DrawTextLines(TextDC& dc, const char* text, int length, int x, int y);
// The lines as text-outs from (x, y), each next one a line step across the turned text.
void DrawRotatedText(TextDC& dc, const LogFont* font, const char* text, int length, int x, int y);
// The engine's text rotation from the font's escapement.
void SetTextRotation(const LogFont* font);

// Calls `line`(start, count) for each line of the text: a carriage return ends a line and one
// line feed right after it is skipped; nothing past `length` is read.
template <class LineFn> void ForEachTextLine(const char* text, int length, LineFn&& line)
{
    int at = 0;
    while (text && at < length) {
        int end = at;
        while (end < length && text[end] != '\r')
            ++end;
        const bool endedByReturn = end < length;
        line(at, end - at, endedByReturn);
        at = end + 1;
        if (endedByReturn && at < length && text[at] == '\n')
            ++at;
    }
}

} // namespace engine
