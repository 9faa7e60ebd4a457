// Line handling shared by the profile and the private-profile files.
#include "platform/initext.h"

namespace platform::ini {

namespace {

// Works on single bytes without the locale, so the bytes of a multi-byte UTF-8 character pass
// through unchanged.
char lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

std::string FoldCase(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = lower(c);
    return out;
}

// The result is a view into the caller's text and is valid only as long as that text is.
std::string_view Trim(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

bool HasLineBreak(std::string_view text)
{
    return text.find_first_of("\r\n") != std::string_view::npos;
}

Lines SplitLines(std::string_view text)
{
    Lines out;
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    if (text.starts_with(kBom)) {
        out.bom = true;
        text.remove_prefix(kBom.size());
    }
    bool eolKnown = false;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        const bool crlf = line.ends_with('\r');
        if (crlf)
            line.remove_suffix(1);
        // Only a line that really ends in '\n' settles the line end. Later lines that differ are
        // not remembered, so JoinLines writes a mixed file with the first line's ending
        // throughout.
        if (end != std::string_view::npos && !eolKnown) {
            out.eol = crlf ? "\r\n" : "\n";
            eolKnown = true;
        }
        out.lines.emplace_back(line);
        // "a\nb" gives two lines and clears finalEol. "a\n" gives one line and leaves through the
        // loop condition, with finalEol still true and no empty line added.
        if (end == std::string_view::npos) {
            out.finalEol = false;
            break;
        }
        text.remove_prefix(end + 1);
    }
    return out;
}

std::string JoinLines(const Lines& text)
{
    std::string out = text.bom ? "\xEF\xBB\xBF" : "";
    for (std::size_t i = 0; i < text.lines.size(); ++i) {
        out += text.lines[i];
        if (i + 1 < text.lines.size() || text.finalEol)
            out += text.eol;
    }
    return out;
}

std::optional<std::string_view> SectionHeader(std::string_view line)
{
    line = Trim(line);
    if (!line.starts_with('['))
        return std::nullopt;
    const auto close = line.find(']');
    if (close == std::string_view::npos)
        return std::nullopt;
    // The '[' is at index 0, so close is at least 1 and the length cannot wrap. "[]" gives an
    // empty name, which is distinct from nullopt, and "[ a ] x" gives " a " with its blanks kept.
    return line.substr(1, close - 1);
}

} // namespace platform::ini
