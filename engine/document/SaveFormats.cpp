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

int SaveFormatFromFileType(ImageFileType type, const std::string& path)
{
    switch (type) {
    case 201: return bitmapVariant(path);
    case 202: return 3;
    case 203: return 4;
    case 205: return 5;
    case 207: return 6;
    case 208: return 7;
    case 209: return 10;
    default: return kSaveFormatNone; // the own format, and types without a writer
    }
}

int SaveAsFilterFromFileType(ImageFileType type, const std::string& path)
{
    switch (type) {
    case kFileTypeOwn: return 0;
    case 201: return 1 + bitmapVariant(path);
    case 202: return 9;
    case 203: return 4;
    case 205: return 5;
    case 207: return 6;
    case 208: return 7;
    case 209: return 8;
    default: return 10;
    }
}

ImageFileType FileTypeFromSaveFormat(int format)
{
    switch (format) {
    case 0:
    case 1:
    case 2: return 201;
    case 3: return 202;
    case 4: return 203;
    case 5: return 205;
    case 6: return 207;
    case 7: return 208;
    case 10: return 209;
    default: return 0;
    }
}

int SaveFormatFromSaveAsFilter(int entry)
{
    switch (entry) {
    case 1:
    case 2:
    case 3:
    case 4: return 0;
    case 5: return 4;
    case 6: return 5;
    case 7: return 6;
    case 8: return 7;
    case 9: return 10;
    case 10: return 3;
    default: return kSaveFormatNone;
    }
}

int SaveCapabilities(int format, int bitsPerPixel)
{
    const bool indexed = bitsPerPixel < 9;
    switch (format) {
    case 0:
    case 1:
    case 2:
    case 5:
    case 6: return indexed ? kSaveIndexed : kSaveTrueColour;
    case 3: return kSaveIndexed | kSaveTransparency;
    case 4: return kSaveTrueColour;
    case 7:
    case 10: return indexed ? kSaveIndexed | kSaveTransparency : kSaveTrueColour | kSaveTransparency;
    default: return kSaveTrueColour;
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
