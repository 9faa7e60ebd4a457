// The levels text file, parsed without the C library's locale-dependent number reading.
#include "platform/levelsfile.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

namespace platform {

namespace {

class LevText {
public:
    explicit LevText(std::string_view text)
        : m_text(text)
    {
    }
    // A line of at most `limit` characters with its line end (LF or CR LF) cut off; false when
    // the text has ended.
    bool line(std::string& out, std::size_t limit)
    {
        if (m_at >= m_text.size())
            return false;
        const std::size_t end = std::min(m_text.find('\n', m_at), m_text.size());
        std::size_t stop = std::min(end, m_at + limit);
        out.assign(m_text.substr(m_at, stop - m_at));
        m_atLineEnd = stop == end;
        m_at = stop < m_text.size() && stop == end ? stop + 1 : stop;
        if (m_atLineEnd && !out.empty() && out.back() == '\r')
            out.pop_back();
        return true;
    }
    bool endedLine() const { return m_atLineEnd; }
    void skipBlanks()
    {
        while (m_at < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_at])))
            ++m_at;
    }
    bool integer(int& value)
    {
        skipBlanks();
        const char* first = m_text.data() + m_at;
        const char* last = m_text.data() + m_text.size();
        if (first < last && *first == '+')
            ++first;
        auto [end, error] = std::from_chars(first, last, value);
        if (error != std::errc())
            return false;
        m_at = std::size_t(end - m_text.data());
        return true;
    }

private:
    std::string_view m_text;
    std::size_t m_at = 0;
    bool m_atLineEnd = true;
};

// The number that the text starts with (blanks first allowed); false when it starts with none or
// the number is out of range.
bool leadingReal(const std::string& text, double& value)
{
    const char* first = text.data();
    const char* last = first + text.size();
    while (first < last && std::isspace(static_cast<unsigned char>(*first)))
        ++first;
    if (first < last && *first == '+')
        ++first;
    auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
    return error == std::errc();
}

} // namespace

std::string LevelsFileText(const LevelsFileValues& v)
{
    std::string text = "[LEVEL]\n";
    char number[400];
    for (int c = 0; c < kLevelsFileChannels; ++c) {
        for (int value : { v.lowInput[c], v.highInput[c], v.lowOutput[c], v.highOutput[c] }) {
            text.append(number, std::to_chars(number, number + sizeof number, value).ptr);
            text += ' ';
        }
        // Six decimals, as "%f" writes them, with a '.' whatever the locale.
        auto written = std::to_chars(number, number + sizeof number, v.gamma[c], std::chars_format::fixed, 6);
        text.append(number, written.ec == std::errc() ? written.ptr : number);
        text += '\n';
    }
    return text;
}

bool LevelsFileParse(std::string_view text, LevelsFileValues* out)
{
    if (!out)
        return false;
    // Lines are read 49 characters at a time, as the file's makers read them.
    constexpr std::size_t kLineLimit = 49;
    LevText in(text);
    std::string line;
    if (!in.line(line, kLineLimit) || !in.endedLine() || line != "[LEVEL]")
        return false;
    LevelsFileValues read = *out;
    for (int c = 0; c < kLevelsFileChannels; ++c) {
        int numbers[4];
        for (int& number : numbers)
            if (!in.integer(number))
                return false;
        in.skipBlanks();
        double gamma = 0;
        if (!in.line(line, kLineLimit) || !leadingReal(line, gamma))
            return false;
        // Levels are bytes and a gamma is a finite positive power; anything else is no levels
        // file of ours, and would make the tables and the sliders meaningless.
        for (int number : numbers)
            if (number < 0 || number > 255)
                return false;
        if (!std::isfinite(gamma) || gamma <= 0)
            return false;
        read.lowInput[c] = numbers[0];
        read.highInput[c] = numbers[1];
        read.lowOutput[c] = numbers[2];
        read.highOutput[c] = numbers[3];
        read.gamma[c] = gamma;
    }
    *out = read;
    return true;
}

} // namespace platform
