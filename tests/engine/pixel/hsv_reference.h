// The lines of the HSV reference script (hsv_reference.py) of one kind, split into words; empty
// when python3 cannot run it.
#pragma once

#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace testsupport {

// The script runs once, on the first call; later calls share its result, even an empty one. The
// returned reference stays valid because both possible targets are static.
inline const std::vector<std::vector<std::string>>& HsvReference(const std::string& kind)
{
    static const std::map<std::string, std::vector<std::vector<std::string>>> lines = [] {
        std::map<std::string, std::vector<std::vector<std::string>>> byKind;
        const std::string script =
            (std::filesystem::path(TESS_TEST_DATA).parent_path() / "engine/pixel/hsv_reference.py").string();
        // The quotes keep a path with spaces in one piece.
        FILE* pipe = ::popen(("python3 '" + script + "' 2>/dev/null").c_str(), "r");
        if (!pipe)
            return byKind;
        std::string text;
        char buffer[65536];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            text.append(buffer, n);
        // A failing exit status discards everything read, so partial output is not used as a
        // reference.
        if (::pclose(pipe) != 0)
            return byKind;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            std::istringstream words(line);
            std::vector<std::string> split;
            for (std::string w; words >> w;)
                split.push_back(w);
            // The kind stays as word 0, so a case's values start at index 1.
            if (!split.empty())
                byKind[split[0]].push_back(split);
        }
        return byKind;
    }();
    static const std::vector<std::vector<std::string>> none;
    auto it = lines.find(kind);
    return it == lines.end() ? none : it->second;
}

} // namespace testsupport
