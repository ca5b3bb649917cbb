#pragma once
// Sets the language of LangText to one of the shipped files for one test and
// restores the previous choice afterwards.
#include <string>

#include "core/settings/Language.h"

class ScopedLanguage {
public:
    explicit ScopedLanguage(const std::string& name) : previous_(calderix::CurrentLanguageFile()) {
        calderix::SetCurrentLanguageFile(std::string(CALDERIX_TEST_SOURCE_DIR) + "/langs/" + name + ".txt");
    }
    ~ScopedLanguage() { calderix::SetCurrentLanguageFile(previous_); }
    ScopedLanguage(const ScopedLanguage&) = delete;
    ScopedLanguage& operator=(const ScopedLanguage&) = delete;

private:
    std::string previous_;
};
