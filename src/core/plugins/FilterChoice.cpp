/*
 * Keeps the library position and the tick of each row in two parallel lists that must stay equally
 * long and move together. Reset sizes both before any other use.
 */
#include "core/plugins/FilterChoice.h"

#include <algorithm>
#include <utility>

namespace calderix {

void FilterChoice::Reset(std::size_t count) {
    order_.resize(count);
    for (std::size_t i = 0; i < count; ++i) order_[i] = i;
    ticked_.assign(count, false);
}

void FilterChoice::TickByNames(const std::vector<std::string>& libraryNames, const std::vector<std::string>& chosen) {
    for (std::size_t i = 0; i < order_.size(); ++i) {
        const std::size_t lib = order_[i];
        ticked_[i] = lib < libraryNames.size() &&
                     std::find(chosen.begin(), chosen.end(), libraryNames[lib]) != chosen.end();
    }
}

bool FilterChoice::Click(std::size_t i) {
    if (i == 0 || i >= order_.size() || !ticked_[i]) return false;
    std::swap(order_[i], order_[i - 1]);
    // The tick travels with its library: order 0, 1, 2 with only row 2 ticked becomes 0, 2, 1 with
    // only row 1 ticked.
    const bool above = ticked_[i - 1];
    ticked_[i - 1] = ticked_[i];
    ticked_[i] = above;
    return true;
}

std::vector<FilterChoice::Chosen> FilterChoice::TickedInOrder() const {
    std::vector<Chosen> out;
    for (std::size_t i = 0; i < order_.size(); ++i)
        if (ticked_[i]) out.push_back({i, order_[i]});
    return out;
}

}  // namespace calderix
