#pragma once
// Reading a PDF back for tests: its text through pdftotext and its page
// count and size through pdfinfo (poppler-utils, installed by the project's
// own script).
#include <array>
#include <cstdio>
#include <memory>
#include <string>

namespace calderix::test {

inline std::string RunAndRead(const std::string& command) {
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return out;
    std::array<char, 4096> buf{};
    std::size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), pipe.get())) > 0) out.append(buf.data(), n);
    return out;
}

// Single quotes around a path for the shell.
inline std::string ShellQuoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// The PDF's text with runs of white space made single spaces.
inline std::string PdfText(const std::string& path) {
    const std::string raw = RunAndRead("pdftotext -enc UTF-8 " + ShellQuoted(path) + " - 2>/dev/null");
    std::string out;
    for (char c : raw) {
        const bool space = c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f';
        if (space) {
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

// Whether the PDF text holds `wanted`, spaces not counted (pdftotext keeps
// or drops the space between two neighbouring text boxes as it measures them).
inline bool HoldsText(const std::string& text, const std::string& wanted) {
    auto squeeze = [](const std::string& s) {
        std::string out;
        for (char c : s)
            if (c != ' ') out += c;
        return out;
    };
    return squeeze(text).find(squeeze(wanted)) != std::string::npos;
}

// "Pages:" and "Page size:" lines of pdfinfo.
inline std::string PdfInfoLine(const std::string& path, const std::string& key) {
    const std::string info = RunAndRead("pdfinfo " + ShellQuoted(path) + " 2>/dev/null");
    const auto at = info.find(key);
    if (at == std::string::npos) return {};
    auto end = info.find('\n', at);
    std::string line = info.substr(at + key.size(), end - at - key.size());
    const auto first = line.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : line.substr(first);
}

}  // namespace calderix::test
