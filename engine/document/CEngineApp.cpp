// The engine's application object and the engine's start and stop.
#include "engine/document/CEngineApp.h"

#include "engine/core/EngineTables.h"
#include "engine/core/BrowserSettings.h"
#include "engine/core/FileTypes.h"
#include "engine/document/AdjustmentTools.h"
#include "engine/document/BlendTool.h"
#include "engine/document/BucketTool.h"
#include "engine/document/CloneSmudgeTools.h"
#include "engine/document/CropTool.h"
#include "engine/document/MoveTool.h"
#include "engine/document/OptimizeExport.h"
#include "engine/document/ScissorsTool.h"
#include "engine/pixel/measure_tool.h"
#include "engine/document/TransformTools.h"
#include "engine/document/BuiltInBrushes.h"
#include "engine/document/PaintTools.h"
#include "engine/document/DocumentCommands.h"
#include "engine/document/SaveFormats.h"
#include "engine/core/MasterPalette.h"
#include "engine/core/ProfileValues.h"
#include "engine/core/Utilities.h"
#include "engine/pixel/bezier_tool.h"
#include "engine/pixel/boundary.h"
#include "engine/pixel/brush_mask.h"
#include "engine/pixel/scale.h"
#include "engine/pixel/curve_stroke.h"
#include "engine/pixel/paint_funcs.h"
#include "engine/pixel/convolve_tools.h"
#include "engine/res/resource.h"
#include "platform/msgbox.h"
#include "platform/muldiv.h"
#include "platform/profile.h"
#include "platform/spawn.h"
#include "platform/strings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <langinfo.h>
#include <locale.h>
#include <new>
#include <utility>

namespace engine {

namespace {

// Stands for the engine library's module handle: any address inside the library does.
const char kModuleMarker = 0;

// Never destroyed by static destruction: the engine stops when its starter says so, and one
// left running at exit is still reachable.
CEngineApp* gEngineApp = nullptr;

// Names the profile section that holds the thumbnail, font, dithering, undo and other general
// keys. The name comes from the string resources, so changing that string would leave stored
// values unread.
std::string DefaultSection()
{
    return LoadResCString(res::IDS_DEFAULT_SECTION);
}

// The first character of a separator text, whole (U+202F is three bytes); empty when the text
// starts with no UTF-8 character.
std::string FirstCharacter(const char* text)
{
    // Tested before the view is built, because a string_view made from a null pointer is undefined
    // behaviour.
    if (!text)
        return {};
    const std::string_view view(text);
    // A reported length of 0 makes the substring empty, which the caller takes as "keep the
    // present separator".
    return std::string(view.substr(0, platform::Utf8CharLength(view)));
}

// The first characters of the locale's monetary separators, as the environment sets them.
void ReadLocaleSeparators(EngineSettings& settings)
{
    // The empty name selects the environment's locale into a separate object, so the process-wide
    // locale, and with it the number formatting of the C library, stays as it is.
    locale_t locale = newlocale(LC_MONETARY_MASK, "", nullptr);
    if (!locale)
        return;
    // The text from nl_langinfo_l belongs to the locale object, so FirstCharacter's copy has to be
    // made before freelocale. A locale without a monetary decimal point gives an empty text and
    // leaves the setting's earlier value in place.
    if (std::string decimal = FirstCharacter(nl_langinfo_l(MON_DECIMAL_POINT, locale)); !decimal.empty())
        settings.decimalSeparator = std::move(decimal);
    if (std::string thousands = FirstCharacter(nl_langinfo_l(MON_THOUSANDS_SEP, locale)); !thousands.empty())
        settings.thousandsSeparator = std::move(thousands);
    freelocale(locale);
    // The short dates of the file lists follow the locale's date format as well.
    if (locale_t time = newlocale(LC_TIME_MASK, "", nullptr)) {
        // The format text also lives in the locale object and must be parsed before that object is
        // freed.
        if (const char* format = nl_langinfo_l(D_FMT, time))
            ParseDateFormatOrder(format, settings.dateOrder, settings.dateSeparator);
        freelocale(time);
    }
}

// Upper limit, in both directions, for the thumbnail size read from the profile.
constexpr int kLargestThumbnail = 512;
// The interval the General page offers; 0 would save back to back, so it is not a choice.
constexpr int kLargestAutoSaveMinutes = 100;
// Applies to both signs: LoadSettings accepts heights from -1000 to 1000 except 0.
constexpr int kLargestFontHeight = 1000;

// Pairs a format with its extensions. Each extension starts with a dot and ends with '|', the last
// one included, so the texts of several formats can be appended to each other without adding a
// separator.
struct AssociationExtensions {
    AssociationFormat format;
    const char* extensions;
};
constexpr AssociationExtensions kAssociationExtensions[] = {
    { AssociationFormat::Bmp, ".bmp|.rle|.dib|" },
    { AssociationFormat::Gif, ".gif|" },
    { AssociationFormat::Png, ".png|" },
    { AssociationFormat::Jpeg, ".jpg|.jpeg|.jpe|" },
    { AssociationFormat::Tiff, ".tif|.tiff|" },
    { AssociationFormat::Tga, ".tga|" },
    { AssociationFormat::Pcx, ".pcx|" },
    { AssociationFormat::PhotoCd, ".pcd|" },
    { AssociationFormat::Vka, ".vka|" },
    { AssociationFormat::Psd, ".psd|" },
    { AssociationFormat::Psp, ".psp|" },
    { AssociationFormat::Raw,
        ".cr2|.crw|.cs1|.dcr|.dng|.k25|.kdc|.mrw|.nef|.orf|.raf|.x3f|.raw|.rdc|.dc2|.bay|.sr2|.srf|.pef|.erf|" },
};
// Stops the build when a format is added to the enumeration without a row here, or the reverse.
// Only the number is compared; the order of the rows does not matter, since BuildAssociationLists
// goes by each row's format value.
static_assert(std::size(kAssociationExtensions) == static_cast<std::size_t>(AssociationFormat::Count));

// Ends with a slash, so the page functions append their page names directly.
const char kMakerSite[] = "https://www.korvelline.com/";

// A function-local static is constructed on first use, so a dialog can be installed even while
// other files' static objects are still being initialised.
NewImageDialog& newImageDialog()
{
    static NewImageDialog dialog;
    return dialog;
}

} // namespace

// Installing an empty function takes the dialog away, after which OnFileNewImage returns null.
NewImageDialog SetNewImageDialog(NewImageDialog dialog)
{
    return std::exchange(newImageDialog(), std::move(dialog));
}

// Turns the stored blue, green, red triplets round into red, green, blue. A colour stored as 10,
// 20, 30 is written as 30, 20, 10, and a palette of 256 colours gives 768 bytes.
std::string MasterPaletteFileBytes()
{
    const MasterPalette& master = GetMasterPalette();
    // The smaller of the stated count and the complete triplets present, so the loop cannot read
    // past the array when the two disagree. The division drops an incomplete last triplet.
    const int count = std::min<int>(master.colorCount, static_cast<int>(master.colors.size() / 3));
    std::string bytes;
    // A negative count would turn into a huge size in the cast; it reserves nothing instead, and
    // the loop does not run.
    bytes.reserve(static_cast<std::size_t>(std::max(count, 0)) * 3);
    for (int i = 0; i < count; ++i) {
        const std::uint8_t* bgr = master.colors.data() + static_cast<std::size_t>(i) * 3;
        bytes += static_cast<char>(bgr[2]);
        bytes += static_cast<char>(bgr[1]);
        bytes += static_cast<char>(bgr[0]);
    }
    return bytes;
}

void MasterPaletteToBlock(platform::LOGPALETTE& block)
{
    const MasterPalette& master = GetMasterPalette();
    // Limited three ways: by the stated count, by the triplets present and by the block's 256
    // entries. A negative count becomes 0.
    const int count = std::clamp<int>(std::min<int>(master.colorCount, static_cast<int>(master.colors.size() / 3)), 0, 256);
    // Clears the whole block first, so entries past the count are zero rather than left over from
    // the caller.
    block = {};
    block.palVersion = 0x300;
    block.palNumEntries = static_cast<platform::WORD>(count);
    for (int i = 0; i < count; ++i) {
        const std::uint8_t* bgr = master.colors.data() + static_cast<std::size_t>(i) * 3;
        // The entry's order is red, green, blue, flags, the reverse of the stored triplet, with no
        // flags set.
        block.palPalEntry[i] = { bgr[2], bgr[1], bgr[0], 0 };
    }
}

// The inverse of MasterPaletteToBlock: entries go back to blue, green, red order, the flags are
// dropped, and the new colours replace the palette in one call after all have been converted.
void MasterPaletteFromBlock(const platform::LOGPALETTE& block)
{
    // The dialog may hand back more entries than the palette had: the array grows with it, up
    // to the block's 256.
    const int count = std::clamp<int>(block.palNumEntries, 0, 256);
    std::vector<std::uint8_t> bgr(static_cast<std::size_t>(count) * 3);
    for (int i = 0; i < count; ++i) {
        bgr[static_cast<std::size_t>(i) * 3] = block.palPalEntry[i].peBlue;
        bgr[static_cast<std::size_t>(i) * 3 + 1] = block.palPalEntry[i].peGreen;
        bgr[static_cast<std::size_t>(i) * 3 + 2] = block.palPalEntry[i].peRed;
    }
    SetMasterPaletteColors(bgr.data(), count);
}

// The vector is indexed by the AssociationFormat value. A vector that is too short counts as
// unticked for the rest: with only { true }, the ticked list is ".bmp|.rle|.dib|" and the other
// formats' extensions go to the unticked list.
AssociationLists BuildAssociationLists(const std::vector<bool>& ticked)
{
    AssociationLists lists;
    for (const AssociationExtensions& entry : kAssociationExtensions) {
        auto index = static_cast<std::size_t>(entry.format);
        (index < ticked.size() && ticked[index] ? lists.ticked : lists.unticked) += entry.extensions;
    }
    return lists;
}

CEngineApp::CEngineApp() = default;

// After StopEngine this is the second run of ExitInstance on the same object, so the release
// functions called there must accept being called again with nothing left to free.
CEngineApp::~CEngineApp()
{
    ExitInstance();
}

// The order matters. The profile names come first because AllocSettings reads the profile through
// LoadSettings, and the host is stored before that because LoadSettings asks it for the screen
// resolution. The main frame comes last, when the settings block it registers itself in and the
// template exist.
bool CEngineApp::InitInstance(EngineWindowHost* host)
{
    platform::SetRegistryKey(kRegistryKey);
    platform::SetProfileName(kProfileName);
    host_ = host;
    // The paint modes' random table and scratch row are built once, before any painting.
    PaintFuncsSetup();
    if (!AllocSettings()) {
        ExitInstance();
        return false;
    }

    docManager_ = std::make_unique<CMyDocManager>();
    auto docTemplate
        = std::make_unique<CMyMultiDocTemplate>(res::IDR_IMAGETYPE, [] { return std::make_unique<CImageDoc>(); });
    docTemplate->SetFrameHost(host_);
    // The manager takes ownership in the next step and this pointer only borrows, so it has to be
    // taken before the move empties the unique_ptr.
    docTemplate_ = docTemplate.get();
    docManager_->AddDocTemplate(std::move(docTemplate));

    // A failure runs the full ExitInstance, which calls DestroyMainFrame, so a host must accept
    // that call when no frame was made. Without a host this step is skipped and the start
    // succeeds.
    if (host_ && !host_->CreateMainFrame()) {
        ExitInstance();
        return false;
    }
    return true;
}

// Also serves as the clean-up of a partly completed InitInstance, so each owned member is tested
// or reset before it is left. Documents close first, while the tables, the frame and the settings
// block they may use still exist.
int CEngineApp::ExitInstance()
{
    if (docManager_)
        docManager_->CloseAllDocuments();
    docManager_.reset();
    // Documents that outlive the engine's list (made for someone else's use) leave no previews.
    RemoveAllPreviewFolders();
    // The template was destroyed with the manager, so the borrowed pointer would dangle.
    docTemplate_ = nullptr;
    // The engine-wide buffers and the internal clipboard image go with the engine.
    FreeInternalClipboardImage();
    FreeBoundaryBuffers();
    CurveStrokeFreeSegments();
    FreeBuiltInBrushes();
    FreeCustomBrush();
    BrushMaskCachesFree();
    ReleaseEngineTables();
    PaintFuncsFree();
    if (host_)
        host_->DestroyMainFrame();
    host_ = nullptr;
    FreeFileTypeTables();
    // Goes last, so the settings block stays installed for the releases above.
    FreeSettings();
    return 0;
}

// Makes the settings block once; a second call finds it and neither reloads the profile nor
// registers the tools again. On failure nothing is kept, because the handle and pointer are stored
// only after both the allocation and the lock have succeeded.
bool CEngineApp::AllocSettings()
{
    if (settings_)
        return true;
    platform::HGLOBAL handle = platform::GlobalAlloc(platform::GHND, sizeof(EngineSettings));
    if (!handle)
        return false;
    void* memory = platform::GlobalLock(handle);
    if (!memory) {
        platform::GlobalFree(handle);
        return false;
    }
    settingsHandle_ = handle;
    // The global memory is only zeroed bytes, so the object is constructed in place. FreeSettings
    // must therefore call the destructor itself, and the block stays locked in between because
    // settings_ points into it.
    settings_ = new (memory) EngineSettings();
    settings_->engineModule = &kModuleMarker;
    // Installed before the profile is read and the tools register, so code they call can already
    // reach the block.
    InstallEngineSettings(settings_);
    LoadSettings();
    RegisterBezierTool();
    RegisterBucketTool();
    RegisterPaintTools();
    RegisterCloneSmudgeTools();
    RegisterTransformTools();
    RegisterConvolveTools();
    RegisterBlendTool();
    RegisterAdjustmentTools();
    RegisterMoveTool();
    RegisterCropTool();
    RegisterMeasureTool();
    RegisterScissorsTool();
    return true;
}

// Takes AllocSettings back in reverse. The block is withdrawn from the rest of the engine before
// it is destroyed, and the destructor runs while the memory is still locked.
void CEngineApp::FreeSettings()
{
    if (!settings_)
        return;
    // A new-document source nobody took is the block's to free.
    ClearNewDocumentDib();
    InstallEngineSettings(nullptr);
    settings_->~EngineSettings();
    settings_ = nullptr;
    platform::GlobalUnlock(settingsHandle_);
    platform::GlobalFree(settingsHandle_);
    settingsHandle_ = nullptr;
}

// Fills the block from the profile, with the defaults given in the calls, and then from the
// locale. It also loads the built-in brushes, the file type tables and the browser settings, the
// first two of which ExitInstance frees. It writes through settings_ without a test, so the block
// must exist.
void CEngineApp::LoadSettings()
{
    EngineSettings& s = *settings_;
    const std::string def = DefaultSection();
    LoadBuiltInBrushes();

    s.fileFilters = platform::GetProfileString("APP", "filters", LoadResCString(res::IDS_OPEN_FILE_PATTERNS));
    s.startPartial = ReadProfileSwitch("Options", "Start Partial", 0);
    s.startInFolder = ReadProfileSwitch("Options", "Start C:", 1);
    s.reloadFiles = ReadProfileSwitch("Options", "Reload", 0);
    s.reloadLastProject = ReadProfileSwitch("Options", "Last Project", 0);
    s.notifyChange = ReadProfileSwitch("Options", "Notify Change", 0);
    s.autoReload = ReadProfileSwitch("Options", "Auto Reload", 0);
    s.displayType = ReadProfileChoice("display", "type", 0, 1);
    s.thumbnailWidth = ReadProfileSize(def, "thumbx", 100, 1, kLargestThumbnail);
    s.thumbnailHeight = ReadProfileSize(def, "thumby", 100, 1, kLargestThumbnail);
    s.listGrid = ReadProfileSwitch(def, "list grid", 0);
    s.fullRowSelect = ReadProfileSwitch(def, "full row", 0);

    int dpiX = 96;
    int dpiY = 96;
    if (host_)
        host_->ScreenResolution(dpiX, dpiY);
    // Without a host the resolution stays 96. A host's answer of zero or less is replaced as well,
    // since the default font height is worked out from it.
    s.screenResolution = dpiX > 0 ? dpiX : 96;
    s.screenResolutionY = dpiY > 0 ? dpiY : 96;

    // A font height is a character height when negative and a cell height when positive.
    int defaultFontSize = -platform::MulDiv(8, s.screenResolutionY, 72);
    // The default is 8 points as a character height: at 96 dots per inch 8 * 96 / 72 is 10.67,
    // rounded to 11 and stored as -11.
    int fontSize = platform::GetProfileInt(def, "text font size", defaultFontSize);
    // A stored height of 0 or outside the limits is replaced by the default, not moved to the
    // nearest limit.
    if (fontSize == 0 || fontSize < -kLargestFontHeight || fontSize > kLargestFontHeight)
        fontSize = defaultFontSize;
    s.textFontSize = fontSize;
    std::string faceName
        = platform::GetProfileString(def, "Text font name", LoadResCString(res::IDS_DEFAULT_TEXT_FONT));
    // A name too long for the field is replaced whole, since a shortened name would not be the
    // name of the font.
    if (faceName.empty() || faceName.size() > kFaceNameChars)
        faceName = LoadResCString(res::IDS_DEFAULT_TEXT_FONT);
    std::memset(s.textFontName, 0, sizeof s.textFontName);
    // The length is limited again because the default from the resources has not been measured.
    // The clearing above leaves zeros after a shorter name.
    std::memcpy(s.textFontName, faceName.data(), std::min(faceName.size(), kFaceNameChars));

    s.ditherDisplay = ReadProfileSwitch(def, "dithering", 0);
    s.paletteType = ReadProfileChoice(def, "palette type", 2, 2);
    s.toolOptions = ReadProfileSwitch(def, "tool options", 1);
    s.showGrid = ReadProfileSwitch(def, "grid", 0);
    s.clearHistory = ReadProfileSwitch("Options", "Clear History", 0);
    s.autoSave = ReadProfileSwitch("Options", kAutoSaveKey, 0);
    s.autoSaveMinutes = ReadProfileSize("Options", "Auto Save Time", 10, 1, kLargestAutoSaveMinutes);
    s.transparencyColor1 = ReadProfileColor("trans", "color1", 0xFFFFFF);
    s.transparencyColor2 = ReadProfileColor("trans", "color2", 0xC0C0C0);
    s.rulerUnit = ReadProfileChoice("ruler", "unit", 0, 2);
    s.gridUnit = ReadProfileChoice("grid", "unit", 0, 2);
    s.gridSize = ReadProfileReal("grid", "fsize", 10.0, 0.1, 20.0);
    s.gridStyle = ReadProfileChoice("grid", "style", 0, 2);
    s.gridColor = ReadProfileColor("grid", "color", 0x800000);
    s.imageMapColor = ReadProfileColor("image map", "normal color", 0xFFFF00);
    s.imageMapFormat = platform::GetProfileInt("image map", "format", 2);
    s.showRulers = ReadProfileSwitch("image", "show rulers", 1);
    s.interpolation = ReadProfileChoice(def, "interpolation", 0, 2);
    // The scaling reads its own copy, in the same codes.
    ScaleInterpolation = s.interpolation;
    s.undoMode = ReadProfileSwitch(def, "undo", 1);
    // Not read from the profile: it starts at 0 with each load.
    s.undoLevels = 0;

    ReadLocaleSeparators(s);
    BuildFileTypeTables();
    LoadBrowserSettings();
}

// The last step of New and Paste as New: the callers first describe the document in the settings
// block, and the null path asks the template for a new document instead of a file.
CImageDoc* CEngineApp::NewImageDocument()
{
    if (!settings_ || !docTemplate_)
        return nullptr;
    settings_->imageFileType = 0;
    CImageDoc* document = docTemplate_->OpenDocumentFile(nullptr, true);
    // Copied from the block rather than set to 0, so a type written there while the document was
    // being made reaches the document.
    if (document)
        document->fileType = settings_->imageFileType;
    return document;
}

CImageDoc* CEngineApp::OpenImageFile(const std::string& path, ImageFileType type)
{
    std::error_code error;
    // The overload with an error code does not throw; a path that cannot be examined is reported
    // as not found.
    if (path.empty() || !std::filesystem::exists(path, error)) {
        platform::MessageBox(LoadResCStringWith(res::IDS_FILE_NOT_FOUND, path), {}, platform::MB_ICONERROR);
        return nullptr;
    }
    if (!settings_ || !docTemplate_)
        return nullptr;
    settings_->imageFileType = type;
    // Listed before the open is tried, so a file that then fails to open is in the list too. The
    // full path keeps one file from being listed under several relative names.
    AddToRecentFileList(FullPathName(path));
    // A file that is already open gets its frame activated, if there is a frame host, and keeps
    // the type it was opened with; the requested type is not applied to that document.
    if (CImageDoc* open = FindOpenDocument(path)) {
        if (DocumentFrameHost* host = docTemplate_->frameHost())
            host->InitialUpdateFrame(*open, true);
        return open;
    }
    return OpenDocumentFileWithType(path.c_str(), true, docTemplate_, type);
}

// The path is made full and then compared as exact text with each document's path, so a relative
// path finds a document stored under its full one.
CImageDoc* CEngineApp::FindOpenDocument(const std::string& path) const
{
    if (!docTemplate_ || path.empty())
        return nullptr;
    const std::string full = FullPathName(path);
    for (const auto& each : docTemplate_->documents())
        if (each->GetPathName() == full)
            return each.get();
    return nullptr;
}

// The first call reads the profile, so it must come after InitInstance has set the profile's
// names.
CRecentList& CEngineApp::RecentFiles()
{
    if (!recentFiles_) {
        recentFiles_ = std::make_unique<CRecentList>(kRecentFileSection, kRecentFileEntry, kRecentFileCount);
        recentFiles_->ReadList();
    }
    return *recentFiles_;
}

void CEngineApp::AddToRecentFileList(const std::string& path)
{
    if (path.empty())
        return;
    CRecentList& list = RecentFiles();
    list.Add(path);
    // Written at once: the main program shares the profile and may end this process.
    list.WriteList();
}

bool CEngineApp::OnOpenRecentFile(unsigned command, const std::function<CImageDoc*(const std::string&)>& openRequest)
{
    // Command 57616 gives index 0 and 57623 gives 7. A smaller command gives a negative index,
    // which the test below turns away together with entries past the end and empty ones.
    const int index = static_cast<int>(command) - static_cast<int>(kRecentFileFirst);
    CRecentList& list = RecentFiles();
    if (index < 0 || index >= list.GetSize() || list[index].empty())
        return false;
    // A copy, because the open request may reorder the list and the text is needed afterwards to
    // find the entry again.
    const std::string path = list[index];
    if (openRequest && openRequest(path))
        return true;
    // The open may have changed the list: the entry is looked for again by its path.
    for (int i = 0; i < list.GetSize(); ++i)
        if (list[i] == path) {
            // The loop ends right after the removal, since the entries behind it have moved and
            // the index no longer fits.
            list.Remove(i);
            list.WriteList();
            break;
        }
    return false;
}

// The type is passed as the address of a parameter, which is valid only until this call returns.
CImageDoc* CEngineApp::OpenDocumentFileWithType(
    const char* path, bool makeVisible, CMyMultiDocTemplate* docTemplate, ImageFileType type)
{
    if (!docTemplate)
        return nullptr;
    return docTemplate->OpenDocumentFile(path, makeVisible, &type);
}

// Follows the same steps as NewImageDocument, so the request must already stand in the settings
// block. The returned pointer is the document's owner.
std::unique_ptr<CImageDoc> CEngineApp::NewWindowlessDocument()
{
    if (!settings_ || !docTemplate_)
        return nullptr;
    settings_->imageFileType = 0;
    std::unique_ptr<CImageDoc> document = docTemplate_->NewWindowlessDocument();
    if (document)
        document->fileType = settings_->imageFileType;
    return document;
}

// Takes ownership at once, before any test, so the document is deleted on the early return too.
// After a null result the caller must not use its pointer again.
CImageDoc* CEngineApp::ShowNewDocument(CImageDoc* document)
{
    std::unique_ptr<CImageDoc> owned(document);
    if (!owned || !docTemplate_)
        return nullptr;
    owned->fileType = kFileTypeOwn;
    CImageDoc* shown = docTemplate_->AdoptDocument(std::move(owned));
    if (shown)
        InvalidateLayerThumbnails(shown);
    return shown;
}

bool CEngineApp::CloseDocument(CImageDoc* document)
{
    return docTemplate_ && docTemplate_->CloseDocument(document);
}

// The first name ends in 1. A number is used up even if the document is then not made, and the
// count starts over with a new application object.
std::string CEngineApp::NextUntitledName()
{
    return LoadResCString(res::IDS_UNTITLED_PREFIX) + std::to_string(untitledCounter_++);
}

CImageDoc* CEngineApp::OnFileNewImage(int clipboardWidth, int clipboardHeight)
{
    if (!newImageDialog())
        return nullptr;
    const std::optional<NewImageChoice> choice = newImageDialog()(clipboardWidth, clipboardHeight);
    return choice ? NewImageFromChoice(*choice) : nullptr;
}

// Translates the choice into the request fields of the settings block, from which the new document
// is made. All fields are set each time, so nothing of an earlier request, such as a paste,
// carries over in them.
CImageDoc* CEngineApp::NewImageFromChoice(const NewImageChoice& choice)
{
    if (!settings_)
        return nullptr;
    EngineSettings& s = *settings_;
    s.newCanvasWidth = choice.width;
    s.newCanvasHeight = choice.height;
    // Transparent is not a source of its own: contents 3 becomes source 0 with the flag set, while
    // contents 1 stays source 1 with the flag clear.
    const bool transparent = choice.contents == 3;
    s.newDocumentSource = static_cast<std::int16_t>(transparent ? 0 : choice.contents);
    s.transparencyFlag = transparent ? 1 : 0;
    // Cuts a long name to the field's size and still ends it with a zero. The name is an argument
    // and not the format, so a percent sign in it is harmless.
    std::snprintf(s.documentPath, sizeof s.documentPath, "%s", choice.name.c_str());
    s.imageInfo = nullptr;
    s.transparentColor = -1;
    s.resolution = choice.resolution;
    return NewImageDocument();
}

// Owns the picture from the moment of the call: it is freed here when there is no settings block,
// and otherwise belongs to the block. The caller must not free it in either case.
CImageDoc* CEngineApp::OnPasteAsNewImage(platform::HGLOBAL dib)
{
    if (!settings_) {
        platform::GlobalFree(dib);
        return nullptr;
    }
    EngineSettings& s = *settings_;
    // A picture the caller placed as the request's other object (the editor's own clipboard
    // record, with its alpha plane) stays: the document prefers it to the DIB.
    platform::GlobalFree(s.newDocumentDib);
    s.newDocumentDib = dib;
    s.newDocumentSource = 99;
    s.transparencyFlag = 0;
    std::snprintf(s.documentPath, sizeof s.documentPath, "%s", NextUntitledName().c_str());
    s.imageInfo = nullptr;
    s.transparentColor = -1;
    // The pasted document takes the screen's horizontal resolution, where New uses the one chosen
    // in the dialog.
    s.resolution = s.screenResolution;
    CImageDoc* document = NewImageDocument();
    // A document that failed leaves the picture with the block, which frees it.
    ClearNewDocumentDib();
    return document;
}

// A document that is not saved is left out of the number, and the loop goes on with the next one.
int CEngineApp::SaveAllModified()
{
    if (!docManager_)
        return 0;
    int saved = 0;
    for (CImageDoc* document : docManager_->ModifiedDocuments())
        saved += SaveUnsavedWork(*document) ? 1 : 0;
    return saved;
}

std::string CEngineApp::SupportPageUrl()
{
    return std::string(kMakerSite) + "support";
}

std::string CEngineApp::SamplesPageUrl()
{
    return std::string(kMakerSite) + "tutorials";
}

// The version and build texts are inserted as they are, without escaping, so the resource strings
// may hold only characters that are valid in a query.
std::string CEngineApp::UpdateCheckUrl()
{
    return std::string(kMakerSite) + "update?app=quill&ver=" + LoadResCString(res::IDS_VERSION)
        + "&build=" + LoadResCString(res::IDS_BUILD) + "&lang=eng";
}

// The result tells whether xdg-open was started, not whether a browser showed the page.
bool CEngineApp::OnSupportPage()
{
    return platform::StartProcess("xdg-open", { SupportPageUrl() });
}

bool CEngineApp::OnSamplesPage()
{
    return platform::StartProcess("xdg-open", { SamplesPageUrl() });
}

bool CEngineApp::OnCheckUpdate()
{
    return platform::StartProcess("xdg-open", { UpdateCheckUrl() });
}

// Each format lands in exactly one of the two lists. An empty list is skipped, so with everything
// ticked nothing is unregistered.
void CEngineApp::ApplyFileAssociations(const std::vector<bool>& ticked)
{
    AssociationLists lists = BuildAssociationLists(ticked);
    if (!lists.ticked.empty())
        RegisterFileAssociations(lists.ticked);
    if (!lists.unticked.empty())
        UnregisterFileAssociations(lists.unticked);
}

void CEngineApp::BroadcastPrinterChanged()
{
    if (host_)
        host_->BroadcastPrinterChanged();
}

std::string GetHelpFilePath()
{
    return GetFolderOfPath(GetEngineModulePath()) + "/quill.chm";
}

// When the engine already runs, the host given here is ignored and the first one stays in use.
bool StartEngine(EngineWindowHost* host)
{
    if (gEngineApp)
        return true;
    auto app = std::make_unique<CEngineApp>();
    if (!app->InitInstance(host))
        return false;
    // Published only after a successful start, so TheEngineApp still returns null for code that
    // runs during InitInstance. A failed start leaves the object to the unique_ptr, which deletes
    // it.
    gEngineApp = app.release();
    return true;
}

void StopEngine()
{
    if (!gEngineApp)
        return;
    // The pointer is cleared first, so code running during the shut-down sees a stopped engine and
    // a nested StopEngine returns at once.
    CEngineApp* app = std::exchange(gEngineApp, nullptr);
    app->ExitInstance();
    delete app;
}

// The caller only borrows the object and must not keep the pointer past StopEngine.
CEngineApp* TheEngineApp()
{
    return gEngineApp;
}

} // namespace engine
