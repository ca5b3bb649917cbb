/*
 * Keeps an image's pixels in one row-major vector, pixel (x, y) at y × width_ + x, and draws into
 * it. Fills, copies and upright or level lines cut their ranges to the image before writing, while
 * sloping lines test each pixel. Line pixels are counted from the first point even when that lies
 * outside, so clipping never shifts a dash pattern.
 */
#include "core/common/RasterImage.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace calderix {

namespace {

// Whether the pen covers the i-th pixel of a line (0 = the first point).
inline bool PenCovers(PenStyle style, std::int64_t i) {
    switch (style) {
        case PenStyle::Solid: return true;
        // With 4 on and 2 off, pixels 0 to 3 are drawn, 4 and 5 are left, and 6 starts the next
        // dash.
        case PenStyle::Dash: return i % (RasterImage::kDashOn + RasterImage::kDashOff) < RasterImage::kDashOn;
        case PenStyle::Dot: return i % 2 == 0;
    }
    return true;
}

}  // namespace

RasterImage::RasterImage(int width, int height, Colour fill)
    : width_(std::max(width, 0)), height_(std::max(height, 0)) {
    // One zero side clears both, so that 5 × 0 and 0 × 7 give equal empty images.
    if (width_ == 0 || height_ == 0) width_ = height_ = 0;
    pixels_.assign(static_cast<std::size_t>(width_) * height_, fill);
}

RasterImage::RasterImage(int width, int height, Unfilled)
    : width_(std::max(width, 0)), height_(std::max(height, 0)) {
    if (width_ == 0 || height_ == 0) width_ = height_ = 0;
    // Unlike assign, resize without a value leaves the pixels indeterminate; each must be written
    // before it is read.
    pixels_.resize(static_cast<std::size_t>(width_) * height_);
}

Colour RasterImage::Pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        throw std::out_of_range("pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") outside a " +
                                std::to_string(width_) + " x " + std::to_string(height_) + " image");
    return pixels_[static_cast<std::size_t>(y) * width_ + x];
}

void RasterImage::Fill(Colour c) { std::fill(pixels_.begin(), pixels_.end(), c); }

void RasterImage::FillRect(int left, int top, int right, int bottom, Colour c) {
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, width_);
    bottom = std::min(bottom, height_);
    // An inverted rectangle, or one wholly outside, ends up here with crossed bounds.
    if (left >= right || top >= bottom) return;
    for (int y = top; y < bottom; ++y) {
        Colour* row = pixels_.data() + static_cast<std::size_t>(y) * width_;
        std::fill(row + left, row + right, c);
    }
}

void RasterImage::DrawLine(int x0, int y0, int x1, int y1, const Pen& pen) {
    if (Empty()) return;
    // 64-bit differences, since the distance between two int coordinates can exceed int.
    const std::int64_t dx = static_cast<std::int64_t>(x1) - x0;
    const std::int64_t dy = static_cast<std::int64_t>(y1) - y0;
    if (dx == 0 && dy == 0) return;
    // Nothing to do when the whole line lies beside the image.
    if (std::max(x0, x1) < 0 || std::min(x0, x1) >= width_ || std::max(y0, y1) < 0 || std::min(y0, y1) >= height_)
        return;

    if (dx == 0) {  // vertical: the common case of every trace and section
        if (x0 < 0 || x0 >= width_) return;
        const int step = dy > 0 ? 1 : -1;
        const std::int64_t n = std::llabs(dy);
        // Only the part inside the image is walked.
        std::int64_t iFirst = 0, iLast = n - 1;
        if (step > 0) {
            // Solves 0 <= y0 + i < height_ for i. From y0 = −3 to y1 = 5 in 4 rows, i runs from 3
            // to 6, which is rows 0 to 3.
            iFirst = std::max<std::int64_t>(iFirst, -static_cast<std::int64_t>(y0));
            iLast = std::min<std::int64_t>(iLast, static_cast<std::int64_t>(height_) - 1 - y0);
        } else {
            // Upwards the row is y0 − i, so the bottom edge limits the start. From 6 to 1 in 4
            // rows, i is 3 and 4, which is rows 3 and 2.
            iFirst = std::max<std::int64_t>(iFirst, static_cast<std::int64_t>(y0) - (height_ - 1));
            iLast = std::min<std::int64_t>(iLast, y0);
        }
        // Still possible after the early test: a line from −3 to 0 touches the image only with its
        // last point, which is not drawn.
        if (iFirst > iLast) return;
        const Colour colour = pen.colour;
        const std::ptrdiff_t stride = step * static_cast<std::ptrdiff_t>(width_);
        Colour* p = pixels_.data() + static_cast<std::size_t>(y0 + step * iFirst) * width_ + x0;
        if (pen.style == PenStyle::Solid) {
            for (std::int64_t i = iFirst; i <= iLast; ++i, p += stride) *p = colour;
        } else {
            // i starts at iFirst, not 0, to keep the dash phase: with y0 = −5, row 0 is pixel 5
            // and falls in a gap.
            for (std::int64_t i = iFirst; i <= iLast; ++i, p += stride)
                if (PenCovers(pen.style, i)) *p = colour;
        }
        return;
    }
    if (dy == 0) {
        if (y0 < 0 || y0 >= height_) return;
        const int step = dx > 0 ? 1 : -1;
        const std::int64_t n = std::llabs(dx);
        std::int64_t iFirst = 0, iLast = n - 1;
        if (step > 0) {
            iFirst = std::max<std::int64_t>(iFirst, -static_cast<std::int64_t>(x0));
            iLast = std::min<std::int64_t>(iLast, static_cast<std::int64_t>(width_) - 1 - x0);
        } else {
            iFirst = std::max<std::int64_t>(iFirst, static_cast<std::int64_t>(x0) - (width_ - 1));
            iLast = std::min<std::int64_t>(iLast, x0);
        }
        if (iFirst > iLast) return;
        const Colour colour = pen.colour;
        Colour* row = pixels_.data() + static_cast<std::size_t>(y0) * width_;
        if (pen.style == PenStyle::Solid) {
            // A leftward line has a > b, hence min and max; both ends are inclusive, hence the + 1
            // for std::fill.
            const std::int64_t a = x0 + step * iFirst, b = x0 + step * iLast;
            std::fill(row + std::min(a, b), row + std::max(a, b) + 1, colour);
        } else {
            for (std::int64_t i = iFirst; i <= iLast; ++i)
                if (PenCovers(pen.style, i)) row[x0 + step * i] = colour;
        }
        return;
    }

    // General line: Bresenham along the major axis, one pixel per step, the
    // last point left out.
    const std::int64_t adx = std::llabs(dx), ady = std::llabs(dy);
    const int sx = dx > 0 ? 1 : -1, sy = dy > 0 ? 1 : -1;
    std::int64_t x = x0, y = y0;
    if (adx >= ady) {
        // err turns positive once the true line is more than half a pixel past the current row; a
        // tie stays. For dx = 4, dy = 2 it starts at 0 and the rows are 0, 0, 1, 1.
        std::int64_t err = 2 * ady - adx;
        for (std::int64_t i = 0; i < adx; ++i) {
            // Walking the hidden pixels too keeps err and the dash count right where the line
            // enters the image.
            if (PenCovers(pen.style, i) && x >= 0 && y >= 0 && x < width_ && y < height_)
                pixels_[static_cast<std::size_t>(y) * width_ + static_cast<std::size_t>(x)] = pen.colour;
            if (err > 0) {
                y += sy;
                err -= 2 * adx;
            }
            err += 2 * ady;
            x += sx;
        }
    } else {
        // The same walk with the axes swapped: y moves on each step, x when err is positive.
        std::int64_t err = 2 * adx - ady;
        for (std::int64_t i = 0; i < ady; ++i) {
            if (PenCovers(pen.style, i) && x >= 0 && y >= 0 && x < width_ && y < height_)
                pixels_[static_cast<std::size_t>(y) * width_ + static_cast<std::size_t>(x)] = pen.colour;
            if (err > 0) {
                x += sx;
                err -= 2 * ady;
            }
            err += 2 * adx;
            y += sy;
        }
    }
}

void RasterImage::Draw(const RasterImage& src, int x, int y) {
    const int left = std::max(x, 0), top = std::max(y, 0);
    const int right = static_cast<int>(std::min<std::int64_t>(static_cast<std::int64_t>(x) + src.width_, width_));
    const int bottom = static_cast<int>(std::min<std::int64_t>(static_cast<std::int64_t>(y) + src.height_, height_));
    if (left >= right || top >= bottom) return;
    for (int row = top; row < bottom; ++row) {
        // Subtracting x and y turns image positions into source ones: at x = −2 copying starts
        // from source column 2.
        const Colour* from = src.pixels_.data() + static_cast<std::size_t>(row - y) * src.width_ + (left - x);
        std::copy(from, from + (right - left), pixels_.data() + static_cast<std::size_t>(row) * width_ + left);
    }
}

}  // namespace calderix
