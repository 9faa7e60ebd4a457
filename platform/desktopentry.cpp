// Reading desktop entries and expanding their Exec lines.
#include "platform/desktopentry.h"

#include "platform/urilist.h"

#include <cstdlib>
#include <fstream>

namespace platform {

namespace {

// Reads a desktop entry's main group into a key map, turns Exec values into argument vectors and
// composes link entries. ReadDesktopEntry unescapes each value once as it stores it, and
// ExpandDesktopExec then splits such a value into words, handing each to expandWord to fill in
// files, name and path. DesktopEntryTarget builds on this to find where an entry leads, through a
// link's URL or the Exec line. DesktopLinkEntryText goes the other way, writing text that the
// reader takes back.
constexpr std::streamsize kMaxEntryBytes = 256 * 1024;

std::string unescapeValue(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept.
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        // Consuming the second character here lets an escaped backslash use up its pair: two
        // backslashes and an n give a backslash and an n, not a line break.
        const char next = text[++i];
        switch (next) {
        case 's':
            out += ' ';
            break;
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        case '\\':
            out += '\\';
            break;
        default: // kept for the Exec rules, which give '\' a meaning of their own inside quotes
            out += '\\';
            out += next;
            break;
        }
    }
    return out;
}

std::string messagesLocale()
{
    // The first variable that is set and not empty wins, in the order of precedence POSIX gives
    // them; an empty one counts as unset.
    for (const char* name : { "LC_ALL", "LC_MESSAGES", "LANG" })
        if (const char* value = std::getenv(name); value && *value)
            return value;
    return {};
}

std::string fileUrl(const std::string& path)
{
    return "file://" + PercentEncodePath(path);
}

// Expands the field codes of one word; a word that is exactly %F or %U expands to every file.
void expandWord(const std::string& word, bool quoted, const std::vector<std::string>& files, const std::string& name,
    const std::string& entryPath, std::vector<std::string>& args)
{
    // Only the bare code expands to several arguments, or to none without files. Inside a longer
    // word, as in --open=%F, it reaches the loop below and is dropped.
    if (!quoted && (word == "%F" || word == "%U")) {
        for (const std::string& file : files)
            args.push_back(word == "%F" ? file : fileUrl(file));
        return;
    }
    // The name goes in whole, so one with blanks stays a single argument.
    if (!quoted && word == "%c") {
        if (!name.empty())
            args.push_back(name);
        return;
    }
    std::string out;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (word[i] != '%' || i + 1 == word.size()) {
            out += word[i];
            continue;
        }
        const char code = word[++i];
        if (code == '%') {
            out += '%';
        } else if (quoted) {
            // Field codes do not work inside quotes; the text stays as written.
            out += '%';
            out += code;
        } else if (code == 'f' || code == 'u') {
            // Without files the code leaves nothing behind, but the rest of its word stays:
            // --open=%f becomes --open=.
            if (!files.empty())
                out += code == 'f' ? files.front() : fileUrl(files.front());
        } else if (code == 'k') {
            out += entryPath;
        } else if (code == 'c') {
            out += name;
        }
        // Any other code (%i, %d, %n, ...) stands for nothing here.
    }
    // A word that was a field code alone and stood for nothing is no argument at all.
    const bool codeAlone = !quoted && word.size() == 2 && word[0] == '%' && word[1] != '%';
    // A quoted empty word is not a code alone, so it still passes as an empty argument.
    if (!(codeAlone && out.empty()))
        args.push_back(out);
}

} // namespace

std::string DesktopEntry::value(const std::string& key) const
{
    const auto it = keys.find(key);
    // Callers cannot tell a missing key from one with an empty value.
    return it == keys.end() ? std::string() : it->second;
}

std::string DesktopEntry::localizedName() const
{
    const std::string locale = messagesLocale();
    // de_AT.UTF-8 is cut to de_AT, then to de, and tried in that order. Without a country both
    // tags are the same, and without a locale both are empty and the plain Name is used.
    const std::string withCountry = locale.substr(0, locale.find_first_of(".@"));
    const std::string language = withCountry.substr(0, withCountry.find('_'));
    for (const std::string& tag : { withCountry, language })
        if (!tag.empty())
            if (const auto it = keys.find("Name[" + tag + "]"); it != keys.end())
                return it->second;
    return value("Name");
}

std::vector<std::string> DesktopEntry::list(const std::string& key) const
{
    std::vector<std::string> items;
    const std::string text = value(key);
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(';', start);
        if (end == std::string::npos)
            end = text.size();
        // Empty items are dropped, so "a;;b;" gives just a and b, and the usual closing ';' adds
        // nothing.
        if (end > start)
            items.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return items;
}

std::optional<DesktopEntry> ReadDesktopEntry(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    // One byte more than the limit is asked for, so that a file of exactly 262144 bytes can be
    // told from a longer one.
    std::string text(static_cast<std::size_t>(kMaxEntryBytes) + 1, '\0');
    in.read(text.data(), kMaxEntryBytes + 1);
    if (in.gcount() > kMaxEntryBytes)
        return std::nullopt;
    text.resize(static_cast<std::size_t>(in.gcount()));
    DesktopEntry entry;
    bool inGroup = false, found = false;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        // For a last line without a line break this lands beyond the end of the text, which ends
        // the loop.
        start = end + 1;
        // Without this, a file with CRLF line ends would fail the exact match on the group header
        // below.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        if (line[0] == '[') {
            // Any other header closes the group, which keeps the keys of groups such as "[Desktop
            // Action new]" out of the map.
            inGroup = line == "[Desktop Entry]";
            found = found || inGroup;
            continue;
        }
        const std::size_t eq = line.find('=');
        if (!inGroup || eq == std::string::npos)
            continue;
        std::string key = line.substr(0, eq);
        while (!key.empty() && key.back() == ' ')
            key.pop_back();
        std::size_t valueStart = eq + 1;
        while (valueStart < line.size() && line[valueStart] == ' ')
            ++valueStart;
        // emplace keeps the first of two equal keys. Unescaping follows the trimming, so a leading
        // blank written as \s survives.
        entry.keys.emplace(key, unescapeValue(line.substr(valueStart)));
    }
    if (!found)
        return std::nullopt;
    return entry;
}

std::vector<std::string> ExpandDesktopExec(const std::string& exec, const std::vector<std::string>& files,
    const std::string& name, const std::string& entryPath)
{
    // Expects a value already unescaped, as ReadDesktopEntry stores it. A malformed word anywhere
    // discards the arguments gathered before it, so a broken line never yields a partial command.
    std::vector<std::string> args;
    std::size_t i = 0;
    while (i < exec.size()) {
        if (exec[i] == ' ' || exec[i] == '\t') {
            ++i;
            continue;
        }
        std::string word;
        bool quoted = false;
        if (exec[i] == '"') {
            quoted = true;
            ++i;
            bool closed = false;
            while (i < exec.size()) {
                const char c = exec[i];
                if (c == '"') {
                    closed = true;
                    ++i;
                    break;
                }
                // Only these four characters lose their backslash. A literal backslash in a quoted
                // word therefore takes four in the file: unescapeValue leaves two, and this step
                // one.
                if (c == '\\' && i + 1 < exec.size()
                    && (exec[i + 1] == '"' || exec[i + 1] == '`' || exec[i + 1] == '$' || exec[i + 1] == '\\')) {
                    word += exec[i + 1];
                    i += 2;
                    continue;
                }
                word += c;
                ++i;
            }
            // The closing quote has to end the word: "a"b is malformed, not joined into one
            // argument.
            if (!closed || (i < exec.size() && exec[i] != ' ' && exec[i] != '\t'))
                return {};
        } else {
            while (i < exec.size() && exec[i] != ' ' && exec[i] != '\t') {
                const char c = exec[i];
                // Reserved characters must be quoted; an entry that leaves them bare is broken.
                if (c == '"' || c == '\'' || c == '\\' || c == '>' || c == '<' || c == '~' || c == '|' || c == '&'
                    || c == ';' || c == '$' || c == '*' || c == '?' || c == '#' || c == '(' || c == ')' || c == '`')
                    return {};
                word += c;
                ++i;
            }
        }
        // Expansion comes after the splitting and the checks, so a blank, a quote or a '$' in a
        // file name can neither split a word nor make the line malformed.
        expandWord(word, quoted, files, name, entryPath, args);
    }
    return args;
}

namespace {

// A value as an entry line holds it: escapes for the backslash and the control characters that
// would end or change the line.
std::string escapeValue(const std::string& text)
{
    std::string out;
    for (char c : text) {
        // unescapeValue reverses these four. A name like C:\new is written with two backslashes,
        // or it would read back with a line break in it.
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out += c;
            break;
        }
    }
    return out;
}

} // namespace

std::string DesktopLinkEntryText(const std::string& name, const std::string& comment, const std::string& target)
{
    // The reader ignores keys ahead of the group header, so it comes first; Type=Link is what
    // makes DesktopEntryTarget look at the URL.
    std::string text = "[Desktop Entry]\nType=Link\nName=" + escapeValue(name) + "\n";
    if (!comment.empty())
        text += "Comment=" + escapeValue(comment) + "\n";
    return text + "URL=" + fileUrl(target) + "\n";
}

std::string DesktopEntryTarget(const DesktopEntry& entry)
{
    const std::string type = entry.value("Type");
    if (type == "Link") {
        const std::vector<std::string> paths = LocalPathsFromUriList(entry.value("URL"));
        return paths.empty() ? std::string() : paths.front();
    }
    if (type == "Application") {
        // With no files the file codes drop out: "viewer %f" gives just viewer. The program comes
        // back as the entry writes it, and a bare name is not searched for in PATH.
        const std::vector<std::string> args = ExpandDesktopExec(entry.value("Exec"), {});
        return args.empty() ? std::string() : args.front();
    }
    return {};
}

} // namespace platform
