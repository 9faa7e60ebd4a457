// The output writer's thread and the files it writes: renamed photo copies, the slideshow's player
// and script, the photo browser's viewer, settings and photo list, shortcuts and temporary folders.
#include "app/wizard/OutputWriter.h"

#include "app/base/AppGlobals.h"
#include "app/image/folders.h"
#include "app/image/paths.h"
#include "app/image/shortcuts.h"
#include "app/res/EmbeddedPrograms.h"
#include "app/shell/messages.h"
#include "app/shell/projectsession.h"
#include "app/wizard/ProcessedPhoto.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/privprofile.h"
#include "platform/spawn.h"
#include "platform/strings.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <system_error>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace app {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSlideshowShortcutSuffix = "Tessaline Slideshow";
constexpr const char* kBrowserShortcutSuffix = "Tessaline Photo Browser";

void postTo(platform::MessageTarget* target, platform::UINT message, platform::WPARAM wParam, platform::LPARAM lParam)
{
    if (target)
        target->post(message, wParam, lParam);
}

// True when something other than a plain file or nothing stands at the path: a folder cannot be
// replaced by a file, and a symbolic link would lead the write somewhere else.
bool blockedForWriting(const std::string& path)
{
    struct stat info { };
    return ::lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode);
}

// The output folder's entries that this run writes: each gets its own name, so no two files of
// one run replace each other, and none of them is written through a link or over a folder.
class OutputNames {
public:
    explicit OutputNames(std::string folder) : folder_(std::move(folder)) { }

    // Keeps the name for a file of the run whatever stands there now.
    void Reserve(const std::string& name) { taken_.insert(name); }
    // The name itself when it is free, else the first free "name (n).ext".
    std::string Claim(const std::string& wanted)
    {
        std::string name = wanted;
        for (int n = 2; taken_.count(name) || blockedForWriting(JoinPath(folder_, name)); ++n)
            name = NumberedFileName(wanted, n);
        taken_.insert(name);
        return name;
    }

private:
    std::string folder_;
    std::set<std::string> taken_;
};

// A new private folder "tqXXXXXX" in the system's temporary folder; empty when none can be made.
std::string makeTemporaryFolder(std::string& attempted)
{
    std::error_code error;
    fs::path temp = fs::temp_directory_path(error);
    if (error)
        temp = "/tmp";
    std::string pattern = (temp / "tqXXXXXX").string();
    attempted = pattern;
    return ::mkdtemp(pattern.data()) ? pattern : std::string();
}

// The copy's name takes the framed file's extension when the framing changed the format (a PNG
// framed as JPEG for a JPEG-only project), so that the name says what the file holds.
std::string nameWithFramedExtension(const std::string& sourceName, const std::string& framedPath)
{
    const std::string framedName = FindFileName(framedPath);
    const std::size_t framedDot = FindExtensionDot(framedName);
    if (framedDot == framedName.size())
        return sourceName;
    const std::string framedExtension = framedName.substr(framedDot);
    const std::size_t dot = FindExtensionDot(sourceName);
    const std::string extension = sourceName.substr(dot);
    auto lower = [](std::string text) {
        for (char& c : text)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return text;
    };
    return lower(extension) == lower(framedExtension) ? sourceName : sourceName.substr(0, dot) + framedExtension;
}

// The text as an attribute value of the UTF-8 list: markup escaped, the control characters XML
// cannot carry dropped, and bytes that are no UTF-8 made '_' (titles may come from old project
// files in another encoding).
std::string escapeXml(const std::string& text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = platform::Utf8CharLength(std::string_view(text).substr(i));
        const char c = text[i];
        const auto byte = static_cast<unsigned char>(c);
        if (length == 0) {
            escaped += '_';
            ++i;
            continue;
        }
        if (length > 1) {
            escaped.append(text, i, length);
            i += length;
            continue;
        }
        ++i;
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        case '\'': escaped += "&apos;"; break;
        default:
            if ((byte >= 0x20 && byte != 0x7F) || c == '\t' || c == '\n' || c == '\r')
                escaped += c;
        }
    }
    return escaped;
}

std::string shortcutName(const ProjectSettings& project, const std::string& suffix)
{
    return SafeOutputName(project.projectName + " " + suffix);
}

} // namespace

RenameMask PrepareRenameMask(const std::string& mask, const std::string& projectName)
{
    RenameMask prepared {mask, projectName};
    if (mask.find('%') == std::string::npos)
        prepared.mask += " - %n";
    return prepared;
}

std::string ApplyRenameMask(const std::string& sourceName, const RenameMask& mask, int number)
{
    const std::size_t dot = FindExtensionDot(sourceName);
    std::string name;
    const std::string& text = mask.mask;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%' || i + 1 == text.size()) {
            name += text[i];
            continue;
        }
        // A '%' and the character after it go together, token or not: "%%n" is no number.
        const char next = text[++i];
        if (next == 'f')
            name += sourceName.substr(0, dot);
        else if (next == 'p')
            name += mask.projectName;
        else if (next == 'n')
            name += std::to_string(number);
        else
            name += std::string {'%', next};
    }
    if (dot < sourceName.size())
        name += sourceName.substr(dot);
    return SafeOutputName(name);
}

std::string SafeOutputName(const std::string& name)
{
    std::string safe = name;
    for (std::size_t i = 0; i < safe.size();) {
        // Linux names are bytes, but the script and the photo list are UTF-8 text: a byte that
        // is no UTF-8 would make the list unreadable and name no file a reader could open.
        const std::size_t length = platform::Utf8CharLength(std::string_view(safe).substr(i));
        const auto byte = static_cast<unsigned char>(safe[i]);
        if (length == 0 || safe[i] == '/' || safe[i] == '\\' || byte < 0x20 || byte == 0x7F)
            safe[i] = '_';
        i += length == 0 ? 1 : length;
    }
    // The script and the list trim the names they read, so blanks at either end would be lost.
    const std::size_t first = safe.find_first_not_of(' ');
    safe = first == std::string::npos ? std::string() : safe.substr(first, safe.find_last_not_of(' ') - first + 1);
    if (safe.find_first_not_of('.') == std::string::npos)
        safe.assign(safe.empty() ? 1 : safe.size(), '_');
    return safe;
}

bool ExtractEmbeddedProgram(const std::string& path, int which)
{
    const std::span<const unsigned char> bytes = EmbeddedProgramBytes(which);
    if (bytes.empty() || blockedForWriting(path))
        return false;
    const std::string_view content(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!platform::WriteFileReplacing(path, content))
        return false;
    return which == kEmbeddedViewerSettings || ::chmod(path.c_str(), 0755) == 0;
}

std::string WriteSlideshowScript(const std::string& folder, const std::vector<std::string>& names)
{
    const ProjectSettings* project = CurrentProject();
    const std::string path = JoinPath(folder, kSlideshowScriptName);
    if (!project || blockedForWriting(path))
        return {};
    const int effect = project->toIEffect == -1 ? -1 : project->toIEffect - 1;
    std::vector<std::pair<std::string, std::string>> entries = {
        {"Count", std::to_string(names.size())}, {"Loop", std::to_string(project->toLoop)},
        {"Random", std::to_string(project->toRandom)}, {"FadeIn", std::to_string(project->toFadeIn)},
        {"Effect", std::to_string(project->toEffect)}, {"iEffect", std::to_string(effect)},
        {"Color", std::to_string(project->toColor)}};
    entries.reserve(entries.size() + names.size());
    for (std::size_t i = 0; i < names.size(); ++i)
        entries.emplace_back(std::to_string(i + 1), names[i]);
    // The whole script in one file that replaces the older one: no key of an older script stays
    // behind, and a failure leaves the older script as it was.
    const std::optional<std::string> script = platform::PrivateProfileSectionText("Settings", entries);
    return script && platform::WriteFileReplacing(path, *script) ? path : std::string();
}

std::string WritePhotoListXml(const std::string& folder, const std::vector<std::string>& names,
                              const std::string& logo)
{
    const ProjectSettings* project = CurrentProject();
    const std::string path = JoinPath(folder, kPhotoListName);
    if (!project || blockedForWriting(path))
        return {};
    auto number = [](int value) { return "\"" + std::to_string(static_cast<unsigned>(value)) + "\""; };
    auto text = [](const std::string& value) { return "\"" + escapeXml(value) + "\""; };
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<rsp stat=\"0k\">\r\n";
    xml += "<photos Name=" + text(project->projectName) + " total=" + number(static_cast<int>(names.size()));
    if (project->toBanner == 0)
        xml += " logo=" + text(logo);
    else
        xml += " logo=\"\" title=" + text(project->title) + " subtitle=" + text(project->subtitle);
    xml += " width=" + number(project->toWidth) + " height=" + number(project->toHeight) +
           " columns=" + number(project->toColumns) + " rows=" + number(project->toRows) +
           " flip=" + number(project->toFlip) + ">\r\n";
    for (const std::string& name : names)
        xml += "<photo RelativePath=" + text(name) + " />\r\n";
    xml += "</photos>\r\n</rsp>\r\n";
    return platform::WriteFileReplacing(path, xml) ? path : std::string();
}

std::string CreateOutputShortcut(const std::string& folder, const std::string& target, const std::string& suffix)
{
    const ProjectSettings* project = CurrentProject();
    if (!project)
        return {};
    const bool desktop = project->toDesktop != 0;
    std::string place = folder;
    if (desktop && !GetSpecialFolderPath(CSIDL_DESKTOPDIRECTORY, place))
        return {};
    std::string path;
    if (CreateCommandShortcut(place, target, path, shortcutName(*project, suffix), SW_SHOWNORMAL, desktop) != S_OK)
        return {};
    return path;
}

bool RunCommand(const std::string& program, bool wait, int /*showCommand*/, const std::string& workingFolder)
{
    return wait ? platform::RunProcess(program, {}, workingFolder) != -1
                : platform::StartProcess(program, {}, workingFolder);
}

int WriteOutput(OutputJob* job)
{
    g_outputFileArray.clear();
    if (!job)
        return 0;
    const OutputJob run = *job;
    delete job;
    const ProjectSettings* project = CurrentProject();
    if (!project)
        return 0;
    const ProjectSettings& settings = *project;
    RenameMask mask;
    if (settings.toRename)
        mask = PrepareRenameMask(settings.renameMask, settings.projectName);
    const std::vector<ProcessedPhoto*>& photos = settings.photos;
    postTo(run.progressBar, PBM_SETRANGE32, 0, static_cast<platform::LPARAM>(photos.size()));
    postTo(run.progressBar, PBM_SETPOS, 0, 0);

    std::string folder;
    if (run.runAfterWriting || !run.toFolder) {
        std::string attempted;
        folder = makeTemporaryFolder(attempted);
        if (folder.empty()) {
            platform::MessageBox("Failed to create folder " + attempted);
            return 0;
        }
        g_tempPathList.push_back(folder);
    } else {
        folder = settings.outputFolder;
    }
    CreateFolderPath(folder);
    if (folder.empty() || GetPathType(folder) != kPathFolder) {
        platform::MessageBox("Failed to create folder " + folder);
        return 0;
    }

    // Mailing the framed files as they are needs no copies.
    if (!run.toFolder && !settings.toRename) {
        for (const ProcessedPhoto* photo : photos)
            g_outputFileArray.push_back(photo ? photo->outputPath : std::string());
        return 1;
    }

    // The run's own files first, so that a photo of the same name is the one renumbered.
    OutputNames outputNames(folder);
    const bool slideshow = run.toFolder && run.kind == kOutputSlideshow;
    const bool browser = run.toFolder && run.kind == kOutputPhotoBrowser;
    // A shortcut on the desktop to a preview's temporary folder would outlive the folder.
    const bool shortcut = settings.toShortcut && !(settings.toDesktop && run.runAfterWriting);
    const char* suffix = slideshow ? kSlideshowShortcutSuffix : kBrowserShortcutSuffix;
    if (slideshow) {
        outputNames.Reserve(kPlayerFileName);
        outputNames.Reserve(kSlideshowScriptName);
    }
    if (browser) {
        outputNames.Reserve(kViewerFileName);
        outputNames.Reserve(kViewerSettingsName);
        outputNames.Reserve(kPhotoListName);
    }
    if ((slideshow || browser) && shortcut && !settings.toDesktop)
        outputNames.Reserve(shortcutName(settings, suffix) + ".sh");
    const bool imageBanner = browser && settings.toBanner == 0 && !settings.bannerImage.empty();
    const std::string logo = imageBanner ? outputNames.Claim(SafeOutputName(FindFileName(settings.bannerImage))) : "";

    std::vector<std::string> names;
    for (std::size_t i = 0; i < photos.size(); ++i) {
        const ProcessedPhoto* photo = photos[i];
        std::string name = photo ? nameWithFramedExtension(FindFileName(photo->sourcePath), photo->outputPath) : "";
        name = settings.toRename ? ApplyRenameMask(name, mask, static_cast<int>(i + 1)) : SafeOutputName(name);
        name = outputNames.Claim(name);
        names.push_back(name);
        g_outputFileArray.push_back(JoinPath(folder, name));
    }

    const std::string playerPath = JoinPath(folder, kPlayerFileName);
    const std::string viewerPath = JoinPath(folder, kViewerFileName);
    if (slideshow) {
        const std::string script = WriteSlideshowScript(folder, names);
        if (!ExtractEmbeddedProgram(playerPath, kEmbeddedPlayer)) {
            platform::MessageBox("Failed to create Slideshow player");
            return 0;
        }
        if (script.empty()) {
            platform::MessageBox("Failed to create Slideshow script");
            return 0;
        }
        if (shortcut)
            CreateOutputShortcut(folder, playerPath, suffix);
    }
    if (browser) {
        const std::string list = WritePhotoListXml(folder, names, logo);
        if (!ExtractEmbeddedProgram(viewerPath, kEmbeddedViewer) ||
            !ExtractEmbeddedProgram(JoinPath(folder, kViewerSettingsName), kEmbeddedViewerSettings)) {
            platform::MessageBox("Failed to create Photo Browser");
            return 0;
        }
        if (list.empty()) {
            platform::MessageBox("Failed to create Photo Browser script");
            return 0;
        }
        if (shortcut)
            CreateOutputShortcut(folder, viewerPath, suffix);
    }

    // A copy that fails does not stop the others, but the run does not count as completed.
    std::string failed;
    for (std::size_t i = 0; i < photos.size(); ++i) {
        if (run.page && run.page->send(UM_OUTPUT_FILE, 0, 0) != 0)
            return 0;
        const std::string& target = g_outputFileArray[i];
        if (!photos[i] || !CopyFileReplacing(photos[i]->outputPath, target))
            failed = failed.empty() ? target : failed;
        postTo(run.progressBar, PBM_SETPOS, i + 1, 0);
    }
    if (imageBanner && !CopyFileReplacing(settings.bannerImage, JoinPath(folder, logo)) && failed.empty())
        failed = JoinPath(folder, logo);
    if (!failed.empty()) {
        platform::MessageBox("Failed to create file " + failed);
        return 0;
    }

    if (run.runAfterWriting && slideshow)
        RunCommand(playerPath, true, SW_HIDE, folder);
    else if (run.runAfterWriting && browser)
        RunCommand(viewerPath, true, SW_SHOWNORMAL, folder);
    return 1;
}

void OutputThreadProc(OutputJob* job)
{
    platform::MessageTarget* page = job ? job->page : nullptr;
    const int result = WriteOutput(job);
    postTo(page, UM_OUTPUT_DONE, result ? 1 : 0, 0);
}

bool StartOutputThread(OutputJob* job)
{
    try {
        std::thread(OutputThreadProc, job).detach();
        return true;
    } catch (const std::system_error&) {
        delete job;
        return false;
    }
}

} // namespace app
