#pragma once
// Keeping the labels of a scale readable: every label inside its picture,
// none written over another. Judged by the room a label takes when drawn
// (about three fifths of the font's pixel height per character, six fifths
// of it per line), which is what the eye sees on screen and paper.
#include <cstdint>

#include "core/common/DisplayList.h"

namespace calderix {

struct LabelBox {
    int left = 0, top = 0, right = 0, bottom = 0;
};
LabelBox EstimatedLabelBox(const DisplayLabel& label);
bool LabelsOverlap(const DisplayLabel& a, const DisplayLabel& b);
// How many pairs of labels the fitting has compared so far in this process
// (all threads): the cost of fitting a scale, counted rather than timed.
std::uint64_t LabelComparisons();

// Whether a label is a number ("25", "-0.5", "+100"), as opposed to a
// caption or a unit.
bool IsNumberLabel(const std::string& text);

// Fits the labels of a list: a caption wider than the list loses its leading
// words ("Distance Z," becomes "Z,"); every label is moved inside the list;
// a caption or unit that meets an earlier one moves below it, or goes when
// there is no room (a place clear of the numbers is preferred); a number
// that meets a caption or a unit goes (the scale keeps its tick). The
// spacing of the numbers themselves is the scale's label step.
void FitLabels(DisplayList& list);

// For a scale in a window, which may be tiled small: a caption that covers
// numbers keeps only its last word when that uncovers some of them, then
// FitLabels, then DropCrowdedNumbers, so no two labels run together at any size.
void FitWindowLabels(DisplayList& list);

// Numbers that would print over (or within two pixels beside) one another
// thin out evenly: every second, third … number along the scale stays,
// counted from "0" where the scale has one; the ticks all stay.
void DropCrowdedNumbers(DisplayList& list);

}  // namespace calderix
