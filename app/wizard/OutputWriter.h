// The output writer: the framed photos copied under the renaming mask into a folder, for an
// e-mail, as a slideshow with the player and its script, or as a photo browser with the 3D viewer
// and its photo list; and the helpers only the output side uses.
#pragma once

#include "platform/messages.h"

#include <string>
#include <vector>

namespace app {

// What a run writes besides the photos.
enum OutputKind : int { kOutputFiles = 0, kOutputSlideshow = 1, kOutputPhotoBrowser = 2 };

// The progress bar's messages, posted by the writer's thread to the job's progress bar.
constexpr platform::UINT PBM_SETPOS = platform::WM_USER + 2;     // wParam: the position
constexpr platform::UINT PBM_SETRANGE32 = platform::WM_USER + 6; // wParam: lowest, lParam: highest

// One run, made with new by a final page and handed to StartOutputThread, which owns it from then.
struct OutputJob {
    // Receives UM_OUTPUT_FILE (sent before each photo; a non-zero answer stops the run) and
    // UM_OUTPUT_DONE (posted at the end; wParam 1 when the run completed, 0 when it failed or
    // was stopped). May be null.
    platform::MessageTarget* page = nullptr;
    // Receives PBM_SETRANGE32 and PBM_SETPOS (posted). May be null.
    platform::MessageTarget* progressBar = nullptr;
    // 1: write into a new temporary folder, start the player or viewer there and wait until it
    // ends (Preview); 0: write and return.
    int runAfterWriting = 0;
    // 1: a folder job (Export, Slideshow, Photo browser), into the project's output folder;
    // 0: a Send job, into a new temporary folder.
    int toFolder = 1;
    int kind = kOutputFiles; // OutputKind
};

// The files written into a slideshow or photo-browser folder.
inline constexpr const char* kPlayerFileName = "orvix";
inline constexpr const char* kSlideshowScriptName = "orvix.ini";
inline constexpr const char* kViewerFileName = "tessaline3d";
inline constexpr const char* kViewerSettingsName = "tessaline3d.config";
inline constexpr const char* kPhotoListName = "tessaline1.xml";

// Starts a thread that runs OutputThreadProc with the job. False (the job deleted, nothing
// posted) when no thread could be started.
bool StartOutputThread(OutputJob* job);
// The thread's body: WriteOutput, then UM_OUTPUT_DONE to the page.
void OutputThreadProc(OutputJob* job);
// Writes what the job asks for from the current project; takes ownership of the job. 1 when the
// run completed, 0 when it failed (after saying why, with the system's reason) or was stopped.
// Every file written into the project's output folder joins the project's record of its own
// files, kept in its working folder. Fills the process-wide
// output file list (g_outputFileArray: every file the run produced, or for a Send job without
// renaming the framed files themselves) and records the previews' temporary folders in
// g_tempPathList; a Send job's folder is a mail folder (MakeMailFolder), kept after exit.
int WriteOutput(OutputJob* job);

// The files in the project's output folder that a run of the job would write over and that no
// earlier run of this project wrote (or that changed since it did). None for a run into a new
// temporary folder.
std::vector<std::string> FilesReplacedByRun(const OutputJob& job);
// Before a run starts: when it would write over files that are not the project's own, asks once
// ("N files in <folder> will be replaced. Replace them?"). True when the run may go ahead.
bool ConfirmReplacingFiles(const OutputJob& job);

// The renaming mask, ready for numbering: the user's text (with " - %n" added when it holds
// no '%'; an empty text stands for the project's name) and the project's name that %p stands for.
struct RenameMask {
    std::string mask;
    std::string projectName;
};
RenameMask PrepareRenameMask(const std::string& mask, const std::string& projectName);
// The destination file name of the photo with that source file name and 1-based number: the
// mask with %f (the name without its extension), %p and %n replaced, then "." and the source's
// extension when the name has a '.'. Any other '%' stays as it stands. The result is always one
// plain file name (see SafeOutputName).
std::string ApplyRenameMask(const std::string& sourceName, const RenameMask& mask, int number);
// The text as one file name that stays inside its folder and reads as UTF-8: '/', '\', control
// characters and each byte that is no part of a UTF-8 character become '_', leading dots and
// blanks and trailing blanks go, and a name that is empty or only dots has them made '_'.
std::string SafeOutputName(const std::string& name);

// Writes the built-in program or file (0 the player, 1 the viewer, 2 the viewer's settings) to
// the path, replacing the file whole; the programs get their run bit. False, with the old file
// left as it was, when the program is not built in, when a folder or a link stands at the path,
// or when the file cannot be written.
bool ExtractEmbeddedProgram(const std::string& path, int which);

// Writes the player's script "orvix.ini" into the folder from the current project's slideshow
// settings with one entry per name, in one write that replaces the file whole; its full path, or
// an empty text when it could not be written.
std::string WriteSlideshowScript(const std::string& folder, const std::vector<std::string>& names);
// Writes the viewer's photo list "tessaline1.xml" into the folder from the current project's
// photo-browser settings with one photo per name, its texts escaped (control characters dropped,
// bytes that are no UTF-8 made '_', so the list is always well-formed); its full path, or an empty
// text when it could not be written. `logo` is the banner image's name in the folder.
std::string WritePhotoListXml(const std::string& folder, const std::vector<std::string>& names,
                              const std::string& logo);

// The shortcut "<project name> <suffix>" to the target: on the desktop (a desktop entry that runs
// the target by its full path) when the project asks for it, else in the folder (a launcher that
// runs the target beside itself, so the folder can be moved). Its path, or an empty text.
std::string CreateOutputShortcut(const std::string& folder, const std::string& target, const std::string& suffix);

// Starts the program with no arguments in the working folder, waiting until it ends when asked.
// The show command has no meaning here; callers still pass one. False when it could not be started
// or, waited for, did not end by itself.
bool RunCommand(const std::string& program, bool wait, int showCommand, const std::string& workingFolder);

} // namespace app
