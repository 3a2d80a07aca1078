#pragma once
// The designer's command line, the same on every system.
#include <functional>
#include <string>
#include <vector>

namespace designer {

extern const char* const kUsage;

// Runs the command that args (the program's arguments after its name) ask for; without one,
// the palette window. defaultPackage gives the package module for a command that names none.
// Returns the exit status: 2 after the usage text on standard error.
int RunCommand(const std::vector<std::string>& args,
               const std::function<std::string()>& defaultPackage);

}  // namespace designer
