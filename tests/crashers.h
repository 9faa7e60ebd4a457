// Inputs that once crashed or exhausted a reader (found by fuzzing), and small truncated and lying
// files for readers whose fuzzing found none: every file of tests/data/<topic>/crashers, which
// each reader's tests load expecting a clean failure.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// The sanitizers' allocation hooks; null in a build without them.
extern "C" int __sanitizer_install_malloc_and_free_hooks(
    void (*malloc_hook)(const volatile void*, std::size_t), void (*free_hook)(const volatile void*))
    __attribute__((weak));

namespace testsupport {

namespace crasher_detail {
inline std::atomic<std::size_t> largestAllocation { 0 };
inline void OnMalloc(const volatile void*, std::size_t size)
{
    std::size_t seen = largestAllocation.load(std::memory_order_relaxed);
    while (size > seen && !largestAllocation.compare_exchange_weak(seen, size, std::memory_order_relaxed)) { }
}
inline void OnFree(const volatile void*) { }
} // namespace crasher_detail

// Runs the function and gives the largest single allocation made meanwhile, or nothing in a
// build without the sanitizers (the function still runs). A reader must not reach for memory
// far beyond what a small bad file could ever fill.
template <typename Function> std::optional<std::size_t> LargestAllocation(Function&& function)
{
    static const bool hooked = __sanitizer_install_malloc_and_free_hooks
        && __sanitizer_install_malloc_and_free_hooks(crasher_detail::OnMalloc, crasher_detail::OnFree) != 0;
    crasher_detail::largestAllocation = 0;
    function();
    if (!hooked)
        return std::nullopt;
    return crasher_detail::largestAllocation.load();
}

// The most memory one allocation may take while a crasher (a file of a few hundred bytes) is read.
constexpr std::size_t kCrasherAllocationLimit = std::size_t { 32 } << 20;

// The paths, sorted. A missing or empty folder fails the calling test: a loop over no files would
// pass whatever the reader does.
inline std::vector<std::string> CrasherFiles(const std::string& topic)
{
    std::vector<std::string> files;
    const std::filesystem::path folder = std::filesystem::path(TESS_TEST_DATA) / topic / "crashers";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.is_regular_file())
            files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    if (files.empty())
        ADD_FAILURE() << "no crasher files in " << folder.string();
    return files;
}

// The bytes of a file, for readers that take bytes rather than a path.
inline std::string CrasherBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace testsupport
