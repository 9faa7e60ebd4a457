// The engine's small services: string table, text, paths and file names, folders, shortcuts,
// start at logon, shell opening, registry stand-ins and memory helpers. Paths use '/'; every
// function reports failure by its value and shows nothing unless its comment says so.
#pragma once

#include "engine/core/Services.h"
#include "platform/gdi.h"
#include "platform/pathnames.h"
#include "platform/memory.h"
#include "platform/numbertext.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace engine {

// ---- strings and text ----

// The string resource, in a shared buffer of 1000 characters that the next call overwrites.
const char* LoadResText(unsigned id);
std::string LoadResCString(unsigned id);
// The string resource with its first "%s" replaced by the text.
std::string LoadResCStringWith(unsigned id, const std::string& text);
// The application title (string 0xE000).
std::string ApplicationTitle();

// Turns ',' and '.' of a number text into the locale's separators; returns -1.
int LocalizeNumberSeparators(std::string& text);
// The text's last '.' becomes the locale's decimal separator.
void LocalizeDecimalPoint(std::string& text);
// Inserts the locale's thousands separator every third digit left of the '.'.
void InsertThousandsSeparators(std::string& text);
// A number with the given decimals as printf's "%.*f" writes it in the C locale.
using platform::FormatFixed;
// A byte count as "0 bytes", "999 bytes", "1.46KB", "0.95MB", "4.00GB": thresholds go by powers
// of 1000, units by powers of 1024; the last '.' becomes the locale's decimal separator.
std::string FormatFileSize(std::uint64_t bytes);
// A date as "MM/DD/YY", in the order and with the separator of the user's locale (the engine
// settings' dateOrder and dateSeparator).
std::string GetShortDateText(const std::tm& date);
// The order and separator of a strftime date format such as the locale's "%d.%m.%Y": false when
// the format does not name day, month and year.
bool ParseDateFormatOrder(const std::string& format, int& order, char& separator);
std::string GetShortDateText();
unsigned ColumnFormatToDrawTextFlags(unsigned format);

// ---- paths and file names ----

void SplitPathName(std::string* folder, std::string* name, const std::string& path);
const char* GetFileNamePart(const char* path);
std::string GetFolderOfPath(const std::string& path);
std::size_t FindFileNamePos(const std::string& path);
// Position of the extension's '.' in the file name, or the length of the path when it has none.
inline std::size_t FindExtensionPos(const std::string& path)
{
    return platform::FindExtensionDot(path);
}
using platform::GetFileExtension;
std::string GetFileTitleOnly(const std::string& path);
// Whether a name can be joined to a folder as one entry (platform/pathnames.h).
using platform::IsSafeChildName;
// folder + "/" + name without a doubled '/' (leading '/'s of the name are dropped); empty when
// the rest of the name is no safe child name.
std::string JoinPath(const std::string& folder, const std::string& name);
// Appends "/" (unless empty or already ending in one) and the name, leading '/'s dropped;
// false, and the path unchanged, when the rest is no safe child name.
bool AppendPathComponent(std::string& path, const std::string& name);
bool StripLastPathComponent(std::string& path);
// The folder of the running program, with a trailing '/'.
std::string GetProgramFolder();
// The path of the engine library itself.
std::string GetEngineModulePath();
bool IsValidFolderPath(const std::string& path);
// Shortcut files here are freedesktop entries: the extension is ".desktop".
void EnsureLnkExtension(std::string& path);

// ---- files, folders and drives ----

bool CreateFolderPath(const std::string& path);
bool ProbeFolder(const std::string& folder);
// 0 nothing there, 1 a file, 2 a folder.
int GetPathType(const std::string& path);
bool IsFolderPath(const std::string& path);
bool FileExists(const std::string& path);
std::uint32_t QueryFileSize(const std::string& path);
int RemoveFileForced(const std::string& path);
// Deletes a file or folder; with toRecycleBin it goes to the trash instead, and fails when no
// trash can take it.
bool ShellDeleteFile(const std::string& path, bool toRecycleBin);
// 1 done, 0 failure (either path empty, or the new name taken).
int ShellRenameFile(const std::string& oldPath, const std::string& newPath);
// Removable media are the folders mounted under /media, /run/media and /mnt.
bool CheckDriveReady(const std::string& path);
bool IsDriveReady(const std::string& path);
// The refused-medium memory of CheckDriveReady (tests reset it).
void ResetDriveMemory();
// "quilltemp" in $XDG_RUNTIME_DIR, or in the system's temporary folder without one: a folder
// of this user's alone (mode 0700, never a link), created when missing. When that name is held
// by a link, by another account or by a folder others may write to, a fresh private folder
// "quilltemp-XXXXXX" beside it is used instead. Empty when no private folder can be made.
std::string GetTempWorkFolder();
std::string GetDataRootFolder();
std::string GetAutoSaveFolder();
std::string GetPatternsFolder();
std::string GetBrushesFolder();
std::string GetColorTablesFolder();
std::string GetOptimizeScriptsFolder();
std::string GetOriginalFolder();
std::string GetImageMapFolder();
std::string GetCurvesFolder();
std::string GetLevelsFolder();
std::string GetPathFolder();
// The next free output name for a source path: see the output-name rules in the source.
const std::string& BuildOutputFileName(const std::string& sourcePath, const std::string& nameTemplate, int kind);

// ---- shell folders and shortcuts ----

constexpr int CSIDL_DESKTOP = 0x0000;
constexpr int CSIDL_PERSONAL = 0x0005;
constexpr int CSIDL_STARTMENU = 0x000B;
constexpr int CSIDL_DESKTOPDIRECTORY = 0x0010;
constexpr int CSIDL_MYPICTURES = 0x0027;
bool GetSpecialFolderPath(int csidl, std::string& out);
bool GetSpecialFolderName(int csidl, std::string& out);
bool GetMyDocumentsName(std::string& out);
bool GetStartMenuPath(std::string& out);
bool GetDesktopPath(std::string& out);
// Shortcut files; 0 on success, a non-zero error code otherwise.
int CreateShellLink(const std::string& linkPath, const std::string& targetPath, const std::string& description);
int CreateShellLinkToItem(const std::string& linkPath, const ITEMIDLIST* item, const std::string& description);
// "Shortcut to <title>.desktop" in the folder, pointing at the file.
int CreateFileShortcut(const std::string& folder, const std::string& targetPath, std::string& linkPath);
// "Shortcut to <name, its first colon removed>.desktop" in the folder, pointing at the item.
int CreateItemShortcut(
    const std::string& folder, const ITEMIDLIST* item, std::string& linkPath, const std::string& name);
int CreateAppShortcut(const std::string& folder, const std::string& targetPath, std::string& linkPath);
bool AddStartMenuShortcut();
bool AddDesktopShortcut();
bool HasStartMenuShortcut();
bool HasDesktopShortcut();
bool RemoveStartMenuShortcut();
bool RemoveDesktopShortcut();
int ResolveShellLink(platform::MessageTarget* owner, const std::string& linkPath, std::string& target);
int ResolveShellLinkSilently(platform::MessageTarget* owner, const std::string& linkPath, std::string& target);

// ---- start at logon, shell opening and associations ----

// Start at logon is an XDG autostart entry named by the application title.
bool AddToStartup();
bool IsInStartup();
bool RemoveFromStartup();
bool OpenFileWithShell(const std::string& file);
// Extensions each followed by '|', for example ".bmp|.jpg|".
void RegisterFileAssociations(const std::string& list);
bool IsAssociatedWithApp(const std::string& extension);
void UnregisterFileAssociations(const std::string& list);

// ---- registry stand-ins ----
// Keys live in the shared profile: the section is the root's name, '\' and the key path;
// a value's default name is "@".

struct RegistryKeyObject {
    std::string path;
    bool root = false;
};
using HKEY = RegistryKeyObject*;
extern const HKEY HKEY_CLASSES_ROOT;
extern const HKEY HKEY_CURRENT_USER;
extern const HKEY HKEY_LOCAL_MACHINE;
constexpr unsigned KEY_READ = 0x20019;
constexpr unsigned KEY_WRITE = 0x20006;
constexpr unsigned KEY_ALL_ACCESS = 0xF003F;
constexpr int ERROR_SUCCESS = 0;
constexpr int ERROR_FILE_NOT_FOUND = 2;

bool RegReadString(HKEY root, const std::string& subkey, const std::string& valueName, std::string& out);
bool RegWriteString(HKEY root, const std::string& subkey, const std::string& valueName, const std::string& text);
// Also written by RegWriteExpandString: a string whose %ProgramFiles% and %SystemRoot% are expanded on reading.
bool RegWriteExpandString(HKEY root, const std::string& subkey, const std::string& valueName, const std::string& text);
std::string RegReadExpandString(HKEY root, const std::string& subkey, const std::string& valueName);
bool RegValueExists(HKEY root, const std::string& subkey, const std::string& valueName);
int RegDeleteNamedValue(HKEY root, const std::string& subkey, const std::string& valueName);
// Removes a key with its values and the subkeys named in the list (relative to it).
void RegDeleteKeyTree(HKEY root, const std::string& subkey, const std::vector<std::string>& subkeys);
HKEY OpenRegKey(HKEY root, const std::string& subkey, unsigned access);
HKEY CreateRegKey(HKEY root, const std::string& subkey, unsigned access);
void CloseRegKey(HKEY key);
bool ReadRegBinary(HKEY key, const char* subkey, const std::string& valueName, void* buffer, std::size_t size);
bool WriteRegBinary(HKEY key, const char* subkey, const std::string& valueName, const void* data, std::size_t size);

class RegistryKey {
public:
    RegistryKey() = default;
    ~RegistryKey() { Close(); }
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;
    void Attach(HKEY key) { key_ = key; }
    HKEY Open(HKEY root, const std::string& subkey, unsigned access);
    HKEY Create(HKEY root, const std::string& subkey, unsigned access);
    bool ReadBinary(const std::string& valueName, void* buffer, std::size_t size);
    bool WriteBinary(const std::string& valueName, const void* data, std::size_t size);
    int Close();
    HKEY key() const { return key_; }

private:
    HKEY key_ = nullptr;
};

// ---- memory and settings ----

void FreeGlobalHandle(platform::HGLOBAL handle);
// A locked, zero-filled 1032-byte palette block; shows the low-memory message and gives null on failure.
platform::LOGPALETTE* AllocPaletteBlock();
void FreePaletteBlock(platform::LOGPALETTE* block);
// Replaces the shared text buffer by an empty one of the size; shows the low-memory message on failure.
bool ReallocTextBuffer(std::size_t size);
char* SharedTextBuffer();
void ClearNewDocumentDib();

} // namespace engine
