#include "core/settings/Language.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <mutex>

#include "core/common/Errors.h"
#include "core/common/Notifier.h"
#include "core/common/TextFile.h"

namespace calderix {

namespace fs = std::filesystem;

namespace {

std::mutex& LanguageMutex() {
    static std::mutex m;
    return m;
}
std::string& CurrentPath() {
    static std::string path;
    return path;
}
// Returns a reference to the pointer so the setter can assign it; hold LanguageMutex while using
// it. The notifier is not owned.
Notifier*& LanguageNotifier() {
    static Notifier* n = nullptr;
    return n;
}

// Whole file; false when it cannot be opened or read, is not a regular file
// (a FIFO would block) or is larger than any language file.
bool ReadWholeFile(const std::string& path, std::string& out) {
    constexpr std::uint64_t kMaxLanguageFileBytes = std::uint64_t{16} << 20;
    try {
        out = ReadRegularFile(path, kMaxLanguageFileBytes);
        return true;
    } catch (const FileError&) {
        return false;
    }
}

// Splits into lines ended by LF or CR LF; a last line without an end counts.
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t nl = text.find('\n', start);
        std::size_t end = nl == std::string_view::npos ? text.size() : nl;
        std::string_view l = text.substr(start, end - start);
        if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
        lines.push_back(l);
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    return lines;
}

bool IsTxt(const fs::path& p) {
    std::string ext = p.extension().string();
    // The unsigned char parameter matters: tolower is undefined for negative values, which plain
    // char can hold for non-ASCII bytes.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".txt";
}

}  // namespace

void SetCurrentLanguageFile(const std::string& path) {
    std::lock_guard lock(LanguageMutex());
    CurrentPath() = path;
}

std::string CurrentLanguageFile() {
    std::lock_guard lock(LanguageMutex());
    return CurrentPath();
}

void SetLanguageNotifier(Notifier* notifier) {
    std::lock_guard lock(LanguageMutex());
    LanguageNotifier() = notifier;
}

std::string LanguageLineText(std::string_view line) {
    // Cuts at the first colon, so later ones stay in the text: "12:File: open" gives "File: open".
    // A line without a colon is returned whole.
    auto p = line.find(':');
    return std::string(p == std::string_view::npos ? line : line.substr(p + 1));
}

std::string LangTextOr(std::uint16_t n, std::string_view builtIn) {
    std::string s = LangText(n);
    // An empty line in the file counts as missing too and gives the built-in text.
    return s.empty() ? std::string(builtIn) : s;
}

// Opens and splits the file on each call, so a newly set language applies at once; for many texts
// ReadLanguageTexts needs a single read. A missing file gives an empty text silently, while one
// that exists but cannot be read is reported.
std::string LangText(std::uint16_t n) {
    if (n == 0) return {};
    const std::string path = CurrentLanguageFile();
    std::error_code ec;
    if (path.empty() || !fs::exists(path, ec)) return {};
    std::string text;
    if (!ReadWholeFile(path, text)) {
        Notifier* notifier = nullptr;
        {
            // The pointer is copied under the lock but called after it is released, because the
            // mutex is not recursive and a handler that asks for the current language would
            // deadlock.
            std::lock_guard lock(LanguageMutex());
            notifier = LanguageNotifier();
        }
        if (notifier) notifier->Error("Language File Error", "Wrong language file! Reinstall language file! Error #12!");
        return {};
    }
    auto lines = SplitLines(text);
    if (lines.size() <= n) return {};
    return LanguageLineText(lines[n]);
}

std::optional<std::vector<std::string>> ReadLanguageTexts(const std::string& path, int count) {
    std::error_code ec;
    if (path.empty() || !fs::exists(path, ec)) return std::nullopt;
    std::string text;
    if (!ReadWholeFile(path, text)) return std::nullopt;
    auto lines = SplitLines(text);
    std::vector<std::string> texts(static_cast<std::size_t>(std::max(count, 0)));
    // Slot i holds text i + 1. Slots past the end of the file stay empty, so the result has
    // `count` entries whatever the file's length.
    for (std::size_t i = 0; i < texts.size(); ++i)
        if (i + 1 < lines.size()) texts[i] = LanguageLineText(lines[i + 1]);
    return texts;
}

std::string LanguageDisplayName(const std::string& path) {
    std::string text;
    if (!ReadWholeFile(path, text)) return {};
    auto lines = SplitLines(text);
    return lines.empty() ? std::string() : LanguageLineText(lines[0]);
}

std::string LanguageFolder(const std::string& programPath) {
    fs::path dir = fs::path(programPath).parent_path();
    // The trailing separator is part of the result, because callers append file names to it
    // directly.
    return (dir / "Langs").string() + std::string(1, fs::path::preferred_separator);
}

std::vector<LanguageFileEntry> ListLanguageFiles(const std::string& programPath) {
    std::vector<LanguageFileEntry> out;
    const std::string folder = LanguageFolder(programPath);
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return out;
    std::vector<std::string> names;
    for (const auto& e : it) {
        std::error_code fec;
        if (e.is_directory(fec) || !IsTxt(e.path())) continue;
        names.push_back(e.path().filename().string());
    }
    // Directory order is unspecified; sorting makes the list stable, and DefaultLanguageFile
    // relies on it by taking the first entry.
    std::sort(names.begin(), names.end());
    for (const auto& n : names) out.push_back({folder + n, LanguageDisplayName(folder + n)});
    return out;
}

std::string DefaultLanguageFile(const std::string& programPath) {
    auto files = ListLanguageFiles(programPath);
    return files.empty() ? std::string() : files.front().path;
}

std::optional<std::string> MemorySettingsStore::ReadString(const std::string& name) {
    for (const auto& [k, v] : values_)
        if (k == name) return v;
    return std::nullopt;
}

void MemorySettingsStore::WriteString(const std::string& name, const std::string& value) {
    for (auto& [k, v] : values_)
        if (k == name) {
            v = value;
            return;
        }
    values_.emplace_back(name, value);
}

std::string LanguageSettingValue(const std::string& path, const std::string& programPath) {
    if (programPath.empty() || path.empty()) return path;
    std::error_code ec;
    // Both paths are normalised before comparing, so links and ".." do not hide that a file lies
    // in this folder.
    const fs::path folder = fs::weakly_canonical(fs::path(programPath).parent_path() / "Langs", ec);
    if (ec) return path;
    const fs::path file = fs::weakly_canonical(fs::path(path), ec);
    if (ec) return path;
    // A file in the program's own Langs folder is stored as a bare name, such as "German.txt", so
    // the setting still fits if the program moves; others keep the path as given.
    return file.parent_path() == folder ? file.filename().string() : path;
}

std::string ReadLanguageSetting(SettingsStore& store, const std::string& programPath) {
    if (auto stored = store.ReadString(kLanguageFileNameSetting); stored && !stored->empty()) {
        std::error_code ec;
        const fs::path value(*stored);
        // Where a backslash is not a path separator, filename() returns a whole Windows path
        // unchanged, so backslashes are checked separately.
        const bool bareName = value.filename().string() == *stored && stored->find('\\') == std::string::npos;
        // A name, or the name of a stored full path, in this copy's own folder.
        const std::string own = programPath.empty() ? std::string() : LanguageFolder(programPath) + value.filename().string();
        if (!own.empty() && fs::is_regular_file(own, ec)) {
            // Shortens a stored full path to its name once the same file name is found in this
            // copy's folder.
            if (!bareName) store.WriteString(kLanguageFileNameSetting, value.filename().string());
            SetCurrentLanguageFile(own);
            return own;
        }
        // A full path is tried as it stands after the own folder had no file of that name.
        if (!bareName && fs::is_regular_file(value, ec)) {
            SetCurrentLanguageFile(*stored);
            return *stored;
        }
    }
    std::string def = DefaultLanguageFile(programPath);
    if (!def.empty()) {
        // Also makes the default file current, and stores it so that the next start finds it.
        StoreLanguageSetting(store, def, programPath);
        return def;
    }
    SetCurrentLanguageFile({});
    return {};
}

void StoreLanguageSetting(SettingsStore& store, const std::string& path, const std::string& programPath) {
    store.WriteString(kLanguageFileNameSetting, LanguageSettingValue(path, programPath));
    SetCurrentLanguageFile(path);
}

}  // namespace calderix
