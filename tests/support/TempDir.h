#pragma once
// A scratch folder for one test, removed with everything in it afterwards.
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace calderix::test {

class TempDir {
public:
    TempDir() {
        std::random_device rd;
        root_ = std::filesystem::temp_directory_path() / ("calderix-test-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(root_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string Path(const std::string& name) const { return (root_ / name).string(); }
    std::string Root() const { return root_.string(); }

private:
    std::filesystem::path root_;
};

inline std::string ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

inline void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary);
    f << bytes;
}

// Folder of the built program (bin/), where Lib/, Langs/ and Tarnwire.so are.
inline std::string BinDir() {
    if (const char* e = std::getenv("CALDERIX_BIN_DIR")) return e;
#ifdef CALDERIX_TEST_BIN_DIR
    return CALDERIX_TEST_BIN_DIR;
#else
    return ".";
#endif
}

}  // namespace calderix::test
