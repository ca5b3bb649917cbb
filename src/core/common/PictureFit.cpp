#include "core/common/PictureFit.h"

#include <algorithm>

namespace calderix {

FittedRect FitKeepingShape(long long cols, long long rows, int paneWidth, int paneHeight, bool stretch) {
    paneWidth = std::max(paneWidth, 0);
    paneHeight = std::max(paneHeight, 0);
    if (stretch || cols <= 0 || rows <= 0 || paneWidth == 0 || paneHeight == 0) return {0, 0, paneWidth, paneHeight};
    // The wider of the two shapes decides which side fills the pane.
    const long long byWidth = paneWidth * rows;   // height × cols if the width fills
    const long long byHeight = paneHeight * cols;  // width × rows if the height fills
    int w = paneWidth, h = paneHeight;
    if (byWidth <= byHeight)
        h = std::max(1, static_cast<int>((2 * byWidth + cols) / (2 * cols)));
    else
        w = std::max(1, static_cast<int>((2 * byHeight + rows) / (2 * rows)));
    w = std::min(w, paneWidth);
    h = std::min(h, paneHeight);
    return {(paneWidth - w) / 2, (paneHeight - h) / 2, w, h};
}

}  // namespace calderix
