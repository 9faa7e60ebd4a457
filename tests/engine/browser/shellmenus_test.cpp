// Send To targets, Open With applications started without a shell, permanent delete with its
// questions, drops that delete into the trash and drop file lists.
#include "engine/browser/ShellMenus.h"

#include "engine/core/BrowserSettings.h"
#include "platform/msgbox.h"
#include "platform/urilist.h"

#include "scratch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <sys/stat.h>

using namespace engine;
namespace fs = std::filesystem;
using browsertest::readAll;
using browsertest::Scratch;

namespace {



// Entries sort by the name shown, so viewer.desktop stands under B for Background Viewer. Names
// starting with a dot are listed too. The numbered accesses below depend on this order.
TEST(SendToMenu, EntriesInNameOrderWithSubmenus)
{
    Scratch s;
    const fs::path sendTo = s.path / "SendTo";
    s.write("SendTo/zeta.txt", "");
    s.write("SendTo/.hidden", "");
    s.write("SendTo/Alpha/inner.txt", "");
    s.write("SendTo/viewer.desktop", "[Desktop Entry]\nType=Application\nName=Background Viewer\nExec=true %F\n");
    fs::create_directories(s.path / "Photos");
    fs::create_directory_symlink(s.path / "Photos", sendTo / "photos link");
    const auto entries = ListSendToFolder(sendTo.string());
    std::vector<std::string> names;
    for (const auto& e : entries)
        names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string> { ".hidden", "Alpha", "Background Viewer", "photos link", "zeta.txt" }));
    EXPECT_TRUE(entries[1].submenu);
    // This stops the test before children[0] would be read from an empty list.
    ASSERT_EQ(entries[1].children.size(), 1u);
    EXPECT_EQ(entries[1].children[0].name, "inner.txt");
    EXPECT_FALSE(entries[3].submenu) << "a link to a folder is a target, not a submenu";
    EXPECT_TRUE(ListSendToFolder((s.path / "missing").string()).empty());

    // The link is followed, so the action names the real folder and not the link inside SendTo.
    EXPECT_EQ(ResolveSendToEntry(entries[3].path, {}).folder, fs::canonical(s.path / "Photos").string());
    // %F becomes one argument for each path, and the blank in the first path does not split it.
    const SendToAction run = ResolveSendToEntry(entries[2].path, { "/a b", "/c" });
    EXPECT_EQ(run.command, (std::vector<std::string> { "true", "/a b", "/c" }));
    // A plain file is neither a folder nor a link to one, so there is no folder to send to.
    EXPECT_TRUE(ResolveSendToEntry(entries[4].path, {}).folder.empty());
}

// The user's data folder and the system one are both redirected into the scratch folder, so only
// the entries written here can be found.
TEST(OpenWithMenu, TheRecorderGetsTheNameAsOneArgument)
{
    Scratch s;
    const char* oldHome = std::getenv("XDG_DATA_HOME");
    const char* oldDirs = std::getenv("XDG_DATA_DIRS");
    const std::string keepHome = oldHome ? oldHome : "", keepDirs = oldDirs ? oldDirs : "";
    setenv("XDG_DATA_HOME", (s.path / "home").c_str(), 1);
    setenv("XDG_DATA_DIRS", (s.path / "system").c_str(), 1);
    const std::string record = (s.path / "argv").string();
    // The script writes its own path and each argument, ended by zero bytes, to a .part file and
    // then renames it. The final name therefore appears only when the content is complete, which
    // the wait below relies on.
    const std::string recorder
        = s.write("bin/recorder", "#!/bin/sh\nprintf '%s\\0' \"$0\" \"$@\" > '" + record + ".part' && mv '" + record
                + ".part' '" + record + "'\n");
    ::chmod(recorder.c_str(), 0755);
    s.write("home/applications/recorder.desktop",
        "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" + recorder + " %f\nMimeType=image/jpeg;\n");
    // The same entry name further down the search path is hidden by the user's own.
    s.write("system/applications/recorder.desktop",
        "[Desktop Entry]\nType=Application\nName=Old\nExec=false %f\nMimeType=image/jpeg;\n");
    // An entry marked Hidden counts as deleted, although its type matches.
    s.write("system/applications/gone.desktop",
        "[Desktop Entry]\nType=Application\nName=Gone\nHidden=true\nExec=x %f\nMimeType=image/jpeg;\n");
    s.write("system/applications/png.desktop",
        "[Desktop Entry]\nType=Application\nName=Png\nExec=x %f\nMimeType=image/png;\n");

    // Of the four entries only the user's own is left: one is shadowed by name, one is hidden and
    // one is for another type.
    const auto apps = FindOpenWithApplications("image/jpeg");
    ASSERT_EQ(apps.size(), 1u);
    EXPECT_EQ(apps[0].name, "Recorder");
    EXPECT_TRUE(FindOpenWithApplications("text/plain").empty());

    // If a shell ever read this name, the part after the semicolon would create a file X.
    const std::string odd = s.write("work/a\";touch X;$(id).jpg", "jpeg");
    const fs::path cwd = fs::current_path();
    // Working in this folder gives a stray X a known place to show up; the test looks for it here
    // and in the old folder.
    fs::current_path(s.path / "work");
    ASSERT_TRUE(RunOpenWithCommand(apps[0], { odd }));
    // The application runs on its own, so the test polls for the record, for at most 500 x 10 ms =
    // 5 seconds.
    for (int i = 0; i < 500 && !fs::exists(record); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    fs::current_path(cwd);
    const std::string args = readAll(record);
    // Exactly two records are expected, the program and the file name, so the name was neither
    // split nor changed.
    EXPECT_EQ(args, recorder + '\0' + odd + '\0');
    EXPECT_FALSE(fs::exists(s.path / "work" / "X"));
    EXPECT_FALSE(fs::exists(cwd / "X"));

    // The quote is never closed, so the command line cannot be split and nothing is started.
    OpenWithApplication broken { "Broken", "recorder \"%f", "" };
    EXPECT_FALSE(RunOpenWithCommand(broken, { odd }));
    oldHome ? setenv("XDG_DATA_HOME", keepHome.c_str(), 1) : unsetenv("XDG_DATA_HOME");
    oldDirs ? setenv("XDG_DATA_DIRS", keepDirs.c_str(), 1) : unsetenv("XDG_DATA_DIRS");
}

TEST(PermanentDelete, AsksFirstAndDeletesOnYes)
{
    Scratch s;
    std::vector<std::string> asked;
    int answer = platform::IDNO;
    // The handler holds references to asked and answer, so changing answer later changes the
    // reply. It must be replaced before these locals go out of scope, which the last line does.
    auto previous = platform::SetMessageBoxHandler([&](const std::string& text, const std::string& caption, unsigned) {
        asked.push_back(caption + ": " + text);
        return answer;
    });
    const std::string file = s.write("one file.jpg", "x");
    const std::string folder = (s.path / "album").string();
    s.write("album/inside.jpg", "x");
    const std::string other = s.write("two.jpg", "x");

    // An empty selection returns 0 without a question, as the list of exactly three questions at
    // the end confirms.
    EXPECT_EQ(DeleteSelectedItems({}), 0);
    EXPECT_EQ(DeleteSelectedItems({ file }), platform::IDNO);
    EXPECT_TRUE(fs::exists(file));
    answer = platform::IDYES;
    EXPECT_EQ(DeleteSelectedItems({ folder }), platform::IDYES);
    // The path that does not exist is counted in the question's 3 items, and its absence does not
    // change the result.
    EXPECT_EQ(DeleteSelectedItems({ file, other, (s.path / "vanished").string() }), platform::IDYES);
    EXPECT_FALSE(fs::exists(file) || fs::exists(folder) || fs::exists(other));
    EXPECT_EQ(asked, (std::vector<std::string> { "Image Quillory: Are you sure you want to delete " + file + "?",
                         "Image Quillory: Are you sure you want to remove the folder " + folder
                             + " and all its contents?",
                         "Image Quillory: Are you sure you want to delete these 3 items?" }));
    platform::SetMessageBoxHandler(previous);
}

TEST(DropLists, DropsMeaningDeleteGoToTheTrash)
{
    Scratch s;
    const std::string odd = s.write("a\";touch X;$(id)\n-name.jpg", "keep me");
    const std::string folder = (s.path / "folder").string();
    s.write("folder/inner.txt", "x");
    // The list mixes two existing paths, a missing one and a web address; only the existing ones
    // come back, in their order. The line feed in the first name survives because the list is
    // percent-encoded.
    const std::string list = platform::UriListFromPaths({ odd, (s.path / "missing").string(), folder })
        + "http://example.com/x.jpg\r\n";
    const auto paths = CopyDroppedFileList(list);
    EXPECT_EQ(paths, (std::vector<std::string> { odd, folder }));
    EXPECT_EQ(DeleteDroppedFiles(paths), 2);
    EXPECT_FALSE(fs::exists(odd) || fs::exists(folder));
    const fs::path trash = fs::path(std::getenv("XDG_DATA_HOME")) / "Trash";
    // The content is found in the trash under the old name, so the file was moved there and not
    // erased.
    EXPECT_EQ(readAll((trash / "files" / fs::path(odd).filename()).string()), "keep me");
    const std::string info = readAll((trash / "info" / (fs::path(odd).filename().string() + ".trashinfo")).string());
    // The encoding keeps the line feed in the name from breaking the Path line in two.
    EXPECT_NE(info.find("Path=" + platform::PercentEncodePath(odd) + "\n"), std::string::npos) << info;
}

TEST(DropLists, ShortcutsNamedForTheirTargets)
{
    Scratch s;
    const std::string target = s.write("photo.jpg", "x");
    fs::create_directories(s.path / "links");
    // A drop from outside drops the extension, giving Shortcut to photo. With the last argument
    // true the full name photo.jpg is kept, so the second link does not collide with the first.
    EXPECT_EQ(CreateShortcutsForDrop({ target }, (s.path / "links").string()), 1);
    const std::string link = (s.path / "links" / "Shortcut to photo.desktop").string();
    EXPECT_NE(readAll(link).find("Type=Link"), std::string::npos);
    // Dragged inside the browser: named by the name in its folder.
    EXPECT_EQ(CreateShortcutsForDrop({ target }, (s.path / "links").string(), true), 1);
    const std::string itemLink = (s.path / "links" / "Shortcut to photo.jpg.desktop").string();
    EXPECT_NE(readAll(itemLink).find("Comment=Shortcut to photo.jpg\n"), std::string::npos);
}

} // namespace
