// Asks the Python model of the effect dialogs' geometry (effect_model.py beside this file).
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace effecttest {

// Answers of tests/engine/dialogs/effect_model.py, one line of numbers for each question line.
inline std::vector<std::vector<double>> ModelAnswers(const std::vector<std::string>& questions)
{
    namespace fs = std::filesystem;
    const fs::path input = fs::temp_directory_path() / ("effect_model_" + std::to_string(::getpid()) + ".txt");
    {
        std::ofstream out(input);
        for (const std::string& q : questions)
            out << q << '\n';
    }
    const std::string script = std::string(TESS_TEST_DATA) + "/../engine/dialogs/effect_model.py";
    std::vector<std::vector<double>> answers;
    FILE* pipe = popen(("/usr/bin/python3 " + script + " < " + input.string()).c_str(), "r");
    if (!pipe)
        return answers;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
        std::vector<double> numbers;
        char* at = line;
        char* end = nullptr;
        for (double v = std::strtod(at, &end); end != at; v = std::strtod(at, &end)) {
            numbers.push_back(v);
            at = end;
        }
        answers.push_back(numbers);
    }
    pclose(pipe);
    fs::remove(input);
    return answers;
}

} // namespace effecttest
