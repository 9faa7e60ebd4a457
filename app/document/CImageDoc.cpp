// The photo document's data, opening, stored form and saving.
#include "app/document/CImageDoc.h"

#include "app/image/CChannel.h"
#include "app/image/FileTypeTable.h"
#include "app/image/paths.h"
#include "app/imagefiles/ThumbnailLoader.h"
#include "app/shell/RecentFileList.h"
#include "app/res/strings.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/profile.h"
#include "platform/strings.h"

#include <algorithm>
#include <cstring>

namespace app {

namespace {

constexpr unsigned kStringFailedToOpen = 61697;
constexpr unsigned kStringFailedToSave = 61698;
constexpr unsigned kStringSaveChanges = 61699;
constexpr unsigned kStringGetFileName = 559;
constexpr unsigned kStringSaveFilter = 415;

// Save formats without a writer of their own fall back to JPEG.
constexpr int kSaveFormatNone = 11;
constexpr int kSaveFormatJpeg = 4;

SaveFileChooser& saveChooser()
{
    // Constructed on first use, so it exists whenever SetSaveFileChooser is called; until then it
    // is an empty function, which SaveAs tests for.
    static SaveFileChooser chooser;
    return chooser;
}

std::string loadString(unsigned id)
{
    return AppStringTable().Get(id);
}

// Titles longer than this are shortened in the middle.
constexpr std::size_t kTitleLength = 60;

void reportSaveFailure()
{
    platform::MessageBox(loadString(kStringFailedToSave), {}, platform::MB_OK);
}

} // namespace

void SetSaveFileChooser(SaveFileChooser chooser)
{
    saveChooser() = std::move(chooser);
}

CImageDoc::CImageDoc()
{
    // The picture keeps a link back to its document, which is why the document can be neither
    // copied nor assigned.
    m_image.SetDocument(this);
    ResetResolution();
}

CImageDoc::~CImageDoc()
{
    ReleaseHistory();
    // The later pages of a multi-page file are the document's; the picture itself does not free them.
    FreeDibImageChain(m_image.GetNextPage());
    // Cleared so that the picture's own destructor, which runs after this body, does not meet a
    // link to freed pages.
    m_image.SetNextPage(nullptr);
}

void CImageDoc::SetSelectionChannel(CChannel* channel)
{
    // Takes ownership and deletes the channel held before; null just drops it.
    m_pSelection.reset(channel);
}

bool CImageDoc::HasSelection() const
{
    return m_pSelection && !m_pSelection->IsEmpty();
}

void CImageDoc::ResetResolution()
{
    const AppGlobalBlock& settings = ReadAppGlobalBlock();
    m_resolutionX = settings.defaultResolutionX;
    m_resolutionY = settings.defaultResolutionY;
}

void CImageDoc::AddMetadataBlock(std::unique_ptr<NamedDataBlock> block)
{
    m_blocks.push_back(std::move(block));
}

NamedDataBlock* CImageDoc::FindMetadataBlock(std::string_view name) const
{
    // The first match wins and case is ignored. The block stays the document's, so the returned
    // pointer is good only until DeleteContents.
    for (const auto& block : m_blocks)
        if (block && platform::EqualsIgnoreCase(block->name, name))
            return block.get();
    return nullptr;
}

void CImageDoc::DeleteContents()
{
    // The picture goes with its history; whether the document counts as changed stays.
    const bool modified = IsModified();
    // The later pages are reachable only through this link, so they are freed before it is cleared
    // and before the picture is released.
    FreeDibImageChain(m_image.GetNextPage());
    m_image.SetNextPage(nullptr);
    m_image.Release();
    ReleaseHistory();
    m_pSelection.reset();
    m_blocks.clear();
    ResetResolution();
    m_pageCount = 1;
    for (int& flag : m_channelFlags)
        flag = 1;
    m_changeCount = 0;
    m_stepCount = 0;
    m_groupDepth = 0;
    m_undoEnabled = true;
    // No state of the picture before is one of its states now.
    ++m_run;
    m_baseStep = 0;
    // Modified is judged by comparing history points, and the new run has just moved the current
    // one; the flag saved at the top is put back explicitly.
    SetModifiedFlag(modified);
}

void CImageDoc::UpdateImageArea(const platform::RECT* first, const platform::RECT* second)
{
    if (m_views.empty())
        return;
    // Each given area is announced with hint 3 first, then a single hint 4 draws them together;
    // null areas are skipped.
    for (const platform::RECT* area : { first, second })
        if (area)
            UpdateAllViews(nullptr, 3, area);
    UpdateAllViews(nullptr, 4, nullptr);
}

void CImageDoc::AddView(CImageDocView* view)
{
    // A view is listed at most once, otherwise it would get each update twice.
    if (view && std::find(m_views.begin(), m_views.end(), view) == m_views.end())
        m_views.push_back(view);
}

void CImageDoc::RemoveView(CImageDocView* view)
{
    m_views.erase(std::remove(m_views.begin(), m_views.end(), view), m_views.end());
}

void CImageDoc::UpdateAllViews(CImageDocView* sender, int hint, const platform::RECT* area)
{
    // A view may go away while it is told; tell a copy of the list.
    const std::vector<CImageDocView*> views = m_views;
    // The copy keeps the loop valid, but a view removed by an earlier OnUpdate may already be
    // destroyed; the second look in the live list keeps it from being called.
    for (CImageDocView* view : views)
        if (view != sender && std::find(m_views.begin(), m_views.end(), view) != m_views.end())
            view->OnUpdate(sender, hint, area);
}

void CImageDoc::RedrawImageView(bool force)
{
    CImageDocView* first = GetFirstView();
    if (force || !first)
        UpdateAllViews(nullptr, 5, nullptr);
    else
        first->OnUpdate(nullptr, 5, nullptr);
}

void CImageDoc::NotifyHistogram()
{
}

bool CImageDoc::OnOpenDocument(const std::string& path, int firstPageOnly)
{
    SaveModified();
    DeleteContents();
    m_pathName.clear();
    m_title.clear();
    // The type is not worked out from the path here: the extension lookup must have run on this
    // same thread before the call.
    m_fileType = GetCurrentFileType();
    m_fileSize = GetFileSizeByName(path);

    bool ok = false;
    if (m_fileType == kFileTypeLayered) {
        if (auto bytes = platform::ReadFileBytes(path)) {
            platform::CArchive ar(
                std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
            // A bad record only leaves ok false, so it ends in the same message and clean-up as a
            // file that could not be read at all.
            try {
                Serialize(ar);
                ok = true;
            } catch (const platform::ArchiveException&) {
            }
        }
        if (!ok)
            platform::MessageBox(loadString(kStringFailedToOpen), {}, platform::MB_OK);
    } else {
        // Zeroed before the load, so that the sizes of an earlier picture cannot be taken for this
        // file's.
        JpegInfo& jpeg = LastJpegInfo();
        jpeg.width = 0;
        jpeg.height = 0;
        jpeg.components = 0;
        ok = m_image.LoadFile(path, m_fileType, firstPageOnly) != 0;
    }
    // A failed load may have left part of its data behind; clearing again gives the caller an
    // empty document. The path was not stored yet, so it stays empty and the recent-file list is
    // untouched.
    if (!ok) {
        DeleteContents();
        return false;
    }
    DisableUndo();
    SetPathName(path);
    // The channel is made to the size of the loaded picture, so this has to follow the load;
    // DeleteContents dropped the earlier one.
    m_pSelection.reset(CreateSelectionChannel(m_image.GetSize().cx, m_image.GetSize().cy, this));
    // Takes the current history point as the file's own, so it comes after the picture is in
    // place.
    SetModifiedFlag(false);
    EnableUndo();
    return true;
}

void CImageDoc::Serialize(platform::CArchive& ar)
{
    if (!ar.IsLoading())
        return;
    // Everything is read first and taken over only when the whole record was there. A file of
    // another marker is refused: opening it as an empty document would report a success for a
    // file that gave nothing.
    std::unique_ptr<CDibImage> read = ReadLayeredPicture(ar);
    // The reads follow the record's order: five 32-bit values, three strings, three more 32-bit
    // values. Swapping or dropping one would shift everything after it.
    std::int32_t fileType = 0, fileSize = 0, transparent = 0, transparentIndex = 0, formatOption = 0;
    ar >> fileType >> fileSize >> transparent >> transparentIndex >> formatOption;
    std::string text1 = ar.ReadString();
    std::string text2 = ar.ReadString();
    std::string text3 = ar.ReadString();
    std::int32_t resolutionX = 0, resolutionY = 0, number = 0;
    ar >> resolutionX >> resolutionY >> number;

    m_fileVersion = 3;
    // With a null result the picture is left alone, while the values below are still taken over.
    if (read) {
        m_image.CopyFrom(*read);
        // Set again after the copy, so that the link names this document and not whatever the
        // source picture carried.
        m_image.SetDocument(this);
    }
    // Stored as 32 bits but kept as 16: a stored 65736 (65536 + 200) gives 200.
    m_fileType = static_cast<FileTypeCode>(fileType & 0xFFFF);
    m_fileSize = static_cast<std::uint32_t>(fileSize);
    m_transparent = transparent;
    m_transparentValue = transparentIndex;
    m_interlaced = formatOption;
    m_text1 = std::move(text1);
    m_text2 = std::move(text2);
    m_text3 = std::move(text3);
    m_resolutionX = resolutionX;
    m_resolutionY = resolutionY;
    m_vkaNumber = number;
}

void CImageDoc::SetPathName(const std::string& path, bool addToRecent)
{
    m_pathName = path;
    m_title = path;
    // Only the title is shortened; m_pathName keeps the full path, which saving needs.
    AbbreviatePath(m_title, kTitleLength, true);
    if (addToRecent)
        AddToRecentFileList(path);
}

CurrentColors& GetCurrentColors()
{
    static CurrentColors colors;
    return colors;
}

bool CImageDoc::OnNewDocument()
{
    DeleteContents();
    m_pathName.clear();
    m_title.clear();
    SetModifiedFlag(false);
    // Save later derives the file format from this type, also for a picture that never came from a
    // file.
    m_fileType = GetCurrentFileType();
    const AppGlobalBlock& settings = ReadAppGlobalBlock();
    const ImageInfoArea& info = settings.imageInfo;
    bool ok = true;
    if (settings.newDocumentSource == kNewDocumentFromDib) {
        if (info.dib) {
            ok = m_image.AttachCopy() != 0;
            m_transparent = info.transparent;
            m_transparentValue = info.transparentIndex;
            m_fileSize = static_cast<std::uint32_t>(info.fileSize);
        }
    } else {
        // Sources other than 1 and 2 give white, including the 0 of a fresh settings block.
        const platform::COLORREF fill = settings.newDocumentSource == 1 ? GetCurrentColors().first
            : settings.newDocumentSource == 2                          ? GetCurrentColors().second
                                                                       : platform::RGB(255, 255, 255);
        // The fill runs only when the 24-bit picture could be created; either failure makes the
        // whole call fail.
        ok = m_image.CreateForWriting(settings.newImageWidth, settings.newImageHeight, 24) != 0
            && m_image.FillColor(nullptr, fill) != 0;
        m_transparent = info.transparent;
        m_transparentValue = info.transparentIndex;
        // One value serves both directions and replaces the defaults that DeleteContents had just
        // set.
        m_resolutionX = m_resolutionY = info.resolution;
    }
    DisableUndo();
    if (ok) {
        // An index of -1 names no palette entry, so transparency needs an alpha channel; with the
        // flag set and index 5, for example, none is made.
        if (m_transparent && m_transparentValue == -1)
            m_image.CreateAlpha(0);
        SetModifiedFlag(true);
    }
    EnableUndo();
    return ok;
}

bool CImageDoc::SaveModified()
{
    if (!IsModified())
        return true;
    std::string text = loadString(kStringSaveChanges);
    // Only the first %1 is replaced; a text without the mark is shown as it stands.
    if (const auto at = text.find("%1"); at != std::string::npos)
        text.replace(at, 2, m_pathName);
    switch (platform::MessageBox(text, {}, platform::MB_YESNOCANCEL)) {
    case platform::IDCANCEL:
        return false;
    case platform::IDYES:
        // The save's own result is passed on, so a failed save or a cancelled Save As also tells
        // the caller to stop.
        return DoSave(m_pathName);
    default:
        // Refusing to save drops the modified state, so the same changes are not asked about
        // again.
        SetModifiedFlag(false);
        return true;
    }
}

bool CImageDoc::DoSave(const std::string& path)
{
    if (path.empty())
        return SaveAs();
    // Save takes its target from m_pathName, so the path is stored first; it stays stored, and in
    // the recent-file list, even when the save fails.
    SetPathName(path);
    return Save();
}

bool CImageDoc::Save()
{
    if (m_pathName.empty())
        return SaveAs();
    // The stored type decides the format; the path matters only for type 201, where the extension
    // tells the variants apart.
    int format = SaveFormatForFileType(m_pathName, m_fileType);
    std::string path = m_pathName;
    if (format == kSaveFormatNone) {
        format = kSaveFormatJpeg;
        // Works on the local copy: "scan" is written as "scan.jpg" while m_pathName remains
        // "scan". A path that has an extension keeps it.
        path = EnsureSaveExtension(path, format);
    }
    // Without a settings block, as in tests, the format is simply not recorded and the save goes
    // on.
    if (AppGlobalBlock* settings = GetAppGlobalBlock())
        settings->saveAsTypeIndex = format;
    if (!m_image.SaveKeepingSourceFormat(path, format)) {
        reportSaveFailure();
        return false;
    }
    SetModifiedFlag(false);
    return true;
}

bool CImageDoc::SaveAs()
{
    std::string filter = loadString(kStringSaveFilter);
    std::string chosen;
    int chosenFilter = 0;
    const SaveFileChooser& chooser = saveChooser();
    // The table counts filters from 0 and the chooser from 1: type 203 has row index 3, is passed
    // as 4, and FileTypeForFilterIndex(4) gives 203 back.
    if (!chooser
        || !chooser(loadString(kStringGetFileName), filter, m_pathName,
            FilterIndexForFileType(m_pathName, m_fileType) + 1, chosen, chosenFilter))
        return false;
    return SaveAsTo(chosen, chosenFilter);
}

bool CImageDoc::SaveAsTo(const std::string& chosen, int filterIndex)
{
    // Folder and type are remembered before the write, so the next dialog can use them even when
    // this save fails.
    platform::WriteProfileString("save", "original folder", GetFolderPart(chosen));
    int format = SaveFormatForFilterIndex(filterIndex);
    platform::WriteProfileInt("save", "type", FileTypeForFilterIndex(filterIndex));
    // Real formats end at 10; a larger code means that the filter names no format, and the
    // extension of the chosen name decides.
    if (format > 10) {
        // The lookup leaves its answer in the thread's current file type, which the next line
        // reads, so the order matters and the earlier value is replaced.
        LookupFileTypeByExtension(chosen);
        format = SaveFormatForFileType(chosen, GetCurrentFileType());
        if (format == kSaveFormatNone)
            format = kSaveFormatJpeg;
    }
    if (AppGlobalBlock* settings = GetAppGlobalBlock())
        settings->saveAsTypeIndex = format;
    if (!m_image.SaveFile(EnsureSaveExtension(chosen, format), format)) {
        reportSaveFailure();
        return false;
    }
    // The point just written becomes the unchanged one, although the document keeps its old path.
    SetModifiedFlag(false);
    return true;
}

FileTypeCode FileTypeForFilterIndex(int filterIndex)
{
    // Must be kept in step with SaveFormatForFilterIndex and with rowForFileType, whose indexes
    // are one lower.
    switch (filterIndex) {
    case 4:
        return 203;
    case 5:
        return 205;
    case 6:
        return 207;
    case 7:
        return 208;
    case 8:
        return 209;
    case 9:
        return 202;
    default:
        // Filters 1 to 3 share type 201; 10 and above are remembered as 203, whatever format the
        // extension then picks.
        return filterIndex < 4 ? 201 : 203;
    }
}

int SaveFormatForFilterIndex(int filterIndex)
{
    switch (filterIndex) {
    case 4:
        return 4;
    case 5:
        return 5;
    case 6:
        return 6;
    case 7:
        return 7;
    case 8:
        return 10;
    case 9:
        return 3;
    default:
        // Filters below 4 all give format 0; above 9 the result is 11, which sends SaveAsTo to the
        // extension.
        return filterIndex < 4 ? 0 : kSaveFormatNone;
    }
}

namespace {

// One row answers both lookups, so filter and format of a type cannot drift apart; filterIndex
// counts from 0 here.
struct TypeRow {
    int filterIndex;
    int saveFormat;
};

TypeRow rowForFileType(const std::string& path, FileTypeCode type)
{
    switch (type) {
    // Three filters share this type, so the extension chooses, in any case of letters: "A.RLE"
    // gives filter 2 and format 2, an unlisted extension gives 0 and 0.
    case 201: {
        const std::string ext = GetFileExtension(path);
        if (platform::EqualsIgnoreCase(ext, "dib"))
            return { 1, 1 };
        if (platform::EqualsIgnoreCase(ext, "rle"))
            return { 2, 2 };
        return { 0, 0 };
    }
    case 203:
        return { 3, 4 };
    case 205:
        return { 4, 5 };
    case 207:
        return { 5, 6 };
    case 208:
        return { 6, 7 };
    case 209:
        return { 7, 10 };
    case 202:
        return { 8, 3 };
    default:
        // Index 9 becomes filter 10 in SaveAs, the one whose format is left to the extension.
        return { 9, kSaveFormatNone };
    }
}

} // namespace

int FilterIndexForFileType(const std::string& path, FileTypeCode type)
{
    return rowForFileType(path, type).filterIndex;
}

int SaveFormatForFileType(const std::string& path, FileTypeCode type)
{
    return rowForFileType(path, type).saveFormat;
}

std::string EnsureSaveExtension(const std::string& path, int saveFormat)
{
    if (!GetFileExtension(path).empty())
        return path;
    std::string result = path;
    // A name already ending in a dot gets no second one. The test for empty comes first because
    // back() needs at least one character.
    if (result.empty() || result.back() != '.')
        result += '.';
    switch (saveFormat) {
    case 0:
        return result + "bmp";
    case 3:
        return result + "gif";
    case 5:
        return result + "pcx";
    case 6:
        return result + "tga";
    case 7:
        return result + "tif";
    case 10:
        return result + "png";
    // Covers format 4. Formats 1 and 2 have no case because rowForFileType gives them only for
    // paths with a "dib" or "rle" extension, which were returned unchanged above.
    default:
        return result + "jpg";
    }
}

} // namespace app
