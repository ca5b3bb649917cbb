/*
 * Wraps the loader of Windows or of POSIX systems behind one owned handle. Load releases the held
 * library before opening another, Symbol looks names up in the current one, and moving passes the
 * handle on so that it is released once. Addresses taken from Symbol stop being valid when the
 * library is unloaded. On Windows a failed load also reads the file's header to explain a
 * processor mismatch.
 */
#include "core/plugins/DynamicLibrary.h"

#include <cstdint>
#include <fstream>
#include <utility>

#include "core/common/NativeFile.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace calderix {

#ifdef _WIN32
namespace {

// The processor a Windows library file was built for (the PE header's machine
// field), or 0 when the file is not a Windows library.
std::uint16_t LibraryMachine(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    char dos[64] = {};
    if (!in.read(dos, sizeof dos) || dos[0] != 'M' || dos[1] != 'Z') return 0;
    std::uint32_t peOffset = 0;
    // The header offset is stored low byte first at 0x3C: bytes 80 00 00 00 give 128. Going
    // through unsigned char keeps bytes from 0x80 up from being sign-extended.
    for (int i = 0; i < 4; ++i) peOffset |= std::uint32_t(static_cast<unsigned char>(dos[0x3C + i])) << (8 * i);
    char pe[6] = {};
    if (!in.seekg(peOffset) || !in.read(pe, sizeof pe) || pe[0] != 'P' || pe[1] != 'E' || pe[2] || pe[3]) return 0;
    return static_cast<std::uint16_t>(static_cast<unsigned char>(pe[4]) | (static_cast<unsigned char>(pe[5]) << 8));
}

// Why LoadLibrary refused `file` with `code`, in words a user can act on.
std::string LoadFailure(const std::filesystem::path& file, const std::string& shown, DWORD code) {
    const std::string suffix = " (Windows error " + std::to_string(code) + ")";
    if (code == ERROR_BAD_EXE_FORMAT) {
        const std::uint16_t machine = LibraryMachine(file);
        const bool program64 = sizeof(void*) == 8;
        // The pointer size tells which kind of process this is, so the message can name the
        // mismatch; a machine value of 0 falls through to the general text.
        if (machine == IMAGE_FILE_MACHINE_I386 && program64)
            return "cannot load " + shown +
                   ": it is a 32-bit library and this program is 64-bit, which can load only 64-bit libraries" +
                   suffix;
        if (machine == IMAGE_FILE_MACHINE_AMD64 && !program64)
            return "cannot load " + shown + ": it is a 64-bit library and this program is 32-bit" + suffix;
        return "cannot load " + shown + ": it is not a Windows library for this program" + suffix;
    }
    if (code == ERROR_MOD_NOT_FOUND)
        return "cannot load " + shown + ": the file or a library it needs is missing" + suffix;
    return "cannot load " + shown + suffix;
}

}  // namespace
#endif

DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), path_(std::move(other.path_)), error_(std::move(other.error_)) {}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept {
    if (this != &other) {
        // The held library is released before its handle is overwritten. Without the
        // self-assignment test this would unload the very library being kept.
        Unload();
        handle_ = std::exchange(other.handle_, nullptr);
        path_ = std::move(other.path_);
        error_ = std::move(other.error_);
    }
    return *this;
}

bool DynamicLibrary::Load(const std::string& path) {
    Unload();
    path_ = path;
    error_.clear();
#ifdef _WIN32
    // Wide names (any script), backslashes as the loader wants them, and the
    // library's own folder searched for what it needs; no error box of the
    // system when the file is damaged.
    std::filesystem::path file = PathFromUtf8(path);
    file.make_preferred();
    // The altered search order is defined only for absolute paths, so a relative name uses the
    // normal search.
    const DWORD flags = file.is_absolute() ? LOAD_WITH_ALTERED_SEARCH_PATH : 0;
    DWORD oldMode = 0;
    SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &oldMode);
    handle_ = reinterpret_cast<void*>(LoadLibraryExW(file.c_str(), nullptr, flags));
    // The code is read at once, since restoring the error mode is another system call that could
    // replace it.
    const DWORD code = handle_ ? 0 : GetLastError();
    SetThreadErrorMode(oldMode, nullptr);
    if (!handle_) error_ = LoadFailure(file, path, code);
#else
    // RTLD_NOW makes an unresolved function fail here, where it can be reported, rather than at
    // its first call.
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* why = dlerror();
        error_ = why ? why : ("cannot load " + path);
    }
#endif
    return handle_ != nullptr;
}

void DynamicLibrary::Unload() {
    if (!handle_) return;
#ifdef _WIN32
    FreeLibrary(static_cast<HMODULE>(handle_));
#else
    dlclose(handle_);
#endif
    handle_ = nullptr;
}

void* DynamicLibrary::Symbol(const char* name) const {
    if (!handle_ || !name) return nullptr;
#ifdef _WIN32
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
#else
    // Discards an older error text, so a later dlerror() does not report it for this lookup.
    dlerror();
    return dlsym(handle_, name);
#endif
}

const char* DynamicLibrary::Suffix() {
#ifdef _WIN32
    return ".dll";
#else
    return ".so";
#endif
}

}  // namespace calderix
