// The output writer's thread and the files it writes: renamed photo copies, the slideshow's player
// and script, the photo browser's viewer, settings and photo list, shortcuts and temporary folders.
#include "app/wizard/OutputWriter.h"

#include "app/base/AppGlobals.h"
#include "app/image/folders.h"
#include "app/image/paths.h"
#include "app/image/shortcuts.h"
#include "app/res/EmbeddedPrograms.h"
#include "app/shell/MailSender.h"
#include "app/shell/messages.h"
#include "app/shell/projectsession.h"
#include "app/wizard/MessageText.h"
#include "app/wizard/ProcessedPhoto.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/privprofile.h"
#include "platform/spawn.h"
#include "platform/strings.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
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
// replaced by a file, and a symbolic link would lead the write somewhere else. errno then says so.
bool blockedForWriting(const std::string& path)
{
    struct stat info { };
    if (::lstat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode))
        return false;
    errno = S_ISDIR(info.st_mode) ? EISDIR : EEXIST;
    return true;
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

std::string shortcutName(const ProjectSettings& project, const std::string& suffix)
{
    return SafeOutputName(project.projectName + " " + suffix);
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

// What tells one written file from any other: a file replaced, or changed by anyone, since a
// run wrote it no longer matches, whatever its name. The change time is the file's status
// change, which no program can set back.
struct FileIdentity {
    unsigned long long device = 0, inode = 0, size = 0, changeSeconds = 0, changeNanoseconds = 0;
    bool operator==(const FileIdentity&) const = default;
};

std::optional<FileIdentity> identityOf(const std::string& path)
{
    struct stat info { };
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return FileIdentity {static_cast<unsigned long long>(info.st_dev), static_cast<unsigned long long>(info.st_ino),
                         static_cast<unsigned long long>(info.st_size),
                         static_cast<unsigned long long>(info.st_ctim.tv_sec),
                         static_cast<unsigned long long>(info.st_ctim.tv_nsec)};
}

// The project keeps, in its working folder, which files its runs wrote into output folders, so
// that running it again replaces them without asking while the files of others are asked for.
// One line per file: its identity, a tab, its path. The working folder goes with the project: a
// new project of the name starts without a record.
constexpr const char* kWrittenFilesName = ".written files";
// A record larger than this is no record this program wrote.
constexpr std::uintmax_t kMaxWrittenFilesRecord = 16u << 20;

struct WrittenFile {
    FileIdentity identity;
    std::string path;
};

std::vector<WrittenFile> readWrittenFiles(const std::string& workFolder)
{
    std::vector<WrittenFile> files;
    if (workFolder.empty())
        return files;
    const std::string path = JoinPath(workFolder, kWrittenFilesName);
    std::error_code error;
    if (fs::file_size(path, error) > kMaxWrittenFilesRecord || error)
        return files;
    const std::optional<std::string> bytes = platform::ReadFileBytes(path);
    if (!bytes)
        return files;
    std::istringstream lines(*bytes);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos)
            continue;
        std::istringstream numbers(line.substr(0, tab));
        WrittenFile file;
        FileIdentity& id = file.identity;
        if (numbers >> id.device >> id.inode >> id.size >> id.changeSeconds >> id.changeNanoseconds) {
            file.path = line.substr(tab + 1);
            files.push_back(std::move(file));
        }
    }
    return files;
}

// Adds the files just written to the project's record. Entries whose file is gone or changed
// are dropped, so the record holds only what is still the project's own.
void recordWrittenFiles(const std::string& workFolder, const std::vector<std::string>& written)
{
    if (workFolder.empty() || written.empty() || GetPathType(workFolder) != kPathFolder)
        return;
    std::vector<WrittenFile> files = readWrittenFiles(workFolder);
    for (const std::string& path : written)
        files.push_back({FileIdentity {}, path});
    std::set<std::string> seen;
    std::string text;
    for (auto file = files.rbegin(); file != files.rend(); ++file) {
        // A path with a line break cannot be kept; its file is asked for again next time.
        if (!seen.insert(file->path).second || file->path.find('\n') != std::string::npos)
            continue;
        const std::optional<FileIdentity> now = identityOf(file->path);
        const bool justWritten = file->identity == FileIdentity {};
        if (!now || (!justWritten && *now != file->identity))
            continue;
        std::ostringstream line;
        line << now->device << ' ' << now->inode << ' ' << now->size << ' ' << now->changeSeconds << ' ' << now->changeNanoseconds
             << '\t' << file->path << '\n';
        text += line.str();
    }
    platform::WriteFileReplacing(JoinPath(workFolder, kWrittenFilesName), text);
}

// The names a run into the folder gives its files, and every file it writes there.
struct OutputPlan {
    bool slideshow = false;
    bool browser = false;
    bool shortcut = false;
    const char* shortcutSuffix = "";
    std::string logo;               // the banner image's name in the folder; empty without one
    std::vector<std::string> names; // one per photo, in sequence order
    std::vector<std::string> files; // full paths
};

OutputPlan planOutput(const ProjectSettings& settings, const OutputJob& run, const std::string& folder)
{
    OutputPlan plan;
    RenameMask mask;
    if (settings.toRename)
        mask = PrepareRenameMask(settings.renameMask, settings.projectName);
    // The run's own files first, so that a photo of the same name is the one renumbered.
    OutputNames outputNames(folder);
    plan.slideshow = run.toFolder && run.kind == kOutputSlideshow;
    plan.browser = run.toFolder && run.kind == kOutputPhotoBrowser;
    // A shortcut on the desktop to a preview's temporary folder would outlive the folder.
    plan.shortcut = (plan.slideshow || plan.browser) && settings.toShortcut &&
                    !(settings.toDesktop && run.runAfterWriting);
    plan.shortcutSuffix = plan.slideshow ? kSlideshowShortcutSuffix : kBrowserShortcutSuffix;
    std::vector<std::string> ownFiles;
    if (plan.slideshow)
        ownFiles = {kPlayerFileName, kSlideshowScriptName};
    if (plan.browser)
        ownFiles = {kViewerFileName, kViewerSettingsName, kPhotoListName};
    if (plan.shortcut && !settings.toDesktop)
        ownFiles.push_back(shortcutName(settings, plan.shortcutSuffix) + ".sh");
    for (const std::string& name : ownFiles) {
        outputNames.Reserve(name);
        plan.files.push_back(JoinPath(folder, name));
    }
    if (plan.browser && settings.toBanner == 0 && !settings.bannerImage.empty()) {
        plan.logo = outputNames.Claim(SafeOutputName(FindFileName(settings.bannerImage)));
        plan.files.push_back(JoinPath(folder, plan.logo));
    }
    for (std::size_t i = 0; i < settings.photos.size(); ++i) {
        const ProcessedPhoto* photo = settings.photos[i];
        std::string name = photo ? nameWithFramedExtension(FindFileName(photo->sourcePath), photo->outputPath) : "";
        name = settings.toRename ? ApplyRenameMask(name, mask, static_cast<int>(i + 1)) : SafeOutputName(name);
        name = outputNames.Claim(name);
        plan.names.push_back(name);
        plan.files.push_back(JoinPath(folder, name));
    }
    return plan;
}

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

} // namespace

RenameMask PrepareRenameMask(const std::string& mask, const std::string& projectName)
{
    // An empty mask is the proposed one: the project's name, numbered.
    RenameMask prepared { mask.empty() ? std::string("%p") : mask, projectName };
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
    if (safe.find_first_not_of('.') == std::string::npos)
        return std::string(safe.empty() ? 1 : safe.size(), '_');
    // A name that starts with a dot is hidden: the folder would look empty. The script and the
    // list trim the names they read, so blanks at either end would be lost.
    const std::size_t first = safe.find_first_not_of(". ");
    if (first == std::string::npos)
        return "_";
    return safe.substr(first, safe.find_last_not_of(' ') - first + 1);
}

bool ExtractEmbeddedProgram(const std::string& path, int which)
{
    const std::span<const unsigned char> bytes = EmbeddedProgramBytes(which);
    if (bytes.empty()) {
        errno = ENOENT;
        return false;
    }
    if (blockedForWriting(path))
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
    const std::vector<ProcessedPhoto*>& photos = settings.photos;
    postTo(run.progressBar, PBM_SETRANGE32, 0, static_cast<platform::LPARAM>(photos.size()));
    postTo(run.progressBar, PBM_SETPOS, 0, 0);

    std::string folder;
    const bool temporary = run.runAfterWriting || !run.toFolder;
    if (temporary) {
        // A mail's attachments are read by the mail program, maybe only when the message is
        // sent long after this program ended: their folder is kept until a later start. A
        // preview's folder is done with when the player or viewer has ended.
        const bool mail = !run.toFolder && !run.runAfterWriting;
        std::string attempted;
        folder = mail ? MakeMailFolder(attempted) : makeTemporaryFolder(attempted);
        if (folder.empty()) {
            platform::MessageBox(WithSystemReason("Failed to create folder " + attempted, errno));
            return 0;
        }
        if (!mail)
            g_tempPathList.push_back(folder);
    } else {
        folder = settings.outputFolder;
    }
    if (!CreateFolderPath(folder)) {
        platform::MessageBox(WithSystemReason("Failed to create folder " + folder, errno));
        return 0;
    }

    // Mailing the framed files as they are needs no copies.
    if (!run.toFolder && !settings.toRename) {
        for (const ProcessedPhoto* photo : photos)
            g_outputFileArray.push_back(photo ? photo->outputPath : std::string());
        return 1;
    }

    const OutputPlan plan = planOutput(settings, run, folder);
    for (const std::string& name : plan.names)
        g_outputFileArray.push_back(JoinPath(folder, name));
    // Whatever this run writes into the user's folder is the project's own from now on, also when
    // the run fails or is stopped half-way.
    struct WrittenFiles {
        std::string workFolder;
        std::vector<std::string> paths;
        ~WrittenFiles() { recordWrittenFiles(workFolder, paths); }
        void Add(const std::string& path)
        {
            if (!path.empty())
                paths.push_back(path);
        }
    } written {temporary ? std::string() : settings.workFolder, {}};

    const std::string playerPath = JoinPath(folder, kPlayerFileName);
    const std::string viewerPath = JoinPath(folder, kViewerFileName);
    if (plan.slideshow) {
        const std::string script = WriteSlideshowScript(folder, plan.names);
        const int scriptError = errno;
        written.Add(script);
        if (!ExtractEmbeddedProgram(playerPath, kEmbeddedPlayer)) {
            platform::MessageBox(WithSystemReason("Failed to create Slideshow player", errno));
            return 0;
        }
        written.Add(playerPath);
        if (script.empty()) {
            platform::MessageBox(WithSystemReason("Failed to create Slideshow script", scriptError));
            return 0;
        }
        if (plan.shortcut)
            written.Add(CreateOutputShortcut(folder, playerPath, plan.shortcutSuffix));
    }
    if (plan.browser) {
        const std::string list = WritePhotoListXml(folder, plan.names, plan.logo);
        const int listError = errno;
        written.Add(list);
        for (const auto& [path, which] : {std::pair {viewerPath, kEmbeddedViewer},
                                          std::pair {JoinPath(folder, kViewerSettingsName), kEmbeddedViewerSettings}}) {
            if (!ExtractEmbeddedProgram(path, which)) {
                platform::MessageBox(WithSystemReason("Failed to create Photo Browser", errno));
                return 0;
            }
            written.Add(path);
        }
        if (list.empty()) {
            platform::MessageBox(WithSystemReason("Failed to create Photo Browser script", listError));
            return 0;
        }
        if (plan.shortcut)
            written.Add(CreateOutputShortcut(folder, viewerPath, plan.shortcutSuffix));
    }

    // A copy that fails does not stop the others, but the run does not count as completed.
    std::string failed;
    int failure = 0;
    auto copy = [&](const std::string& source, const std::string& target, bool known) {
        if (known && CopyFileReplacing(source, target)) {
            written.Add(target);
        } else if (failed.empty()) {
            failed = target;
            failure = known ? errno : ENOENT;
        }
    };
    for (std::size_t i = 0; i < photos.size(); ++i) {
        if (run.page && run.page->send(UM_OUTPUT_FILE, 0, 0) != 0)
            return 0;
        copy(photos[i] ? photos[i]->outputPath : std::string(), g_outputFileArray[i], photos[i] != nullptr);
        postTo(run.progressBar, PBM_SETPOS, i + 1, 0);
    }
    if (!plan.logo.empty())
        copy(settings.bannerImage, JoinPath(folder, plan.logo), true);
    if (!failed.empty()) {
        platform::MessageBox(WithSystemReason("Failed to create file " + failed, failure));
        return 0;
    }

    if (run.runAfterWriting && plan.slideshow)
        RunCommand(playerPath, true, SW_HIDE, folder);
    else if (run.runAfterWriting && plan.browser)
        RunCommand(viewerPath, true, SW_SHOWNORMAL, folder);
    return 1;
}

std::vector<std::string> FilesReplacedByRun(const OutputJob& job)
{
    std::vector<std::string> replaced;
    const ProjectSettings* project = CurrentProject();
    // A run into a new temporary folder, or into a folder yet to be made, replaces nothing.
    if (!project || job.runAfterWriting || !job.toFolder || GetPathType(project->outputFolder) != kPathFolder)
        return replaced;
    const std::vector<WrittenFile> own = readWrittenFiles(project->workFolder);
    for (const std::string& path : planOutput(*project, job, project->outputFolder).files) {
        const std::optional<FileIdentity> there = identityOf(path);
        if (there && std::none_of(own.begin(), own.end(), [&](const WrittenFile& file) { return file.identity == *there; }))
            replaced.push_back(path);
    }
    return replaced;
}

bool ConfirmReplacingFiles(const OutputJob& job)
{
    const std::size_t count = FilesReplacedByRun(job).size();
    if (count == 0)
        return true;
    const std::string folder = CurrentProject()->outputFolder;
    const std::string question = count == 1
        ? "1 file in " + folder + " will be replaced. Replace it?"
        : std::to_string(count) + " files in " + folder + " will be replaced. Replace them?";
    return platform::MessageBox(question, {}, platform::MB_YESNO | platform::MB_ICONWARNING | platform::MB_DEFBUTTON2) ==
           platform::IDYES;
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
