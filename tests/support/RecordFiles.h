#pragma once
// Small helpers for tests of the record files: building a record file by
// hand and splitting a file into lines (a failing disk: support/TestPlatform.h).
#include <cstdint>
#include <string>
#include <vector>

#include "core/config/PetravoxConfigCell.h"
#include "support/TestPlatform.h"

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

}  // namespace calderix::test
