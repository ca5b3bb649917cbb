// The recent-files list: newest first, ten at most, kept in the settings store.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/settings/RecentFiles.h"

using namespace calderix;

namespace {
// The number tells the paths apart, so P(3) is the third file added.
std::string P(int n) { return "/data/scan" + std::to_string(n) + ".dtf"; }
}  // namespace

TEST(RecentFiles, NewestFirstMovedNotRepeatedAndCutAtTen) {
    MemorySettingsStore store;
    {
        RecentFiles list(store);
        EXPECT_TRUE(list.Paths().empty());
        // Twelve files compete for ten places, which leaves 12 down to 3, with P(7) still listed
        // for the move below.
        for (int n = 1; n <= 12; ++n) list.Add(P(n));
        ASSERT_EQ(list.Paths().size(), RecentFiles::kMaxEntries);
        EXPECT_EQ(list.Paths().front(), P(12));
        EXPECT_EQ(list.Paths().back(), P(3));  // 1 and 2 fell off
        list.Add(P(7));                       // opened again: moves to the top
        EXPECT_EQ(list.Paths().front(), P(7));
        EXPECT_EQ(list.Paths().size(), RecentFiles::kMaxEntries);
        EXPECT_EQ(std::count(list.Paths().begin(), list.Paths().end(), P(7)), 1);
    }
    // A new list (the next start of the program) reads the same order back.
    RecentFiles again(store);
    ASSERT_EQ(again.Paths().size(), RecentFiles::kMaxEntries);
    EXPECT_EQ(again.Paths()[0], P(7));
    EXPECT_EQ(again.Paths()[1], P(12));
    // Moving 7 to the top pushes 12 to 8 down one place and leaves 6 to 3 where they were, so 3 is
    // still last.
    EXPECT_EQ(again.Paths()[9], P(3));
}

TEST(RecentFiles, RemoveTakesOneEntryOutAndTheStoreForgetsIt) {
    MemorySettingsStore store;
    RecentFiles list(store);
    for (int n = 1; n <= 3; ++n) list.Add(P(n));
    EXPECT_TRUE(list.Remove(P(2)));
    EXPECT_FALSE(list.Remove(P(2)));
    EXPECT_EQ(list.Paths(), (std::vector<std::string>{P(3), P(1)}));
    // P(1) moves up from setting 3 to setting 2, and setting 3 is then stored as empty; otherwise
    // a later read would still find the old path there. The "?" tells a setting that was never
    // written from one that holds an empty string.
    EXPECT_EQ(store.ReadString(RecentFileSetting(3)).value_or("?"), "");
    EXPECT_EQ(RecentFiles(store).Paths(), list.Paths());
}

TEST(RecentFiles, ReadingStopsAtTheFirstEmptyEntryAndDropsRepeats) {
    MemorySettingsStore store;
    store.WriteString(RecentFileSetting(1), P(1));
    store.WriteString(RecentFileSetting(2), P(1));
    store.WriteString(RecentFileSetting(3), P(3));
    store.WriteString(RecentFileSetting(4), "");
    // This entry sits behind the empty fourth one, so it must not come back.
    store.WriteString(RecentFileSetting(5), P(5));
    EXPECT_EQ(RecentFiles(store).Paths(), (std::vector<std::string>{P(1), P(3)}));
}
