#pragma once
// Environment variables as UTF-8 text on every platform (on Windows through
// the wide-character calls, so a value naming a folder in any script survives).
#include <optional>
#include <string>
#include <vector>

namespace calderix {

// The value of variable `name`, or nothing when it is not set.
std::optional<std::string> GetEnvironment(const char* name);
// Sets (or with an empty optional removes) variable `name` for this process
// and the programs it starts.
void SetEnvironment(const char* name, const std::optional<std::string>& value);

// The program's arguments after its name, as UTF-8 text (on Windows read from
// the wide command line, so file names in any script arrive whole).
std::vector<std::string> ProgramArguments(int argc, char** argv);

}  // namespace calderix
