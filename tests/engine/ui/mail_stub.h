// A mail command first on PATH that records the arguments it gets and ends with a given status,
// so that no real mail program starts in a test.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace enginetest {

class MailStub {
public:
    // Without install, PATH holds only the empty folder: no mail command at all.
    MailStub(const std::filesystem::path& folder, int exitStatus, bool install = true)
        : log_(folder / "argv")
        , oldPath_(std::getenv("PATH") ? std::getenv("PATH") : "")
    {
        namespace fs = std::filesystem;
        fs::create_directories(folder);
        if (install) {
            std::ofstream(folder / "xdg-email") << "#!/bin/sh\nprintf '%s\\0' \"$@\" > '" << log_.string()
                                                << "'\nexit " << exitStatus << "\n";
            fs::permissions(folder / "xdg-email", fs::perms::owner_all);
        }
        setenv("PATH", install ? (folder.string() + ":" + oldPath_).c_str() : folder.string().c_str(), 1);
    }
    ~MailStub() { setenv("PATH", oldPath_.c_str(), 1); }
    MailStub(const MailStub&) = delete;
    MailStub& operator=(const MailStub&) = delete;

    // The arguments of the last call, empty when there was none.
    std::vector<std::string> arguments() const
    {
        std::ifstream in(log_);
        std::vector<std::string> out;
        for (std::string a; std::getline(in, a, '\0');)
            out.push_back(a);
        return out;
    }
    void forget() const { std::filesystem::remove(log_); }

private:
    std::filesystem::path log_;
    std::string oldPath_;
};

} // namespace enginetest
