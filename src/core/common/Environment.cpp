/*
 * Reads and changes the process's environment variables, lists the program's arguments and builds
 * the configuration path, with one set of definitions for Windows and another for other systems.
 * On Windows text passes between UTF-8 and wide characters through PathFromUtf8 and Utf8FromPath;
 * elsewhere the bytes go through unchanged. UserConfigFolder only reads variables, so where HOME
 * may be missing EnsureUserHome has to run first.
 */
#include "core/common/Environment.h"

#include <cstdlib>

#include "core/common/NativeFile.h"

#ifdef _WIN32
#include <wchar.h>
#include <windows.h>
#include <shellapi.h>
#else
#include <pwd.h>
#include <unistd.h>

#include <vector>
#endif

namespace calderix {

#ifdef _WIN32

namespace {
std::wstring WideName(const char* name) { return PathFromUtf8(name).wstring(); }
}  // namespace

std::optional<std::string> GetEnvironment(const char* name) {
    const wchar_t* v = _wgetenv(WideName(name).c_str());
    if (!v) return std::nullopt;
    return Utf8FromPath(std::filesystem::path(std::wstring(v)));
}

void SetEnvironment(const char* name, const std::optional<std::string>& value) {
    // An empty value removes the variable on Windows.
    _wputenv_s(WideName(name).c_str(), value ? PathFromUtf8(*value).wstring().c_str() : L"");
}

bool EnsureUserHome() { return true; }

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    // If Windows cannot split the command line, argv serves instead; with argc 0 the range is
    // empty rather than starting past its end.
    if (!wide) return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
    std::vector<std::string> args;
    for (int i = 1; i < count; ++i) args.push_back(Utf8FromPath(std::filesystem::path(std::wstring(wide[i]))));
    // The pointers and the strings lie in one block, so a single LocalFree releases them all, and
    // only after each argument has been copied.
    LocalFree(wide);
    return args;
}

#else

std::optional<std::string> GetEnvironment(const char* name) {
    const char* v = std::getenv(name);
    if (!v) return std::nullopt;
    // A variable that is set but empty gives an empty string, not nullopt, which is why callers
    // test for both.
    return std::string(v);
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

void SetEnvironment(const char* name, const std::optional<std::string>& value) {
    if (value)
        ::setenv(name, value->c_str(), 1);
    else
        ::unsetenv(name);
}

bool EnsureUserHome() {
    if (const auto home = GetEnvironment("HOME"); home && !home->empty() && home->front() == '/') return true;
    // Without HOME, Qt's folders and ~/.config would begin at the root of the
    // file system: the user account's own home folder is taken instead.
    std::vector<char> buffer(16384);
    // The strings in entry point into buffer, so buffer must outlive every use of found.
    passwd entry{}, *found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir)
        return false;
    const std::string dir = found->pw_dir;
    std::error_code ec;
    // A home of "/" is refused because it would put the settings at the root again; with ec a
    // failed query counts as no folder instead of throwing.
    if (dir.empty() || dir.front() != '/' || dir == "/" || !std::filesystem::is_directory(dir, ec)) return false;
    SetEnvironment("HOME", dir);
    return true;
}

#endif

std::string UserConfigFolder(const std::string& organisation, const std::string& application) {
    std::filesystem::path base;
#ifdef _WIN32
    if (const auto local = GetEnvironment("LOCALAPPDATA"); local && !local->empty()) base = PathFromUtf8(*local);
#else
    // A relative XDG_CONFIG_HOME is passed over and HOME decides: HOME=/home/u gives
    // /home/u/.config as the base.
    if (const auto xdg = GetEnvironment("XDG_CONFIG_HOME"); xdg && !xdg->empty() && xdg->front() == '/')
        base = *xdg;
    else if (const auto home = GetEnvironment("HOME"); home && !home->empty() && home->front() == '/')
        base = std::filesystem::path(*home) / ".config";
#endif
    if (base.empty()) return {};
    if (!organisation.empty()) base /= PathFromUtf8(organisation);
    return Utf8FromPath(base / PathFromUtf8(application));
}

}  // namespace calderix
