// Save As of an engine document, and the save format's options asked before a write.
#include "engine/core/DibImage.h"
#include "engine/core/FileTypes.h"
#include "engine/core/Utilities.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/DocumentCommands.h"
#include "engine/document/ImageComment.h"
#include "engine/document/OptimizeSettings.h"
#include "engine/document/SaveFormats.h"
#include "engine/document/ServiceWindows.h"
#include "engine/res/resource.h"
#include "platform/profile.h"
#include "platform/saveformats.h"

#include <algorithm>
#include <filesystem>

namespace engine {

namespace {

// The TIFF compression codes of the options' choices: none, LZW, PackBits, Deflate, JPEG.
constexpr std::int32_t kTiffCompressionCodes[] = { 1, 5, 32773, 32946, 7 };

bool hasOptionsDialog(int format)
{
    return format == platform::kSaveGif || format == platform::kSaveJpeg || format == platform::kSaveTiff
        || format == platform::kSavePng;
}

void storeFileSize(CImageDoc& document, const std::string& path)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    document.fileSize = error ? 0 : static_cast<std::int32_t>(std::min<std::uintmax_t>(size, INT32_MAX));
}

} // namespace

SaveImageAnswer ServiceWindows::RunSaveImage(
    CImageDoc& document, const CDibImage& image, bool indexed, const std::string& prompt)
{
    (void)image, (void)indexed, (void)prompt;
    SaveImageAnswer answer;
    answer.ok = true;
    answer.matteColor = document.optimize->matteColor;
    answer.transparency = document.optimize->transparency;
    return answer;
}

bool CImageDoc::AskSaveOptions()
{
    const int format = GetEngineSettings().saveFormat;
    ServiceWindows* windows = GetServiceWindows();
    if (!windows || !hasOptionsDialog(format))
        return true;
    SaveOptionValues values;
    values.format = format;
    values.interlace = optimize->interlace != 0;
    values.progressive = optimize->progressive != 0;
    values.quality = optimize->quality;
    values.hasSound = WaveSound() != nullptr;
    values.saveSound = keepSound != 0;
    values.comment = ReadImageComment(*this);
    // The compression is never taken from the last save: each TIFF save starts on "None".
    values.compressionIndex = 0;
    if (!windows->RunSaveOptionsDialog(values))
        return false;
    switch (format) {
    case platform::kSaveGif:
    case platform::kSavePng:
        optimize->interlace = values.interlace ? 1 : 0;
        break;
    case platform::kSaveJpeg:
        optimize->progressive = values.progressive ? 1 : 0;
        optimize->quality = std::clamp(values.quality, 0, 100);
        if (values.hasSound)
            keepSound = values.saveSound ? 1 : 0;
        break;
    case platform::kSaveTiff:
        tiffCompression = kTiffCompressionCodes[std::clamp(values.compressionIndex, 0, 4)];
        break;
    default:
        break;
    }
    if (format != platform::kSavePng)
        StoreImageComment(*this, values.comment);
    return true;
}

bool OnFileSaveAs(CImageDoc& document)
{
    // In the optimize view Save As is the optimized export's own.
    if (document.viewMode == kViewOptimize)
        return document.SaveOptimizedImage();
    if (document.viewMode != kViewEdit)
        return false;
    ServiceWindows* windows = GetServiceWindows();
    if (!windows)
        return false;
    SaveFileRequest request;
    request.title = LoadResCString(res::IDS_SAVE_MAP_AS);
    request.filter = LoadResCString(res::IDS_SAVE_AS_FILTERS);
    // A picture not yet on disk (File > New names it "Untitled" in the working folder) has no
    // folder of its own: only its name is offered, in the stored folder.
    const std::string current = document.GetPathName();
    std::error_code missing;
    request.startName
        = std::filesystem::exists(current, missing) ? current : std::filesystem::path(current).filename().string();
    request.folder = platform::GetProfileString("save", "original folder");
    int entry = SaveAsFilterFromFileType(document.fileType, document.GetPathName()) + 1;
    const std::optional<std::string> chosen = windows->ChooseSaveImageAs(request, entry);
    if (!chosen)
        return false;
    platform::WriteProfileString("save", "original folder", std::filesystem::path(*chosen).parent_path().string());
    int format = SaveFormatFromSaveAsFilter(entry);
    // A name typed with the extension of another type this list writes is saved in that type, not
    // in the chosen one: the picture is opened again by its name, and a GIF name over Bitmap bytes
    // would not open. Names of other extensions keep the chosen type.
    const ImageFileType named = FindImageFileType(*chosen);
    const bool namedWritable = named == kFileTypeOwn || SaveFormatFromFileType(named, *chosen) != kSaveFormatNone;
    if (entry == 1 || format == kSaveFormatNone || (namedWritable && named != FileTypeFromSaveFormat(format)))
        format = SaveFormatFromFileType(named, *chosen);
    GetEngineSettings().saveFormat = format;
    const std::string path = EnsureSaveExtension(*chosen, format);
    if (format == kSaveFormatNone) {
        document.fileType = kFileTypeOwn;
        return document.OnSaveDocument(path);
    }
    if (!document.SaveWithPreparation(SaveCapabilities(format, document.bitsPerPixel), path, true))
        return false;
    if (const ImageFileType type = FileTypeFromSaveFormat(format))
        document.fileType = type;
    if (format == platform::kSaveGif && document.bitsPerPixel < 24)
        document.bitsPerPixel = 8;
    document.SetPathName(path);
    document.SetModifiedFlag(false);
    storeFileSize(document, path);
    return true;
}

} // namespace engine
