// The application object's commands.
#include "engine/ui/ApplicationCommands.h"

#include "engine/core/DibImage.h"
#include "engine/core/MasterPalette.h"
#include "engine/core/Utilities.h"
#include "engine/core/ui/DibPaint.h"
#include "engine/document/CEngineApp.h"
#include "engine/res/resource.h"
#include "engine/document/CImageDoc.h"
#include "engine/ui/AboutDialogs.h"
#include "engine/ui/ClipboardImage.h"
#include "engine/ui/CMainFrame.h"
#include "engine/ui/FrameFileRoads.h"
#include "engine/ui/PaletteFileDialogs.h"
#include "platform/files.h"
#include "platform/msgbox.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

namespace engine {

namespace {

// Handles the commands that belong to the application and not to one document. OnUpdateCommand
// sets the state of a menu entry and answers true for the ids it knows, and OnCommand carries the
// command out. Recent files take up a range of ids, so both methods test for that range before
// their switch. A file or picture to be opened is not handed over as an argument: it is first
// stored as a request, and then the command that reads the request is started.
constexpr unsigned kAbout = 57664;
constexpr unsigned kSupportPage = 8736;
constexpr unsigned kSamplesPage = 8738;
constexpr unsigned kCheckUpdate = 8788;
constexpr unsigned kNewImage = 43787;
constexpr unsigned kPasteAsNew = 8875;
constexpr unsigned kBuildMasterPalette = 43806;
constexpr unsigned kClearMasterPalette = 43807;
constexpr unsigned kSaveMasterPalette = 43808;

// The range is half open: the id kRecentFileFirst + kRecentFileCount is already outside it. An id
// that passes gives a valid slot once kRecentFileFirst is subtracted, so kRecentFileFirst + 2
// means index 2.
bool isRecentFileCommand(unsigned id)
{
    return id >= kRecentFileFirst && id < kRecentFileFirst + static_cast<unsigned>(kRecentFileCount);
}

// The menu text of a recent file: its number as the mnemonic, then its path shortened to fit;
// an ampersand of the path is shown as itself.
std::string recentFileText(int index, const std::string& path)
{
    // If the path R&D.jpg needs no shortening, index 0 gives "&1 R&&D.jpg". The path is shortened
    // before the ampersands are doubled, so a pair cannot be cut in half.
    std::string shown;
    for (char c : ShortenPathTitle(path)) {
        shown += c;
        if (c == '&')
            shown += '&';
    }
    return "&" + std::to_string(index + 1) + " " + shown;
}

std::optional<std::string> askMasterPaletteFile(QWidget* owner)
{
    return ChoosePaletteFile(owner, true);
}

} // namespace

std::optional<std::string> (*ApplicationCommands::chooseMasterPaletteFile)(QWidget*) = askMasterPaletteFile;

// Writes the two sizes only when it returns true. A caller that goes on after false must set them
// beforehand, as the New command does with zeros.
bool GetClipboardImageSize(int* width, int* height)
{
    // The clipboard belongs to the GUI application object. In a process that has only a core
    // application, or none, the answer is false before the clipboard is touched.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasImage())
        return false;
    const QImage picture = QGuiApplication::clipboard()->image();
    // The clipboard can announce an image that Qt then cannot read, so the picture itself is
    // checked as well as hasImage.
    if (picture.isNull())
        return false;
    *width = picture.width();
    *height = picture.height();
    return true;
}

// Shows the failure to the user itself, which is why OnCommand can ignore the result.
bool ApplicationCommands::SaveMasterPalette(const std::string& path)
{
    if (!platform::WriteFileReplacing(path, MasterPaletteFileBytes())) {
        platform::MessageBox("Unable to open file for writing");
        return false;
    }
    return true;
}

bool ApplicationCommands::OnUpdateCommand(unsigned id, CCmdUI& ui)
{
    if (isRecentFileCommand(id)) {
        const int index = static_cast<int>(id - kRecentFileFirst);
        CEngineApp* app = TheEngineApp();
        // Without an application object the path is empty, and the entry is treated like an unused
        // slot.
        const std::string path = app ? app->RecentFiles()[index] : std::string();
        // An unused slot is disabled. Just the first one gets a placeholder text, so an empty list
        // shows "Recent &Files" there and the other slots keep the text they have.
        ui.Enable(!path.empty());
        if (!path.empty())
            ui.SetText(recentFileText(index, path));
        else if (index == 0)
            ui.SetText("Recent &Files");
        return true;
    }
    const MasterPalette& master = GetMasterPalette();
    switch (id) {
    case kAbout:
    case kSupportPage:
    case kSamplesPage:
    case kCheckUpdate:
    case kNewImage:
        ui.Enable();
        return true;
    case kPasteAsNew: {
        int width = 0, height = 0;
        ui.Enable(GetClipboardImageSize(&width, &height));
        return true;
    }
    // The three palette commands depend on different parts of the state. With a tree that exists
    // but has nothing added, and a colour count of 0, Clear is enabled while Build and Save are
    // not.
    case kBuildMasterPalette:
        ui.Enable(master.treeExists && master.added);
        return true;
    case kClearMasterPalette:
        ui.Enable(master.treeExists || master.colorCount > 0);
        return true;
    case kSaveMasterPalette:
        ui.Enable(master.colorCount > 0);
        return true;
    default:
        return false;
    }
}

void ApplicationCommands::OnCommand(unsigned id)
{
    CEngineApp* app = TheEngineApp();
    if (isRecentFileCommand(id) && app) {
        // The callback opens the path and reports the outcome by looking the document up
        // afterwards, because neither way of opening returns one here. The request has to be set
        // first: the frame's command carries an id and no path.
        app->OnOpenRecentFile(id, [this, app](const std::string& path) -> CImageDoc* {
            SetOpenRequest(path, path);
            if (auto* frame = qobject_cast<CMainFrame*>(owner_))
                frame->OnCommand(res::ID_OPEN_REQUESTED_FILE);
            else
                OpenRequestedFile(false, 0);
            return app->FindOpenDocument(path);
        });
        return;
    }
    switch (id) {
    case kAbout: {
        CAboutDlg dialog(ReadSystemFacts(), owner_);
        dialog.exec();
        break;
    }
    case kSupportPage:
        if (app)
            app->OnSupportPage();
        break;
    case kSamplesPage:
        if (app)
            app->OnSamplesPage();
        break;
    case kCheckUpdate:
        if (app)
            app->OnCheckUpdate();
        break;
    case kNewImage:
        if (app) {
            // The sizes stay 0 by 0 when the clipboard holds no picture, and that pair is passed
            // on.
            int width = 0, height = 0;
            GetClipboardImageSize(&width, &height);
            app->OnFileNewImage(width, height);
        }
        break;
    case kPasteAsNew:
        if (app) {
            // The editor's own record first: its copy of a selection keeps the clear parts that
            // the plain picture beside it has lost.
            std::string failure;
            std::unique_ptr<CDibImage> picture = ClipboardImage(nullptr, &failure);
            // A missing picture with a message ends the command here, before the stored request is
            // touched.
            if (!picture && !failure.empty()) {
                platform::MessageBox(failure);
                break;
            }
            // The picture goes to the new document as the request's other object.
            ClearNewDocumentDib();
            EngineSettings& settings = GetEngineSettings();
            // release() gives the ownership to the settings. They hold the picture as a plain void
            // pointer, so the matching deleter is stored with it: only a cast back to CDibImage
            // makes delete run the right destructor. The two assignments belong together.
            settings.newDocumentObject = picture.release();
            settings.deleteNewDocumentObject = [](void* object) { delete static_cast<CDibImage*>(object); };
            app->OnPasteAsNewImage(nullptr);
        }
        break;
    case kBuildMasterPalette:
        BuildMasterPalette();
        break;
    case kClearMasterPalette:
        ClearMasterPalette();
        break;
    case kSaveMasterPalette:
        // A cancelled choice comes back as an empty optional, and nothing is written.
        if (const std::optional<std::string> path = chooseMasterPaletteFile(owner_))
            SaveMasterPalette(*path);
        break;
    default:
        break;
    }
}

} // namespace engine
