// The engine's application object: start-up and shut-down of the engine library, its settings
// block, the document template and the hidden editor frame, and its application commands.
#pragma once

#include "engine/core/EngineSettings.h"
#include "engine/core/RecentList.h"
#include "engine/document/DocTemplate.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// What the application object asks of the editor window. The engine runs without one (no
// window system): documents then have no frame.
class EngineWindowHost : public DocumentFrameHost {
public:
    // The screen's logical dots per inch.
    virtual void ScreenResolution(int& x, int& y) = 0;
    // Makes the editor main frame, hidden, and puts it into the settings block as the engine's
    // main window; false when it cannot be made.
    virtual bool CreateMainFrame() = 0;
    virtual void DestroyMainFrame() = 0;
    // Tells the listeners of the printer choice that it changed.
    virtual void BroadcastPrinterChanged() = 0;
};

// The recent-file list: its commands, one an entry, and where the profile keeps it.
inline constexpr unsigned kRecentFileFirst = 57616;
inline constexpr int kRecentFileCount = 8;
inline constexpr const char* kRecentFileSection = "Recent File List";
inline constexpr const char* kRecentFileEntry = "File%d";

// Profile names shared with the main program.
inline constexpr const char* kRegistryKey = "Korvelline";
inline constexpr const char* kProfileName = "Tessaline";
// The auto-save switch's key carries a trailing blank; the options page writes the same key.
inline constexpr const char* kAutoSaveKey = "Auto Save 5 ";

// Formats of the file-association command, with the extensions each one stands for.
enum class AssociationFormat { Bmp, Gif, Png, Jpeg, Tiff, Tga, Pcx, PhotoCd, Vka, Psd, Psp, Raw, Count };
struct AssociationLists {
    std::string ticked; // extensions each followed by '|'
    std::string unticked;
};
AssociationLists BuildAssociationLists(const std::vector<bool>& ticked);

// What the New Image dialog returned: the size, the contents (0 white, 1 foreground colour,
// 2 background colour, 3 transparent), the name and the resolution in dots per inch.
struct NewImageChoice {
    int width = 0;
    int height = 0;
    int contents = 0;
    std::string name;
    int resolution = 0;
};
// The New Image dialog, prefilled with a size (0 x 0: its own); nothing when cancelled. The
// dialogs' windows install it; without one New does nothing.
using NewImageDialog = std::function<std::optional<NewImageChoice>(int width, int height)>;
// Returns the dialog it replaces, so a stand-in can hand the place back.
NewImageDialog SetNewImageDialog(NewImageDialog dialog);

// The master palette's colours as a ".PAL" file holds them: red, green, blue for each, no header.
std::string MasterPaletteFileBytes();
// The master palette as the palette dialog's block (version 0x300), and the dialog's answer
// taken back: the colour array follows the block's entry count, at most 256.
void MasterPaletteToBlock(platform::LOGPALETTE& block);
void MasterPaletteFromBlock(const platform::LOGPALETTE& block);

class CEngineApp {
public:
    CEngineApp();
    ~CEngineApp();
    CEngineApp(const CEngineApp&) = delete;
    CEngineApp& operator=(const CEngineApp&) = delete;

    // Sets up the profile, the settings block, the template and (with a host) the hidden main
    // frame. False when the settings block or the main frame cannot be made; everything made
    // so far is then undone.
    bool InitInstance(EngineWindowHost* host);
    // Discards every document, the template, the main frame, the file type tables and the
    // settings block, in that order.
    int ExitInstance();

    bool AllocSettings();
    void LoadSettings();

    // The files opened and saved last, the newest first, as the profile keeps them (read on
    // first use).
    CRecentList& RecentFiles();
    // Puts the file first in the list and writes the list back.
    void AddToRecentFileList(const std::string& path);
    // A recent-file command (57616 to 57623): the entry is handed to the main window's open
    // request, and dropped from the list when it cannot be opened (the open says why). False
    // when nothing was opened.
    bool OnOpenRecentFile(unsigned command, const std::function<CImageDoc*(const std::string&)>& openRequest);
    // The open document of that path, or null.
    CImageDoc* FindOpenDocument(const std::string& path) const;

    // A new document through the template, with file type 0; null on failure.
    CImageDoc* NewImageDocument();
    // Opens the file as a document of the type, or activates the document already open on it;
    // null, with the failure shown, when the file does not exist or cannot be read.
    CImageDoc* OpenImageFile(const std::string& path, ImageFileType type);
    // The template's open with the document's file type set before anything is read.
    CImageDoc* OpenDocumentFileWithType(
        const char* path, bool makeVisible, CMyMultiDocTemplate* docTemplate, ImageFileType type);
    // The same without frame or view, owned by the caller (see NewWindowlessDocument).
    std::unique_ptr<CImageDoc> NewWindowlessDocument();
    // Discards a document made by the template with its frame and view.
    bool CloseDocument(CImageDoc* document);
    // Gives a document made outside the template (a duplicate) a frame and view; the template
    // owns it from now on. Null, with the document deleted, when its frame cannot be made.
    CImageDoc* ShowNewDocument(CImageDoc* document);

    // "Untitled-" and the counter, which is then raised.
    std::string NextUntitledName();

    // New (43787): the New Image dialog, prefilled with the clipboard picture's size when there
    // is one, then a document of the chosen size and contents; null when cancelled or failed.
    CImageDoc* OnFileNewImage(int clipboardWidth = 0, int clipboardHeight = 0);
    CImageDoc* NewImageFromChoice(const NewImageChoice& choice);
    // Paste as New (8875): a document of the picture (a packed DIB, taken over), named
    // "Untitled-" and the counter; null, with the failure shown, without a picture.
    CImageDoc* OnPasteAsNewImage(platform::HGLOBAL dib);
    // Save All (42865): saves every modified document of every template; the number saved.
    int SaveAllModified();

    // Application commands that leave the engine.
    static std::string SupportPageUrl();
    static std::string SamplesPageUrl();
    static std::string UpdateCheckUrl();
    bool OnSupportPage();
    bool OnSamplesPage();
    bool OnCheckUpdate();
    // Registers the ticked formats' extensions with this program and removes the others.
    void ApplyFileAssociations(const std::vector<bool>& ticked);
    void BroadcastPrinterChanged();

    CMyDocManager* docManager() const { return docManager_.get(); }
    CMyMultiDocTemplate* docTemplate() const { return docTemplate_; }
    EngineWindowHost* windowHost() const { return host_; }

private:
    void FreeSettings();

    EngineWindowHost* host_ = nullptr;
    std::unique_ptr<CMyDocManager> docManager_;
    CMyMultiDocTemplate* docTemplate_ = nullptr;
    platform::HGLOBAL settingsHandle_ = nullptr;
    EngineSettings* settings_ = nullptr;
    unsigned untitledCounter_ = 1;
    std::unique_ptr<CRecentList> recentFiles_;
};

// The file that holds the engine's help: the engine library's folder and "quill.chm".
std::string GetHelpFilePath();

// Starts the engine (once; a second call keeps the running one) with the window host or none;
// false when the start-up failed. Stops it again, discarding everything it made.
bool StartEngine(EngineWindowHost* host = nullptr);
void StopEngine();
// The running application object, null while the engine is stopped.
CEngineApp* TheEngineApp();

} // namespace engine
