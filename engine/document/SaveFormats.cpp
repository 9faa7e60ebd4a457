// The tables between document file types, save formats and the Save As filter list.
#include "engine/document/SaveFormats.h"

#include "engine/core/Utilities.h"
#include "platform/strings.h"

namespace engine {

namespace {

// A Bitmap document keeps the variant its extension names.
int bitmapVariant(const std::string& path)
{
    const std::string extension = GetFileExtension(path);
    if (platform::EqualsIgnoreCase(extension, "dib"))
        return 1;
    if (platform::EqualsIgnoreCase(extension, "rle"))
        return 2;
    return 0;
}

} // namespace

namespace {

// One row per file type with a writer (and the own format): its save format and its Save As
// filter entry (from 0). Bitmap rows move on by their variant.
struct FormatRow {
    ImageFileType type;
    int format;
    int filter;
};
constexpr FormatRow kFormatRows[] = {
    { kFileTypeOwn, kSaveFormatNone, 0 },
    { 201, 0, 1 },
    { 202, 3, 9 },
    { 203, 4, 4 },
    { 205, 5, 5 },
    { 207, 6, 6 },
    { 208, 7, 7 },
    { 209, 10, 8 },
};
constexpr int kFilterOther = 10;

const FormatRow* rowOfType(ImageFileType type)
{
    for (const FormatRow& row : kFormatRows)
        if (row.type == type)
            return &row;
    return nullptr;
}

} // namespace

int SaveFormatFromFileType(ImageFileType type, const std::string& path)
{
    const FormatRow* row = rowOfType(type);
    if (!row)
        return kSaveFormatNone;
    return type == 201 ? bitmapVariant(path) : row->format;
}

int SaveAsFilterFromFileType(ImageFileType type, const std::string& path)
{
    const FormatRow* row = rowOfType(type);
    if (!row)
        return kFilterOther;
    return row->filter + (type == 201 ? bitmapVariant(path) : 0);
}

ImageFileType FileTypeFromSaveFormat(int format)
{
    if (format == 1 || format == 2)
        return 201;
    for (const FormatRow& row : kFormatRows)
        if (row.format == format && row.type != kFileTypeOwn)
            return row.type;
    return 0;
}

int SaveFormatFromSaveAsFilter(int entry)
{
    // The own format and the three Bitmap entries all save as a Bitmap.
    if (entry >= 1 && entry <= 4)
        return 0;
    for (const FormatRow& row : kFormatRows)
        if (row.filter == entry - 1)
            return row.format;
    return kSaveFormatNone;
}

int SaveCapabilities(int format, int bitsPerPixel)
{
    const bool indexed = bitsPerPixel < 9;
    switch (format) {
    case 0:
    case 1:
    case 2:
    case 5:
    case 6:
        return indexed ? kSaveIndexed : kSaveTrueColour;
    case 3:
        return kSaveIndexed | kSaveTransparency;
    case 4:
        return kSaveTrueColour;
    case 7:
    case 10:
        return indexed ? kSaveIndexed | kSaveTransparency : kSaveTrueColour | kSaveTransparency;
    default:
        return kSaveTrueColour;
    }
}

std::string EnsureSaveExtension(const std::string& path, int format)
{
    // "name." has no extension yet: it only gets the extension after its dot.
    if (!GetFileExtension(path).empty())
        return path;
    const char* extension = format == 0 ? "bmp"
        : format == 3                   ? "gif"
        : format == 4                   ? "jpg"
        : format == 5                   ? "pcx"
        : format == 6                   ? "tga"
        : format == 7                   ? "tif"
        : format == 10                  ? "png"
                                        : "vka";
    std::string result = path;
    if (result.empty() || result.back() != '.')
        result += '.';
    return result + extension;
}

} // namespace engine
