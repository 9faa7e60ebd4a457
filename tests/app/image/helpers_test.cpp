// Path arithmetic, folder creation, special and data folders, shortcuts and string lookup.
#include "app/image/folders.h"
#include "app/image/openwith.h"
#include "app/image/paths.h"
#include "app/image/resstring.h"
#include "app/image/shortcuts.h"
#include "platform/screen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using namespace app;

namespace {

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// A private home with its own XDG configuration for each test.
class ImageHelpers : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = fs::temp_directory_path() /
               ("tess-helpers-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "home" / ".config");
        home = root / "home";
        setenv("HOME", home.c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
    }
    void TearDown() override { fs::remove_all(root); }

    void userDirs(const std::string& text) { writeFile(home / ".config" / "user-dirs.dirs", text); }

    fs::path root;
    fs::path home;
};

} // namespace

TEST(PathArithmetic, JoinSplit)
{
    EXPECT_EQ(JoinPath("/data", "/Styles"), "/data/Styles");
    EXPECT_EQ(JoinPath("/data/", "Styles"), "/data/Styles");
    EXPECT_EQ(JoinPath("/", "x"), "/x");

    EXPECT_EQ(GetFolderPart("name.jpg"), "");
    EXPECT_EQ(GetFolderPart("/a/b.jpg"), "/a");
    EXPECT_EQ(FindFileName("/a/b.jpg"), "b.jpg");

    struct Extension {
        const char* name;
        const char* extension;
        std::size_t dot;
    } extensions[] = {
        { "photo.JPG", "JPG", 5 },      { "archive.tar.gz", "gz", 11 }, { "/dir.x/file", "", 11 },
        { "ends.in.dot.", "", 11 },     { "", "", 0 },                  { "/a/.hidden", "hidden", 3 },
    };
    for (const Extension& e : extensions) {
        EXPECT_EQ(GetFileExtension(e.name), e.extension) << e.name;
        EXPECT_EQ(FindExtensionDot(e.name), e.dot) << e.name;
    }

    std::string path = "/a/b/c";
    EXPECT_TRUE(StripLastPathComponent(path));
    EXPECT_EQ(path, "/a/b");
    path = "plain";
    EXPECT_FALSE(StripLastPathComponent(path));
    EXPECT_EQ(path, "plain");
    path.clear();
    EXPECT_FALSE(StripLastPathComponent(path));

    std::string module = GetModuleFolder();
    ASSERT_FALSE(module.empty());
    EXPECT_EQ(module.back(), '/');
    EXPECT_EQ(GetPathType(module), kPathFolder);
}

TEST(PathArithmetic, AbbreviatePath)
{
    const std::string deep = "/Photos/2008/Summer/Beach/img_001.jpg"; // 37 bytes
    struct Case {
        std::string path;
        std::size_t max;
        bool keepName;
        std::string expected;
    } cases[] = {
        {deep, 37, false, deep},                                   // fits: unchanged
        {deep, 29, false, "/Photos/.../Beach/img_001.jpg"},        // exactly the maximum
        {deep, 28, false, "/Photos/.../img_001.jpg"},              // one less drops a folder
        {deep, 20, true, "img_001.jpg"},                           // no room for head, dots, name
        {deep, 20, false, "img_001.jpg"},                          // ... whatever the flag
        {deep, 10, true, "img_001.jpg"},                           // shorter than the name
        {deep, 10, false, ""},
        {"//server/share/a/b/photo.jpg", 20, true, "photo.jpg"},   // network path
        {"//server/share/a/b/photo.jpg", 20, false, ""},
        {"relative/a/b/c/photo.jpg", 15, true, "photo.jpg"},
        {"/file.txt", 8, true, "file.txt"},
        {"/aaaa/bbbb/cccc/dddd/e.jpg", 15, false, "/aaaa/.../e.jpg"}, // head is the first folder
        {"/aaaa/bbbb/cccc/dddd/e.jpg", 14, false, "e.jpg"},
        {"/Fotos/Été/Août/Plage/é.jpg", 23, false, "/Fotos/.../Plage/é.jpg"},
    };
    for (const Case& c : cases) {
        std::string path = c.path;
        AbbreviatePath(path, c.max, c.keepName);
        EXPECT_EQ(path, c.expected) << c.path << " max " << c.max;
    }
}

TEST(PathArithmetic, ValidFileNames)
{
    struct Case {
        const char* path;
        bool valid;
    } cases[] = {
        {"/photos/a.jpg", true}, {"/a", true},      {"/", false},     {"", false},
        {"a/b", false},          {"/a//b", false},  {"/a<b", false},  {"/a|b", false},
        {"/a*", false},          {"/a?b", false},   {"/a\"b", false}, {"/a>b", false},
        {"/a:b", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsValidFileName(c.path), c.valid) << c.path;
}

TEST(PathArithmetic, SafeChildNames)
{
    for (const char* bad : {"", ".", "..", "a/b", "/abs", "../up", "a\\b"})
        EXPECT_FALSE(IsSafeChildName(bad)) << bad;
    EXPECT_FALSE(IsSafeChildName(std::string("a\0b", 3)));
    for (const char* good : {"Trip", "My Trip 2024", "..trip", "a.b", "-x"})
        EXPECT_TRUE(IsSafeChildName(good)) << good;
}

TEST_F(ImageHelpers, ChildPathStaysInsideItsFolder)
{
    fs::path folder = root / "Project";
    fs::create_directories(folder);
    fs::create_directories(root / "outside");
    fs::create_symlink(root / "outside", folder / "escape");

    EXPECT_EQ(ChildPathInside(folder.string(), "Trip"), (folder / "Trip").string());
    EXPECT_EQ(ChildPathInside(folder.string() + "/", "Trip"), (folder / "Trip").string());
    EXPECT_FALSE(ChildPathInside(folder.string(), ".."));
    EXPECT_FALSE(ChildPathInside(folder.string(), "../outside"));
    EXPECT_FALSE(ChildPathInside(folder.string(), "escape")); // a link that leads outside
    EXPECT_FALSE(ChildPathInside("", "Trip"));
}

TEST_F(ImageHelpers, PathLiesInsideResolvesDotsAndLinks)
{
    const fs::path folder = root / "Trip";
    fs::create_directories(folder / "Resize");
    fs::create_directories(root / "outside");
    fs::create_directories(root / "Tripper");
    fs::create_directory_symlink(root / "outside", folder / "escape");
    fs::create_directory_symlink(folder / "Resize", folder / "inner");
    fs::create_symlink(root / "outside" / "x.jpg", folder / "dangling.jpg");
    fs::create_directory_symlink(folder, root / "alias");
    fs::create_directory_symlink("loop", folder / "loop");

    const std::string f = folder.string();
    const std::pair<std::string, bool> cases[] = {
        {f + "/a.jpg", true},
        {f + "/Resize/a.jpg", true},
        {f + "/missing/deeper/a.jpg", true},
        {f + "/./a.jpg", true},
        {f + "/Resize/../a.jpg", true},
        {f + "/inner/a.jpg", true},                // a link that stays inside
        {(root / "alias" / "a.jpg").string(), true}, // the folder named through a link
        {f, false},
        {f + "/", false},
        {f + "/Resize/..", false},
        {f + "/../outside/a.jpg", false},
        {f + "/missing/../../a.jpg", false},
        {f + "/escape/a.jpg", false},
        {f + "/dangling.jpg", false}, // a link that would lead a write outside
        {f + "/missing/../escape/a.jpg", false},
        {f + "/escape/../a.jpg", false}, // ".." of the link's target, not of the link
        {f + "/loop/a.jpg", false},
        {(root / "Tripper" / "a.jpg").string(), false},
        {"/etc/passwd", false},
        {"a.jpg", false},
        {"Trip/a.jpg", false},
        {"", false},
        {std::string("/etc/passwd\0/../..", 18) + f + "/a.jpg", false}, // a NUL would cut it short
    };
    for (const auto& [path, inside] : cases) {
        EXPECT_EQ(PathLiesInside(f, path), inside) << path;
        EXPECT_EQ(PathLiesInside(f + "/", path), inside) << path;
    }
    EXPECT_TRUE(PathLiesInside((root / "alias").string(), f + "/a.jpg"));
    EXPECT_FALSE(PathLiesInside("", f + "/a.jpg"));
    EXPECT_FALSE(PathLiesInside("Trip", f + "/a.jpg"));
}

TEST_F(ImageHelpers, FileTestsAndSizes)
{
    writeFile(root / "f.bin", std::string(1234, 'x'));
    std::uint32_t size = 99;
    EXPECT_EQ(GetFileInfo((root / "f.bin").string(), size), kPathFile);
    EXPECT_EQ(size, 1234u);
    EXPECT_EQ(GetFileInfo(root.string(), size), kPathFolder);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(GetPathType((root / "none").string()), kPathMissing);
    EXPECT_EQ(GetFileSizeByName((root / "f.bin").string()), 1234u);
    EXPECT_EQ(GetFileSizeByName((root / "none").string()), 0u);
    EXPECT_EQ(GetFileSizeByName(root.string()), 0u);
}

TEST_F(ImageHelpers, CreateFolderPathMakesEveryMissingLevel)
{
    fs::create_directories(root / "A");
    EXPECT_TRUE(CreateFolderPath((root / "A" / "B" / "C").string()));
    EXPECT_TRUE(fs::is_directory(root / "A" / "B" / "C"));
    EXPECT_TRUE(CreateFolderPath((root / "A" / "B" / "C").string() + "/")); // exists already
    EXPECT_TRUE(CreateFolderPath((root / "A" / "." / "D").string()));
    EXPECT_TRUE(fs::is_directory(root / "A" / "D"));
    EXPECT_FALSE(CreateFolderPath(""));

    // A file where a folder must go: nothing below it can be made, and that is no success.
    writeFile(root / "file", "x");
    EXPECT_FALSE(CreateFolderPath((root / "file" / "sub").string()));
    EXPECT_FALSE(CreateFolderPath((root / "file").string()));
}

TEST_F(ImageHelpers, SpecialFoldersFromUserDirs)
{
    userDirs("# written by xdg-user-dirs-update\n"
             "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
             "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
             "XDG_PICTURES_DIR=\"/srv/pictures/\"\n");
    std::string path;
    ASSERT_TRUE(GetSpecialFolderPath(CSIDL_PERSONAL, path));
    EXPECT_EQ(path, (home / "Dokumente").string());
    ASSERT_TRUE(GetSpecialFolderPath(CSIDL_DESKTOPDIRECTORY, path));
    EXPECT_EQ(path, (home / "Schreibtisch").string());
    EXPECT_EQ(GetMyPicturesFolder(), "/srv/pictures");
    EXPECT_FALSE(GetSpecialFolderPath(0x1234, path));
    EXPECT_TRUE(path.empty());

    // XDG_CONFIG_HOME chooses where the file is read from.
    fs::create_directories(root / "config");
    writeFile(root / "config" / "user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n");
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    ASSERT_TRUE(GetSpecialFolderPath(CSIDL_PERSONAL, path));
    EXPECT_EQ(path, (home / "Docs").string());
}

TEST_F(ImageHelpers, SpecialFoldersWithoutUserDirs)
{
    std::string path;
    ASSERT_TRUE(GetSpecialFolderPath(CSIDL_DESKTOPDIRECTORY, path));
    EXPECT_EQ(path, (home / "Desktop").string());
    ASSERT_TRUE(GetSpecialFolderPath(CSIDL_PERSONAL, path));
    EXPECT_EQ(path, home.string());

    unsetenv("HOME");
    EXPECT_FALSE(GetSpecialFolderPath(CSIDL_PERSONAL, path));
}

TEST_F(ImageHelpers, DataFoldersUnderTheDocumentsFolder)
{
    userDirs("XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n");
    fs::path data = home / "Documents" / "Tessaline";
    EXPECT_EQ(GetDataRootFolder(), data.string());
    EXPECT_FALSE(fs::exists(data)); // the root itself is not made on its own

    EXPECT_EQ(GetStylesFolder(), (data / "Styles").string());
    EXPECT_EQ(GetProjectFolder(), (data / "Project").string());
    EXPECT_EQ(GetPatternsFolder(), (data / "Patterns").string());
    EXPECT_EQ(GetLevelsFolder(), (data / "Levels Files").string());
    for (const char* name : {"Styles", "Project", "Patterns", "Levels Files"})
        EXPECT_TRUE(fs::is_directory(data / name)) << name;
}

TEST_F(ImageHelpers, DataRootFallsBackToTheProgramFolder)
{
    unsetenv("HOME");
    std::string module = GetModuleFolder();
    EXPECT_EQ(GetDataRootFolder(), module);
    EXPECT_EQ(JoinPath(GetDataRootFolder(), "Styles"), module + "Styles");
}

TEST_F(ImageHelpers, LauncherRunsTheProgramBesideItself)
{
    fs::path out = root / "Out";
    fs::create_directories(out);
    writeFile(out / "player", "#!/bin/sh\npwd > ran-here.txt\n");
    fs::permissions(out / "player", fs::perms::owner_all);

    std::string shortcut;
    ASSERT_EQ(CreateCommandShortcut(out.string(), (out / "player").string(), shortcut, "Trip", SW_SHOWNORMAL, false),
              S_OK);
    EXPECT_EQ(shortcut, (out / "Trip.sh").string());
    EXPECT_NE(readFile(shortcut).find("Shortcut to Trip"), std::string::npos);

    // Move the folder, then start the launcher from somewhere else.
    fs::rename(out, root / "Moved");
    std::string command = "cd / && " + (root / "Moved" / "Trip.sh").string();
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(readFile(root / "Moved" / "ran-here.txt"), fs::canonical(root / "Moved").string() + "\n");
}

TEST_F(ImageHelpers, DesktopEntryRunsTheTargetByItsFullPath)
{
    fs::path desk = root / "Desk";
    fs::create_directories(desk);
    std::string shortcut;
    std::string target = "/opt/My $Show/orvix";
    ASSERT_EQ(CreateCommandShortcut(desk.string(), target, shortcut, "Trip Show", SW_SHOWNORMAL, true), S_OK);
    EXPECT_EQ(shortcut, (desk / "Trip Show.desktop").string());
    std::string entry = readFile(shortcut);
    EXPECT_NE(entry.find("[Desktop Entry]\nType=Application\n"), std::string::npos);
    EXPECT_NE(entry.find("Comment=Shortcut to Trip Show\n"), std::string::npos);
    // Quoted, with '$' escaped for the Exec rules and the escape doubled for the value rules.
    EXPECT_NE(entry.find("Exec=\"/opt/My \\\\$Show/orvix\"\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("Path=/opt/My $Show\n"), std::string::npos);
}

TEST_F(ImageHelpers, ShortcutNamesCannotLeaveTheirFolder)
{
    fs::path out = root / "Out";
    fs::create_directories(out);
    for (const char* name : {"../Escape", "..", ".", "", "a/b", "/etc/x", "line\nbreak"}) {
        std::string shortcut = "untouched";
        EXPECT_EQ(CreateCommandShortcut(out.string(), "/bin/true", shortcut, name, SW_SHOWNORMAL, false), E_INVALIDARG)
            << name;
        EXPECT_TRUE(shortcut.empty());
    }
    EXPECT_TRUE(fs::is_empty(out));
    EXPECT_FALSE(fs::exists(root / "Escape.sh"));
    EXPECT_EQ(CreateShortcut((out / "x.desktop").string(), "/bin/true\n", "", {}, "", "", 0, SW_SHOWNORMAL),
              E_INVALIDARG);
    EXPECT_EQ(CreateShortcut((root / "missing" / "x.desktop").string(), "/bin/true", "", {}, "", "", 0, SW_SHOWNORMAL),
              E_FAIL);
}

TEST(Strings, LoadResString)
{
    EXPECT_EQ(LoadResString(57344), "Tessaline");
    EXPECT_EQ(LoadResString(1090), "Levels Files");
    EXPECT_EQ(LoadResString(1), "");
}

TEST(Screen, PointOnScreenNeedsAScreen)
{
    platform::SetScreenSizeProvider({});
    EXPECT_FALSE(IsPointOnScreen(0, 0));
    platform::SetScreenSizeProvider([] { return platform::ScreenSize{800, 600}; });
    EXPECT_TRUE(IsPointOnScreen(0, 0));
    EXPECT_TRUE(IsPointOnScreen(799, 599));
    EXPECT_FALSE(IsPointOnScreen(800, 10));
    EXPECT_FALSE(IsPointOnScreen(10, 600));
    EXPECT_FALSE(IsPointOnScreen(-1, 10));
    platform::SetScreenSizeProvider({});
}

TEST_F(ImageHelpers, OpenWithHandsThePathToTheDesktopsOpener)
{
    EXPECT_FALSE(OpenWithShell(""));

    // A stand-in opener that records its folder and arguments.
    fs::path bin = root / "bin";
    fs::create_directories(bin);
    writeFile(bin / "xdg-open", "#!/bin/sh\nprintf '%s|%s|%s' \"$(pwd)\" \"$1\" \"$#\" > \"$HOME/opened.part\"\n"
                                "mv \"$HOME/opened.part\" \"$HOME/opened\"\n");
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (bin.string() + ":" + path).c_str(), 1);

    fs::path photos = root / "My Photos";
    fs::create_directories(photos);
    std::string file = (photos / "a b;$(touch pwned).jpg").string();
    ASSERT_TRUE(OpenWithShell(file));
    for (int i = 0; i < 500 && !fs::exists(home / "opened"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(readFile(home / "opened"), fs::canonical(photos).string() + "|" + file + "|1");
    EXPECT_FALSE(fs::exists(photos / "pwned"));
    setenv("PATH", path.c_str(), 1);
}
