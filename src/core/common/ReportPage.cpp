/*
 * Manages a page's list of mixed elements: remembers the two memos, replaces their texts and
 * searches or measures the rest. The memos are kept as indices, which survive growth of the list
 * but not inserting or removing elements before them.
 */
#include "core/common/ReportPage.h"

#include <cmath>

namespace calderix {

int MmToReportPixels(double mm) { return static_cast<int>(std::lround(mm / kMmPerReportPixel)); }

void ReportPage::AddHeader(ReportText t) {
    // Taken before Add, when the size equals the new element's index.
    headerElement = static_cast<int>(elements.size());
    Add(std::move(t));
}

void ReportPage::AddNotes(ReportText t) {
    notesElement = static_cast<int>(elements.size());
    Add(std::move(t));
}

void ReportPage::SetMemos(const std::string& header, const std::string& notes) {
    auto set = [this](int i, const std::string& text) {
        // Skips a memo the page does not have (−1).
        if (i < 0 || i >= static_cast<int>(elements.size())) return;
        if (auto* t = std::get_if<ReportText>(&elements[static_cast<std::size_t>(i)])) t->text = text;
    };
    set(headerElement, header);
    set(notesElement, notes);
}

std::vector<const ReportText*> ReportPage::Texts() const {
    std::vector<const ReportText*> out;
    // The pointers lead into elements, so adding an element can invalidate them.
    for (const auto& e : elements)
        if (const auto* t = std::get_if<ReportText>(&e)) out.push_back(t);
    return out;
}

const ReportText* ReportPage::FindText(const std::string& text) const {
    for (const auto* t : Texts())
        if (t->text == text) return t;
    return nullptr;
}

namespace {
ReportRect BoxOf(const ReportElement& e) {
    return std::visit(
        [](const auto& v) -> ReportRect {
            using T = std::decay_t<decltype(v)>;
            // A rule has no box; its ends may come in either order, and its thickness is not
            // counted.
            if constexpr (std::is_same_v<T, ReportRule>)
                return {std::min(v.x0, v.x1), std::min(v.y0, v.y1), std::abs(v.x1 - v.x0), std::abs(v.y1 - v.y0)};
            else
                return v.box;
        },
        e);
}
}  // namespace

bool ReportPage::InsideMargins(double margin) const {
    // Absorbs floating-point rounding for boxes that end exactly on the margin.
    constexpr double kSlack = 1e-6;
    for (const auto& e : elements) {
        const ReportRect b = BoxOf(e);
        if (b.x < margin - kSlack || b.y < margin - kSlack || b.Right() > width - margin + kSlack ||
            b.Bottom() > height - margin + kSlack)
            return false;
    }
    return true;
}

}  // namespace calderix
