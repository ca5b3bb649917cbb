#pragma once
// The list of a filter dialog: the plug-ins of a folder in the order the
// user arranged them, each ticked or not. A click on a ticked entry that is
// not the first moves it one place up, so the order of the ticked entries
// is the order in which the filters run. The order lives as long as the
// dialog; the ticks come from the filter list of the record being edited.
#include <cstddef>
#include <string>
#include <vector>

namespace calderix {

class FilterChoice {
public:
    // Library positions 0..count − 1 in their discovered order, none ticked.
    void Reset(std::size_t count);
    std::size_t Count() const { return order_.size(); }
    // Library position shown at list position i.
    std::size_t LibraryAt(std::size_t i) const { return order_.at(i); }
    bool Ticked(std::size_t i) const { return ticked_.at(i); }
    void SetTicked(std::size_t i, bool on) { ticked_.at(i) = on; }
    // Unticks everything, then ticks every entry whose library name (names
    // indexed by library position) equals one of `chosen` (exact comparison).
    void TickByNames(const std::vector<std::string>& libraryNames, const std::vector<std::string>& chosen);
    // A click on list position i: a ticked entry below the first swaps with
    // the one above. Returns true when it moved.
    bool Click(std::size_t i);
    // Ticked entries top to bottom: (list position, library position).
    struct Chosen {
        std::size_t listPosition;
        std::size_t library;
    };
    std::vector<Chosen> TickedInOrder() const;

private:
    std::vector<std::size_t> order_;
    std::vector<bool> ticked_;
};

}  // namespace calderix
