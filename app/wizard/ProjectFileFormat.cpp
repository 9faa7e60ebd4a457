// Encoding and decoding of project and style files. Integers are 32-bit little-endian; a text
// is its byte count plus one, then its bytes and a NUL.
#include "app/wizard/ProjectFileFormat.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>

namespace app {

namespace {

using P = ProjectSettings;

constexpr std::string_view kVersion3 = "Tessaline 03";
constexpr std::string_view kVersion2 = "Tessaline 02";
constexpr std::size_t kVersionBytes = 12;

constexpr int kAlways = 0; // carried by every style file
constexpr int kNever = -1; // only in the project form

struct TextSlot {
    std::string P::*project; // null: the name handed to the writer / read into projectName
    std::string P::*style;   // null: stored empty and skipped in the style form
    int group;
};

const TextSlot kTexts[] = {
    {&P::projectName, &P::styleName, kAlways},
    {&P::sourcePathList, &P::styleText, kAlways},
    {&P::workingFileList, nullptr, kNever},
    {&P::framedFileList, nullptr, kNever},
    {&P::outputFolder, &P::outputFolder, kStyleGroupOutput},
    {&P::title, &P::title, kStyleGroupOutput},
    {&P::subtitle, &P::subtitle, kStyleGroupOutput},
    {&P::renameMask, &P::renameMask, kStyleGroupOutput},
    {&P::bannerImage, &P::bannerImage, kStyleGroupOutput},
    {&P::backgroundImage, &P::backgroundImage, kAlways},
};

struct IntSlot {
    int P::*field;
    int group;
    bool version3Only;
};

constexpr int kOut = kStyleGroupOutput;
constexpr int kSize = kStyleGroupSizes;
constexpr int kReq = kStyleGroupRequirements;

const IntSlot kInts[] = {
    {&P::toEffect, kOut, false},
    {&P::toFadeIn, kOut, false},
    {&P::jpegOnly, kReq, false},
    {&P::toLoop, kOut, false},
    {&P::toRandom, kOut, false},
    {&P::toRename, kOut, false},
    {&P::backgroundScale, kAlways, false},
    {&P::shadowOn, kAlways, false},
    {&P::backgroundColor, kAlways, false},
    {&P::frameColor, kAlways, false},
    {&P::borderColor, kAlways, false},
    {&P::shadowBackgroundColor, kAlways, false},
    {&P::shadowColor, kAlways, false},
    {&P::backgroundOpacity, kAlways, false},
    {&P::backgroundPattern, kAlways, false},
    {&P::backgroundType, kAlways, false},
    {&P::resolutionX, kSize, false},
    {&P::resolutionY, kSize, false},
    {&P::toBanner, kOut, false},
    {&P::toFlip, kOut, true},
    {&P::toColumns, kOut, true},
    {&P::toRows, kOut, true},
    {&P::toWidth, kOut, true},
    {&P::toHeight, kOut, true},
    {&P::frameFuzzy, kAlways, false},
    {&P::frameFuzzyWidth, kAlways, false},
    {&P::frameGlowWidth, kAlways, false},
    {&P::frameInner, kAlways, false},
    {&P::frameNeonWidth, kAlways, false},
    {&P::frameOuter, kAlways, false},
    {&P::framePattern, kAlways, false},
    {&P::framePatternWidth, kAlways, false},
    {&P::frameRoundCorner, kAlways, false},
    {&P::frameType, kAlways, false},
    {&P::frameUp, kAlways, false},
    {&P::frameWidth, kAlways, false},
    {&P::borderFuzzy, kAlways, false},
    {&P::borderFuzzyWidth, kAlways, false},
    {&P::borderGlowWidth, kAlways, false},
    {&P::borderInner, kAlways, false},
    {&P::borderNeonWidth, kAlways, false},
    {&P::borderOuter, kAlways, false},
    {&P::borderPattern, kAlways, false},
    {&P::borderPatternWidth, kAlways, false},
    {&P::borderRoundCorner, kAlways, false},
    {&P::borderType, kAlways, false},
    {&P::borderUp, kAlways, false},
    {&P::borderWidth, kAlways, false},
    {&P::pictureX, kSize, false},
    {&P::pictureY, kSize, false},
    {&P::toPlayer, kOut, false},
    {&P::shadowOpacity, kAlways, false},
    {&P::shadowSize, kAlways, false},
    {&P::shadowX, kAlways, false},
    {&P::shadowY, kAlways, false},
    {&P::toType, kOut, false},
    {&P::layoutType, kAlways, false},
    {&P::photoCount, kNever, false},
    {&P::limitNumber, kReq, false},
    {&P::limitSize, kReq, false},
    {&P::limitUnit, kReq, false},
    {&P::toIEffect, kOut, false},
    {&P::toColor, kOut, false},
    {&P::picturePos, kSize, false},
    {&P::pictureIX, kSize, false},
    {&P::pictureIY, kSize, false},
    {&P::toShortcut, kOut, false},
    {&P::toDesktop, kOut, false},
};
static_assert(std::size(kTexts) == 10);
static_assert(std::size(kInts) == 68);

void putInt(std::string& out, std::int32_t value)
{
    auto v = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

bool putText(std::string& out, const std::string& text)
{
    if (text.size() >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        return false;
    putInt(out, static_cast<std::int32_t>(text.size() + 1));
    out.append(text);
    out.push_back('\0');
    return true;
}

// Reads forward through the bytes; every read is checked against what is left.
class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}

    bool readInt(std::int32_t& value)
    {
        if (bytes_.size() - pos_ < 4)
            return false;
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes_[pos_ + i])) << (8 * i);
        pos_ += 4;
        value = static_cast<std::int32_t>(v);
        return true;
    }

    // The stored bytes up to the first NUL; `text` null passes over them.
    bool readText(std::string* text)
    {
        std::int32_t length = 0;
        if (!readInt(length) || length < 0 || static_cast<std::size_t>(length) > bytes_.size() - pos_)
            return false;
        std::string_view stored = bytes_.substr(pos_, static_cast<std::size_t>(length));
        pos_ += stored.size();
        if (text)
            *text = std::string(stored.substr(0, stored.find('\0')));
        return true;
    }

    bool atEnd() const { return pos_ >= bytes_.size(); }

    bool readVersion(std::string_view& version)
    {
        if (bytes_.size() < kVersionBytes)
            return false;
        version = bytes_.substr(0, kVersionBytes);
        pos_ = kVersionBytes;
        return true;
    }

private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
};

// A path as the trailing records keep it: its length, '|' and the path. A file name may hold any
// separator, so the path is counted rather than ended.
std::string countedPath(const std::string& path)
{
    return std::to_string(path.size()) + '|' + path;
}

// Reads a counted path starting at `from`; where the next entry starts, or npos when the entry
// is damaged (no length, or one that runs past the end).
std::size_t readCountedPath(const std::string& text, std::size_t from, std::string& path)
{
    const std::size_t lengthEnd = text.find('|', from);
    if (lengthEnd == std::string::npos)
        return std::string::npos;
    const std::string_view digits = std::string_view(text).substr(from, lengthEnd - from);
    std::size_t length = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), length);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()
        || length > text.size() - (lengthEnd + 1))
        return std::string::npos;
    path = text.substr(lengthEnd + 1, length);
    return lengthEnd + 1 + length;
}

// Whether the style form takes a value of this group from a file with this group word.
bool styleTakes(int group, std::int32_t groups)
{
    return group == kAlways || (group != kNever && (groups & group) != 0);
}

} // namespace

std::optional<std::string> EncodeProjectFile(const ProjectSettings& record, const std::string& name, bool style)
{
    std::string out(kVersion3);
    putInt(out, record.fileGroups);
    const std::string empty;
    for (std::size_t i = 0; i < std::size(kTexts); ++i) {
        const TextSlot& slot = kTexts[i];
        const std::string* text = nullptr;
        if (i == 0 && !style)
            text = &name;
        else if (style)
            text = slot.style ? &(record.*slot.style) : &empty;
        else
            text = &(record.*slot.project);
        if (!putText(out, *text))
            return std::nullopt;
    }
    for (const IntSlot& slot : kInts)
        putInt(out, record.*slot.field);
    // Only when there is something to keep, so a project without framed files is stored as before.
    if (!style && (!record.framedWith.empty() || !record.fixedFiles.empty() || record.projectType != 0)) {
        // Each entry is its fingerprint, '|' and the counted path.
        std::string framed;
        for (const auto& [path, fingerprint] : record.framedWith)
            framed += fingerprint + '|' + countedPath(path);
        if (!putText(out, framed))
            return std::nullopt;
        // The files fixed on Step 4 follow, each its path's length and the path; readers that
        // stop after the framed files pass over them.
        if (!record.fixedFiles.empty() || record.projectType != 0) {
            std::string fixed;
            for (const std::string& path : record.fixedFiles)
                fixed += countedPath(path);
            if (!putText(out, fixed))
                return std::nullopt;
        }
        // Then the project's type.
        if (record.projectType != 0)
            putInt(out, record.projectType);
    }
    return out;
}

bool DecodeProjectFile(std::string_view bytes, ProjectSettings& record, bool style)
{
    Reader reader(bytes);
    std::string_view version;
    if (!reader.readVersion(version) || (version != kVersion3 && version != kVersion2))
        return false;
    const bool version3 = version == kVersion3;
    std::int32_t groups = 0;
    if (!reader.readInt(groups))
        return false;
    for (const TextSlot& slot : kTexts) {
        std::string P::*field = style ? (styleTakes(slot.group, groups) ? slot.style : nullptr) : slot.project;
        if (!reader.readText(field ? &(record.*field) : nullptr))
            return false;
    }
    for (const IntSlot& slot : kInts) {
        if (slot.version3Only && !version3)
            continue;
        std::int32_t value = 0;
        if (!reader.readInt(value))
            return false;
        if (!style || styleTakes(slot.group, groups))
            record.*slot.field = value;
    }
    if (style || reader.atEnd())
        return true;
    std::string framed;
    if (!reader.readText(&framed))
        return false;
    // Entries of fingerprint, path length and path; a damaged entry ends the record there.
    record.framedWith.clear();
    for (std::size_t from = 0; from < framed.size();) {
        const std::size_t fingerprintEnd = framed.find('|', from);
        if (fingerprintEnd == std::string::npos)
            break;
        std::string path;
        const std::size_t next = readCountedPath(framed, fingerprintEnd + 1, path);
        if (next == std::string::npos)
            break;
        record.framedWith[std::move(path)] = framed.substr(from, fingerprintEnd - from);
        from = next;
    }
    if (reader.atEnd())
        return true;
    std::string fixed;
    if (!reader.readText(&fixed))
        return false;
    record.fixedFiles.clear();
    for (std::size_t from = 0; from < fixed.size();) {
        std::string path;
        from = readCountedPath(fixed, from, path);
        if (from == std::string::npos)
            break;
        record.fixedFiles.insert(std::move(path));
    }
    if (reader.atEnd())
        return true;
    std::int32_t type = 0;
    if (!reader.readInt(type))
        return false;
    record.projectType = type;
    return true;
}

} // namespace app
