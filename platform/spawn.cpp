// Starting another program with posix_spawn and an argument vector.
#include "platform/spawn.h"

#include <cerrno>
#include <optional>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace platform {

namespace {

// The child's id, or nothing when it could not be started.
std::optional<pid_t> spawnChild(const std::string& program, const std::vector<std::string>& arguments,
                                const std::string& workingFolder)
{
    if (program.empty())
        return std::nullopt;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return std::nullopt;
    if (!workingFolder.empty() && posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str()) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return std::nullopt;
    }
    pid_t child = 0;
    int result = posix_spawnp(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0)
        return std::nullopt;
    return child;
}

void reap(pid_t child)
{
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

} // namespace

bool StartProcess(const std::string& program, const std::vector<std::string>& arguments,
                  const std::string& workingFolder)
{
    std::optional<pid_t> child = spawnChild(program, arguments, workingFolder);
    if (!child)
        return false;
    // Reap the child whenever it ends, so no zombie is left behind.
    std::thread([pid = *child] { reap(pid); }).detach();
    return true;
}

bool RunProcessAndWait(const std::string& program, const std::vector<std::string>& arguments,
                       const std::string& workingFolder)
{
    std::optional<pid_t> child = spawnChild(program, arguments, workingFolder);
    if (!child)
        return false;
    reap(*child);
    return true;
}

} // namespace platform
