#pragma once
// Where a picture of a given shape goes in a pane: the largest rectangle of
// that shape, centred, the rest of the pane left as letterbox; stretched, it
// fills the pane. Tomograms (square pixels of their step) and map plans
// (nodes their steps apart) keep the shape of what they show this way.
namespace calderix {

struct FittedRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const FittedRect&) const = default;
};

// contentWidth × contentHeight in any one unit (pixels of a tomogram,
// millimetres of a plan). An empty content or pane, or `stretch`, gives the pane.
FittedRect FitKeepingShape(long long contentWidth, long long contentHeight, int paneWidth, int paneHeight,
                           bool stretch = false);

}  // namespace calderix
