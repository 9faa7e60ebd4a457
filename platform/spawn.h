// Starting another program as a separate process.
#pragma once

#include <string>
#include <vector>

namespace platform {

// Starts the program (looked up on PATH when it has no '/') with the arguments, each passed
// as it stands (no shell sees them), in the working folder when one is given. Does not wait;
// the child is reaped when it ends. False when the process could not be started.
bool StartProcess(const std::string& program, const std::vector<std::string>& arguments,
                  const std::string& workingFolder = {});

// The full path of the program as starting it would find it (a name with '/' stands as it is,
// a bare name is looked up on PATH); empty when there is no such executable file.
std::string FindProgram(const std::string& program);

// Starts the program as StartProcess does and waits for it to end. Its exit status, or -1 when
// it could not be started or did not exit by itself (a signal ended it).
int RunProcess(const std::string& program, const std::vector<std::string>& arguments,
               const std::string& workingFolder = {});

} // namespace platform
