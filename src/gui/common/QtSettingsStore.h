#pragma once
// The language choice kept in the application's QSettings, group "2.0"
// (organisation and application names are the application object's, so
// tests running under a scratch organisation never touch a user's settings).
#include "core/settings/Language.h"

class QtSettingsStore : public calderix::SettingsStore {
public:
    std::optional<std::string> ReadString(const std::string& name) override;
    void WriteString(const std::string& name, const std::string& value) override;
};
