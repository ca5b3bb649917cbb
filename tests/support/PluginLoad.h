#pragma once
// Loading the built plug-ins in tests. A private copy gives a fresh instance
// of a library with its own work context (the loader shares one instance per
// file otherwise).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/plugins/DynamicLibrary.h"
#include "support/TempDir.h"
#include "support/TestPlatform.h"

namespace calderix::test {

// bin/<relative>; a name ending in ".so" is the library of this platform.
inline std::string BuiltLibrary(const std::string& relative) {
    return (std::filesystem::path(BinDir()) / Lib(relative)).string();
}

// Loads bin/<relative>, or a fresh copy of it placed in `copyDir` when given.
inline DynamicLibrary LoadBuilt(const std::string& relative, const TempDir* copyDir = nullptr,
                                const std::string& copyName = "") {
    std::string path = BuiltLibrary(relative);
    if (copyDir) {
        const std::string target = copyDir->Path(Lib(copyName.empty() ? "copy.so" : copyName));
        std::filesystem::copy_file(path, target, std::filesystem::copy_options::overwrite_existing);
        path = target;
    }
    DynamicLibrary lib(path);
    EXPECT_TRUE(lib.IsLoaded()) << lib.Error();
    return lib;
}

}  // namespace calderix::test
