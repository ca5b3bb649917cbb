#pragma once
// Small helpers for tests of the record files: building a record file by
// hand, splitting a file into lines, and filling a failing disk.
#include <signal.h>
#include <sys/resource.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/config/PetravoxConfigCell.h"

namespace calderix::test {

// The 161-line text form of a configuration, CR LF line ends.
inline std::string ConfigText(const TPetravoxConfigCell& c) {
    std::string s;
    c.WriteText(s);
    return s;
}

inline std::string SampleLines(const std::vector<std::int32_t>& v) {
    std::string s;
    for (auto x : v) s += std::to_string(x) + "\r\n";
    return s;
}

// Lines of a CR LF file without their ends.
inline std::vector<std::string> SplitCrLf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        auto p = text.find("\r\n", start);
        if (p == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, p - start));
        start = p + 2;
    }
    return lines;
}

// While alive, files of this process cannot grow beyond `bytes`: writes past it
// fail (as on a full disk) instead of raising SIGXFSZ.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        old_ = ::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit l = saved_;
        l.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &l);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        ::signal(SIGXFSZ, old_);
    }

private:
    rlimit saved_{};
    sighandler_t old_;
};

}  // namespace calderix::test
