// A helper program started once and kept running for a whole test process: requests go to its
// standard input a line at a time, and each answer comes back on its standard output up to a
// line "--end--". Tests that ask an outside reference many questions pay its start-up once.
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace testsupport {

class Coprocess {
public:
    explicit Coprocess(const std::vector<std::string>& argv)
    {
        // A helper that dies must fail the question, not end the test process.
        std::signal(SIGPIPE, SIG_IGN);
        int in[2], out[2];
        if (::pipe(in) != 0)
            return;
        if (::pipe(out) != 0) {
            ::close(in[0]), ::close(in[1]);
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        for (int fd : { in[0], in[1], out[0], out[1] })
            posix_spawn_file_actions_addclose(&actions, fd);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        bool started = posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        if (!started) {
            ::close(in[1]), ::close(out[0]);
            pid_ = -1;
            return;
        }
        to_ = ::fdopen(in[1], "w");
        from_ = ::fdopen(out[0], "r");
    }
    ~Coprocess()
    {
        if (to_)
            std::fclose(to_); // end of input: the helper finishes
        if (from_)
            std::fclose(from_);
        if (pid_ > 0)
            ::waitpid(pid_, nullptr, 0);
    }
    Coprocess(const Coprocess&) = delete;
    Coprocess& operator=(const Coprocess&) = delete;

    // Sends one request line (without its newline) and returns the answer's lines, each with its
    // newline; nothing when the helper is not running or stops before the end line.
    std::optional<std::string> Ask(const std::string& request)
    {
        if (!to_ || !from_ || std::fputs((request + "\n").c_str(), to_) < 0 || std::fflush(to_) != 0)
            return std::nullopt;
        std::string answer, line;
        int c;
        while ((c = std::fgetc(from_)) != EOF) {
            line += static_cast<char>(c);
            if (c != '\n')
                continue;
            if (line == "--end--\n")
                return answer;
            answer += line;
            line.clear();
        }
        return std::nullopt;
    }

private:
    pid_t pid_ = -1;
    std::FILE* to_ = nullptr;
    std::FILE* from_ = nullptr;
};

} // namespace testsupport
