#pragma once
// Language files: plain text files in which texts are found by number. Line 1
// is the header (the language's display name after its first colon); line
// n + 1 holds text n, taken after the first colon of the line (the whole line
// when it has none). One language file is current for the whole process.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace calderix {

class Notifier;

// The current language file (full path; empty for none).
void SetCurrentLanguageFile(const std::string& path);
std::string CurrentLanguageFile();

// Where LangText reports a file that exists but cannot be read. Without one
// the lookup just returns the empty text.
void SetLanguageNotifier(Notifier* notifier);

// Text n of the current language file, or the empty string (also for n = 0,
// a missing file or a file with too few lines). Opens the file anew on every
// call. A file that cannot be opened or read brings the error box
// "Language File Error" / "Wrong language file! Reinstall language file! Error #12!".
std::string LangText(std::uint16_t n);
// Text n, or `builtIn` when the language file has none (no file, or a file
// older than the text): the English words of the program's later texts.
std::string LangTextOr(std::uint16_t n, std::string_view builtIn);

// The text part of a language-file line: after the first colon, spaces kept.
std::string LanguageLineText(std::string_view line);

// Texts 1..count of a language file read in sequence (empty past its end);
// nullopt when the file does not exist or cannot be read. The main window
// takes its captions and hints this way.
std::optional<std::vector<std::string>> ReadLanguageTexts(const std::string& path, int count);

// Display name of a language file: its first line after the first colon.
std::string LanguageDisplayName(const std::string& path);

// The folder "Langs" next to the program file, with a trailing separator.
std::string LanguageFolder(const std::string& programPath);

struct LanguageFileEntry {
    std::string path;         // full path
    std::string displayName;  // header text
};
// The "*.txt" files of the language folder in file-name order, so the list
// and the default choice are the same on every machine.
std::vector<LanguageFileEntry> ListLanguageFiles(const std::string& programPath);

// The first language file of the folder, or the empty string.
std::string DefaultLanguageFile(const std::string& programPath);

// Where the language choice is remembered (the desktop backs it with its
// settings store; tests use MemorySettingsStore).
class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    virtual std::optional<std::string> ReadString(const std::string& name) = 0;
    virtual void WriteString(const std::string& name, const std::string& value) = 0;
};

class MemorySettingsStore : public SettingsStore {
public:
    std::optional<std::string> ReadString(const std::string& name) override;
    void WriteString(const std::string& name, const std::string& value) override;

private:
    std::vector<std::pair<std::string, std::string>> values_;
};

inline constexpr const char* kLanguageFileNameSetting = "LanguageFileName";

// The start-up choice, made current and returned as a full path. A file of
// the program's own language folder is stored by its name alone, so every
// copy of the program reads its own file. A stored full path (as older
// versions kept it) gives way to the file of the same name in this copy's
// folder; otherwise it is used when it exists. Without a usable stored file:
// the default file of the language folder (which is then stored), else none.
std::string ReadLanguageSetting(SettingsStore& store, const std::string& programPath);
// Stores the choice (by name when it lies in the program's language folder,
// else as given) and makes the full path current.
void StoreLanguageSetting(SettingsStore& store, const std::string& path, const std::string& programPath = {});
// The value stored for a chosen language file.
std::string LanguageSettingValue(const std::string& path, const std::string& programPath);

}  // namespace calderix
