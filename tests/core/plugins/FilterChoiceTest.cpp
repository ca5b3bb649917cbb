// The order and ticks of a filter dialog's list.
#include <gtest/gtest.h>

#include "core/plugins/FilterChoice.h"

using namespace calderix;

namespace {
// Walks the list positions and maps each through LibraryAt to an index into names, so names must
// keep the order the libraries had at Reset.
std::vector<std::string> Shown(const FilterChoice& f, const std::vector<std::string>& names) {
    std::vector<std::string> v;
    for (std::size_t i = 0; i < f.Count(); ++i) v.push_back(names[f.LibraryAt(i)]);
    return v;
}
std::vector<std::string> ChosenNames(const FilterChoice& f, const std::vector<std::string>& names) {
    std::vector<std::string> v;
    for (const auto& c : f.TickedInOrder()) v.push_back(names[c.library]);
    return v;
}
using Names = std::vector<std::string>;
}  // namespace

TEST(FilterChoice, ClicksMoveATickedEntryUpAndTheTickedOrderIsTheRunOrder) {
    const Names names{"A", "B", "C"};
    FilterChoice f;
    f.Reset(3);
    f.TickByNames(names, {"C"});
    // C stands at position 2 and changes places with B; the next click, at its new position 1,
    // takes it past A.
    EXPECT_TRUE(f.Click(2));
    EXPECT_EQ(Shown(f, names), (Names{"A", "C", "B"}));
    EXPECT_TRUE(f.Click(1));
    EXPECT_EQ(Shown(f, names), (Names{"C", "A", "B"}));
    // The first entry and unticked entries do not move.
    EXPECT_FALSE(f.Click(0));
    // Position 2 now holds the unticked B, and 7 lies past the end of the list.
    EXPECT_FALSE(f.Click(2));
    EXPECT_FALSE(f.Click(7));
    EXPECT_EQ(Shown(f, names), (Names{"C", "A", "B"}));
    // SetTicked takes a list position, not a library index: position 1 is A after the moves.
    f.SetTicked(1, true);  // A
    EXPECT_EQ(ChosenNames(f, names), (Names{"C", "A"}));
    ASSERT_EQ(f.TickedInOrder().size(), 2u);
    EXPECT_EQ(f.TickedInOrder()[1].listPosition, 1u);
}

TEST(FilterChoice, TicksFollowAnotherRecordsListAndKeepTheOrder) {
    const Names names{"A", "B", "C"};
    FilterChoice f;
    f.Reset(3);
    f.TickByNames(names, {"C"});
    f.Click(2);
    f.Click(1);
    // Another map's list: B, and a library that has gone.
    f.TickByNames(names, {"B", "Gone.so"});
    // New ticks replace the old ones, so C loses its tick but keeps its place; the name without a
    // library is ignored.
    EXPECT_EQ(Shown(f, names), (Names{"C", "A", "B"}));
    EXPECT_EQ(ChosenNames(f, names), (Names{"B"}));
    // Names compare exactly.
    f.TickByNames(names, {"b"});
    EXPECT_TRUE(f.TickedInOrder().empty());
    f.Reset(0);
    EXPECT_TRUE(f.TickedInOrder().empty());
    EXPECT_FALSE(f.Click(0));
}
