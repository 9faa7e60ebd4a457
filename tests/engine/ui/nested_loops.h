// The nested event loops of the engine, found from its sources, and the stack that tells which of
// them runs now. A loop is a line that runs one: a dialog's or menu's exec, DoModal, a drag's
// loop, a file chooser asked, the message-box road, an event pump. A walk takes the stack from
// inside a loop (a timer firing in it, or the stand-in that answers in its place) and marks the
// loops whose lines are on it; a loop no walk reaches must be named, with the reason, in the
// list of loops left out.
#pragma once

#include <execinfo.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

// The sanitizer build names the file and line of a return address; other builds cannot walk.
extern "C" __attribute__((weak)) void __sanitizer_symbolize_pc(
    void* pc, const char* format, char* buffer, std::size_t size);

namespace enginetest {

struct NestedLoop {
    std::string file; // from the source root
    int line = 0;
    std::string kind;
    std::string text; // the line, trimmed
    // The room: the folder of the file (engine/ui, engine/browser/ui...).
    std::string room() const { return file.substr(0, file.rfind('/')); }
    std::string name() const { return file + ":" + std::to_string(line) + " (" + kind + ")"; }
};

// Every line of the engine's sources that runs a nested event loop. A line that defines the
// wrapper (DoModal, TrackMenu...) is not one: its inner exec is, and every call of it.
inline std::vector<NestedLoop> FindNestedLoops(const std::filesystem::path& sourceRoot)
{
    static const std::vector<std::pair<std::string, std::regex>> kinds = {
        { "dialog", std::regex(R"((\.|->)exec\s*\(\s*\))") },
        { "dialog", std::regex(R"(\bDoModal\s*\()") },
        { "menu", std::regex(R"((\.|->)exec\s*\(\s*[A-Za-z_(])") },
        { "menu", std::regex(R"(\bTrackMenu\s*\()") },
        { "drag", std::regex(R"(\bRunDragLoop\s*\()") },
        { "file chooser", std::regex(R"(\bRun(Open|Save)\s*\(|QFileDialog::get\w+\s*\()") },
        { "message box", std::regex(R"(\bMessageBox\s*\()") },
        { "event pump", std::regex(R"(\bprocessEvents\s*\()") },
    };
    // A definition: a return type, the name, and no call before it on the line.
    static const std::regex definition(
        R"(^\s*(int|bool|void|QAction\s*\*|Qt::DropAction|std::optional<\w+>)\s+[\w:]*\b(DoModal|TrackMenu|RunDragLoop|RunOpen|RunSave|MessageBox)\s*\()");
    static const std::regex setter(R"(\b(Set|Default)\w*MessageBox\w*\s*\(|MessageBoxHandler)");
    std::vector<NestedLoop> found;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(sourceRoot / "engine"))
        if (entry.is_regular_file() && entry.path().extension() == ".cpp")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const std::filesystem::path& path : files) {
        std::ifstream in(path);
        std::string line;
        bool comment = false;
        for (int number = 1; std::getline(in, line); ++number) {
            // Comments and string literals are no code.
            std::string code;
            for (std::size_t i = 0; i < line.size(); ++i) {
                if (comment) {
                    if (line.compare(i, 2, "*/") == 0)
                        comment = false, ++i;
                    continue;
                }
                if (line.compare(i, 2, "/*") == 0) {
                    comment = true;
                    ++i;
                    continue;
                }
                if (line.compare(i, 2, "//") == 0)
                    break;
                if (line[i] == '"') {
                    for (++i; i < line.size() && line[i] != '"'; ++i)
                        if (line[i] == '\\')
                            ++i;
                    code += "\"\"";
                    continue;
                }
                code += line[i];
            }
            if (std::regex_search(code, definition) || std::regex_search(code, setter))
                continue;
            for (const auto& [kind, pattern] : kinds)
                if (std::regex_search(code, pattern)) {
                    const std::size_t first = line.find_first_not_of(" \t");
                    found.push_back({ std::filesystem::relative(path, sourceRoot).string(), number, kind,
                        first == std::string::npos ? line : line.substr(first) });
                    break;
                }
        }
    }
    return found;
}

// The loops of the engine whose lines are on the stack now: the loops running around the caller.
// The stack names the line a call returns to, which is the call's line or one of the lines of a
// call written over several.
class LoopStack {
public:
    explicit LoopStack(const std::vector<NestedLoop>& loops)
    {
        for (std::size_t i = 0; i < loops.size(); ++i)
            byFile_[loops[i].file][loops[i].line] = i;
    }
    static bool CanWalk() { return __sanitizer_symbolize_pc != nullptr; }

    // The indices of the loops running now, innermost first.
    std::vector<std::size_t> Running()
    {
        void* frames[256];
        const int count = ::backtrace(frames, 256);
        std::vector<std::size_t> running;
        for (int i = 1; i < count; ++i) {
            const std::pair<std::string, int>& at = placeOf(frames[i]);
            const auto file = byFile_.find(at.first);
            if (file == byFile_.end())
                continue;
            // The loop line nearest the returned-to line, a statement's few lines away (a
            // stand-in called just beside the loop it replaces counts as that loop).
            const std::map<int, std::size_t>& lines = file->second;
            auto nearest = lines.end();
            for (auto loop = lines.lower_bound(at.second - 3); loop != lines.end() && loop->first <= at.second + 3; ++loop)
                if (nearest == lines.end() || std::abs(loop->first - at.second) < std::abs(nearest->first - at.second))
                    nearest = loop;
            if (nearest != lines.end() && std::find(running.begin(), running.end(), nearest->second) == running.end())
                running.push_back(nearest->second);
        }
        return running;
    }

private:
    const std::pair<std::string, int>& placeOf(void* pc)
    {
        const auto known = places_.find(pc);
        if (known != places_.end())
            return known->second;
        std::pair<std::string, int> place;
        char buffer[4096] = {};
        __sanitizer_symbolize_pc(static_cast<char*>(pc) - 1, "%s|%l", buffer, sizeof buffer);
        const std::string text = buffer;
        const std::size_t bar = text.rfind('|');
        // Only the engine's own files hold its loops; a cached build may name another checkout.
        const std::size_t engine = bar == std::string::npos ? std::string::npos : text.rfind("/engine/", bar);
        if (engine != std::string::npos) {
            place.first = text.substr(engine + 1, bar - engine - 1);
            place.second = std::atoi(text.c_str() + bar + 1);
        }
        return places_.emplace(pc, std::move(place)).first->second;
    }

    std::map<std::string, std::map<int, std::size_t>> byFile_;
    std::map<void*, std::pair<std::string, int>> places_;
};

} // namespace enginetest
