// Drag state, drop rules, drag timing, programs and Send To.
#include "engine/browser/BrowserCommands.h"

#include "engine/browser/ShellMenus.h"
#include "engine/core/Utilities.h"
#include "platform/desktopentry.h"
#include "platform/msgbox.h"
#include "platform/spawn.h"

#include <cstring>

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

namespace {

// Turns a drag's position, modifier keys and source into a copy, move, link or refusal, and hands
// files to programs or folders. The answer of DropBaseAnswer is the scale DropEffectFor reads, and
// DropOperationFor reduces an effect to a file operation. The two drag timers keep state between
// calls and take the time from the caller, so the calls of one drag need the same clock.
// RunSendToTarget resolves a shortcut first, then starts a folder job or a program.
constexpr unsigned kAccessDeniedText = 61207;

bool hasDesktopExtension(const std::string& path)
{
    const char* name = GetFileNamePart(path.c_str());
    const std::size_t length = std::strlen(name);
    // The suffix is 8 characters and the name must be longer, so a file called just ".desktop"
    // fails; "a.desktop" has 9 and is compared from offset 1.
    return length > 8 && strcasecmp(name + length - 8, ".desktop") == 0;
}

bool isApplicationEntry(const std::string& path)
{
    if (!hasDesktopExtension(path))
        return false;
    const auto entry = platform::ReadDesktopEntry(path);
    return entry && entry->value("Type") == "Application" && !entry->value("Exec").empty();
}

} // namespace

BrowserDragState& DragState()
{
    // One instance, built at the first call and shared by every caller; what a drag leaves in it
    // stays until something overwrites it.
    static BrowserDragState state;
    return state;
}

// Answers 0 for move, 1 for copy and -1 for no drop. Only a drag that began in the list can get 0,
// and onto a folder or tree item only within one file system.
int DropBaseAnswer(DropTarget target, bool fromList, bool sameFileSystem)
{
    switch (target) {
    case DropTarget::ListFolderItem:
    case DropTarget::TreeItem:
        if (!fromList)
            return 1;
        return sameFileSystem ? 0 : 1;
    case DropTarget::ListDropTargetItem:
        return 1;
    case DropTarget::ListBackground:
        return fromList ? 0 : 1;
    case DropTarget::ListOtherItem:
    case DropTarget::TreeNothing:
        return -1;
    }
    return -1;
}

std::uint32_t DropEffectFor(int baseAnswer, bool ctrl, bool shift)
{
    // Refusal is tested before the keys, so no modifier can force a drop where the base answer is
    // -1.
    if (baseAnswer < 0)
        return kDropEffectNone;
    if (baseAnswer == 2)
        return kDropEffectLink;
    // Both keys must be tested before either alone, or Ctrl+Shift would end as a copy.
    if (ctrl && shift)
        return kDropEffectLink;
    if (ctrl)
        return kDropEffectCopy;
    if (shift)
        return kDropEffectMove;
    return baseAnswer == 0 ? kDropEffectMove : kDropEffectCopy;
}

FileOperation DropOperationFor(std::uint32_t effect, bool fromList, bool sameFileSystem)
{
    // Copy is tested first, so an effect carrying both bits leaves the source files in place.
    if (effect & kDropEffectCopy)
        return FileOperation::Copy;
    if (effect & kDropEffectMove)
        return FileOperation::Move;
    return fromList && sameFileSystem ? FileOperation::Move : FileOperation::Copy;
}

bool SameFileSystem(const std::string& a, const std::string& b)
{
    struct stat first { }, second { };
    // A path that is empty or can't be examined counts as another file system, which makes
    // DropBaseAnswer choose copy over move for a folder.
    if (a.empty() || b.empty() || ::stat(a.c_str(), &first) != 0 || ::stat(b.c_str(), &second) != 0)
        return false;
    return first.st_dev == second.st_dev;
}

// ---- drag timing ----

unsigned DragAutoScroll::Update(int x, int y, int width, int height, std::int64_t nowMs)
{
    // A corner sets two bits. Sliding from the left edge into the top left corner therefore
    // changes the value and restarts the wait.
    unsigned zones = 0;
    if (x < kDragScrollMargin)
        zones |= kZoneLeft;
    else if (x >= width - kDragScrollMargin)
        zones |= kZoneRight;
    if (y < kDragScrollMargin)
        zones |= kZoneTop;
    else if (y >= height - kDragScrollMargin)
        zones |= kZoneBottom;
    if (!zones) {
        Reset();
        return 0;
    }
    // Entering another zone starts the wait again.
    if (zones != zones_ || enteredMs_ < 0)
        enteredMs_ = nowMs;
    zones_ = zones;
    return nowMs - enteredMs_ > kDragScrollDelayMs ? zones : 0;
}

void DragAutoScroll::Reset()
{
    zones_ = 0;
    enteredMs_ = -1;
}

bool HoverExpand::Due(std::uintptr_t item, std::int64_t nowMs)
{
    // A new item only starts the clock. Item 0 stands for nothing under the pointer and keeps the
    // time at -1, so it never becomes due.
    if (item != item_ || sinceMs_ < 0) {
        item_ = item;
        sinceMs_ = item ? nowMs : -1;
        return false;
    }
    // Stays true on each later call for the same item until the item changes or Reset is called.
    return item != 0 && nowMs - sinceMs_ >= kHoverExpandDelayMs;
}

void HoverExpand::Reset()
{
    item_ = 0;
    sinceMs_ = -1;
}

// ---- programs ----

bool IsProgramFile(const std::string& path)
{
    struct stat info { };
    if (path.empty() || ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    // Tested before the execute permission, so an application entry needs no exec bit.
    if (isApplicationEntry(path))
        return true;
    if (::access(path.c_str(), X_OK) != 0)
        return false;
    // The exec bit alone is no proof: a FAT stick gives it to every photo.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    const int opened = fd >= 0 ? fd : ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (opened < 0)
        return false;
    char head[4] = {};
    const ssize_t got = ::read(opened, head, sizeof head);
    ::close(opened);
    // The literal is split because "\x7fE" would be read as one longer hex escape.
    if (got >= 4 && std::memcmp(head, "\x7f" "ELF", 4) == 0)
        return true;
    // Two bytes are enough here, while a failed read gives -1 and passes neither test.
    return got >= 2 && head[0] == '#' && head[1] == '!';
}

std::vector<std::string> ProgramCommandLine(const std::string& program, const std::vector<std::string>& files)
{
    if (!IsProgramFile(program))
        return {};
    if (isApplicationEntry(program)) {
        const auto entry = platform::ReadDesktopEntry(program);
        return platform::ExpandDesktopExec(entry->value("Exec"), files, entry->localizedName(), program);
    }
    std::vector<std::string> argv { program };
    argv.insert(argv.end(), files.begin(), files.end());
    return argv;
}

bool StartProgramWithFiles(const std::string& program, const std::vector<std::string>& files)
{
    const std::vector<std::string> argv = ProgramCommandLine(program, files);
    // The emptiness test guards front(); an empty command line shows the same message as a failed
    // start.
    if (!argv.empty()
        && platform::StartProcess(argv.front(), std::vector<std::string>(argv.begin() + 1, argv.end())))
        return true;
    platform::MessageBox(LoadResCString(kAccessDeniedText), ApplicationTitle(), platform::MB_OK | platform::MB_ICONERROR);
    return false;
}

// ---- Send To ----

std::string ResolveShortcutTarget(const std::string& path)
{
    struct stat own { };
    // lstat looks at the link itself; stat would follow it and the symlink branch would never be
    // taken.
    if (path.empty() || ::lstat(path.c_str(), &own) != 0)
        return {};
    if (S_ISLNK(own.st_mode)) {
        // Null for a dangling link; otherwise the buffer is ours to free once copied.
        char* real = ::realpath(path.c_str(), nullptr);
        if (!real)
            return {};
        std::string target = real;
        std::free(real);
        return target;
    }
    if (!hasDesktopExtension(path))
        return {};
    std::string target;
    const auto entry = platform::ReadDesktopEntry(path);
    if (!entry || entry->value("Type") != "Link" || ResolveShellLink(nullptr, path, target) != 0)
        return {};
    return GetPathType(target) ? target : std::string();
}

bool RunSendToTarget(const std::string& target, const std::vector<std::string>& items, const SendToJobStarter& startJob)
{
    if (items.empty())
        return false;
    std::string resolved = ResolveShortcutTarget(target);
    // Empty means no shortcut or a dead one, so the target stands for itself; an application entry
    // reaches IsProgramFile this way.
    if (resolved.empty())
        resolved = target;
    if (IsFolderPath(resolved))
        return startJob(items, resolved);
    if (IsProgramFile(resolved))
        return StartProgramWithFiles(resolved, items);
    return false;
}

} // namespace engine
