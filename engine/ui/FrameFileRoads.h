// The roads by which the editor frame opens image files (the Open command, a command line that
// another start of the program forwards, a drop, a queued open request) and its mail sender.
#pragma once

#include "engine/core/EngineSettings.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QByteArray;
class QFileDialog;
class QMimeData;
class QWidget;

namespace engine {

class CImageDoc;

// One call of the application's open, as every road ends in it.
struct OpenImageCall {
    std::string file; // the file to open
    std::string secondPath; // the text the document keeps beside it (a shortcut's own path)
    bool shortcut = false;
    ImageFileType type = 0;
    int extra = 0;
};
using OpenImageFileFunction = std::function<CImageDoc*(const OpenImageCall&)>;
// Puts another open in place of the application's (tests record the calls); an empty function
// restores the application's own.
void SetOpenImageFileFunction(OpenImageFileFunction open);

// The open request: the path asked for and the text handed on as the document's second path.
// The browser's file list sets both before it calls OpenRequestedFile; the frame's roads set the
// same path into both.
void SetOpenRequest(const std::string& requestedPath, const std::string& displayPath);
// Opens what the request names: a shortcut (a ".desktop" file) is followed to its target, which
// must exist; unless told to skip it, the current file type is set from the file's name. The
// document, or null.
CImageDoc* OpenRequestedFile(bool skipTypeLookup, int extra);

// The file choosers of the Open, Change Pattern and palette file commands; tests put a fake in
// their place.
struct FileDialogRequest {
    std::string title;
    std::string folder;
    std::string filter; // label|patterns|... pairs, patterns separated by ';'
    int filterIndex = 1; // 1 for the first pair
    bool multiple = false;
    // The engine's own dialog, with its places bar and picture preview, where the browser
    // provides it (a save then follows the file type with the name's extension).
    bool preview = false;
    // Saving: the name the dialog starts with (a wildcard name only stands for the filter) and
    // the extension a name without one gets.
    std::string fileName;
    std::string defaultExtension;
    // The engine's own dialog without the preview pane (and fixed in size), where the browser
    // provides it: for saves of text, which have no picture to show.
    bool engineDialog = false;
};
struct FileDialogAnswer {
    std::vector<std::string> paths;
    int filterIndex = 1;
};
class CFileDialogProvider {
public:
    virtual ~CFileDialogProvider() = default;
    // The chosen paths and filter, or nothing when the user cancelled.
    virtual std::optional<FileDialogAnswer> RunOpen(QWidget* owner, const FileDialogRequest& request) = 0;
    // The file to save to (asking before an existing one is replaced), or nothing.
    virtual std::optional<FileDialogAnswer> RunSave(QWidget* owner, const FileDialogRequest& request) = 0;
};
// Null restores the desktop's own file dialog.
void SetFileDialogProvider(CFileDialogProvider* provider);
CFileDialogProvider& GetFileDialogProvider();
// The desktop's own file dialog, whatever is installed.
CFileDialogProvider& DesktopFileDialogProvider();
// Every file dialog takes a request and gives its answer the same way.
void ApplyFileDialogRequest(QFileDialog& dialog, const FileDialogRequest& request, bool open);
FileDialogAnswer ReadFileDialogAnswer(const QFileDialog& dialog);

// The record of a queued open request, handed over to the frame with the call.
struct OpenFileRequestRecord {
    std::string path;
    std::string secondPath;
    std::int16_t shortcut = 0;
    ImageFileType type = 0;
};

class CFrameFileRoads : public QObject {
    Q_OBJECT
public:
    // `frame` owns the dialogs these roads show.
    explicit CFrameFileRoads(QWidget* frame);

    // Command 57601 "&Open...": every chosen file is opened in turn; the folder of the first one
    // and the chosen filter are remembered for the next time.
    void OnFileOpen();
    // Command 42752: the open request as it stands.
    void OnOpenRequestedFile();
    // A command line that another start of the program forwarded, as its bytes (a NUL ends it):
    // each path in it that names a file is opened; folders and missing files are passed over.
    int OnCopyData(const QByteArray& data);
    // A drop of files on the frame (text/uri-list): the first local file is opened. False when
    // the drop holds none.
    bool OnDropFiles(const QMimeData& data);
    // Message 1142: the record's file opened as it says; the record is the frame's from here on.
    long OnOpenFileRequest(std::unique_ptr<OpenFileRequestRecord> record);

    // The queued form of 1142: runs from the event loop after the poster returns.
    void PostOpenFileRequest(std::unique_ptr<OpenFileRequestRecord> record);

private:
    void openPath(const std::string& path);
    QWidget* frame_;
};

// Hands the files to the mail program as attachments of a new message, the last file first.
// 0 when there is no mail program (nothing shown); otherwise 1, with message 61842 shown when
// the mail program reported a failure.
int SendMailWithFiles(const std::vector<std::string>& files);

} // namespace engine
