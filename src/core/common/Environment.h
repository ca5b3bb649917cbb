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

// The names the program registers its settings and folders under.
inline constexpr const char* kOrganisationName = "Orvane";
inline constexpr const char* kApplicationName = "Calderix";

// Makes sure HOME names the user's home folder before anything asks for the
// user's folders: when it is unset, empty or not an absolute path, the home
// folder the system's user account names is put there (on Windows the
// system's own variables serve and nothing is done). False when no home
// folder can be found: settings cannot be kept then.
bool EnsureUserHome();

// The user's configuration folder of a program, where the desktop keeps it
// (the folder Qt calls the application configuration location):
// $XDG_CONFIG_HOME (when it is an absolute path) or $HOME/.config (when HOME
// is an absolute path), then
// organisation/application; on Windows the local application data folder.
// Empty when the user's home cannot be found.
std::string UserConfigFolder(const std::string& organisation = kOrganisationName,
                             const std::string& application = kApplicationName);

}  // namespace calderix
