// Hands a fuzzer's bytes to readers that want a path: one memory-backed file per process,
// refilled for every input and named through /proc/self/fd.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

namespace fuzz {

class MemoryFile {
public:
    MemoryFile()
    {
        fd_ = memfd_create("fuzz-input", MFD_CLOEXEC);
        if (fd_ < 0)
            std::abort();
        path_ = "/proc/self/fd/" + std::to_string(fd_);
    }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    // Replaces the file's contents with the bytes and returns its path.
    const std::string& Fill(const std::uint8_t* data, std::size_t size)
    {
        if (ftruncate(fd_, 0) != 0)
            std::abort();
        std::size_t done = 0;
        while (done < size) {
            ssize_t n = pwrite(fd_, data + done, size - done, static_cast<off_t>(done));
            if (n <= 0)
                std::abort();
            done += static_cast<std::size_t>(n);
        }
        return path_;
    }

private:
    int fd_ = -1;
    std::string path_;
};

// The one file of the process.
inline const std::string& InputPath(const std::uint8_t* data, std::size_t size)
{
    static MemoryFile file;
    return file.Fill(data, size);
}

} // namespace fuzz
