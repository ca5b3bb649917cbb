/*
 * Mirrors the list between memory and the numbered settings: the constructor reads them once, and
 * Add and a successful Remove rewrite the whole set.
 */
#include "core/settings/RecentFiles.h"

#include <algorithm>

namespace calderix {

std::string RecentFileSetting(std::size_t n) { return "RecentFile" + std::to_string(n); }

RecentFiles::RecentFiles(SettingsStore& store) : store_(store) {
    for (std::size_t n = 1; n <= kMaxEntries; ++n) {
        const auto v = store_.ReadString(RecentFileSetting(n));
        if (!v || v->empty()) break;
        if (std::find(paths_.begin(), paths_.end(), *v) == paths_.end()) paths_.push_back(*v);
    }
}

void RecentFiles::Add(const std::string& path) {
    if (path.empty()) return;
    paths_.erase(std::remove(paths_.begin(), paths_.end(), path), paths_.end());
    paths_.insert(paths_.begin(), path);
    // With ten paths listed, an eleventh pushes the oldest out.
    if (paths_.size() > kMaxEntries) paths_.resize(kMaxEntries);
    Store();
}

bool RecentFiles::Remove(const std::string& path) {
    const auto it = std::find(paths_.begin(), paths_.end(), path);
    if (it == paths_.end()) return false;
    paths_.erase(it);
    Store();
    return true;
}

void RecentFiles::Store() {
    // Numbers past the end of the list are written empty, so an entry of a longer, earlier list
    // cannot return.
    for (std::size_t n = 1; n <= kMaxEntries; ++n)
        store_.WriteString(RecentFileSetting(n), n <= paths_.size() ? paths_[n - 1] : std::string{});
}

}  // namespace calderix
