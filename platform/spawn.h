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

// Starts the program as StartProcess does and waits until it has ended. False when it could not
// be started; how it ended is not looked at.
bool RunProcessAndWait(const std::string& program, const std::vector<std::string>& arguments,
                       const std::string& workingFolder = {});

} // namespace platform
