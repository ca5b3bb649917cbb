#pragma once
// The keys every document window moves its cursor with, the same in all of
// them: Left and Right along the record (the samples of an A-scan, the
// A-scans of a band, the columns of a map plan or a tomogram, x of a volume),
// Up and Down across it (the depth of a band, the rows of a map plan or a
// tomogram, y of a volume), Page Up and Page Down in depth where a window has
// a third axis (the depth of a map, z of a volume), Shift for steps of ten,
// Home and End to the first and the last position along. A click moves the
// cursor to the place clicked in every picture of every window.
#include <string>
#include <vector>

namespace calderix {

enum class CursorKey { None, Left, Right, Up, Down, PageUp, PageDown, Home, End };

// Steps of Shift with an arrow key.
inline constexpr int kCursorLargeStep = 10;

// What a key does to a cursor: steps along, across and in depth, or a jump to
// the first or the last position along.
struct CursorMove {
    int along = 0, across = 0, depth = 0;
    bool toFirst = false, toLast = false;
    bool Any() const { return along || across || depth || toFirst || toLast; }
};
CursorMove CursorMoveOf(CursorKey key, bool shift);

// A position (0 .. count − 1) after `steps` steps, held to the record.
int StepPosition(int position, int steps, int count);
// The position along after a move: its steps, or the first or last position.
int MoveAlong(const CursorMove& m, int position, int count);

// The lines of the Help menu's keyboard list: the keys and what they do,
// each with its language text number and English words.
struct KeyHelpLine {
    std::string keys;
    int text = 0;
    std::string english;
};
std::vector<KeyHelpLine> KeyboardHelpLines();

}  // namespace calderix
