// The rules the file list and the folder tree share: drop effects, drag timing, which files are
// programs and how they start, and Send To.
#include "engine/browser/BrowserCommands.h"

#include "engine/core/Utilities.h"
#include "platform/msgbox.h"

#include "scratch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include <sys/stat.h>

using namespace engine;
namespace fs = std::filesystem;
using browsertest::OtherFileSystem;
using browsertest::readAll;
using browsertest::Scratch;

namespace {

// Jobs that run at once on the caller's thread.
BrowserJobs syncJobs()
{
    // The work is finished before the start function returns true, so a test can check the results
    // right after the call without waiting.
    return BrowserJobs([](std::function<void()> call) { call(); }, [](std::function<void()> work) {
        work();
        return true;
    });
}

// Send To's copies as the jobs start them.
SendToJobStarter startIn(BrowserJobs& jobs)
{
    // The starter holds a reference to the jobs, so they must outlive it.
    return [&jobs](const std::vector<std::string>& sources, const std::string& folder) {
        return jobs.StartSendToJob(sources, folder);
    };
}

// A script that writes each argument on a line of its own into the log.
std::string argvLogger(Scratch& s, const std::string& name, const fs::path& log)
{
    // The quoted "$@" keeps each argument whole, with its spaces and line breaks, so the log shows
    // exactly how the arguments were divided.
    const std::string script
        = s.write(name, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + log.string() + "'\n");
    ::chmod(script.c_str(), 0755);
    return script;
}

// Waits up to 200 times 10 ms, about two seconds, for the file to appear. The shell creates the
// log before it writes the first line, so a further 50 ms leaves time for the content.
std::string waitFor(const fs::path& file)
{
    for (int i = 0; i < 200 && !fs::exists(file); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return readAll(file.string());
}

// Runs each row of a table through both steps of the decision: the base answer for target and
// source, then the change made by Ctrl and Shift.
TEST(DropRules, EffectsForEveryTargetSourceAndKeyCase)
{
    Scratch s;
    OtherFileSystem other;
    if (!other.usable(s.path))
        GTEST_SKIP() << "no second file system (/dev/shm) to drop onto";
    // The list shows `here`; its folder rows are `near` (same file system) and `far` (a link
    // to a folder on the other one).
    const fs::path here = s.path / "here";
    fs::create_directories(here / "near");
    fs::create_directories(other.path / "far");
    fs::create_directory_symlink(other.path / "far", here / "far");
    // The table rests on these two conditions, so the test stops here if the folders do not lie on
    // the file systems it expects.
    ASSERT_TRUE(SameFileSystem((here / "near").string(), here.string()));
    ASSERT_FALSE(SameFileSystem((here / "far").string(), here.string()));

    enum Source { ListSame, ListOther, Tree, Outside };
    // Works out the effect as a drag would: DropBaseAnswer looks at the target, the drag's origin
    // and the file system, and DropEffectFor then applies the keys.
    const auto effect = [&](DropTarget target, Source source, bool ctrl, bool shift) {
        const bool fromList = source == ListSame || source == ListOther;
        // A list drag is compared with the list's folder for list rows and with its source
        // folder for the tree: the row or tree folder lies on the same or the other system.
        const std::string compared = source == ListOther ? (here / "far").string() : (here / "near").string();
        return DropEffectFor(DropBaseAnswer(target, fromList, SameFileSystem(compared, here.string())), ctrl, shift);
    };
    constexpr std::uint32_t N = kDropEffectNone, C = kDropEffectCopy, M = kDropEffectMove, L = kDropEffectLink;
    // One expected effect for each key state: no key, Ctrl, Shift, and both together.
    struct Row {
        DropTarget target;
        Source source;
        std::uint32_t none, ctrl, shift, both;
    };
    // Where a drop is possible, Ctrl copies, Shift moves and both link, whatever the source. Only
    // the first column varies: a list drag onto a folder row moves on the same file system and
    // copies to another, while on the list's background it moves in both cases. Targets that take
    // no drop stay at none even with keys held.
    const Row rows[] = {
        { DropTarget::ListFolderItem, ListSame, M, C, M, L },
        { DropTarget::ListFolderItem, ListOther, C, C, M, L },
        { DropTarget::ListFolderItem, Tree, C, C, M, L },
        { DropTarget::ListFolderItem, Outside, C, C, M, L },
        { DropTarget::ListDropTargetItem, ListSame, C, C, M, L },
        { DropTarget::ListDropTargetItem, Outside, C, C, M, L },
        { DropTarget::ListOtherItem, ListSame, N, N, N, N },
        { DropTarget::ListOtherItem, Outside, N, N, N, N },
        { DropTarget::ListBackground, ListSame, M, C, M, L },
        { DropTarget::ListBackground, ListOther, M, C, M, L },
        { DropTarget::ListBackground, Tree, C, C, M, L },
        { DropTarget::ListBackground, Outside, C, C, M, L },
        { DropTarget::TreeItem, ListSame, M, C, M, L },
        { DropTarget::TreeItem, ListOther, C, C, M, L },
        { DropTarget::TreeItem, Tree, C, C, M, L },
        { DropTarget::TreeItem, Outside, C, C, M, L },
        { DropTarget::TreeNothing, ListSame, N, N, N, N },
    };
    for (const Row& row : rows) {
        // Names the row in a failure message, since the four checks look the same for every row.
        SCOPED_TRACE(testing::Message() << "target " << int(row.target) << " source " << row.source);
        EXPECT_EQ(effect(row.target, row.source, false, false), row.none);
        EXPECT_EQ(effect(row.target, row.source, true, false), row.ctrl);
        EXPECT_EQ(effect(row.target, row.source, false, true), row.shift);
        EXPECT_EQ(effect(row.target, row.source, true, true), row.both);
    }
    // A base answer of 2 gives a link with no key held, a case that no row of the table reaches.
    EXPECT_EQ(DropEffectFor(2, false, false), kDropEffectLink);
}

// A copy or move effect is carried out as named: Copy stays a copy even with both flags true,
// where no effect at all would give a move. Without an effect, a move needs both a list drag and
// the same file system.
TEST(DropRules, AnEffectThatNamesNoOperationMovesOnlyAListDragOnItsOwnFileSystem)
{
    EXPECT_EQ(DropOperationFor(kDropEffectCopy, true, true), FileOperation::Copy);
    EXPECT_EQ(DropOperationFor(kDropEffectMove, false, false), FileOperation::Move);
    EXPECT_EQ(DropOperationFor(kDropEffectNone, true, true), FileOperation::Move);
    EXPECT_EQ(DropOperationFor(kDropEffectNone, true, false), FileOperation::Copy);
    EXPECT_EQ(DropOperationFor(kDropEffectNone, false, true), FileOperation::Copy);
}

// The clock is passed in as the last argument, so the limits are tested to the millisecond without
// waiting. Each call gives the pointer's position, the size of the area and the time.
TEST(DragTiming, EdgesScrollOnlyAfter200MsAndHoverExpandsAfter2000Ms)
{
    DragAutoScroll scroll;
    EXPECT_EQ(scroll.Update(50, 50, 200, 100, 0), 0u);
    EXPECT_EQ(scroll.Zones(), 0u);
    EXPECT_EQ(scroll.Update(50, 95, 200, 100, 1000), 0u) << "just entered the bottom margin";
    EXPECT_EQ(scroll.Zones(), unsigned(kZoneBottom));
    // The wait began at 1000. At 1200 exactly 200 ms have passed, which is not yet enough, while
    // 1201 is.
    EXPECT_EQ(scroll.Update(50, 89, 200, 100, 1200), 0u) << "11 px margin, 200 ms not yet passed";
    EXPECT_EQ(scroll.Update(50, 89, 200, 100, 1201), unsigned(kZoneBottom));
    // At a height of 100, y = 89 is 11 px from the bottom and inside the margin; y = 88 is 12 px
    // away and outside. Leaving also ends the wait.
    EXPECT_EQ(scroll.Update(50, 88, 200, 100, 1300), 0u) << "out of the margin";
    EXPECT_EQ(scroll.Update(50, 99, 200, 100, 1301), 0u) << "back in: the wait starts again";
    EXPECT_EQ(scroll.Update(5, 3, 200, 100, 1400), 0u) << "another zone starts the wait again";
    // A corner belongs to two zones at once. The wait for this pair began at 1400, so 201 ms have
    // passed.
    EXPECT_EQ(scroll.Update(5, 3, 200, 100, 1601), unsigned(kZoneLeft | kZoneTop));
    EXPECT_EQ(scroll.Update(195, 50, 200, 100, 1602), 0u);
    EXPECT_EQ(scroll.Update(195, 50, 200, 100, 1900), unsigned(kZoneRight));

    // Here the limit itself counts: an item first seen at 0 is due at exactly 2000.
    HoverExpand hover;
    EXPECT_FALSE(hover.Due(7, 0));
    EXPECT_FALSE(hover.Due(7, 1999));
    EXPECT_TRUE(hover.Due(7, 2000));
    EXPECT_FALSE(hover.Due(8, 2100)) << "another item starts again";
    // Item 0 stands for no item and ends the wait for item 8. That wait starts over at 5000, so 8
    // is due at 7000 and not at 4100.
    EXPECT_FALSE(hover.Due(0, 5000));
    EXPECT_FALSE(hover.Due(8, 5000));
    EXPECT_TRUE(hover.Due(8, 7000));
}

// Whether a file is a program depends on its content and its exec bit together, not on its name.
// Each file here has some signs of a program, and the table says which of them are enough.
TEST(Programs, OnlyRealProgramsCountWhateverTheirNames)
{
    Scratch s;
    const std::string elf = (s.path / "tool").string();
    fs::copy_file("/bin/true", elf);
    ::chmod(elf.c_str(), 0755);
    const std::string script = s.write("run.sh", "#!/bin/sh\nexit 0\n");
    ::chmod(script.c_str(), 0755);
    // The same text as run.sh but without the exec bit, so the permission alone makes the
    // difference.
    const std::string notRunnable = s.write("plain.sh", "#!/bin/sh\nexit 0\n");
    ::chmod(notRunnable.c_str(), 0644);
    // A photo with ".exe" in its name, and one with the exec bit a FAT stick gives every file.
    const std::string photo = s.write("x.exe.jpg", "\xff\xd8\xff\xe0 JFIF");
    ::chmod(photo.c_str(), 0755);
    // Has the exec bit and the first bytes of a Windows program, yet does not count as a program
    // here.
    const std::string exe = s.write("setup.EXE", "MZ\x90");
    ::chmod(exe.c_str(), 0755);
    // A desktop entry counts by its type and needs no exec bit: Application is a program, Link is
    // not.
    const std::string app = s.write("viewer.desktop", "[Desktop Entry]\nType=Application\nName=V\nExec=true %F\n");
    const std::string link = s.write("link.desktop", "[Desktop Entry]\nType=Link\nName=L\nURL=file:///tmp\n");
    fs::create_directories(s.path / "folder.exe");
    fs::create_symlink(script, s.path / "script link");

    struct Case {
        std::string path;
        bool program;
    };
    const Case cases[] = { { elf, true }, { script, true }, { notRunnable, false }, { photo, false }, { exe, false },
        { app, true }, { link, false }, { (s.path / "folder.exe").string(), false },
        { (s.path / "script link").string(), true }, { (s.path / "missing").string(), false } };
    for (const Case& c : cases)
        EXPECT_EQ(IsProgramFile(c.path), c.program) << c.path;
    // A file that is no program gives an empty command line, so there is nothing to start.
    EXPECT_TRUE(ProgramCommandLine(photo, { "a" }).empty());
    // %F takes the whole list of files, each as its own argument, so "a b" stays in one piece.
    EXPECT_EQ(ProgramCommandLine(app, { "a b", "c" }), (std::vector<std::string> { "true", "a b", "c" }));
}

// A photo with the exec bit set must not be started. The call fails and shows a single message
// box.
TEST(Programs, AProgramThatCannotStartSaysAccessDenied)
{
    std::vector<std::string> boxes;
    // Collects the texts instead of showing boxes. The handler refers to a local variable, so the
    // previous one is put back before the ASSERT below, which could leave the test early.
    const auto previous = platform::SetMessageBoxHandler([&](const std::string& text, const std::string&, unsigned) {
        boxes.push_back(text);
        return platform::IDOK;
    });
    Scratch s;
    const std::string photo = s.write("x.exe.jpg", "\xff\xd8\xff");
    ::chmod(photo.c_str(), 0755);
    EXPECT_FALSE(StartProgramWithFiles(photo, { photo }));
    platform::SetMessageBoxHandler(previous);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Access denied.  The specified file is being used by Windows.");
}

// The paths must reach the program unchanged and undivided, even where a shell would split them or
// run part of them.
TEST(SendTo, AProgramGetsEveryPathAsItsOwnArgument)
{
    Scratch s;
    const fs::path log = s.path / "argv.log";
    const std::string program = argvLogger(s, "SendTo/logger", log);
    // A space, both kinds of quotes with a semicolon, and a line break: each would change the
    // command if the paths were joined into one line of shell text.
    const std::vector<std::string> items
        = { s.write("a b.jpg"), s.write("it's \"q\";rm -rf x.jpg"), s.write("line\nbreak.jpg"), s.write("c.jpg") };
    BrowserJobs jobs = syncJobs();
    ASSERT_TRUE(RunSendToTarget(program, items, startIn(jobs)));
    // A name with a line break takes two lines here as well as in the log, so comparing the whole
    // text still holds.
    std::string expected;
    for (const std::string& item : items)
        expected += item + "\n";
    // The program runs as a process of its own, so its log may not be there yet when the call
    // returns.
    EXPECT_EQ(waitFor(log), expected);
}

// A target that leads to a folder receives copies, whether it is a link in the file system or a
// desktop entry of type Link.
TEST(SendTo, FoldersAndLinksToThemGetCopies)
{
    Scratch s;
    const std::string a = s.write("photos/a.jpg", "aaa"), b = s.write("photos/b.jpg", "bbb");
    fs::create_directories(s.path / "album");
    fs::create_directories(s.path / "SendTo");
    fs::create_directory_symlink(s.path / "album", s.path / "SendTo" / "Album");
    s.write("SendTo/Album2.desktop",
        "[Desktop Entry]\nType=Link\nName=Album 2\nURL=file://" + (s.path / "album2").string() + "\n");
    fs::create_directories(s.path / "album2");
    BrowserJobs jobs = syncJobs();
    int done = 0;
    // Set before the first job starts. The jobs run on this thread, so the total is complete when
    // the calls return: two files, then one, make 3.
    jobs.onJobDone = [&](const FileOperationJob& job) { done += job.result.done; };
    ASSERT_TRUE(RunSendToTarget((s.path / "SendTo" / "Album").string(), { a, b }, startIn(jobs)));
    ASSERT_TRUE(RunSendToTarget((s.path / "SendTo" / "Album2.desktop").string(), { a }, startIn(jobs)));
    EXPECT_EQ(done, 3);
    EXPECT_EQ(readAll((s.path / "album" / "b.jpg").string()), "bbb");
    EXPECT_EQ(readAll((s.path / "album2" / "a.jpg").string()), "aaa");
    EXPECT_TRUE(fs::exists(a)) << "Send To copies";

    // Nothing is sent to a plain file or to nothing at all.
    EXPECT_FALSE(RunSendToTarget(s.write("note.txt"), { a }, startIn(jobs)));
    EXPECT_FALSE(RunSendToTarget((s.path / "missing").string(), { a }, startIn(jobs)));
    // The folder is a valid target, but with no files there is nothing to send and the call
    // returns false.
    EXPECT_FALSE(RunSendToTarget((s.path / "album").string(), {}, startIn(jobs)));
}

// Resolving gives a target only for a link or desktop entry that leads to something that exists.
// Anything else gives an empty string, which callers can take as "no shortcut".
TEST(Shortcuts, LinksAndDesktopLinksResolveOthersDoNot)
{
    Scratch s;
    const std::string target = s.write("real/photo.jpg");
    fs::create_symlink(target, s.path / "sym.jpg");
    const std::string entry
        = s.write("photo.desktop", "[Desktop Entry]\nType=Link\nName=P\nURL=file://" + target + "\n");
    const std::string dangling
        = s.write("gone.desktop", "[Desktop Entry]\nType=Link\nName=G\nURL=file://" + (s.path / "gone").string() + "\n");
    // A file system link gives the canonical path, with other links on the way resolved too, while
    // the desktop entry below gives the path as its URL names it.
    EXPECT_EQ(ResolveShortcutTarget((s.path / "sym.jpg").string()), fs::canonical(target).string());
    EXPECT_EQ(ResolveShortcutTarget(entry), target);
    EXPECT_EQ(ResolveShortcutTarget(dangling), "");
    EXPECT_EQ(ResolveShortcutTarget(target), "");
    // A link to itself has no end to reach, so resolving it must stop with an empty result.
    fs::create_symlink(s.path / "loop", s.path / "loop");
    EXPECT_EQ(ResolveShortcutTarget((s.path / "loop").string()), "");
}

} // namespace
