#pragma once
// The File menu's list of recently opened record files, newest first, kept in
// the settings store as "RecentFile1" … "RecentFile10" (an empty value ends
// the list).
#include <string>
#include <vector>

#include "core/settings/Language.h"

namespace calderix {

class RecentFiles {
public:
    static constexpr std::size_t kMaxEntries = 10;

    // Reads the list from the store; entries after the first empty one, and
    // repeats, are dropped.
    explicit RecentFiles(SettingsStore& store);

    const std::vector<std::string>& Paths() const { return paths_; }
    // Puts `path` first (moving it when it is already listed), keeps at most
    // kMaxEntries, and stores the list.
    void Add(const std::string& path);
    // Takes `path` out of the list and stores it; false when it was not listed.
    bool Remove(const std::string& path);

private:
    void Store();
    SettingsStore& store_;
    std::vector<std::string> paths_;
};

// The settings name of entry n (1-based).
std::string RecentFileSetting(std::size_t n);

}  // namespace calderix
