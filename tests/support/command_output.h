// What a shell command writes on its standard output, for tests that ask an outside tool.
#pragma once

#include <array>
#include <cstdio>
#include <string>

namespace testsupport {

inline std::string CommandOutput(const std::string& command)
{
    std::string out;
    if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
        std::array<char, 65536> buffer {};
        std::size_t n;
        while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
            out.append(buffer.data(), n);
        ::pclose(pipe);
    }
    return out;
}

} // namespace testsupport
