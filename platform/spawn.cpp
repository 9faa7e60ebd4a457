// Starting another program with posix_spawn and an argument vector.
#include "platform/spawn.h"

#include <cerrno>
#include <cstdlib>
#include <spawn.h>
#include <unistd.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace platform {

namespace {

// Starts the program; the child's id, or 0 when it could not be started.
pid_t spawnChild(const std::string& program, const std::vector<std::string>& arguments,
                 const std::string& workingFolder)
{
    if (program.empty())
        return 0;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return 0;
    if (!workingFolder.empty() && posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str()) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return 0;
    }
    pid_t child = 0;
    int result = posix_spawnp(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return result == 0 ? child : 0;
}

int waitForChild(pid_t child)
{
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return status;
}

} // namespace

std::string FindProgram(const std::string& program)
{
    if (program.empty())
        return {};
    if (program.find('/') != std::string::npos)
        return ::access(program.c_str(), X_OK) == 0 ? program : std::string();
    const char* path = std::getenv("PATH");
    const std::string folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        // An empty entry stands for the working folder, as the shell reads it.
        const std::string folder = end > start ? folders.substr(start, end - start) : ".";
        const std::string candidate = folder + "/" + program;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

bool StartProcess(const std::string& program, const std::vector<std::string>& arguments,
                  const std::string& workingFolder)
{
    pid_t child = spawnChild(program, arguments, workingFolder);
    if (child == 0)
        return false;
    // Reap the child whenever it ends, so no zombie is left behind.
    std::thread([child] { waitForChild(child); }).detach();
    return true;
}

int RunProcess(const std::string& program, const std::vector<std::string>& arguments,
               const std::string& workingFolder)
{
    pid_t child = spawnChild(program, arguments, workingFolder);
    if (child == 0)
        return -1;
    int status = waitForChild(child);
    return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace platform
