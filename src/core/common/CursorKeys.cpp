/*
 * Turns a cursor key into a move and applies moves to positions held inside a record. CursorMoveOf
 * only describes the move; MoveAlong applies its part along the record, passing plain steps to
 * StepPosition. No cursor is kept here, so position and count come in with each call.
 */
#include "core/common/CursorKeys.h"

#include <algorithm>

namespace calderix {

CursorMove CursorMoveOf(CursorKey key, bool shift) {
    const int step = shift ? kCursorLargeStep : 1;
    // Fields the key does not set stay zero or false, so None yields a move whose Any() is false.
    CursorMove m;
    switch (key) {
        case CursorKey::Left: m.along = -step; break;
        case CursorKey::Right: m.along = step; break;
        case CursorKey::Up: m.across = -step; break;
        case CursorKey::Down: m.across = step; break;
        case CursorKey::PageUp: m.depth = -step; break;
        case CursorKey::PageDown: m.depth = step; break;
        case CursorKey::Home: m.toFirst = true; break;
        case CursorKey::End: m.toLast = true; break;
        case CursorKey::None: break;
    }
    return m;
}

int StepPosition(int position, int steps, int count) {
    // An empty record must leave before the clamp, whose upper bound would otherwise be −1, below
    // its lower one.
    if (count <= 0) return 0;
    // Widened before adding so the sum cannot overflow: position 95 plus 10 steps with count 100
    // gives 105, held to 99.
    const long long p = static_cast<long long>(position) + steps;
    return static_cast<int>(std::clamp<long long>(p, 0, count - 1));
}

int MoveAlong(const CursorMove& m, int position, int count) {
    if (count <= 0) return 0;
    if (m.toFirst) return 0;
    if (m.toLast) return count - 1;
    return StepPosition(position, m.along, count);
}

std::vector<KeyHelpLine> KeyboardHelpLines() {
    return {
        {"Left, Right", 433, "move the cursor along: a sample, an A-scan, a column"},
        {"Up, Down", 434, "move the cursor across: a depth sample of a band, a row of a map plan or a tomogram"},
        {"Page Up, Page Down", 435, "move the depth cursor of a map or a volume"},
        {"Shift + arrows", 436, "steps of ten"},
        {"Home, End", 437, "the first and the last position along"},
        {"Click", 438, "puts the cursor where you click, in every picture"},
        {"Ctrl+O, Ctrl+S", 439, "open a file, save the active window"},
        {"Ctrl+C, Ctrl+D", 440, "copy the picture, copy the numbers"},
        {"Ctrl+Z", 441, "undo the last filter or smoothing of the active window"},
    };
}

}  // namespace calderix
