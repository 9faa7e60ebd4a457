// Running the benchmarks' work on one processor, in-process through the thread's affinity (which
// every thread it starts inherits) and for a whole process through taskset, shell commands, and the
// processor time the child processes used.
#pragma once

#include <sched.h>
#include <sys/resource.h>

#include <string>

namespace benchrun {

// Keeps this thread, and every worker it starts, on the processor it runs on while it lives.
class OneProcessor {
public:
    OneProcessor()
    {
        sched_getaffinity(0, sizeof saved_, &saved_);
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu(), &one);
        sched_setaffinity(0, sizeof one, &one);
    }
    ~OneProcessor() { sched_setaffinity(0, sizeof saved_, &saved_); }
    OneProcessor(const OneProcessor&) = delete;
    OneProcessor& operator=(const OneProcessor&) = delete;

private:
    cpu_set_t saved_;
};

// A shell command prefix that runs the command (which may start with variable settings) on the
// processor this thread runs on.
inline std::string OneProcessorCommand()
{
    return "taskset -c " + std::to_string(sched_getcpu()) + " env ";
}

// The text as one shell word (the benchmarks' paths hold no single quote).
inline std::string Quoted(const std::string& text)
{
    std::string word(1, '\'');
    word += text;
    word += '\'';
    return word;
}

// Seconds of processor time the finished child processes used so far.
inline double childProcessorSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_CHILDREN, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

} // namespace benchrun
