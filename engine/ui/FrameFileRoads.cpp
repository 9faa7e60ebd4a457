// Opening image files from the editor frame's roads, and mail with attachments.
#include "engine/ui/FrameFileRoads.h"

#include "engine/core/FileTypes.h"
#include "engine/core/ForwardedCommandLine.h"
#include "engine/core/Utilities.h"
#include "engine/document/CEngineApp.h"
#include "engine/res/resource.h"
#include "platform/mail.h"
#include "platform/spawn.h"
#include "platform/msgbox.h"
#include "platform/profile.h"
#include "platform/waitcursor.h"

#include <QByteArray>
#include <QFileDialog>
#include <QMimeData>
#include <QUrl>

#include <algorithm>
#include <cctype>

namespace engine {
namespace {

// Whole strings: a path is never cut to a fixed field.
struct OpenRequest {
    // Path to open. For a plain file OpenRequestedFile overwrites it with the display path, so a
    // request is good for one open and must be set again before the next.
    std::string requested;
    // Second path sent along with a plain file; for a resolved shortcut it is replaced by the
    // target.
    std::string display;
};
// One request is shared by the whole process, and the reference lets SetOpenRequest and
// OpenRequestedFile change it in place.
OpenRequest& currentRequest()
{
    static OpenRequest request;
    return request;
}

OpenImageFileFunction& openFunction()
{
    static OpenImageFileFunction open;
    return open;
}

// Fallback for when no open function is installed. Only the file and its type reach the
// application; the second path, shortcut flag and extra value are dropped. Gives null when there
// is no application object.
CImageDoc* applicationOpen(const OpenImageCall& call)
{
    CEngineApp* app = TheEngineApp();
    return app ? app->OpenImageFile(call.file, call.type) : nullptr;
}

std::string upperCase(std::string text)
{
    // The unsigned char parameter matters: std::toupper is undefined for negative values, which
    // bytes of non-ASCII paths can be where char is signed.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return text;
}

// "label|patterns|..." as the dialog's name filters, each "label (patterns)".
QStringList nameFilters(const std::string& filter)
{
    const QStringList parts = QString::fromStdString(filter).split('|');
    QStringList filters;
    // Steps over label and pattern pairs; a label without a pattern is ignored.
    // "Images|*.png;*.jpg|" splits into three parts, so only i = 0 runs and gives "Images (*.png
    // *.jpg)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty())
            break;
        QString patterns = parts[i + 1];
        patterns.replace(';', ' ');
        filters << parts[i] + " (" + patterns + ")";
    }
    return filters;
}

class QtFileDialogProvider : public CFileDialogProvider {
public:
    std::optional<FileDialogAnswer> RunOpen(QWidget* owner, const FileDialogRequest& request) override
    {
        return run(owner, request, true);
    }
    std::optional<FileDialogAnswer> RunSave(QWidget* owner, const FileDialogRequest& request) override
    {
        return run(owner, request, false);
    }

private:
    static std::optional<FileDialogAnswer> run(QWidget* owner, const FileDialogRequest& request, bool open)
    {
        QFileDialog dialog(owner);
        ApplyFileDialogRequest(dialog, request, open);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return ReadFileDialogAnswer(dialog);
    }
};

// Not owned: an installed provider must outlive its use here. Null selects the desktop dialogs.
CFileDialogProvider*& installedProvider()
{
    static CFileDialogProvider* provider = nullptr;
    return provider;
}

} // namespace

void SetOpenImageFileFunction(OpenImageFileFunction open) { openFunction() = std::move(open); }

void SetOpenRequest(const std::string& requestedPath, const std::string& displayPath)
{
    currentRequest() = { requestedPath, displayPath };
}

// Turns the stored request into an OpenImageCall and hands it to the installed open function, or
// to the application when there is none. Null can mean a shortcut whose target does not exist, as
// well as an open that gave no document.
CImageDoc* OpenRequestedFile(bool skipTypeLookup, int extra)
{
    OpenRequest& request = currentRequest();
    OpenImageCall call;
    // Shortcuts are freedesktop entries; any name that holds the extension counts, in any case.
    if (upperCase(request.requested).find(".DESKTOP") != std::string::npos) {
        std::string target;
        // Zero means the link was resolved. The target becomes the file to open, while the
        // requested path stays the shortcut's own and goes out as the second path.
        if (ResolveShellLink(GetEngineSettings().mainWindow, request.requested, target) == 0) {
            request.display = target;
            if (!FileExists(target))
                return nullptr;
            call.file = target;
            call.shortcut = true;
        } else {
            // An unresolved shortcut is opened under its own path, without setting the shortcut
            // flag.
            call.file = request.requested;
        }
    } else {
        call.file = request.requested;
        request.requested = request.display;
    }
    // Must stay ahead of the read of imageFileType below. When the lookup is skipped, the type
    // already in the settings is used.
    if (!skipTypeLookup)
        SetFileTypeFromName(call.file);
    call.secondPath = request.requested;
    call.type = GetEngineSettings().imageFileType;
    call.extra = extra;
    return openFunction() ? openFunction()(call) : applicationOpen(call);
}

void SetFileDialogProvider(CFileDialogProvider* provider) { installedProvider() = provider; }

CFileDialogProvider& DesktopFileDialogProvider()
{
    static QtFileDialogProvider desktop;
    return desktop;
}

CFileDialogProvider& GetFileDialogProvider()
{
    return installedProvider() ? *installedProvider() : DesktopFileDialogProvider();
}

void ApplyFileDialogRequest(QFileDialog& dialog, const FileDialogRequest& request, bool open)
{
    dialog.setWindowTitle(QString::fromStdString(request.title));
    // A save without a folder keeps the dialog's own directory; an open request applies its folder
    // even when empty.
    if (!request.folder.empty() || open)
        dialog.setDirectory(QString::fromStdString(request.folder));
    dialog.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    if (open)
        dialog.setFileMode(request.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    else
        dialog.setFileMode(QFileDialog::AnyFile);
    const QStringList filters = nameFilters(request.filter);
    dialog.setNameFilters(filters);
    // The request counts filters from 1: index 2 selects filters[1]. An index outside the list
    // leaves the dialog's default choice.
    if (request.filterIndex >= 1 && request.filterIndex <= filters.size())
        dialog.selectNameFilter(filters[request.filterIndex - 1]);
    if (!open) {
        if (!request.defaultExtension.empty())
            dialog.setDefaultSuffix(QString::fromStdString(request.defaultExtension));
        // A name holding a wildcard is a pattern rather than a file, so it is not preselected.
        if (!request.fileName.empty() && request.fileName.find('*') == std::string::npos)
            dialog.selectFile(QString::fromStdString(request.fileName));
    }
}

FileDialogAnswer ReadFileDialogAnswer(const QFileDialog& dialog)
{
    FileDialogAnswer answer;
    for (const QString& path : dialog.selectedFiles())
        answer.paths.push_back(path.toStdString());
    // Back to counting from 1. A selected filter missing from the list gives indexOf -1, hence 0,
    // which is raised to 1.
    answer.filterIndex = std::max(1, int(dialog.nameFilters().indexOf(dialog.selectedNameFilter())) + 1);
    return answer;
}

// The frame is also the QObject parent, so it deletes this object along with itself.
CFrameFileRoads::CFrameFileRoads(QWidget* frame)
    : QObject(frame)
    , frame_(frame)
{
}

void CFrameFileRoads::openPath(const std::string& path)
{
    SetOpenRequest(path, path);
    OpenRequestedFile(false, 0);
}

void CFrameFileRoads::OnFileOpen()
{
    FileDialogRequest request;
    request.title = LoadResCString(res::IDS_GET_FILE_NAME);
    request.folder = platform::GetProfileString("open", "folder", GetOriginalFolder());
    request.filter = LoadResCString(res::IDS_OPEN_IMAGE_FILTER);
    // 11 is the camera raw files.
    request.filterIndex = platform::GetProfileInt("open", "index", 11);
    request.multiple = true;
    request.preview = true;
    const std::optional<FileDialogAnswer> answer = GetFileDialogProvider().RunOpen(frame_, request);
    if (!answer)
        return;
    // Reached only after an accepted dialog, so cancelling leaves the remembered filter and folder
    // unchanged.
    platform::WriteProfileInt("open", "index", answer->filterIndex);
    bool first = true;
    // Files open one after another in the dialog's order, and a failed open does not stop the
    // rest. Only the first path's folder is remembered.
    for (const std::string& path : answer->paths) {
        if (first)
            platform::WriteProfileString("open", "folder", GetFolderOfPath(path));
        first = false;
        openPath(path);
    }
}

void CFrameFileRoads::OnOpenRequestedFile() { OpenRequestedFile(false, 0); }

// Opens the paths of a forwarded command line, skipping those for which GetPathType does not give
// 1. The result is 0 whatever was opened.
int CFrameFileRoads::OnCopyData(const QByteArray& data)
{
    for (const std::string& path : ParseForwardedCommandLine(data.constData(), std::size_t(data.size())))
        if (GetPathType(path) == 1)
            openPath(path);
    return 0;
}

// Opens just the first local file of a drop and ignores the others. True means that such a file
// was found, not that it opened.
bool CFrameFileRoads::OnDropFiles(const QMimeData& data)
{
    for (const QUrl& url : data.urls())
        if (url.isLocalFile()) {
            openPath(url.toLocalFile().toStdString());
            return true;
        }
    return false;
}

// Bypasses the shared request and the type lookup: paths, shortcut flag and type all come from the
// record. Returns 1 even for a null record or a failed open.
long CFrameFileRoads::OnOpenFileRequest(std::unique_ptr<OpenFileRequestRecord> record)
{
    if (!record)
        return 1;
    OpenImageCall call { record->path, record->secondPath, record->shortcut != 0, record->type, 0 };
    if (openFunction())
        openFunction()(call);
    else
        applicationOpen(call);
    return 1;
}

void CFrameFileRoads::PostOpenFileRequest(std::unique_ptr<OpenFileRequestRecord> record)
{
    // The record travels with the queued call; shared so the call object stays copyable.
    std::shared_ptr<OpenFileRequestRecord> held(std::move(record));
    // Runs later from the event loop, so the caller returns before the file opens; Qt drops the
    // call if this object is destroyed first. The record must not be null, since it is copied
    // through the pointer.
    QMetaObject::invokeMethod(
        this, [this, held]() mutable { OnOpenFileRequest(std::make_unique<OpenFileRequestRecord>(*held)); },
        Qt::QueuedConnection);
}

// Returns 0 only when xdg-email is not found. An empty list gives 1 without composing a mail, and
// a failed one is reported by the message box, still with 1.
int SendMailWithFiles(const std::vector<std::string>& files)
{
    platform::WaitCursor waiting;
    if (platform::FindProgram("xdg-email").empty())
        return 0;
    if (files.empty())
        return 1;
    // The mail client has always been handed the list from its last entry to its first.
    const std::vector<std::string> attachments(files.rbegin(), files.rend());
    if (platform::ComposeMailWithAttachments(attachments) == platform::MailOutcome::Failed)
        platform::MessageBox(LoadResCString(res::IDS_SEND_MAIL_FAILED));
    return 1;
}

} // namespace engine
