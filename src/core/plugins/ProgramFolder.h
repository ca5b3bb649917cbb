#pragma once
// The folder of the running program. Plug-ins (Lib/...), language files
// (Langs/) and the instrument library are found next to it, as in an
// installed copy.
#include <filesystem>

namespace calderix {

// The folder holding the program file, or the override when one is set.
std::filesystem::path ProgramFolder();

// Makes ProgramFolder() answer `folder` for this process (tests and tools that
// run outside the program folder point it at build/bin). An empty path
// returns to the real program folder.
void OverrideProgramFolder(const std::filesystem::path& folder);

}  // namespace calderix
