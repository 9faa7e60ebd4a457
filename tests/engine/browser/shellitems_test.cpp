// The browser's item toolkit: size texts, the filter, column and status texts, the trash test,
// renaming and the start-up settings.
#include "engine/browser/ShellItems.h"

#include "engine/core/BrowserSettings.h"
#include "engine/core/EngineSettings.h"
#include "engine/core/Utilities.h"
#include "platform/profile.h"

#include "scratch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <map>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace engine;
namespace fs = std::filesystem;
using browsertest::readAll;
using browsertest::Scratch;

namespace {


TEST(ShellItemTexts, KilobyteTextsAreSixtyFourBit)
{
    const std::pair<std::uint64_t, const char*> cases[] = {
        { 0, "0KB" },
        { 1, "1KB" },
        { 1024, "1KB" },
        { 1025, "2KB" },
        { 1022976, "999KB" },
        { 1022977, "1,000KB" },
        { 1048575, "1,024KB" },
        { 1048576, "1,024KB" },
        { 1073741823, "1,048,575KB" },
        { 1073741824, "1,024MB" },
        { 5ull << 30, "5,120MB" },
        { (1ull << 32) + 5, "4,096MB" }, // past the 32-bit count
        { 1ull << 40, "1,048,576MB" },
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(FormatSizeKB(bytes), text) << bytes;
}

TEST(ShellItemTexts, FileSizeAndDecimalsFollowTheSeparator)
{
    // 1500 / 1024 is 1.4648, shown with two decimals; 999 stays a plain byte count.
    EXPECT_EQ(FormatFileSize(1500), "1.46KB");
    EXPECT_EQ(FormatFileSize(999), "999 bytes");
    EXPECT_EQ(FormatFileSize(1ull << 32), "4.00GB");
    EXPECT_EQ(FormatDecimal(0.5, 2, false), "0.50");
    EXPECT_EQ(FormatDecimal(1234567.0, 0, true), "1,234,567");
    // The settings are one shared object, so the separator is put back at the end; otherwise later
    // tests in this process would format with a comma.
    EngineSettings& s = GetEngineSettings();
    const std::string old = s.decimalSeparator;
    s.decimalSeparator = ",";
    EXPECT_EQ(FormatFileSize(1500), "1,46KB");
    EXPECT_EQ(FormatDecimal(2.25, 2, false), "2,25");
    s.decimalSeparator = old;
}

// Only the name is upper-cased, so patterns are written in capitals. A pattern has to cover the
// whole name, and one match in the semicolon-separated list is enough.
TEST(ShellItemFilter, GlobOnTheUpperCasedName)
{
    // The expectations are Python's fnmatch.fnmatchcase(name.upper(), pattern).
    struct Case {
        const char* name;
        const char* patterns;
        bool passes;
    };
    // AAB against *AB needs the star to widen: AB tried at the first A fails on the second A, then
    // fits once the star has taken one letter. AB*? rejects ab because the star may be empty but
    // the question mark needs a character. The empty patterns in ;;*.JPG do not stop the last one
    // from matching.
    const Case cases[] = {
        { "/p/IMG.jpg", "*.JPG", true },
        { "/p/IMG.jpeg", "*.JPG", false },
        { "abc", "A?C", true },
        { "/p/a.jpg.jpg", "*.JPG", true },
        { "x..jpg", "*.JPG", true },
        { "AAB", "*AB", true },
        { "XABC", "ABC", false },
        { "ABCD", "ABC", false },
        { "photo.jpg", "*.BMP;*.JPG", true },
        { "photo.png", "*.BMP;*.JPG", false },
        { "a", "*", true },
        { "a.jpg", ";;*.JPG", true },
        { "abab", "*A*B", true },
        { "aXbYc", "A*B*C", true },
        { "aXbY", "A*B*C", false },
        { "ab", "AB*?", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchesFilterPatterns(c.name, c.patterns), c.passes) << c.name << " / " << c.patterns;

    // The same name fails the pattern in both calls, so only the flag decides the first result.
    ShellListItem item;
    item.path = "/p/IMG.jpeg";
    EXPECT_TRUE(ItemPassesFilter(item, 0, "*.JPG")) << "the filter is off";
    EXPECT_FALSE(ItemPassesFilter(item, kFilterOn, "*.JPG"));
}

TEST(ShellItemDetails, ColumnsOfAFileAndAFolder)
{
    Scratch folder;
    // The text is copied at once because setenv may invalidate the pointer getenv returned;
    // afterwards oldTz only tells whether the variable was set.
    const char* oldTz = std::getenv("TZ");
    const std::string savedTz = oldTz ? oldTz : "";
    // The touch command inherits this variable, so it and the column text both read the time in
    // UTC. tzset makes the C library of this process take up the change.
    setenv("TZ", "UTC", 1);
    tzset();
    // One byte over a kilobyte makes the size column show 2KB, and the leading dot is what gives
    // the H attribute. The R comes from the read-only mode set below.
    const std::string file = folder.write(".hidden photo.jpg", std::string(1025, 'x'));
    ASSERT_EQ(std::system(("touch -d '2024-03-05 14:07:09' '" + file + "'").c_str()), 0);
    ::chmod(file.c_str(), 0444);
    ShellListItem item = MakeShellListItem(file);
    EXPECT_TRUE(IsFileSystemItem(item));
    EXPECT_FALSE(IsFolderItem(item));
    EXPECT_EQ(GetFileColumnText(item, kColumnName), ".hidden photo.jpg");
    EXPECT_EQ(GetFileColumnText(item, kColumnSize), "2KB");
    EXPECT_EQ(GetFileColumnText(item, kColumnType), "JPG File");
    // A type description handed in wins over the text made from the extension.
    EXPECT_EQ(GetFileColumnText(item, kColumnType, "JPEG image"), "JPEG image");
    EXPECT_EQ(GetFileColumnText(item, kColumnModified), "03/05/24 14:07");
    EXPECT_EQ(GetFileColumnText(item, kColumnAttributes), "RH");

    ShellListItem sub = MakeShellListItem(folder.path.string());
    EXPECT_TRUE(IsFolderItem(sub) && IsDropTargetItem(sub));
    EXPECT_EQ(GetFileColumnText(sub, kColumnSize), "");
    // A path that does not exist still yields an item, but with no flags and with an empty date,
    // not one from 1970.
    ShellListItem gone = MakeShellListItem(folder.path.string() + "/missing");
    EXPECT_EQ(gone.flags, 0u);
    EXPECT_EQ(GetFileColumnText(gone, kColumnModified), "");
    EXPECT_EQ(GetFileTypeText("/a/README", ""), "File");
    // An unset variable and an empty one are different states, so a variable that was missing is
    // removed, not set to an empty text.
    if (oldTz)
        setenv("TZ", savedTz.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

// The file system name settles RAM disks, network mounts and discs; for vfat below /media the
// result is a removable disk, while ext4 at the root is a local one.
TEST(ShellItemDetails, DriveTypesBySystem)
{
    EXPECT_EQ(GetDriveTypeText("tmpfs", "/tmp"), "RAM Disk");
    EXPECT_EQ(GetDriveTypeText("nfs4", "/srv"), "Network Connection");
    EXPECT_EQ(GetDriveTypeText("iso9660", "/media/u/CD"), "CD-ROM Disc");
    EXPECT_EQ(GetDriveTypeText("vfat", "/media/u/CARD"), "Removable Disk");
    EXPECT_EQ(GetDriveTypeText("ext4", "/"), "Local Disk");
    // Free space can at most equal the total, which holds on any machine the test runs on, unlike
    // fixed numbers.
    std::uint64_t total = 0, free = 0;
    EXPECT_TRUE(GetDriveTotalSize("/", total) && GetDriveFreeSpace("/", free));
    EXPECT_GE(total, free);
    EXPECT_FALSE(GetDriveTotalSize("/no/such/mount", total));
    // When the mount point cannot be queried the column stays empty, so an unknown amount is not
    // shown as zero.
    const DriveItem drive { "Root", "/no/such/mount", "ext4" };
    EXPECT_EQ(GetDriveColumnText(drive, kDriveColumnFree), "");
}

// An item can be built from its path alone or, during a folder listing, from the open directory
// and the entry's type. Both ways must agree in flags, size, time and attributes, or an item would
// change with the way it was found.
TEST(ShellItemDetails, AnEntryOfAnOpenFolderIsTheItemOfItsPath)
{
    Scratch folder;
    folder.write("photo.jpg", std::string(1234, 'p'));
    folder.write("album.desktop", "[Desktop Entry]\nType=Link\nURL=file:///tmp\n");
    fs::create_directories(folder.path / "sub");
    fs::create_directory_symlink(folder.path / "sub", folder.path / "to sub");
    fs::create_symlink(folder.path / "photo.jpg", folder.path / "to photo");
    // The target is never created, so this link covers an entry that is listed but cannot be
    // followed.
    fs::create_symlink(folder.path / "gone", folder.path / "broken");
    ::chmod(folder.write("locked.jpg").c_str(), 0444);
    // The folder is opened after everything is written, so the listing holds all the entries.
    DIR* dir = ::opendir(folder.path.c_str());
    ASSERT_TRUE(dir);
    int seen = 0;
    while (const dirent* entry = ::readdir(dir)) {
        // This drops the folder's own entries . and .. from the comparison.
        if (entry->d_name[0] == '.')
            continue;
        ++seen;
        const std::string path = (folder.path / entry->d_name).string();
        // Each entry is tried with the type readdir gave and again with DT_UNKNOWN, which some
        // file systems report for everything; the second pass may not rely on the type as a
        // shortcut.
        for (const unsigned char type : { entry->d_type, static_cast<unsigned char>(DT_UNKNOWN) }) {
            SCOPED_TRACE(std::string(entry->d_name) + " type " + std::to_string(type));
            // The reference item is built in two steps, and the result of ReadItemDetails is what
            // detailsLoaded must equal.
            ShellListItem expected = MakeShellListItem(path);
            const bool detailed = ReadItemDetails(expected);
            const ShellListItem item = MakeShellListItemAt(::dirfd(dir), entry->d_name, type, path);
            EXPECT_EQ(item.path, path);
            EXPECT_EQ(item.flags, expected.flags);
            EXPECT_EQ(item.detailsLoaded, detailed);
            EXPECT_EQ(item.size, expected.size);
            EXPECT_EQ(item.modified, expected.modified);
            EXPECT_EQ(item.attributes, expected.attributes);
        }
    }
    ::closedir(dir);
    // Three files, one folder and three links make seven; without this count an empty listing
    // would pass unnoticed.
    EXPECT_EQ(seen, 7);
}

// The disc formats iso9660 and udf count as removable wherever they are mounted, even at the root.
// Other file systems go by the mount point, and /mediaX/card shows that the folder name must match
// whole, not just as leading text.
TEST(ShellItemDetails, RemovableDrivesAreDiscsAndMediaMounts)
{
    const struct {
        const char* fileSystem;
        const char* root;
        bool removable;
    } cases[] = {
        { "iso9660", "/srv/disc", true }, { "udf", "/", true }, { "vfat", "/media/u/CARD", true },
        { "exfat", "/run/media/u/STICK", true }, { "ext4", "/mnt/usb", true }, { "ext4", "/", false },
        { "ext4", "/home", false }, { "vfat", "/mediaX/card", false }, { "tmpfs", "/tmp", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsRemovableDrive(c.fileSystem, c.root), c.removable) << c.fileSystem << " " << c.root;
}

TEST(ShellItemDetails, UserSharesNameTheirFoldersOnce)
{
    Scratch shares;
    shares.write("photos", "#VERSION 2\npath=/home/u/Photos\ncomment=\nusershare_acl=S-1-1-0:R\nguest_ok=n\n");
    // Carriage returns and the trailing slash are stripped before comparing, so this is the same
    // folder as in photos and is listed once.
    shares.write("again", "#VERSION 2\r\npath=/home/u/Photos/\r\nsharename=again\r\n");
    // The last line counts even without a line end.
    shares.write("music", "path=/home/u/Music");
    shares.write("relative", "path=home/u/x\n");
    shares.write("nopath", "comment=no path here\n");
    // The array starts with a zero byte, so the string is built with an explicit length; sizeof
    // less one leaves out just the closing zero of the literal.
    const char binary[] = "\0\xff\xfe path=/x";
    shares.write("binary", std::string(binary, sizeof binary - 1));
    // The path line is valid, but the file is 18 + 65536 = 65554 bytes long and is left out as a
    // whole.
    shares.write("huge", "path=/home/u/Huge\n" + std::string(64 * 1024, '#'));
    std::vector<std::string> paths = ReadUserSharePaths(shares.path.string());
    // Directory order is not fixed, so the result is sorted before comparing.
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string> { "/home/u/Music", "/home/u/Photos" }));
    EXPECT_TRUE(ReadUserSharePaths((shares.path / "none").string()).empty());
}

// Keeps the latest text of each pane; a pane that is not written keeps its old text, which the
// scanning case relies on.
struct StatusRecorder : BrowserStatusBar {
    std::map<int, std::string> panes;
    void SetPaneText(int pane, const std::string& text) override { panes[pane] = text; }
};

TEST(ShellItemStatus, KindsAndTheLastText)
{
    StatusRecorder bar;
    // The arguments after the bar are the object count, the size in bytes and the kind of text.
    SetBrowserStatusText(bar, 3, 1500, 0);
    EXPECT_EQ(bar.panes[0], "3 object(s) selected");
    EXPECT_EQ(bar.panes[1], "1.46KB");
    SetBrowserStatusText(bar, 12, 0, 1);
    EXPECT_EQ(bar.panes[0], "12 object(s) ");
    EXPECT_EQ(bar.panes[1], "");
    SetBrowserStatusText(bar, 7, 0, 2);
    EXPECT_EQ(bar.panes[0], "7 object(s) - unsorted");
    // The planted text shows that kind 3 writes pane 0 only. The count of 7 does not appear in its
    // text either.
    bar.panes[1] = "kept";
    SetBrowserStatusText(bar, 7, 0, 3);
    EXPECT_EQ(bar.panes[0], "Scanning...");
    EXPECT_EQ(bar.panes[1], "kept");
    EXPECT_EQ(LastBrowserStatusText(), "Scanning...");
}

TEST(ShellItemFolders, TrashFoldersAreRecognised)
{
    Scratch folder;
    // XDG_DATA_HOME must be set before this test runs, since a std::string cannot be built from a
    // null pointer.
    const std::string home = std::string(std::getenv("XDG_DATA_HOME")) + "/Trash";
    fs::create_directories(home + "/files");
    EXPECT_TRUE(IsRecycleBinFolder(home));
    EXPECT_TRUE(IsRecycleBinFolder(home + "/files/"));
    const std::string uid = std::to_string(::getuid());
    // On other volumes the trash is .Trash-uid or .Trash/uid, with the number of the current user.
    // A folder merely called Trash is not enough, as the checks below show.
    EXPECT_TRUE(IsRecycleBinFolder((folder.path / (".Trash-" + uid)).string()));
    EXPECT_TRUE(IsRecycleBinFolder((folder.path / ".Trash" / uid / "files").string()));
    EXPECT_FALSE(IsRecycleBinFolder(folder.path.string()));
    EXPECT_FALSE(IsRecycleBinFolder((folder.path / "Trash").string()));
    EXPECT_FALSE(IsRecycleBinFolder(""));
}

TEST(ShellItemFolders, RenameRefusesWhatIsNoSingleFreeName)
{
    Scratch folder;
    const std::string file = folder.write("a.jpg", "A");
    folder.write("taken.jpg", "T");
    // Names with a slash, the two dot names and the empty name are no single file name, and
    // taken.jpg is in use. The explicit length of 4 keeps the zero byte inside the last name; a C
    // string would end after the n.
    for (const std::string& bad : std::vector<std::string> { "../evil", "a/b", ".", "..", "", "taken.jpg", std::string("n\0ul", 4) })
        EXPECT_FALSE(RenameShellItem(file, bad)) << bad;
    EXPECT_TRUE(fs::exists(file));
    // This is where ../evil would have landed had the slash been accepted.
    EXPECT_FALSE(fs::exists(folder.path.parent_path() / "evil"));
    // The old content shows that the refused rename did not overwrite the other file.
    std::ifstream taken((folder.path / "taken.jpg").string());
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(taken), {}), "T");
    // Quotes, semicolons, $( ) and line feeds are all legal in a file name, so the rename must
    // take them literally.
    const std::string odd = "b\";touch X;$(id)\n.jpg";
    EXPECT_TRUE(RenameShellItem(file, odd));
    EXPECT_TRUE(fs::exists(folder.path / odd));
    EXPECT_FALSE(fs::exists(file));
}

TEST(BrowserStartUp, FreshProfileGivesTheDefaults)
{
    // The defaults show up only while the profile holds none of these keys, so the stored state is
    // read anew first.
    platform::ReloadProfile();
    GetBrowserSettings() = BrowserSettings {};
    // The 8 expected below must therefore come from loading, not from the initial value of the
    // struct.
    GetBrowserSettings().slideShowSpeed = 0;
    LoadBrowserSettings();
    const BrowserSettings& s = GetBrowserSettings();
    EXPECT_EQ(s.slideShowSpeed, 8);
    EXPECT_EQ(s.printOutline, 1);
    EXPECT_EQ(s.printOption, 3701);
    EXPECT_FLOAT_EQ(s.printXScale, 1.0f);
    EXPECT_FLOAT_EQ(s.printTop, 0.0f);
    EXPECT_EQ(s.printTab, 4);
}

TEST(BrowserStartUp, ValuesWrittenByAnotherToolReadBack)
{
    const std::string profile = platform::ProfileFilePath();
    fs::create_directories(fs::path(profile).parent_path());
    // The script is passed to the shell in double quotes, so it uses only single quotes inside.
    // Setting optionxform to str keeps the case of the keys, and the last argument writes
    // key=value without spaces.
    const std::string script = "import configparser\n"
                               "c = configparser.ConfigParser()\n"
                               "c.optionxform = str\n"
                               "c['Default'] = {'speed': '3', 'print option': '70000', 'print x scale': '2.5',\n"
                               "  'print top': ' 0.75in', 'print left': 'abc', 'whole word': '1'}\n"
                               "with open('" + profile + "', 'w') as f:\n"
                               "    c.write(f, space_around_delimiters=False)\n";
    ASSERT_EQ(std::system(("python3 -c \"" + script + "\"").c_str()), 0);
    // The file was written by another process, so the profile has to be read again before the
    // settings are loaded.
    platform::ReloadProfile();
    LoadBrowserSettings();
    const BrowserSettings& s = GetBrowserSettings();
    EXPECT_EQ(s.slideShowSpeed, 3);
    // The value is cut to 16 bits: 70000 - 65536 = 4464.
    EXPECT_EQ(s.printOption, 70000 & 0xFFFF);
    EXPECT_FLOAT_EQ(s.printXScale, 2.5f);
    // The leading space and the unit after the number are ignored, while a text with no number, as
    // in print left, gives 0.
    EXPECT_FLOAT_EQ(s.printTop, 0.75f);
    EXPECT_FLOAT_EQ(s.printLeft, 0.0f);
    EXPECT_EQ(s.wholeWord, 1);
    // Removing the file and reloading keeps these values out of later tests.
    fs::remove(profile);
    platform::ReloadProfile();
}

TEST(ShellVerbs, MenuTextsMatchAmpersandsAside)
{
    // Language 0 is the English table, which the last check of this test reads.
    FillShellVerbTable(0);
    // As with strcmp, 0 means the texts match and 1 that they differ. Case is ignored and the
    // ampersand may sit anywhere; the umlaut case further down needs case folding beyond ASCII.
    EXPECT_EQ(MenuTextMatches("Co&py", "&Copy"), 0);
    EXPECT_EQ(MenuTextMatches("Copy", "&Copy"), 1);
    EXPECT_EQ(MenuTextMatches("&copy", "&Copy"), 0);
    EXPECT_EQ(MenuTextMatches("&Cut", "&Copy"), 1);
    EXPECT_EQ(MenuTextMatches("ö&ffnen", "Ö&ffnen"), 0);
    EXPECT_EQ(ShellVerbTable[kVerbSendTo], "Send &To");
}

TEST(ShellVerbs, TheLocaleChoosesTheNames)
{
    const char* saved = std::getenv("LC_ALL");
    const std::string keep = saved ? saved : "";
    // The encoding suffix is optional, and a locale without its own table, such as it_IT, falls
    // back to 0.
    const std::pair<const char*, int> cases[] = { { "de_DE.UTF-8", 7 }, { "fr_FR", 12 }, { "ja_JP.UTF-8", 17 },
        { "it_IT.UTF-8", 0 }, { "C", 0 }, { "pt_BR", 22 } };
    for (const auto& [locale, language] : cases) {
        setenv("LC_ALL", locale, 1);
        EXPECT_EQ(GetShellLanguage(), language) << locale;
    }
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    // Loading the settings also refills the verb table from the locale, so no separate call is
    // needed here.
    LoadBrowserSettings();
    EXPECT_EQ(ShellVerbTable[kVerbOpen], "Ö&ffnen");
    EXPECT_EQ(ShellVerbTable[kVerbCopy], "&Kopieren");
    EXPECT_EQ(MenuTextMatches("Kopi&eren", ShellVerbTable[kVerbCopy]), 0);
    // The table still holds German names at this point, so the fallback has to overwrite them, not
    // just leave the table alone.
    setenv("LC_ALL", "it_IT.UTF-8", 1);
    LoadBrowserSettings();
    EXPECT_EQ(ShellVerbTable[kVerbCopy], "&Copy");
    if (saved)
        setenv("LC_ALL", keep.c_str(), 1);
    else
        unsetenv("LC_ALL");
    // The table is shared, so it is filled again once the locale is back; the order matters
    // because the language is read from the environment.
    FillShellVerbTable(GetShellLanguage());
}

} // namespace
