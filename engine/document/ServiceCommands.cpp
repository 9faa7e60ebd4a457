// The document's service commands that hand their work to a window or a desktop service:
// Extract Sound, the side-panel toggles, the code and information dialogs, Frame, Print and
// Reload and Send Mail.
#include "engine/core/Utilities.h"
#include "engine/core/DibImage.h"
#include "engine/document/CEngineApp.h"
#include "engine/document/CImageDoc.h"
#include "engine/document/DocTemplate.h"
#include "engine/document/DocumentCommands.h"
#include "engine/document/ServiceWindows.h"
#include "engine/res/resource.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/profile.h"

#include <cstring>
#include <filesystem>
#include <utility>

namespace engine {

namespace {

ServiceWindows* installedServiceWindows = nullptr;

std::uint32_t wordAt(const std::vector<std::uint8_t>& bytes, std::size_t offset)
{
    std::uint32_t value = 0;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

// Files written before the sound was kept in the block hold a 12-byte record in its place: a
// word, the sound's byte count and the address the sound had in the program that wrote it.
// The address means nothing now and the sound itself was never stored.
bool isStaleSoundRecord(const std::vector<std::uint8_t>& bytes)
{
    return bytes.size() == 12 && wordAt(bytes, 4) != 0 && wordAt(bytes, 8) != 0;
}

void togglePanel(const CImageDoc& document, PanelKind kind, const char* key)
{
    ServiceWindows* windows = GetServiceWindows();
    if (!windows)
        return;
    const bool visible = document.IsPanelShown(kind);
    windows->ShowPanel(kind, !visible);
    // The key keeps what the person sees: a panel that could not be shown keeps its old state.
    if (document.IsPanelShown(kind) != visible)
        platform::WriteProfileInt(LoadResCString(res::IDS_DEFAULT_SECTION), key, visible ? 0 : 1);
}

} // namespace

ServiceWindows* SetServiceWindows(ServiceWindows* windows)
{
    return std::exchange(installedServiceWindows, windows);
}

ServiceWindows* GetServiceWindows()
{
    return installedServiceWindows;
}

void CommitPendingAdjustment()
{
    if (ServiceWindows* windows = GetServiceWindows())
        windows->ResetDarkRoomBar();
}

// ---- sound ----

const std::vector<std::uint8_t>* CImageDoc::WaveSound() const
{
    const platform::NamedDataBlock* block = dataBlocks.FindBlock("Wave");
    if (!block || block->ByteCount() == 0 || isStaleSoundRecord(block->Bytes()))
        return nullptr;
    return &block->Bytes();
}

void CImageDoc::OnExtractSound()
{
    SaveFileRequest request;
    request.title = LoadResCString(res::IDS_SOUND_FILE_TITLE);
    request.filter = LoadResCString(res::IDS_WAVE_FILTER);
    request.startName = "*.wav";
    request.folder = platform::GetProfileString("wav", "dir");
    request.defaultExtension = "wav";
    ServiceWindows* windows = GetServiceWindows();
    const std::optional<std::string> chosen = windows ? windows->ChooseSaveFile(request) : std::nullopt;
    if (!chosen)
        return;
    if (const std::vector<std::uint8_t>* sound = WaveSound()) {
        const std::string_view bytes(reinterpret_cast<const char*>(sound->data()), sound->size());
        if (!platform::WriteFileReplacing(*chosen, bytes)) {
            platform::MessageBox("Unable to open file " + *chosen);
            return;
        }
    }
    const std::size_t slash = chosen->rfind('/');
    platform::WriteProfileString("wav", "dir", slash == std::string::npos ? std::string() : chosen->substr(0, slash));
}

// ---- side panels ----

bool CImageDoc::IsPanelShown(PanelKind kind) const
{
    ServiceWindows* windows = GetServiceWindows();
    return windows && windows->IsPanelVisible(kind);
}

void CImageDoc::OnToggleChannelWindow()
{
    togglePanel(*this, kPanelChannels, "channel window");
}

void CImageDoc::OnToggleLayerWindow()
{
    togglePanel(*this, kPanelLayers, "layer window");
}

void CImageDoc::OnToggleHistoryWindow()
{
    togglePanel(*this, kPanelHistory, "undo history");
}

// ---- dialogs ----

void CImageDoc::OnCopyHtmlImageCode()
{
    ServiceWindows* windows = GetServiceWindows();
    if (!windows)
        return;
    if (const std::optional<std::string> code = windows->RunAddImageCode(*this, GetPathName()))
        windows->SetClipboardText(*code);
}

void CImageDoc::OnCopyColorCode()
{
    ServiceWindows* windows = GetServiceWindows();
    if (!windows)
        return;
    if (const std::optional<std::string> code = windows->RunAddColorCode(*this, GetEngineSettings().foregroundColor))
        windows->SetClipboardText(*code);
}

void CImageDoc::OnCanvasInformation()
{
    if (ServiceWindows* windows = GetServiceWindows())
        windows->ShowImageInformation(*this);
}

void CImageDoc::OnFrame()
{
    if (!PrepareFlatEdit())
        return;
    if (ServiceWindows* windows = GetServiceWindows())
        windows->ShowFrameDialog(*this);
}

bool CImageDoc::OnUpdateFrame() const
{
    ServiceWindows* windows = GetServiceWindows();
    if (windows && windows->IsFrameDialogOpen(*this))
        return false;
    return OnUpdatePixelCommand();
}

void CImageDoc::OnPrint()
{
    ServiceWindows* windows = GetServiceWindows();
    if (!windows || !windows->RunPrintSheet(*this))
        return;
    // In the optimize mode the active image is the optimized picture the view shows.
    if (const CDibImage* image = GetActiveImage())
        windows->PrintImageWithOptions(*image, GetPathName());
}

// ---- reload ----

void CImageDoc::OnReload()
{
    std::error_code error;
    const std::string path = GetPathName();
    if (!path.empty() && std::filesystem::is_regular_file(path, error))
        ReloadDocument(path);
}

// ---- mail ----

void CImageDoc::OnSendMail()
{
    // The picker and the question are loops of their own: a road inside them (a close, the
    // session's end) may free this picture, which is looked for again before anything of it is read.
    const auto open = [this] {
        const CEngineApp* app = TheEngineApp();
        if (!app || !app->docTemplate())
            return false;
        for (const auto& document : app->docTemplate()->documents())
            if (document.get() == this)
                return true;
        return false;
    };
    const bool listed = open();
    std::error_code error;
    const bool onDisk = !GetPathName().empty() && std::filesystem::is_regular_file(GetPathName(), error);
    if (!onDisk) {
        // The mail program can only attach a file.
        const bool saved = OnFileSaveAs(*this);
        if ((listed && !open()) || !saved)
            return;
    } else if (IsModified()) {
        const int answer = platform::MessageBox(LoadResCString(res::IDS_SAVE_BEFORE_MAIL), {},
            platform::MB_YESNOCANCEL | platform::MB_ICONQUESTION);
        if ((listed && !open()) || answer == platform::IDCANCEL)
            return;
        // A save that failed leaves the file as it was; sending it would pass that off as the
        // changes the user asked to keep.
        if (answer == platform::IDYES && !OnFileSave(*this))
            return;
    }
    if (ServiceWindows* windows = GetServiceWindows())
        windows->SendMailWithFiles({ GetPathName() });
}

} // namespace engine
