#pragma once
// A shared library loaded at run time (plug-ins, the SEG-Y writer, the
// instrument transport). Owns its handle: the library is released when the
// object goes away. A failed load leaves the object empty with the reason kept.
#include <string>

namespace calderix {

class DynamicLibrary {
public:
    DynamicLibrary() = default;
    // Loads `path` at once, resolving every symbol now and keeping them local.
    explicit DynamicLibrary(const std::string& path) { Load(path); }
    ~DynamicLibrary() { Unload(); }
    DynamicLibrary(DynamicLibrary&& other) noexcept;
    DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    // Releases any library held, then loads `path`. False (with Error()) when it fails.
    bool Load(const std::string& path);
    void Unload();
    bool IsLoaded() const { return handle_ != nullptr; }

    // The address of an exported symbol, or nullptr when it is absent or nothing is loaded.
    void* Symbol(const char* name) const;
    template <class F>
    F Function(const char* name) const {
        return reinterpret_cast<F>(Symbol(name));
    }

    const std::string& Path() const { return path_; }
    // Why the last Load failed; empty after a successful one.
    const std::string& Error() const { return error_; }

    // The file name ending of shared libraries on this platform (".so", ".dll").
    static const char* Suffix();

private:
    void* handle_ = nullptr;
    std::string path_;
    std::string error_;
};

}  // namespace calderix
