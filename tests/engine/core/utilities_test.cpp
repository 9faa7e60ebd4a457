// The engine's utilities: paths that stay inside their folders, folders, output names, text,
// registry stand-ins, shortcuts, start at logon, removable media and memory helpers.
#include "engine/core/Utilities.h"

#include "fixtures.h"
#include "platform/beep.h"
#include "platform/desktopentry.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/urilist.h"

#include <gtest/gtest.h>

#include <langinfo.h>
#include <locale.h>

#include <cstring>
#include <fstream>
#include <sys/stat.h>

using namespace engine;
using enginetest::IsolatedTest;
namespace fs = std::filesystem;

namespace {

// Opening for output creates the file or cuts an existing one to nothing, so it ends up holding
// exactly one byte, which the size check in CreateFolderPathMakesEveryMissingFolder counts on. The
// stream is a temporary, closed and flushed by the end of the statement.
void touch(const std::string& file)
{
    std::ofstream(file) << "x";
}

TEST(EnginePaths, NamePartsOfPaths)
{
    // Both positions are byte offsets. extensionPos points at the dot itself, not past it: in
    // "/a/photo.jpg" the name starts at 3 and the dot sits at 8. Without a dot in the name it
    // equals the length of the path, 9 for "/a.b/file".
    struct Case {
        const char* path;
        std::size_t namePos, extensionPos;
        const char *extension, *title, *folder;
    };
    const Case cases[] = {
        { "/a/photo.jpg", 3, 8, "jpg", "photo", "/a" },
        { "/a.b/file", 5, 9, "", "file", "/a.b" }, // the dot belongs to the folder
        { ".hidden", 0, 0, "hidden", "", "" }, // a name that begins with its only dot
        { "", 0, 0, "", "", "" },
        { "x.tar.gz", 0, 5, "gz", "x.tar", "" },
        { "/dir/", 5, 5, "", "", "/dir" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FindFileNamePos(c.path), c.namePos);
        EXPECT_EQ(FindExtensionPos(c.path), c.extensionPos);
        EXPECT_EQ(GetFileExtension(c.path), c.extension);
        EXPECT_EQ(GetFileTitleOnly(c.path), c.title);
        EXPECT_EQ(GetFolderOfPath(c.path), c.folder);
        std::string folder, name;
        SplitPathName(&folder, &name, c.path);
        // The two halves must add up to the whole path, so the separator has to survive in one of
        // them, whereas GetFolderOfPath drops it: "/a/photo.jpg" gives "/a".
        EXPECT_EQ(folder + name, c.path);
        EXPECT_STREQ(GetFileNamePart(c.path), name.c_str());
    }
}

TEST(EnginePaths, JoinedNamesNeverLeaveTheirFolder)
{
    EXPECT_EQ(JoinPath("/a/", "/x"), "/a/x");
    EXPECT_EQ(JoinPath("/a", "x"), "/a/x");
    EXPECT_EQ(JoinPath("/a", "x..y"), "/a/x..y");
    // One leading slash is tolerated, as "/x" above shows, but any further separator is refused,
    // and a backslash counts as one. Dots are refused as a whole component only, so "x..y" passes.
    // An empty name, or one that is empty after its slash, is refused too.
    for (const char* hostile : { "..", "/..", ".", "../x", "a/../../b", "a/b", "", "/", "a\\b", "/..\\x" }) {
        SCOPED_TRACE(hostile);
        EXPECT_EQ(JoinPath("/a", hostile), "");
        std::string path = "/a";
        EXPECT_FALSE(AppendPathComponent(path, hostile));
        // A refused component leaves the path as it was, so a caller can go on using it after a
        // false return.
        EXPECT_EQ(path, "/a");
    }
    std::string path;
    EXPECT_TRUE(AppendPathComponent(path, "x"));
    // An empty base gets no slash in front; otherwise the relative name "x" would turn into the
    // absolute "/x".
    EXPECT_EQ(path, "x");
    EXPECT_TRUE(AppendPathComponent(path, "/y"));
    EXPECT_EQ(path, "x/y");
    EXPECT_TRUE(StripLastPathComponent(path));
    EXPECT_EQ(path, "x");
    // A lone component has no parent to fall back to, so the call reports false.
    EXPECT_FALSE(StripLastPathComponent(path));
}

TEST(EnginePaths, FolderPathChecksAndNames)
{
    // A valid folder path is absolute, is more than the bare root, has no empty component, and
    // holds no character such as '?'.
    EXPECT_FALSE(IsValidFolderPath("/"));
    EXPECT_TRUE(IsValidFolderPath("/a"));
    EXPECT_FALSE(IsValidFolderPath("/a//b"));
    EXPECT_FALSE(IsValidFolderPath("a/b"));
    EXPECT_FALSE(IsValidFolderPath("/a/b?"));
    std::string link = "/d/Photo";
    EnsureLnkExtension(link);
    EXPECT_EQ(link, "/d/Photo.desktop");
    link = "/d/Photo.DESKTOP";
    EnsureLnkExtension(link);
    // The ending is compared without regard to case; an exact comparison would give
    // "Photo.DESKTOP.desktop".
    EXPECT_EQ(link, "/d/Photo.DESKTOP");
}

TEST(EnginePaths, ItemIdListsStandForPaths)
{
    const ITEMIDLIST* list = PathToItemIdList("/usr/./lib/../share");
    ASSERT_NE(list, nullptr);
    // "." and "lib/.." are folded away while the list is built, so equal folders spelled
    // differently come back as one path.
    EXPECT_EQ(ItemIdListToPath(list), "/usr/share");
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(list);
    // The leading slash makes no item of its own: the list opens with the item for "usr", 3 + 2 =
    // 5 bytes.
    EXPECT_EQ(bytes[0], 5); // "usr" and its 2-byte count
}

TEST(EngineText, NumbersAndDates)
{
    // Only the digits before the decimal point are grouped, and a minus sign is not counted as a
    // digit: "-123" must not become "-,123".
    const std::pair<const char*, const char*> thousands[] = {
        { "123", "123" },
        { "123.456", "123.456" },
        { "1234", "1,234" },
        { "1234567.89", "1,234,567.89" },
        { "123456", "123,456" }, { "-123", "-123" }, { "-1234.5", "-1,234.5" },
    };
    for (auto [in, out] : thousands) {
        std::string text = in;
        InsertThousandsSeparators(text);
        EXPECT_EQ(text, out);
    }
    // This is a copy, while GetEngineSettings() hands out the shared settings themselves. Without
    // the assignment back at the end, later tests would run with the changed separators.
    EngineSettings saved = GetEngineSettings();
    GetEngineSettings().thousandsSeparator = ".";
    GetEngineSettings().decimalSeparator = ",";
    std::string number = "1,234,567.89";
    EXPECT_EQ(LocalizeNumberSeparators(number), -1);
    // The separators trade places here, so two plain replacements in a row would fail: turning ','
    // into '.' and then '.' into ',' would give "1,234,567,89".
    EXPECT_EQ(number, "1.234.567,89");
    GetEngineSettings() = saved;
    // The values 1 and 2 change places on the way to the draw flags, so the format cannot be
    // passed through as it is.
    EXPECT_EQ(ColumnFormatToDrawTextFlags(1), 2u);
    EXPECT_EQ(ColumnFormatToDrawTextFlags(2), 1u);
    EXPECT_EQ(ColumnFormatToDrawTextFlags(0x4003), 0u);
}

TEST(EngineText, FileSizeTexts)
{
    // The unit changes at powers of 1000, but the number is divided by powers of 1024. So 1000
    // bytes already show as KB, 1000 / 1024 = 0.98, and 1000000 bytes show as 1000000 / 1048576 =
    // 0.95MB.
    const std::pair<std::uint64_t, const char*> sizes[] = {
        { 0, "0 bytes" },
        { 999, "999 bytes" },
        { 1000, "0.98KB" },
        { 1500, "1.46KB" },
        { 999999, "976.56KB" },
        { 1000000, "0.95MB" },
        { 1000000000, "0.93GB" },
        { std::uint64_t { 1 } << 32, "4.00GB" },
    };
    for (auto [bytes, text] : sizes)
        EXPECT_EQ(FormatFileSize(bytes), text) << bytes;
    EngineSettings saved = GetEngineSettings();
    GetEngineSettings().decimalSeparator = ",";
    EXPECT_EQ(FormatFileSize(1500), "1,46KB");
    // Plain byte counts have no fraction, so the decimal separator does not touch them.
    EXPECT_EQ(FormatFileSize(999), "999 bytes");
    GetEngineSettings() = saved;
}

// Adds nothing to IsolatedTest but a suite name of its own. The tests below use its dir and
// path(), and expect the user's folders under "home" in there. GoogleTest does not let TEST and
// TEST_F share a suite name, so plain tests need other names.
class EngineUtilities : public IsolatedTest { };

TEST_F(EngineUtilities, ShortDateFollowsTheLocalesOrderAndSeparator)
{
    std::tm date {};
    // tm_year counts from 1900 and tm_mon from 0, so 124, 2 and 5 mean 5 March 2024. Day, month
    // and year differ in their two-digit forms, so a wrong order shows.
    date.tm_year = 124;
    date.tm_mon = 2;
    date.tm_mday = 5;
    const EngineSettings saved = GetEngineSettings();
    EXPECT_EQ(GetShortDateText(date), "03/05/24");
    // Only order and separator are taken from a format: %Y still shows two digits, "%d.%m.%Y"
    // giving "05.03.24". Where the parts are divided by longer text, as in the Chinese-style
    // format, the date is shown with a slash. A null `shown` marks formats that are not
    // recognised.
    const struct {
        const char* format;
        bool known;
        const char* shown;
    } formats[] = {
        { "%m/%d/%y", true, "03/05/24" }, { "%d.%m.%Y", true, "05.03.24" }, { "%Y-%m-%d", true, "24-03-05" },
        { "%D", true, "03/05/24" }, { "%F", true, "24-03-05" }, { "%d/%m/%Y", true, "05/03/24" },
        { "%Y年%m月%d日", true, "24/03/05" }, { "%H:%M", false, nullptr }, { "", false, nullptr }, { "%", false, nullptr },
    };
    for (const auto& f : formats) {
        SCOPED_TRACE(f.format);
        // Each format starts from the same settings; otherwise the order and separator of the
        // previous one could carry over and hide a parser that sets nothing.
        GetEngineSettings() = saved;
        EXPECT_EQ(ParseDateFormatOrder(f.format, GetEngineSettings().dateOrder, GetEngineSettings().dateSeparator), f.known);
        if (f.shown)
            EXPECT_EQ(GetShortDateText(date), f.shown);
    }
    // The German locale's own format, as the engine reads it at start.
    if (locale_t german = newlocale(LC_TIME_MASK, "de_DE.UTF-8", nullptr)) {
        // newlocale gives null where this locale is not installed, so the block runs only on
        // systems that have it. The format is read from the locale object directly, without
        // switching the locale of the process.
        GetEngineSettings() = saved;
        ASSERT_TRUE(ParseDateFormatOrder(
            nl_langinfo_l(D_FMT, german), GetEngineSettings().dateOrder, GetEngineSettings().dateSeparator));
        EXPECT_EQ(GetShortDateText(date), "05.03.24");
        freelocale(german);
    }
    GetEngineSettings() = saved;
}

TEST_F(EngineUtilities, CreateFolderPathMakesEveryMissingFolder)
{
    std::string deep = path("a/./b/c");
    EXPECT_TRUE(CreateFolderPath(deep));
    EXPECT_TRUE(IsFolderPath(path("a/b/c")));
    EXPECT_TRUE(CreateFolderPath(deep + "/")); // existing folders are no error
    touch(path("file"));
    // A plain file stands where a parent folder is needed, so nothing can be made below it.
    EXPECT_FALSE(CreateFolderPath(path("file/sub")));
    EXPECT_FALSE(CreateFolderPath(""));
    // GetPathType answers 2 for a folder, 1 for a file and 0 for nothing there. FileExists is
    // narrower: it is false for a folder.
    EXPECT_EQ(GetPathType(path("a")), 2);
    EXPECT_EQ(GetPathType(path("file")), 1);
    EXPECT_EQ(GetPathType(path("none")), 0);
    EXPECT_TRUE(FileExists(path("file")));
    EXPECT_FALSE(FileExists(path("a")));
    EXPECT_EQ(QueryFileSize(path("file")), 1u);
    EXPECT_TRUE(ProbeFolder(path("a")));
    EXPECT_FALSE(ProbeFolder(path("none")));
    EXPECT_EQ(RemoveFileForced(path("file")), 0);
    // The file went with the first call, and a missing file is reported as -1, not as success.
    EXPECT_EQ(RemoveFileForced(path("file")), -1);
}

TEST_F(EngineUtilities, DataFoldersLiveUnderTheDocumentsFolder)
{
    fs::create_directories(dir / "home/.config");
    // The file must be complete before the first folder is asked for. The temporary stream closes
    // with this statement, and $HOME in the entry is expanded to the test's own home.
    std::ofstream(dir / "home/.config/user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n";
    std::string levels = GetLevelsFolder();
    EXPECT_EQ(levels, path("home/Docs/Image Quillory/Levels Files"));
    // Asking for the folder also creates it, with its parents: only "home/.config" was made
    // beforehand.
    EXPECT_TRUE(IsFolderPath(levels));
    EXPECT_EQ(GetAutoSaveFolder(), path("home/Docs/Image Quillory/Auto Save"));
    EXPECT_EQ(GetTempWorkFolder(), path("quilltemp"));
    EXPECT_TRUE(IsFolderPath(path("quilltemp")));
}

// The mode bits of the folder itself, and whether the path is a link.
unsigned folderMode(const std::string& path)
{
    struct stat info { };
    // lstat does not follow links, so a link to a folder fails S_ISDIR and gives 0, as do a file
    // and a missing path. The mask 07777 drops the file type and keeps the permission bits with
    // setuid, setgid and sticky.
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) ? info.st_mode & 07777 : 0;
}

TEST_F(EngineUtilities, TempWorkFolderIsPrivateToTheUser)
{
    // Under 022 a folder made with mode 0777 would end up as 0755, so 0700 can only come from the
    // engine's own choice. The mask belongs to the whole process and is put back at the end.
    const mode_t oldMask = ::umask(022);
    // Made fresh: the user's alone, whatever the umask would have let through.
    EXPECT_EQ(GetTempWorkFolder(), path("quilltemp"));
    EXPECT_EQ(folderMode(path("quilltemp")), 0700u);

    // An open folder left by an earlier run, that nobody else could write to, is closed up.
    fs::permissions(path("quilltemp"), fs::perms(0755));
    // The folder is reused, not replaced: 0755 let others read but not write, so tightening it to
    // 0700 is enough. A folder with 0777 is treated differently, as the next test shows.
    EXPECT_EQ(GetTempWorkFolder(), path("quilltemp"));
    EXPECT_EQ(folderMode(path("quilltemp")), 0700u);

    // The runtime folder of the session comes first.
    fs::create_directories(dir / "run");
    setenv("XDG_RUNTIME_DIR", path("run").c_str(), 1);
    EXPECT_EQ(GetTempWorkFolder(), path("run/quilltemp"));
    EXPECT_EQ(folderMode(path("run/quilltemp")), 0700u);
    setenv("XDG_RUNTIME_DIR", path("missing").c_str(), 1); // not a folder: passed over
    EXPECT_EQ(GetTempWorkFolder(), path("quilltemp"));
    // The environment is shared by the whole process, so the variable must not stay behind for
    // code that runs later.
    unsetenv("XDG_RUNTIME_DIR");
    ::umask(oldMask);
}

TEST_F(EngineUtilities, TempWorkFolderPlantedByOthersIsNotTaken)
{
    struct Plant {
        const char* what;
        // A plain function pointer: the lambdas convert to it because they capture nothing, and so
        // the folder comes in as a parameter.
        void (*make)(const fs::path& dir);
    };
    const Plant plants[] = {
        { "link to a folder elsewhere",
            [](const fs::path& dir) {
                fs::create_directories(dir / "elsewhere");
                // Set in a separate step, since the umask would have cut the write bits when the
                // folder was created.
                fs::permissions(dir / "elsewhere", fs::perms(0777));
                fs::create_directory_symlink(dir / "elsewhere", dir / "quilltemp");
            } },
        { "dangling link",
            [](const fs::path& dir) { fs::create_directory_symlink(dir / "elsewhere", dir / "quilltemp"); } },
        { "folder anyone may write to",
            [](const fs::path& dir) {
                fs::create_directories(dir / "quilltemp");
                fs::permissions(dir / "quilltemp", fs::perms(0777));
            } },
        { "file", [](const fs::path& dir) { std::ofstream(dir / "quilltemp") << "x"; } },
    };
    for (const Plant& plant : plants) {
        SCOPED_TRACE(plant.what);
        // Clears the previous case. remove_all on a link removes the link and not what it points
        // to, which is why "elsewhere" needs a removal of its own.
        fs::remove_all(dir / "quilltemp");
        fs::remove_all(dir / "elsewhere");
        plant.make(dir);
        // symlink_status looks at the link itself; status would follow it and report the target,
        // or nothing for the dangling link.
        const auto planted = fs::symlink_status(dir / "quilltemp");
        // False for the dangling link, whose target must still be missing afterwards, and for the
        // cases that involve no link.
        const bool hadTarget = fs::exists(dir / "elsewhere");
        const std::string folder = GetTempWorkFolder();
        ASSERT_FALSE(folder.empty());
        EXPECT_NE(folder, path("quilltemp"));
        EXPECT_EQ(fs::path(folder).parent_path(), dir);
        EXPECT_EQ(folderMode(folder), 0700u);
        EXPECT_EQ(GetTempWorkFolder(), folder); // the same stand-in for the whole run
        // What was planted is left as it was, and nothing was made through it.
        EXPECT_EQ(fs::symlink_status(dir / "quilltemp").type(), planted.type());
        EXPECT_EQ(fs::symlink_status(dir / "quilltemp").permissions(), planted.permissions());
        if (hadTarget) {
            // An empty target with its old mode shows that neither a file nor a change of
            // permissions went through the link.
            EXPECT_TRUE(fs::is_empty(dir / "elsewhere"));
            EXPECT_EQ(fs::status(dir / "elsewhere").permissions(), fs::perms(0777));
        } else {
            EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "elsewhere")));
        }
    }
}

TEST_F(EngineUtilities, OutputNamesCountUpPastExistingFiles)
{
    // The dot in the folder's name is on purpose: a search for the last dot in the whole path
    // would take it for the extension of "out.d/pic" below.
    fs::create_directories(dir / "out.d");
    std::string source = path("out.d/photo.jpg");
    // An empty template does no counting and returns the path itself.
    EXPECT_EQ(BuildOutputFileName(source, "", 0), source);
    EXPECT_EQ(BuildOutputFileName(source, "%f (%n)", 0), source); // free: the path itself
    touch(source);
    // %f is the title without extension and %n the number, which starts at 2 because the file
    // already there counts as the first.
    EXPECT_EQ(BuildOutputFileName(source, "%f (%n)", 0), path("out.d/photo (2).jpg"));
    touch(path("out.d/photo (2).jpg"));
    EXPECT_EQ(BuildOutputFileName(source, "%f (%n)", 0), path("out.d/photo (3).jpg"));
    // Counting starts again for each template: "2 - photo.jpg" is free, although "photo (2).jpg"
    // is taken.
    EXPECT_EQ(BuildOutputFileName(source, "%n - %f", 0), path("out.d/2 - photo.jpg"));
    EXPECT_EQ(BuildOutputFileName(source, "%f%f%n", 0), path("out.d/photo (3).jpg")); // two %f: default
    // A '%' that starts neither %f nor %n is kept as plain text.
    EXPECT_EQ(BuildOutputFileName(source, "100% %f-%n", 0), path("out.d/100% photo-2.jpg"));
    // A template that would reach another folder falls back to the default.
    EXPECT_EQ(BuildOutputFileName(source, "../%f%n", 0), path("out.d/photo (3).jpg"));
    // Kind 1 swaps the file's extension; a dot in the folder is no extension.
    EXPECT_EQ(BuildOutputFileName(path("out.d/pic"), "", 1), path("out.d/pic.png"));
    EXPECT_EQ(BuildOutputFileName(path("out.d/pic"), "", 2), path("out.d/pic.bmp"));
}

TEST_F(EngineUtilities, RegistryValuesKeepTheirTypes)
{
    std::string text;
    EXPECT_FALSE(RegReadString(HKEY_CURRENT_USER, "Software\\Test", "name", text));
    EXPECT_TRUE(RegWriteString(HKEY_CURRENT_USER, "Software\\Test", "name", "value"));
    // Value names are found without regard to case.
    EXPECT_TRUE(RegReadString(HKEY_CURRENT_USER, "Software\\Test", "NAME", text));
    EXPECT_EQ(text, "value");
    EXPECT_TRUE(RegValueExists(HKEY_CURRENT_USER, "Software\\Test", "name"));

    // Two of the bytes lie above 0x7F, so storage that treats them as signed or as text would
    // change them.
    const std::uint8_t data[4] = { 1, 2, 0xAB, 0xFF };
    RegistryKey key;
    ASSERT_NE(key.Create(HKEY_CURRENT_USER, "Software\\Test", KEY_WRITE), nullptr);
    EXPECT_TRUE(key.WriteBinary("blob", data, sizeof data));
    std::uint8_t back[4] = {};
    EXPECT_TRUE(key.ReadBinary("blob", back, sizeof back));
    EXPECT_EQ(std::memcmp(back, data, 4), 0);
    std::uint8_t small[3];
    EXPECT_FALSE(key.ReadBinary("blob", small, sizeof small)); // stored size beyond the buffer
    EXPECT_FALSE(RegReadString(HKEY_CURRENT_USER, "Software\\Test", "blob", text)); // not a string
    // Close tells whether there was a key to close: 1 the first time, 0 once it is closed, so a
    // second call does no harm.
    EXPECT_EQ(key.Close(), 1);
    EXPECT_EQ(key.Close(), 0);
    EXPECT_TRUE(ReadRegBinary(HKEY_CURRENT_USER, "Software\\Test", "blob", back, 4));

    EXPECT_EQ(OpenRegKey(HKEY_CURRENT_USER, "Software\\Missing", KEY_READ), nullptr);
    EXPECT_EQ(RegDeleteNamedValue(HKEY_CURRENT_USER, "Software\\Test", "name"), ERROR_SUCCESS);
    EXPECT_FALSE(RegValueExists(HKEY_CURRENT_USER, "Software\\Test", "name"));
    EXPECT_EQ(RegDeleteNamedValue(HKEY_CURRENT_USER, "Software\\Test", "name"), ERROR_FILE_NOT_FOUND);
    // A missing value would give ERROR_FILE_NOT_FOUND, as the line before shows. Success therefore
    // means that a null root reached the value written under HKEY_CURRENT_USER.
    EXPECT_EQ(RegDeleteNamedValue(nullptr, "Software\\Test", "blob"), ERROR_SUCCESS);

    RegWriteExpandString(HKEY_CURRENT_USER, "Software\\Test", "path", "%programfiles%/Quill/%OTHER%");
    // Set only after the text was stored, and still used: expansion happens on reading. The name
    // matches in any case, and names that are not known stay in the text with their percent signs.
    platform::WriteProfileString("SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir", "/opt");
    EXPECT_EQ(RegReadExpandString(HKEY_CURRENT_USER, "Software\\Test", "path"), "/opt/Quill/%OTHER%");
    RegWriteExpandString(HKEY_CURRENT_USER, "Software\\Test", "other", "%HOME%/x");
    EXPECT_EQ(RegReadExpandString(HKEY_CURRENT_USER, "Software\\Test", "other"), "%HOME%/x");
    // The value was deleted above, and a missing value reads as empty text.
    EXPECT_EQ(RegReadExpandString(HKEY_CURRENT_USER, "Software\\Test", "blob"), "");
}

TEST_F(EngineUtilities, FileAssociationsRegisterAndUnregister)
{
    std::string module = GetEngineModulePath();
    ASSERT_FALSE(module.empty());
    const std::string fileExts = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\";
    // These two values stand for an earlier association by another program. Registering must
    // remove the first and replace the second.
    RegWriteString(HKEY_CLASSES_ROOT, ".jpg", "PerceivedType", "image");
    RegWriteString(HKEY_CURRENT_USER, fileExts + ".jpg", "Application", "viewer");
    // Each extension has to be closed by '|'. The last one here is not, so ".png" is left out.
    RegisterFileAssociations(".bmp|.jpg|.png");
    std::string value;
    EXPECT_TRUE(RegReadString(HKEY_CLASSES_ROOT, "Image Quillory", "", value));
    EXPECT_EQ(value, "Image Quillory Files");
    EXPECT_TRUE(RegReadString(HKEY_CLASSES_ROOT, "Image Quillory\\shell\\open\\command", "", value));
    // The quotes keep a module path or file name with blanks together as one argument.
    EXPECT_EQ(value, "\"" + module + "\" \"%1\"");
    EXPECT_TRUE(RegReadString(HKEY_CLASSES_ROOT, "Image Quillory\\DefaultIcon", "", value));
    EXPECT_EQ(value, module + ",1");
    EXPECT_FALSE(RegValueExists(HKEY_CLASSES_ROOT, ".jpg", "PerceivedType"));
    EXPECT_TRUE(RegReadString(HKEY_CURRENT_USER, fileExts + ".jpg", "Application", value));
    EXPECT_EQ(value, module.substr(1)); // the module path after its first separator
    EXPECT_TRUE(IsAssociatedWithApp(".bmp"));
    EXPECT_TRUE(IsAssociatedWithApp(".jpg"));
    EXPECT_FALSE(IsAssociatedWithApp(".png")); // not followed by '|'
    UnregisterFileAssociations(".bmp|.jpg|");
    EXPECT_FALSE(IsAssociatedWithApp(".bmp"));
    EXPECT_FALSE(RegValueExists(HKEY_CURRENT_USER, fileExts + ".jpg", "Application"));
}

TEST_F(EngineUtilities, ShortcutsAreDesktopEntriesThatResolve)
{
    std::string link;
    // The last parameter is an output: it receives the full path of the shortcut made. A result of
    // 0 means success.
    ASSERT_EQ(CreateFileShortcut(dir.string(), "/pictures/Beach.jpg", link), 0);
    EXPECT_EQ(link, path("Shortcut to Beach.desktop"));
    std::string target;
    EXPECT_EQ(ResolveShellLink(nullptr, link, target), 0);
    EXPECT_EQ(target, "/pictures/Beach.jpg");
    std::ifstream in(link);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("Comment=Shortcut to Beach\n"), std::string::npos);

    ASSERT_EQ(CreateItemShortcut(dir.string(), PathToItemIdList("/media"), link, "C:media"), 0);
    // The colon is dropped from the item's name before it becomes part of a file name: "C:media"
    // turns into "Cmedia".
    EXPECT_EQ(link, path("Shortcut to Cmedia.desktop"));
    EXPECT_EQ(ResolveShellLinkSilently(nullptr, link, target), 0);
    EXPECT_EQ(target, "/media");
    // An item name that would place the shortcut elsewhere is refused.
    EXPECT_NE(CreateItemShortcut(dir.string(), PathToItemIdList("/media"), link, "../../x"), 0);

    EXPECT_FALSE(HasDesktopShortcut());
    EXPECT_TRUE(AddDesktopShortcut());
    EXPECT_TRUE(HasDesktopShortcut());
    EXPECT_TRUE(FileExists(path("home/Desktop/Image Quillory.desktop")));
    EXPECT_TRUE(RemoveDesktopShortcut());
    EXPECT_FALSE(HasDesktopShortcut());
    EXPECT_TRUE(AddStartMenuShortcut());
    EXPECT_TRUE(FileExists(path("home/.local/share/applications/Image Quillory.desktop")));
}

TEST_F(EngineUtilities, ShortcutsNameTheirTargetsAsOtherDesktopProgramsReadThem)
{
    // Each name holds what a file URL must encode: a blank, a '#' (a URL's fragment), a '%'
    // followed by hex digits, a '?' (a URL's query), bytes beyond ASCII.
    for (const std::string name : { "My Beach #1.jpg", "100%25 done?.png", "Str\xc3\xa4nde.jpg" }) {
        SCOPED_TRACE(name);
        const std::string target = "/pictures/" + name;
        std::string link;
        ASSERT_EQ(CreateFileShortcut(dir.string(), target, link), 0);
        // Read back with the platform's own parser and not just ResolveShellLink, which could undo
        // a faulty encoding made by its own counterpart.
        const auto entry = platform::ReadDesktopEntry(link);
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->value("Type"), "Link");
        // The '%' itself must be encoded: "100%25 done?.png" has to be written with "%2525", or a
        // reader would decode it to "100% done?.png", another file.
        EXPECT_EQ(platform::LocalPathsFromUriList(entry->value("URL")), std::vector<std::string> { target });
        std::string resolved;
        EXPECT_EQ(ResolveShellLink(nullptr, link, resolved), 0);
        EXPECT_EQ(resolved, target);
    }
}

TEST_F(EngineUtilities, ApplicationShortcutsStartTheProgramWhateverItsPathHolds)
{
    std::string link;
    // The second path is made of characters with a meaning in an Exec line: the blank splits
    // arguments, quote, backtick, dollar and backslash need escaping inside quotes, and "%f" is a
    // placeholder for a file.
    for (const std::string program : { platform::ProgramFilePath(), std::string("/opt/my apps/a\"b`c$d\\e%f") }) {
        ASSERT_EQ(CreateAppShortcut(dir.string(), program, link), 0);
        const auto entry = platform::ReadDesktopEntry(link);
        ASSERT_TRUE(entry.has_value());
        EXPECT_EQ(entry->value("Type"), "Application");
        // Expanded with no files, the line must give exactly one argument. An unescaped "%f" would
        // be taken as a placeholder and vanish from the path.
        EXPECT_EQ(platform::ExpandDesktopExec(entry->value("Exec"), {}), std::vector<std::string> { program });
    }
    // Log-on starts the running program too.
    ASSERT_TRUE(AddToStartup());
    const auto entry = platform::ReadDesktopEntry(path("home/.config/autostart/Image Quillory.desktop"));
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(platform::ExpandDesktopExec(entry->value("Exec"), {}), std::vector<std::string> { platform::ProgramFilePath() });
}

TEST_F(EngineUtilities, StartAtLogonIsAnAutostartEntry)
{
    // Holds only because each test gets a home of its own: the test above has just added the same
    // entry.
    EXPECT_FALSE(IsInStartup());
    EXPECT_TRUE(AddToStartup());
    EXPECT_TRUE(IsInStartup());
    EXPECT_TRUE(FileExists(path("home/.config/autostart/Image Quillory.desktop")));
    EXPECT_TRUE(RemoveFromStartup());
    EXPECT_FALSE(IsInStartup());
}

TEST_F(EngineUtilities, DeleteToTrashAndRename)
{
    touch(path("a.txt"));
    // ShellRenameFile returns 1 for success and 0 for failure, and it does not overwrite an
    // existing file.
    EXPECT_EQ(ShellRenameFile(path("a.txt"), path("b.txt")), 1);
    touch(path("c.txt"));
    EXPECT_EQ(ShellRenameFile(path("c.txt"), path("b.txt")), 0); // the new name is taken
    EXPECT_EQ(ShellRenameFile("", path("d.txt")), 0);
    // The second argument chooses the trash; with false, as for "tree" below, the item is deleted
    // outright with all it contains.
    EXPECT_TRUE(ShellDeleteFile(path("b.txt"), true));
    EXPECT_FALSE(FileExists(path("b.txt")));
    EXPECT_TRUE(FileExists(path("home/.local/share/Trash/files/b.txt")));
    std::ifstream info(path("home/.local/share/Trash/info/b.txt.trashinfo"));
    std::string header, recorded;
    std::getline(info, header);
    std::getline(info, recorded);
    EXPECT_EQ(header, "[Trash Info]");
    // The trash records the path with links resolved, so the expected text needs canonical(): the
    // test folder may itself be reached through a link.
    EXPECT_EQ(recorded, "Path=" + fs::canonical(dir).string() + "/b.txt");
    // Where no trash can take it, the item stays and the deletion fails, without a question.
    fs::create_directories(dir / "kept");
    // The trash folder is moved away and a plain file takes its name, so no trash can be created
    // there again.
    fs::rename(dir / "home/.local/share/Trash", dir / "old-trash");
    touch(path("home/.local/share/Trash"));
    EXPECT_FALSE(ShellDeleteFile(path("kept"), true));
    EXPECT_EQ(GetPathType(path("kept")), 2);
    fs::create_directories(dir / "tree/sub");
    EXPECT_TRUE(ShellDeleteFile(path("tree"), false));
    EXPECT_EQ(GetPathType(path("tree")), 0);
    EXPECT_FALSE(ShellDeleteFile(path("tree"), false));
}

TEST_F(EngineUtilities, AnUnreadyMediumIsAskedForOnce)
{
    int asked = 0;
    std::string text;
    // The handler refers to locals of this test, so the previous one must be put back before they
    // go out of scope.
    auto previous = platform::SetMessageBoxHandler([&](const std::string& t, const std::string&, unsigned flags) {
        ++asked;
        text = t;
        // The flags also carry other bits, such as the icon; the mask leaves just the set of
        // buttons.
        EXPECT_EQ(flags & platform::MB_TYPEMASK, platform::MB_RETRYCANCEL);
        return platform::IDCANCEL;
    });
    int beeps = 0;
    auto previousBeep = platform::SetBeepHandler([&beeps] { ++beeps; });
    // Forgets any medium given up earlier, so that the first check below really asks.
    ResetDriveMemory();
    const std::string card = "/media/tess-nobody/NO-CARD-HERE/photo.jpg";
    // The first check asks and is cancelled, without a beep. The second finds the medium
    // remembered as given up and only beeps, which leaves asked and beeps both at 1.
    EXPECT_FALSE(CheckDriveReady(card));
    EXPECT_EQ(beeps, 0);
    EXPECT_FALSE(CheckDriveReady(card));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(beeps, 1) << "a medium given up is not asked for again, but the refusal is heard";
    // The question names the root of the medium, with its closing slash, and not the photo that
    // was wanted.
    EXPECT_EQ(text, "/media/tess-nobody/NO-CARD-HERE/ is not accessible.\n\nThe device is not ready.");
    EXPECT_TRUE(CheckDriveReady(path("x"))); // another, fixed, medium clears the memory
    EXPECT_FALSE(CheckDriveReady(card));
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(IsDriveReady(card));
    EXPECT_TRUE(IsDriveReady("/usr/bin"));
    platform::SetMessageBoxHandler(previous);
    platform::SetBeepHandler(previousBeep);
    ResetDriveMemory();
}

TEST(EngineMemory, PaletteAndTextBlocks)
{
    platform::LOGPALETTE* block = AllocPaletteBlock();
    ASSERT_NE(block, nullptr);
    // Callers hold a bare pointer, so the handle is looked up from it. The lock count of 1 shows
    // that the block is handed out locked, with no entries in it yet.
    platform::HGLOBAL handle = platform::GlobalHandle(block);
    EXPECT_EQ(platform::GlobalSize(handle), platform::kPaletteBlockBytes);
    EXPECT_EQ(platform::GlobalLockCount(handle), 1u);
    EXPECT_EQ(block->palNumEntries, 0);
    FreePaletteBlock(block);

    ASSERT_TRUE(ReallocTextBuffer(64));
    ASSERT_NE(SharedTextBuffer(), nullptr);
    EXPECT_STREQ(SharedTextBuffer(), "");
    std::strcpy(SharedTextBuffer(), "kept");
    // A new size also discards the text: "kept" would fit in 16 bytes, yet the buffer comes back
    // empty. Anything still needed must be copied out first.
    ASSERT_TRUE(ReallocTextBuffer(16));
    EXPECT_STREQ(SharedTextBuffer(), "");
    EXPECT_TRUE(ReallocTextBuffer(1));

    GetEngineSettings().newDocumentDib = platform::GlobalAlloc(platform::GHND, 10);
    ClearNewDocumentDib();
    // The shared setting is set to null along with the clearing, so no stale handle is left for
    // later code.
    EXPECT_EQ(GetEngineSettings().newDocumentDib, nullptr);
    EXPECT_STREQ(LoadResText(483), "Computer memory is too low.  Please purge undo buffer or close unused windows.");
    EXPECT_EQ(ApplicationTitle(), "Image Quillory");
}

} // namespace

// Stands outside the unnamed namespace but can still use EngineUtilities, since names in that
// namespace are visible throughout the same source file.
TEST_F(EngineUtilities, SpecialFolderNamesAreTheLastPartOfTheirFolders)
{
    fs::create_directories(dir / "home/.config");
    // The folder names differ from the usual English ones, so a built-in "Desktop" or "Pictures"
    // would not pass.
    std::ofstream(dir / "home/.config/user-dirs.dirs")
        << "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\nXDG_PICTURES_DIR=\"$HOME/Media/Bilder\"\n"
        << "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n";
    // Filled beforehand, to show that a lookup replaces the old text and does not add to it.
    std::string name = "stale";
    EXPECT_TRUE(GetMyDocumentsName(name));
    EXPECT_EQ(name, "Docs");
    EXPECT_TRUE(GetSpecialFolderName(CSIDL_MYPICTURES, name));
    EXPECT_EQ(name, "Bilder");
    EXPECT_FALSE(GetSpecialFolderName(0x7777, name)); // a folder this system does not have
    // A failed lookup empties the name, so "Bilder" from the call before cannot be mistaken for a
    // result.
    EXPECT_TRUE(name.empty());
    // The whole paths behind two of them: the desktop, and the start menu as the desktops'
    // applications folder.
    std::string folder;
    EXPECT_TRUE(GetDesktopPath(folder));
    EXPECT_EQ(folder, path("home/Schreibtisch"));
    EXPECT_TRUE(GetStartMenuPath(folder));
    EXPECT_EQ(folder, path("home/.local/share/applications"));
}
