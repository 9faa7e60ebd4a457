// Reading the photo list: a small, strict XML reader for the one shape the main program writes.
#include "viewer/PhotoList.h"

#include "platform/files.h"
#include "platform/strings.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <utility>

namespace viewer {

namespace {

// Turns the text of a photo list into either a PhotoList or one error sentence. ReadPhotoList
// checks the file's size and loads it; ParsePhotoList then drives a Reader over the text, taking
// character data and markup in turn, and keeps a stack of open element names to decide what each
// tag means. The Reader holds the position and the first fault, and its methods return false so
// that a failure passes straight up. Malformed text refuses the whole list, while a photo or logo
// name that is not a plain file name is only left out and counted.
struct Attribute {
    std::string name;
    std::string value;
};

// With both flags false this is a start tag whose element stays open. An end tag has a name but no
// attributes.
struct Tag {
    std::string name;
    std::vector<Attribute> attributes;
    bool closing = false;      // </name>
    bool selfClosing = false;  // <name ... />
};

// Nesting deeper, or a tag with more attributes, than this is no photo list, and refusing them
// bounds the reader's work (attribute names are checked against each other).
constexpr std::size_t kMaxDepth = 64;
constexpr std::size_t kMaxAttributes = 64;
// The longest reference there is to read ("&#x10FFFF;" and the named ones fit).
constexpr std::size_t kMaxReferenceLength = 12;

// Bytes from 0x80 up are accepted undecoded, so UTF-8 names pass. The parameter is unsigned
// because a signed char would make those bytes negative and fail the comparison.
bool IsNameStart(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
}

bool IsNameChar(unsigned char c)
{
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Walks the text once; the first fault stops it and is kept with its line.
class Reader {
public:
    // Only a view is kept, so the text must outlive the Reader.
    explicit Reader(std::string_view text) : text_(text)
    {
        // A UTF-8 byte order mark is stepped over here; left in place it would count as text
        // outside the document's element.
        if (text_.substr(0, 3) == "\xEF\xBB\xBF")
            pos_ = 3;
    }

    bool AtEnd() const { return pos_ >= text_.size(); }
    bool Failed() const { return !fault_.empty(); }
    // The line is where reading stopped, which need not be where the faulty construct began: an
    // unterminated tag is reported at the end of the text, an unterminated comment at its opening.
    std::string Fault() const { return fault_ + " (line " + std::to_string(Line()) + ")"; }

    // Returns false so callers can write "return Fail(...)". A fault already held is kept, so a
    // later, vaguer one cannot replace it.
    bool Fail(std::string what)
    {
        if (fault_.empty())
            fault_ = std::move(what);
        return false;
    }

    // Character data up to the next '<' (entities checked, the text itself unused).
    bool SkipText(bool& onlySpace)
    {
        onlySpace = true;
        while (!AtEnd() && text_[pos_] != '<') {
            if (text_[pos_] == '&') {
                // Decoded only to check that the reference is valid.
                std::string ignored;
                if (!ReadReference(ignored))
                    return false;
                // A reference counts as text even if it stands for a blank, so &#32; outside the
                // document's element is a fault.
                onlySpace = false;
                continue;
            }
            if (!IsSpace(text_[pos_]))
                onlySpace = false;
            ++pos_;
        }
        return true;
    }

    // At '<': a comment, processing instruction or CDATA section is skipped (`skipped` set);
    // anything else must be a tag.
    bool ReadMarkup(Tag& tag, bool& skipped)
    {
        skipped = true;
        // The comment and CDATA openings must be tried before the plain "<!" below, which would
        // otherwise refuse them as document types.
        if (Starts("<!--"))
            return SkipPast("-->", 4, "an unterminated comment");
        if (Starts("<?"))
            return SkipPast("?>", 2, "an unterminated processing instruction");
        if (Starts("<![CDATA["))
            return SkipPast("]]>", 9, "an unterminated CDATA section");
        if (Starts("<!"))
            return Fail("a document type declaration, which a photo list never has");
        skipped = false;
        return ReadTag(tag);
    }

private:
    // At the end of the text this compares an empty view and gives false. substr throws if pos_ is
    // past the end, so no step may move it further than that.
    bool Starts(std::string_view s) const { return text_.substr(pos_, s.size()) == s; }

    // Steps over `c` when it comes next.
    bool Take(char c)
    {
        if (AtEnd() || text_[pos_] != c)
            return false;
        ++pos_;
        return true;
    }

    bool SkipPast(std::string_view end, std::size_t openLength, const char* what)
    {
        // The search starts after the opening mark, so the dashes of "<!-->" are not taken for the
        // end of the comment as well.
        const std::size_t found = text_.find(end, pos_ + openLength);
        if (found == std::string_view::npos)
            return Fail(what);
        pos_ = found + end.size();
        return true;
    }

    void SkipSpace()
    {
        while (!AtEnd() && IsSpace(text_[pos_]))
            ++pos_;
    }

    bool ReadName(std::string& name)
    {
        const std::size_t start = pos_;
        if (AtEnd() || !IsNameStart(static_cast<unsigned char>(text_[pos_])))
            return Fail("a missing or bad name");
        while (!AtEnd() && IsNameChar(static_cast<unsigned char>(text_[pos_])))
            ++pos_;
        name.assign(text_.substr(start, pos_ - start));
        return true;
    }

    // At '&': one entity or character reference, appended to `out` as UTF-8.
    bool ReadReference(std::string& out)
    {
        // The view is cut twelve bytes from the "&", so a stray one cannot match a semicolon far
        // away or cost a search through the whole text.
        const std::size_t end = text_.substr(0, pos_ + kMaxReferenceLength).find(';', pos_);
        if (end == std::string_view::npos)
            return Fail("an unterminated or overlong '&' reference");
        const std::string_view body = text_.substr(pos_ + 1, end - pos_ - 1);
        // The position moves past the semicolon here, so callers go on without a step of their
        // own.
        pos_ = end + 1;
        static constexpr std::pair<std::string_view, char> kNamed[] = {
            { "lt", '<' }, { "gt", '>' }, { "amp", '&' }, { "quot", '"' }, { "apos", '\'' }
        };
        for (const auto& [entity, c] : kNamed) {
            if (body == entity) {
                out += c;
                return true;
            }
        }
        // A lone "#" is too short and counts as unknown; "#x" gets past this and fails below for
        // having no digits.
        if (body.size() < 2 || body[0] != '#')
            return Fail("an unknown reference '&" + std::string(body) + ";'");
        // Only a small x marks hexadecimal, as in XML; in "&#X41;" the X is then a bad decimal
        // digit.
        const bool hex = body[1] == 'x';
        const std::string_view digits = body.substr(hex ? 2 : 1);
        if (digits.empty())
            return Fail("an empty character reference");
        std::uint32_t code = 0;
        for (char c : digits) {
            unsigned digit;
            if (c >= '0' && c <= '9')
                digit = static_cast<unsigned>(c - '0');
            else if (hex && c >= 'a' && c <= 'f')
                digit = static_cast<unsigned>(c - 'a' + 10);
            else if (hex && c >= 'A' && c <= 'F')
                digit = static_cast<unsigned>(c - 'A' + 10);
            else
                return Fail("a bad character reference");
            // Checking after each digit keeps the sum within 32 bits: the largest code that passes
            // is 0x10FFFF, and one more hex digit gives at most 0x10FFFFFF. For "263A" the code
            // goes 0x2, 0x26, 0x263, 0x263A.
            code = code * (hex ? 16 : 10) + digit;
            if (code > 0x10FFFF)
                return Fail("a character reference beyond Unicode");
        }
        // The characters XML itself forbids, among them the NUL that would cut a file name short.
        const bool allowed = code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code < 0xD800)
            || (code >= 0xE000 && code <= 0xFFFD) || code >= 0x10000;
        if (!allowed)
            return Fail("a character reference to a character XML does not allow");
        platform::AppendUtf8(out, code);
        return true;
    }

    bool ReadAttributeValue(std::string& value)
    {
        if (AtEnd() || (text_[pos_] != '"' && text_[pos_] != '\''))
            return Fail("an attribute value without quotes");
        // The opening quote is remembered, so the other kind may stand inside the value.
        const char quote = text_[pos_++];
        while (true) {
            if (AtEnd())
                return Fail("an unterminated attribute value");
            const char c = text_[pos_];
            if (c == quote) {
                ++pos_;
                return true;
            }
            if (c == '<')
                return Fail("a '<' inside an attribute value");
            if (c == '&') {
                if (!ReadReference(value))
                    return false;
                // The decoded character is not looked at again: &quot; does not end the value,
                // &lt; is no fault, and &#9; stays a tab where a typed tab becomes a blank.
                continue;
            }
            // Line ends and tabs in a value read as blanks, as in any XML reader.
            value += IsSpace(c) ? ' ' : c;
            ++pos_;
        }
    }

    bool ReadTag(Tag& tag)
    {
        ++pos_; // '<'
        if (!AtEnd() && text_[pos_] == '/') {
            ++pos_;
            tag.closing = true;
            if (!ReadName(tag.name))
                return false;
            SkipSpace();
            return Take('>') || Fail("a bad end tag");
        }
        if (!ReadName(tag.name))
            return false;
        while (true) {
            // If no blank is skipped from here, the next attribute touches what came before it.
            // The end marks are tried first, so "/>" may follow a value directly.
            const std::size_t before = pos_;
            SkipSpace();
            if (AtEnd())
                return Fail("an unterminated tag");
            if (Take('>'))
                return true;
            if (Starts("/>")) {
                pos_ += 2;
                tag.selfClosing = true;
                return true;
            }
            if (pos_ == before)
                return Fail("attributes not separated by blanks");
            // Tested before the attribute is read, so 64 are accepted and the 65th is refused.
            // That holds the comparison of names below to at most 2016 pairs a tag.
            if (tag.attributes.size() >= kMaxAttributes)
                return Fail("a tag with too many attributes");
            Attribute attribute;
            if (!ReadName(attribute.name))
                return false;
            SkipSpace();
            if (!Take('='))
                return Fail("an attribute without '='");
            SkipSpace();
            if (!ReadAttributeValue(attribute.value))
                return false;
            for (const Attribute& other : tag.attributes) {
                if (other.name == attribute.name)
                    return Fail("the attribute \"" + attribute.name + "\" given twice");
            }
            tag.attributes.push_back(std::move(attribute));
        }
    }

    std::size_t Line() const
    {
        // Counted from the start of the text only when a fault is reported, which spares the
        // reader from keeping a line number as it goes.
        const std::size_t upTo = std::min(pos_, text_.size());
        return 1 + static_cast<std::size_t>(std::count(text_.begin(), text_.begin() + upTo, '\n'));
    }

    std::string_view text_;
    // Byte offset of the next character to read, at most the size of the text.
    std::size_t pos_ = 0;
    std::string fault_;
};

// The pointer leads into the tag and is good only while the tag lives unchanged. Null means the
// attribute is absent, which callers treat differently from an empty value.
const std::string* FindAttribute(const Tag& tag, std::string_view name)
{
    for (const Attribute& attribute : tag.attributes) {
        if (attribute.name == name)
            return &attribute.value;
    }
    return nullptr;
}

// A missing number keeps `value`; one that is not an unsigned decimal is an error. Values past
// the limits are clamped (saturating, so twenty digits are no overflow).
bool ReadNumber(const Tag& tag, const char* name, unsigned low, unsigned high, unsigned& value, std::string& error)
{
    const std::string* text = FindAttribute(tag, name);
    if (!text)
        return true;
    // Signs, blanks and an empty value are refused here, and so are more than 32 digits, even if
    // all are zeros.
    if (text->empty() || text->size() > 32
        || !std::all_of(text->begin(), text->end(), [](char c) { return c >= '0' && c <= '9'; })) {
        error = "The photo list has a bad value for \"" + std::string(name) + "\": \"" + text->substr(0, 32) + "\".";
        return false;
    }
    // Held at `high` after each digit: with a limit of 1, "7" becomes 1, and "10" goes 1, then 10
    // cut back to 1. The 64-bit type has room for ten times any 32-bit limit, so the product
    // cannot wrap.
    std::uint64_t number = 0;
    for (char c : *text)
        number = std::min<std::uint64_t>(number * 10 + static_cast<unsigned>(c - '0'), high);
    // Only the lower limit can still change the number, as when 0 columns become 1.
    value = std::clamp(static_cast<unsigned>(number), low, high);
    return true;
}

bool ReadPhotosAttributes(const Tag& tag, PhotoList& list, std::string& error)
{
    for (const auto& [name, field] : { std::pair{ "Name", &list.name }, std::pair{ "title", &list.title },
                                       std::pair{ "subtitle", &list.subtitle } }) {
        if (const std::string* value = FindAttribute(tag, name))
            *field = *value;
    }
    if (const std::string* logo = FindAttribute(tag, "logo")) {
        // A refused logo leaves the list usable without its picture. An empty one is a normal
        // value and is not counted.
        if (IsPlainFileName(*logo))
            list.logo = *logo;
        else if (!logo->empty())
            ++list.refused;
    }
    // Goes through a number so that the flag shares ReadNumber's checks, and starts from the
    // present value so that a missing attribute keeps it.
    unsigned flip = list.flip ? 1 : 0;
    // The chain stops at the first bad number, so the error names that one. The fields after it
    // are then unread, and the caller drops the list.
    const bool numbersRead = ReadNumber(tag, "width", kMinCellSize, kMaxCellSize, list.width, error)
        && ReadNumber(tag, "height", kMinCellSize, kMaxCellSize, list.height, error)
        && ReadNumber(tag, "columns", 1, kMaxColumns, list.columns, error)
        && ReadNumber(tag, "rows", 1, kMaxRows, list.rows, error)
        && ReadNumber(tag, "flip", 0, 1, flip, error);
    list.flip = flip != 0;
    return numbersRead;
}

} // namespace

bool IsPlainFileName(std::string_view name)
{
    // Only the exact names "." and ".." are refused; dots elsewhere, as in "a..b.jpg", are fine.
    if (name.empty() || name == "." || name == "..")
        return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        // Where char is signed, a UTF-8 byte such as 0xE6 would be negative and pass for a control
        // character without this cast.
        const auto u = static_cast<unsigned char>(c);
        return c == '/' || u < 0x20 || u == 0x7F;
    });
}

PhotoListResult ParsePhotoList(std::string_view text)
{
    Reader reader(text);
    PhotoList list;
    // The depth gives a tag its meaning: with none open it is the document's element, with one it
    // may be photos, and inside photos it may be a photo.
    std::vector<std::string> open; // names of the elements we are inside
    bool sawRoot = false;
    bool sawPhotos = false;
    std::string error;

    while (!reader.AtEnd() && !reader.Failed()) {
        bool onlySpace = true;
        if (!reader.SkipText(onlySpace))
            break;
        // Text inside an element is ignored; only outside the document's element is it a fault.
        if (!onlySpace && open.empty()) {
            reader.Fail("text outside the document's element");
            break;
        }
        // Has to follow the text check, so that stray text at the end is noticed, and come before
        // ReadMarkup, which counts on a "<" being there and would step past the end.
        if (reader.AtEnd())
            break;
        // A new tag each round, because ReadTag adds attributes and sets flags but never clears
        // them.
        Tag tag;
        bool skipped = false;
        if (!reader.ReadMarkup(tag, skipped))
            break;
        if (skipped)
            continue;
        if (tag.closing) {
            // Only the innermost element can be closed, so crossed tags such as "<photos></rsp>"
            // fail here.
            if (open.empty() || open.back() != tag.name) {
                reader.Fail("the end tag </" + tag.name + "> that closes no open element");
                break;
            }
            open.pop_back();
            continue;
        }
        if (open.empty()) {
            // Stays set after the document's element closes, so another one after it is refused
            // even with the same name.
            if (sawRoot) {
                reader.Fail("a second document element");
                break;
            }
            sawRoot = true;
            if (tag.name != "rsp")
                return { std::nullopt, "The file is not a photo list: its document element is <" + tag.name + ">." };
        } else if (open.size() == 1 && tag.name == "photos") {
            if (sawPhotos)
                return { std::nullopt, "The photo list holds more than one photos element." };
            sawPhotos = true;
            if (!ReadPhotosAttributes(tag, list, error))
                return { std::nullopt, error };
        } else if (open.size() == 2 && open.back() == "photos" && tag.name == "photo") {
            // Photos keep the order of the list. A missing RelativePath is counted as refused,
            // like a bad name.
            const std::string* path = FindAttribute(tag, "RelativePath");
            if (path && IsPlainFileName(*path))
                list.photos.push_back(*path);
            else
                ++list.refused;
        }
        // Other elements are allowed and carry nothing the viewer uses.
        if (!tag.selfClosing) {
            // A self-closing element is never pushed, so it adds no depth.
            if (open.size() >= kMaxDepth) {
                reader.Fail("elements nested too deeply");
                break;
            }
            open.push_back(std::move(tag.name));
        }
    }
    // Tested first because a fault usually leaves elements open too, and the reports below would
    // then hide the real cause. "<rsp><photos>" has no fault in itself and is caught by the check
    // for open elements.
    if (reader.Failed())
        return { std::nullopt, "The photo list is not well-formed XML: " + reader.Fault() + "." };
    if (!sawRoot)
        return { std::nullopt, "The photo list is empty." };
    if (!open.empty())
        return { std::nullopt, "The photo list ends before the element <" + open.back() + "> is closed." };
    if (!sawPhotos)
        return { std::nullopt, "The photo list holds no photos element." };
    return { std::move(list), {} };
}

PhotoListResult ReadPhotoList(const std::string& path)
{
    std::error_code ec;
    // The error_code form turns a missing file into a message instead of an exception.
    const auto size = std::filesystem::file_size(path, ec);
    if (ec)
        return { std::nullopt, "The photo list " + path + " could not be opened." };
    // Decided from the size alone, so an oversized file is never loaded.
    if (size > kMaxPhotoListBytes)
        return { std::nullopt, "The photo list " + path + " is too large." };
    const std::optional<std::string> text = platform::ReadFileBytes(path);
    // The file can vanish or be unreadable even though its size was found, so the read needs a
    // check of its own.
    if (!text)
        return { std::nullopt, "The photo list " + path + " could not be read." };
    return ParsePhotoList(*text);
}

} // namespace viewer
