// The document's convert-and-optimize settings.
#include "engine/document/OptimizeSettings.h"

#include "engine/core/DibImage.h"
#include "engine/core/ProfileValues.h"
#include "engine/core/Utilities.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/DocumentFile.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/profile.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>

namespace engine {

namespace {

// The longest path or naming mask a script may carry.
constexpr std::uint32_t kScriptStringLimit = 4096;
// The largest script that can be valid: the fixed fields, one palette record and two strings of
// the longest length. ReadScript compares the file's size with it before loading anything, and
// TakeScriptBytes checks it again for bytes that come from elsewhere.
constexpr std::size_t kScriptLimit
    = kOptimizeScriptFixedBytes + platform::kPaletteBlockBytes + 2 * std::size_t { kScriptStringLimit };
constexpr std::int32_t kColorCountChoices = 8; // "Auto", then 2^1 .. 2^8 colours
constexpr std::int32_t kAddColorsLast = 3;

constexpr std::int32_t kOptimizeDefaultFormat = kOptimizePng;
inline constexpr const char* kOptimizeDefaultMask = "%f (%n)";

// Bytes of a palette record holding its entries (the header and count entries).
std::size_t paletteBytes(const platform::LOGPALETTE& palette)
{
    // The count comes from the record itself, so it is capped at the 256 entries that the copy may
    // touch. With 16 entries of 4 bytes after the 4-byte header, the result is 68.
    unsigned count = std::min<unsigned>(palette.palNumEntries, 256);
    return offsetof(platform::LOGPALETTE, palPalEntry) + count * sizeof(platform::PALETTEENTRY);
}

// Choice 4 gives 1 << 4 = 16 colours and choice 8 gives 256. Choice 0 ("Auto") and values outside
// the list give 256 as well; TakeColorCountOfChoice treats 0 separately, by the colours in use.
std::int32_t colorCountOfChoice(std::int32_t choice)
{
    return choice > 0 && choice <= kColorCountChoices ? (1 << choice) : 256;
}

// Writes the low byte first whatever the machine's byte order, so that ScriptReader::number reads
// it back anywhere: 1032 (0x408) becomes the bytes 08 04 00 00. The unsigned copy keeps the shifts
// well defined for negative values such as a matte colour of -1.
void putInt(std::string& out, std::int32_t value)
{
    auto u = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
}

// Reads the script's fields in order; every read is checked against the bytes that are there.
class ScriptReader {
public:
    // Only a reference to the bytes is kept, so the string must outlive the reader.
    explicit ScriptReader(const std::string& bytes)
        : bytes_(bytes)
    {
    }
    bool number(std::int32_t& value)
    {
        // The position moves only after a successful check, so it never passes the end and this
        // subtraction cannot wrap. Adding a length to the position instead could overflow for a
        // huge length.
        if (bytes_.size() - at_ < 4)
            return false;
        std::uint32_t u = 0;
        // Each byte goes through unsigned char first; a plain char of 0x80 or more could be
        // sign-extended and set all the higher bits.
        for (int i = 0; i < 4; ++i)
            u |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes_[at_ + i])) << (8 * i);
        at_ += 4;
        value = static_cast<std::int32_t>(u);
        return true;
    }
    bool block(std::size_t length, std::string& out)
    {
        if (bytes_.size() - at_ < length)
            return false;
        out.assign(bytes_, at_, length);
        at_ += length;
        return true;
    }
    // A string is its length and then its bytes, without a terminator. The sign is tested before
    // the cast to unsigned, and an embedded NUL is refused because the text would end early
    // wherever it is used as a C string. Length 0 is valid and gives an empty string.
    bool text(std::string& out)
    {
        std::int32_t length = 0;
        if (!number(length) || length < 0 || static_cast<std::uint32_t>(length) > kScriptStringLimit)
            return false;
        return block(static_cast<std::size_t>(length), out) && out.find('\0') == std::string::npos;
    }
    bool atEnd() const { return at_ == bytes_.size(); }

private:
    const std::string& bytes_;
    std::size_t at_ = 0;
};

bool isFlag(std::int32_t value)
{
    return value == 0 || value == 1;
}

// The data of one undo record. The record owns "saved" and swaps its contents at every
// application; "target" is the live settings object, which the record does not own and which must
// still exist when the record is applied.
struct OptimizeSnapshot {
    OptimizeSettings* target;
    OptimizeSettings* saved;
};

} // namespace

// Lets the smart pointer that holds the custom palette release a block from AllocPaletteBlock
// through its matching function rather than through delete.
void PaletteBlockDeleter::operator()(platform::LOGPALETTE* block) const
{
    FreePaletteBlock(block);
}

OptimizeFormat OptimizeFormatFromFileType(ImageFileType type)
{
    switch (type) {
    case 203:
        return kOptimizeJpg;
    case 209:
        return kOptimizePng;
    case 202:
        return kOptimizeGif;
    case 201:
        return kOptimizeBmp;
    case 208:
        return kOptimizeTiff;
    case 205:
        return kOptimizePcx;
    case 207:
        return kOptimizeTga;
    default:
        return kOptimizeOwnKind;
    }
}

OptimizeSettings::OptimizeSettings(CImageDoc* owner)
    : document(owner)
{
}

// The copy belongs to the same document and gets its own palette block, so changing or destroying
// one object leaves the other's palette alone. Undo records, script reading and archive loading
// rely on this for their working copies.
OptimizeSettings::OptimizeSettings(const OptimizeSettings& other)
    : document(other.document)
{
    AssignSettings(other);
}

// Copies the setting values only. The owner document, the window, the dirty mark and the pending
// copy in beforeChange_ stay those of this object, which is why a snapshot can be put back into
// settings that are being edited.
void OptimizeSettings::AssignSettings(const OptimizeSettings& other)
{
    if (this == &other)
        return;
    quality = other.quality;
    colorCountChoice = other.colorCountChoice;
    paletteType = other.paletteType;
    indexMode = other.indexMode;
    format = other.format;
    transparency = other.transparency;
    interlace = other.interlace;
    optimized = other.optimized;
    addColors = other.addColors;
    dithering = other.dithering;
    progressive = other.progressive;
    namingMask = other.namingMask;
    matteColor = other.matteColor;
    colorsUsed = other.colorsUsed;
    paletteFile = other.paletteFile;
    colorCount = other.colorCount;
    bitDepth = other.bitDepth;
    // Dropped first, so that a source without a palette leaves none here either.
    customPalette.reset();
    if (other.customPalette)
        SetCustomPalette(*other.customPalette);
}

bool OptimizeSettings::SetCustomPalette(const platform::LOGPALETTE& palette)
{
    if (!customPalette) {
        customPalette.reset(AllocPaletteBlock());
        if (!customPalette)
            return false;
    }
    // A caller may pass the palette already held here; memcpy must not be given the same block as
    // source and destination.
    if (&palette != customPalette.get())
        std::memcpy(customPalette.get(), &palette, paletteBytes(palette));
    // The header was copied with its count unchanged, while at most 256 entries came along; the
    // stored count is brought into line with them.
    customPalette->palNumEntries = std::min<platform::WORD>(customPalette->palNumEntries, 256);
    return true;
}

void OptimizeSettings::SetSourceFormat(const platform::LOGPALETTE* palette, ImageFileType fileType,
    std::int32_t interlaceFlag, std::int32_t transparencyFlag, platform::COLORREF matte)
{
    // The profile goes first because it sets every field assigned below; loaded later, it would
    // overwrite what the source image says.
    LoadProfileSettings();
    if (palette) {
        paletteType = kPaletteCustom;
        SetCustomPalette(*palette);
    } else
        paletteType = kPaletteOptimized;
    transparency = transparencyFlag;
    interlace = interlaceFlag;
    matteColor = static_cast<std::int32_t>(matte);
    format = OptimizeFormatFromFileType(fileType);
    // For a JPEG source the interlace flag tells whether the file was progressive, so it sets that
    // option as well.
    if (fileType == 203)
        progressive = interlaceFlag;
    // Comes last because it depends on the format and may clear the transparency just taken, for
    // example for a BMP source.
    UpdateBitDepth();
}

void OptimizeSettings::LoadProfileSettings()
{
    const char* s = kOptimizeSection;
    quality = ReadProfileSize(s, "lossy", 75, 0, 100);
    colorCountChoice = ReadProfileChoice(s, "num color", 0, kColorCountChoices);
    paletteType = ReadProfileSize(s, "palette type", kPaletteOptimized, 0, std::numeric_limits<int>::max());
    indexMode = ReadProfileSwitch(s, "index", 0);
    format = ReadProfileChoice(s, "format", kOptimizeDefaultFormat, kOptimizeOwnKind);
    transparency = ReadProfileSwitch(s, "trans", 0);
    interlace = ReadProfileSwitch(s, "interlace", 0);
    optimized = ReadProfileSwitch(s, "optimized", 0);
    addColors = ReadProfileChoice(s, "force", 0, kAddColorsLast);
    dithering = ReadProfileSwitch(s, "dithering", 0);
    progressive = ReadProfileSwitch(s, "progressive", 0);
    namingMask = platform::GetProfileString(s, "mask", kOptimizeDefaultMask);
    // -1 (no matte colour) is kept as it was written; other values must be colours.
    matteColor = platform::GetProfileInt(s, "trans color", 0xFFFFFF) == -1
        ? -1
        : static_cast<std::int32_t>(ReadProfileColor(s, "trans color", 0xFFFFFF));
    // The colours actually used are not consulted here, so "Auto" counts as 256 until
    // TakeColorCountOfChoice runs.
    colorCount = colorCountOfChoice(colorCountChoice);
}

// The colour count and the bit depth are left out since they are derived from the other values.
// The custom palette and its file name are not written either, so they do not carry over through
// the profile.
void OptimizeSettings::SaveProfileSettings() const
{
    const char* s = kOptimizeSection;
    platform::WriteProfileInt(s, "index", indexMode);
    platform::WriteProfileInt(s, "format", format);
    platform::WriteProfileInt(s, "dithering", dithering);
    platform::WriteProfileInt(s, "palette type", paletteType);
    platform::WriteProfileInt(s, "num color", colorCountChoice);
    platform::WriteProfileInt(s, "force", addColors);
    platform::WriteProfileInt(s, "progressive", progressive);
    platform::WriteProfileInt(s, "interlace", interlace);
    platform::WriteProfileInt(s, "optimized", optimized);
    platform::WriteProfileInt(s, "lossy", quality);
    platform::WriteProfileInt(s, "trans color", matteColor);
    platform::WriteProfileInt(s, "trans", transparency);
    platform::WriteProfileString(s, "mask", namingMask);
}

void OptimizeSettings::TakeColorCountOfChoice()
{
    // "Auto" takes the number of colours in use, up to 256: 40 used colours give 40, and 5000 give
    // 256.
    colorCount = colorCountChoice == 0 ? std::min(colorsUsed, 256) : colorCountOfChoice(colorCountChoice);
}

// Derives the depth from the format, the index mode and the colour count, and clears options that
// the result cannot carry. Cleared options are not remembered: going to JPEG and back to PNG
// leaves transparency off. Call it after changing any of those inputs; it also refreshes an open
// window.
void OptimizeSettings::UpdateBitDepth()
{
    if (format == kOptimizeJpg) {
        bitDepth = 24;
        transparency = 0;
    } else {
        // Only PNG, GIF and TIFF keep transparency.
        if (format != kOptimizePng && format != kOptimizeGif && format != kOptimizeTiff)
            transparency = 0;
        // Without index mode the export is true colour. With it, the smallest depth that holds the
        // count is used: 2 colours take 1 bit, 3 to 16 take 4 bits, 17 and more take 8. A count
        // below 2 falls back to 8 bits.
        if (!indexMode)
            bitDepth = 24;
        else if (colorCount > 16)
            bitDepth = 8;
        else if (colorCount >= 3)
            bitDepth = 4;
        else if (colorCount == 2)
            bitDepth = 1;
        else
            bitDepth = 8;
    }
    // At 24 bits there is no reduction to a palette, hence nothing to dither.
    if (bitDepth == 24)
        dithering = 0;
    if (window)
        window->RefreshControls();
}

// ---- scripts ----

std::string OptimizeSettings::ScriptBytes() const
{
    std::string out;
    if (customPalette) {
        putInt(out, static_cast<std::int32_t>(platform::kPaletteBlockBytes));
        const auto* block = reinterpret_cast<const char*>(customPalette.get());
        out.append(block, platform::kPaletteBlockBytes);
    } else
        putInt(out, 0);
    putInt(out, static_cast<std::int32_t>(paletteFile.size()));
    out += paletteFile;
    putInt(out, static_cast<std::int32_t>(namingMask.size()));
    out += namingMask;
    // This order is the script's format: TakeScriptBytes reads the same twelve values in the same
    // sequence. Serialize uses a different order and adds the bit depth, so the two lists cannot
    // be exchanged.
    for (std::int32_t value : { addColors, quality, colorCountChoice, paletteType, dithering, indexMode, format,
             transparency, interlace, optimized, matteColor, progressive })
        putInt(out, value);
    return out;
}

// Everything is read into a copy and assigned only once the whole script has passed, so a refused
// script leaves the current settings untouched.
bool OptimizeSettings::TakeScriptBytes(const std::string& bytes)
{
    if (bytes.size() > kScriptLimit)
        return false;
    ScriptReader in(bytes);
    std::int32_t paletteLength = 0;
    std::string palette;
    if (!in.number(paletteLength))
        return false;
    // The block is the whole 1032-byte palette record or nothing.
    if (paletteLength != 0 && paletteLength != static_cast<std::int32_t>(platform::kPaletteBlockBytes))
        return false;
    if (!in.block(static_cast<std::size_t>(paletteLength), palette))
        return false;
    // A script without a palette leaves the custom palette as it is.
    OptimizeSettings read(*this);
    if (paletteLength && !read.takePaletteBlock(palette))
        return false;
    if (!in.text(read.paletteFile) || !in.text(read.namingMask))
        return false;
    for (std::int32_t* member :
        { &read.addColors, &read.quality, &read.colorCountChoice, &read.paletteType, &read.dithering, &read.indexMode,
            &read.format, &read.transparency, &read.interlace, &read.optimized, &read.matteColor, &read.progressive })
        if (!in.number(*member))
            return false;
    // Bytes left over after the last field also refuse the script, since they mean that it does
    // not have this layout.
    if (!in.atEnd() || !read.valuesSound())
        return false;
    // The export takes as many colours as the list shows for the choice read.
    read.TakeColorCountOfChoice();
    AssignSettings(read);
    // Runs on the live object after the assignment, because the script holds no bit depth and the
    // open window has to show the new values.
    UpdateBitDepth();
    return true;
}

// Copying into a zeroed local record, bounded by both sizes, allows the header to be examined
// without relying on the alignment of the string's bytes. A wrong length, version or entry count
// is refused before the custom palette is touched.
bool OptimizeSettings::takePaletteBlock(const std::string& block)
{
    platform::LOGPALETTE record {};
    std::memcpy(&record, block.data(), std::min(block.size(), sizeof record));
    if (block.size() != platform::kPaletteBlockBytes || record.palVersion != platform::kPaletteVersion
        || record.palNumEntries > 256)
        return false;
    return SetCustomPalette(record);
}

bool OptimizeSettings::valuesSound() const
{
    // A format of -1 passes too; the export treats a value outside its format table as the
    // document's own kind. The bit depth is not tested here, so Serialize checks it itself.
    return addColors >= 0 && addColors <= kAddColorsLast && quality >= 0 && quality <= 100 && colorCountChoice >= 0
        && colorCountChoice <= kColorCountChoices && paletteType >= 0 && format >= -1 && format <= kOptimizeOwnKind
        && isFlag(dithering) && isFlag(indexMode) && isFlag(transparency) && isFlag(interlace) && isFlag(optimized)
        && isFlag(progressive) && (matteColor == -1 || (matteColor >= 0 && matteColor <= 0xFFFFFF));
}

void OptimizeSettings::Serialize(platform::CArchive& ar)
{
    if (ar.IsStoring()) {
        for (std::int32_t value : { quality, colorCountChoice, paletteType, indexMode, format, transparency, interlace,
                 progressive, matteColor, optimized, addColors, dithering, bitDepth })
            ar << value;
        if (customPalette) {
            ar << static_cast<std::int32_t>(platform::kPaletteBlockBytes);
            ar.Write(customPalette.get(), platform::kPaletteBlockBytes);
        } else
            ar << std::int32_t { 0 };
        ar.WriteString(paletteFile);
        ar.WriteString(namingMask);
        return;
    }
    auto refuse = [](const char* why) { throw platform::ArchiveException(platform::ArchiveException::badCount, why); };
    OptimizeSettings read(*this);
    // Unlike a script, a document without a palette block means that there is no custom palette,
    // so the one copied from the current settings must not survive.
    read.customPalette.reset();
    // Must match the order of the storing branch above, value for value.
    for (std::int32_t* member : { &read.quality, &read.colorCountChoice, &read.paletteType, &read.indexMode,
             &read.format, &read.transparency, &read.interlace, &read.progressive, &read.matteColor, &read.optimized,
             &read.addColors, &read.dithering, &read.bitDepth })
        ar >> *member;
    std::int32_t paletteLength = 0;
    ar >> paletteLength;
    // The block is a palette record of a fixed size: any other length is a file of another kind.
    if (paletteLength != 0 && paletteLength != static_cast<std::int32_t>(platform::kPaletteBlockBytes))
        throw DocumentFileError("optimize settings: palette block of a wrong size");
    if (paletteLength) {
        std::string block(platform::kPaletteBlockBytes, '\0');
        if (ar.Read(block.data(), block.size()) != block.size())
            throw DocumentFileError("optimize settings: palette cut short");
        if (!read.takePaletteBlock(block))
            refuse("optimize settings: not a palette record");
    }
    read.paletteFile = ar.ReadString();
    read.namingMask = ar.ReadString();
    const int depth = read.bitDepth;
    if (!read.valuesSound() || (depth != 1 && depth != 4 && depth != 8 && depth != 24))
        refuse("optimize settings: values out of range");
    // The colour count is not in the archive and is worked out again from the choice. The stored
    // bit depth is kept as read, as UpdateBitDepth is not called on this path.
    read.TakeColorCountOfChoice();
    AssignSettings(read);
}

bool OptimizeSettings::WriteScript(const std::string& path) const
{
    if (!platform::WriteFileReplacing(path, ScriptBytes())) {
        platform::MessageBox("Unable to open file for writing");
        return false;
    }
    return true;
}

bool OptimizeSettings::ReadScript(const std::string& path)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    std::optional<std::string> bytes;
    // An oversized file is never loaded. It leaves "bytes" empty without an error, so it gets the
    // "Error during reading" message below, while a file that cannot be opened gets the first one.
    if (!error && size <= kScriptLimit)
        bytes = platform::ReadFileBytes(path);
    if (error || (size <= kScriptLimit && !bytes)) {
        platform::MessageBox("Unable to open file for reading");
        return false;
    }
    if (!bytes || !TakeScriptBytes(*bytes)) {
        platform::MessageBox("Error during reading");
        return false;
    }
    return true;
}

// ---- undo ----

void OptimizeSettings::PushUndoSnapshot(unsigned textId)
{
    // Records the values as they stand now, so it has to be called before they are changed.
    pushSnapshotOf(textId, *this);
}

void OptimizeSettings::BeginChange()
{
    // Only the first call of a series takes the copy; later ones keep it, so that a single undo
    // step goes back to the state before the whole series.
    if (!beforeChange_)
        beforeChange_ = std::make_unique<OptimizeSettings>(*this);
}

void OptimizeSettings::CommitChange(unsigned textId)
{
    // The record gets the state from before the change. If BeginChange was not called there is no
    // such copy, and the current values are recorded instead. Without the dirty mark no undo step
    // is added.
    if (dirty)
        pushSnapshotOf(textId, beforeChange_ ? *beforeChange_ : *this);
    dirty = 0;
    beforeChange_.reset();
}

void OptimizeSettings::ForgetChange()
{
    dirty = 0;
    beforeChange_.reset();
}

// Puts back the values that BeginChange kept, then ends the change without an undo step. With no
// copy held, the values stay as they are.
void OptimizeSettings::RevertChange()
{
    if (beforeChange_)
        AssignSettings(*beforeChange_);
    ForgetChange();
}

void OptimizeSettings::pushSnapshotOf(unsigned textId, const OptimizeSettings& saved)
{
    // Settings without a document have no undo list to go to.
    if (!document)
        return;
    auto* snapshot = new OptimizeSnapshot { this, new OptimizeSettings(saved) };
    document->AddUndo(
        textId, snapshot, 0, kUndoKindOptimize, 0, 1,
        [](CImageDoc*, int, int, void* data) {
            // Swaps: the settings of now go into the record, so that the next application
            // (redo after undo, or undo after redo) brings them back.
            auto* s = static_cast<OptimizeSnapshot*>(data);
            // The current values must be copied before the saved ones overwrite them. If the
            // record holds A and the settings are B, undo puts A in place and keeps B, and redo
            // then does the reverse.
            auto* now = new OptimizeSettings(*s->target);
            s->target->AssignSettings(*s->saved);
            // The settings put back are where any next change starts; the changes not yet
            // committed went into the record, so Close has nothing of them left to drop.
            s->target->beforeChange_.reset();
            s->target->dirty = 0;
            if (s->target->window)
                s->target->window->SettingsReplaced();
            delete s->saved;
            s->saved = now;
            return 1;
        },
        [](int, int, void* data) {
            // Runs when the record is discarded: it frees the saved copy and the record itself,
            // but not the live settings they refer to.
            auto* s = static_cast<OptimizeSnapshot*>(data);
            delete s->saved;
            delete s;
        });
}

// ---- palettes ----

void AddMatteColorToPalette(CImageDoc* document, platform::COLORREF matte, int count, platform::LOGPALETTE* palette)
{
    if (!palette)
        return;
    // -1 stands for no matte colour; white is used in its place.
    if (matte == static_cast<platform::COLORREF>(-1))
        matte = 0xFFFFFF;
    count = std::min(count, 256);
    const int n = std::min<int>(palette->palNumEntries, 256);
    const auto r = platform::GetRValue(matte), g = platform::GetGValue(matte), b = platform::GetBValue(matte);
    bool present = false;
    for (int i = 0; i < n && !present; ++i) {
        const platform::PALETTEENTRY& e = palette->palPalEntry[i];
        present = e.peRed == r && e.peGreen == g && e.peBlue == b;
    }
    // With a limit of 16 and 10 entries, a missing matte colour becomes entry 10, the count rises
    // to 11, and up to 5 blended colours are requested. If the matte is already there, all 6 free
    // places go to blends. Without a document or an active image only the matte is added.
    if (n < count) {
        if (!present) {
            palette->palPalEntry[n] = { r, g, b, 0 };
            palette->palNumEntries = static_cast<platform::WORD>(n + 1);
        }
        CDibImage* image = document ? document->GetActiveImage() : nullptr;
        if (image && palette->palNumEntries < count)
            image->AddBlendedColorsToPalette(matte, palette, count - palette->palNumEntries);
    } else if (!present && n > 0)
        palette->palPalEntry[n - 1] = { r, g, b, 0 };
}

} // namespace engine
