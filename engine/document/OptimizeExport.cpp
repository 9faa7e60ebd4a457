// The document's optimized export: the save options it sets, the export itself, "Save Optimized
// As" with its proposed name, the browser preview in a private folder, and the colour table and
// master palette commands.
#include "engine/document/OptimizeExport.h"

#include "engine/core/DibImage.h"
#include "engine/core/MasterPalette.h"
#include "engine/core/SaveImage.h"
#include "engine/core/Utilities.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/OptimizeSettings.h"
#include "engine/document/SaveFormats.h"
#include "engine/document/ServiceWindows.h"
#include "engine/res/resource.h"
#include "platform/files.h"
#include "platform/jpeg.h"
#include "platform/msgbox.h"
#include "platform/profile.h"
#include "platform/strings.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>

namespace engine {

namespace {

constexpr const char* kSaveSection = "save";
constexpr const char* kExportFolderKey = "optimized folder";
constexpr const char* kDefaultMask = "%f (%n)";

// The preview folders of the open documents, so that the engine's exit removes what a document
// left behind.
std::mutex previewFoldersLock;
std::set<std::string>& previewFolders()
{
    static std::set<std::string> folders;
    return folders;
}

// A fresh folder of this user's alone (mode 0700) inside the engine's temporary work folder, one
// per document so that two documents of the same title do not share a preview; empty when none
// can be made.
std::string makePrivateFolder()
{
    const std::string work = GetTempWorkFolder();
    if (work.empty())
        return {};
    std::string pattern = JoinPath(work, "preview-XXXXXX");
    if (pattern.empty() || !::mkdtemp(pattern.data()))
        return {};
    return pattern;
}

void removeFolder(const std::string& folder)
{
    std::error_code error;
    std::filesystem::remove_all(folder, error);
}

// The save format code of an output format; the document's own kind for any other value, its
// engine format written as PNG.
int saveFormatOfOutput(int format, const CImageDoc& document, const std::string& path)
{
    static constexpr int kCodes[] = { kSaveJpeg, kSavePng, kSaveGif, kSaveBmp, kSaveTiff, kSavePcx, kSaveTga };
    if (format >= 0 && format < static_cast<int>(std::size(kCodes)))
        return kCodes[format];
    const int own = SaveFormatFromFileType(document.fileType, path);
    return own == kSaveFormatNone ? kSavePng : own;
}

} // namespace

std::string OptimizeOutputExtension(int format, const std::string& documentPath)
{
    static constexpr const char* kExtensions[] = { ".jpg", ".png", ".gif", ".bmp", ".tif", ".pcx", ".tga" };
    if (format >= 0 && format < static_cast<int>(std::size(kExtensions)))
        return kExtensions[format];
    const std::string extension = GetFileExtension(documentPath);
    // The engine's own layered file is exported as PNG.
    if (platform::EqualsIgnoreCase(extension, "vka"))
        return ".png";
    return extension.empty() ? std::string() : "." + extension;
}

void RemoveAllPreviewFolders()
{
    std::set<std::string> folders;
    {
        std::lock_guard<std::mutex> guard(previewFoldersLock);
        folders.swap(previewFolders());
    }
    for (const std::string& folder : folders)
        removeFolder(folder);
}

// ---- the settings as others read them ----

int CImageDoc::GetOptimizeColorDepth() const
{
    return optimize->bitDepth;
}
bool CImageDoc::GetOptimizeTransparency() const
{
    return optimize->transparency != 0;
}
int CImageDoc::GetOptimizePaletteType() const
{
    return optimize->paletteType;
}
bool CImageDoc::GetOptimizeDithering() const
{
    return optimize->dithering != 0;
}
int CImageDoc::GetOptimizeQuality() const
{
    return optimize->quality;
}
bool CImageDoc::GetOptimizeProgressive() const
{
    return optimize->progressive != 0;
}
bool CImageDoc::IsOptimizeJpeg() const
{
    return optimize->format == kOptimizeJpg;
}

// ---- the export ----

void CImageDoc::PrepareOptimizeSave(const std::string& path)
{
    EngineSettings& settings = GetEngineSettings();
    const OptimizeSettings& o = *optimize;
    // By the format written, so that the document's own kind gets its format's options too.
    settings.saveFormat = saveFormatOfOutput(o.format, *this, path);
    if (settings.saveFormat == kSaveJpeg) {
        settings.progressive = o.progressive;
        settings.optimizedJpeg = o.optimized;
        settings.resolution = o.quality; // the block carries a JPEG save's quality there
    } else if (settings.saveFormat == kSavePng || settings.saveFormat == kSaveGif || settings.saveFormat == kSaveTiff) {
        settings.transparencyFlag = o.transparency;
        settings.transparentColor = static_cast<std::int32_t>(GetTransparentColor());
    }
    settings.targetColorDepth = static_cast<std::int16_t>(o.bitDepth);
    // The export is written uncompressed at that depth, through the export's own path.
    settings.targetCompression = 0;
    settings.exportSaveSwitch = 1;
}

platform::HGLOBAL CImageDoc::SaveOptimized(const std::string& path, bool preview)
{
    PrepareOptimizeSave(path);
    // The export's switch marks this save alone: the document's own saves that follow keep
    // their own options.
    struct EndOfExport {
        ~EndOfExport() { GetEngineSettings().exportSaveSwitch = 0; }
    } endOfExport;
    const OptimizeSettings& o = *optimize;
    // A true-colour export uses no palette, so a palette that cannot be made does not stop it.
    if (o.format != kOptimizeJpg && o.bitDepth <= 8 && !BuildPaletteByType(o.paletteType))
        return nullptr;
    CDibImage* image = GetActiveImage();
    if (!image || !image->dib) {
        // Nothing to write: the user who asked for the file is told it was not written.
        if (!preview)
            platform::MessageBox(LoadResCString(res::IDS_SAVE_FAILED), {}, platform::MB_ICONERROR);
        return nullptr;
    }
    image->document = this;
    if (!preview && !AskSaveOptions())
        return nullptr;
    const int format = GetEngineSettings().saveFormat;
    platform::HGLOBAL converted = nullptr;
    if (!image->SaveOptimized(path, format, o.dithering, kPaletteCustom, 1, o.addColors, &converted)) {
        platform::MessageBox(LoadResCString(res::IDS_SAVE_FAILED), {}, platform::MB_ICONERROR);
        return nullptr;
    }
    if (preview && converted) {
        // The view shows what the file holds: a JPEG's own decode, the converted picture of
        // the lossless formats.
        platform::HGLOBAL shown
            = format == kSaveJpeg ? platform::DecodeJpegFile(path, nullptr, nullptr) : DuplicateDib(converted);
        if (ServiceWindows* windows = GetServiceWindows(); windows && shown)
            windows->ShowOptimizedPicture(*this, shown, o.transparency != 0);
        else
            platform::GlobalFree(shown);
    }
    return converted;
}

bool CImageDoc::OnSaveOptimized()
{
    if (optimizedPath.empty())
        return false;
    platform::HGLOBAL converted = SaveOptimized(optimizedPath, false);
    if (!converted)
        return false;
    platform::GlobalFree(converted);
    optimizedFileSize = QueryFileSize(optimizedPath);
    return true;
}

bool CImageDoc::SaveOptimizedImage()
{
    ServiceWindows* windows = GetServiceWindows();
    if (!windows)
        return false;
    // The document's mask is the profile's unless a script or the document file brought another.
    const std::string mask = optimize->namingMask.empty()
        ? platform::GetProfileString(kOptimizeSection, "mask", kDefaultMask)
        : optimize->namingMask;
    const std::string exportFolder = platform::GetProfileString(kSaveSection, kExportFolderKey, "");
    std::string base = GetPathName();
    if (base.empty())
        base = imagePath;
    if (base.empty())
        base = LoadResCString(res::IDS_UNTITLED);
    const std::string extension = OptimizeOutputExtension(optimize->format, base);
    const std::string stem = base.substr(0, FindExtensionPos(base));
    std::string name = stem.substr(FindFileNamePos(stem)) + extension;
    if (!IsSafeChildName(name))
        name = LoadResCString(res::IDS_UNTITLED) + extension;
    // The name is proposed in the folder the dialog opens on, so its counter looks there; the
    // mask (which may come from a script file) only ever names a file in that folder.
    const std::string folder = exportFolder.empty() ? GetFolderOfPath(stem) : exportFolder;
    const std::string made = BuildOutputFileName(JoinPath(folder, name), mask, optimize->format);
    std::string startName = made.substr(FindFileNamePos(made));
    if (made.empty() || GetFolderOfPath(made) != GetFolderOfPath(JoinPath(folder, name)) || !IsSafeChildName(startName))
        startName = name;

    SaveFileRequest request;
    request.title = LoadResCString(res::IDS_SAVE_OPTIMIZED_AS_TITLE);
    request.filter = LoadResCString(res::IDS_ALL_FILES_FILTER);
    request.startName = startName;
    request.folder = folder;
    request.preview = true;
    const std::optional<std::string> chosen = windows->ChooseSaveFile(request);
    if (!chosen || chosen->empty())
        return false;
    optimizedPath = *chosen;
    platform::WriteProfileString(kSaveSection, kExportFolderKey, GetFolderOfPath(optimizedPath));
    if (platform::HGLOBAL converted = SaveOptimized(optimizedPath, false)) {
        platform::GlobalFree(converted);
        optimizedFileSize = QueryFileSize(optimizedPath);
        SetPathName(optimizedPath);
    }
    return true;
}

std::string CImageDoc::SaveOptimizedPreviewFile(bool preview)
{
    if (previewFolder.empty()) {
        previewFolder = makePrivateFolder();
        if (previewFolder.empty())
            return {};
        std::lock_guard<std::mutex> guard(previewFoldersLock);
        previewFolders().insert(previewFolder);
    }
    const std::string source = viewMode == kViewEdit || imagePath.empty() ? GetPathName() : imagePath;
    std::string title = GetFileTitleOnly(source);
    if (title.empty())
        title = LoadResCString(res::IDS_UNTITLED);
    const std::string path = JoinPath(previewFolder, title + OptimizeOutputExtension(optimize->format, source));
    if (path.empty())
        return {};
    platform::HGLOBAL converted = SaveOptimized(path, preview);
    if (!converted)
        return {};
    platform::GlobalFree(converted);
    ::chmod(path.c_str(), S_IRUSR | S_IWUSR);
    return path;
}

void CImageDoc::RemovePreviewFiles()
{
    if (previewFolder.empty())
        return;
    {
        std::lock_guard<std::mutex> guard(previewFoldersLock);
        previewFolders().erase(previewFolder);
    }
    removeFolder(previewFolder);
    previewFolder.clear();
}

void CImageDoc::OnPreviewInBrowser()
{
    OnOptimizeMode();
    const std::string path = SaveOptimizedPreviewFile(true);
    // The path goes to the desktop's opener as one argument; no shell reads it.
    if (!path.empty())
        OpenFileWithShell(path);
}

// ---- palettes ----

bool CImageDoc::ShowColorTableByType()
{
    if (!BuildPaletteByType(optimize->paletteType))
        return false;
    if (ServiceWindows* windows = GetServiceWindows())
        windows->ShowColorTableWindow(*this);
    return true;
}

void CImageDoc::OnColorTable()
{
    OnOptimizeMode();
    ServiceWindows* windows = GetServiceWindows();
    LOGPALETTE shown {};
    if (!windows || !windows->GetOptimizedPalette(*this, shown))
        return;
    if (shown.palNumEntries == 0) {
        platform::MessageBox(LoadResCString(res::IDS_PALETTE_FAILED));
        return;
    }
    LOGPALETTE& master = GetEngineSettings().masterPalette;
    master = LOGPALETTE {};
    master.palVersion = platform::kPaletteVersion;
    master.palNumEntries = std::min<platform::WORD>(shown.palNumEntries, 256);
    std::copy_n(shown.palPalEntry, master.palNumEntries, master.palPalEntry);
    windows->ShowColorTableWindow(*this);
}

void CImageDoc::OnAddToMasterPalette()
{
    if (optimizeImage)
        AddToMasterPalette(optimizeImage.get());
}

} // namespace engine
