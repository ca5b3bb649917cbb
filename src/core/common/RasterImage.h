#pragma once
// An off-screen picture of 32-bit pixels in the colour form of the colour
// scheme, 0x00BBGGRR (red in the lowest byte). Every image the program shows,
// copies or prints is built into one of these and handed to the windows, the
// clipboard, the reports or the PNG writer of the command line.
//
// Raster rules, the ones all the builders rely on:
//   - a line covers its first point and not its last one (a line from a point
//     to itself covers nothing);
//   - a filled rectangle covers its left and top edges, not its right and
//     bottom edges (an empty or inverted rectangle covers nothing);
//   - everything is clipped to the image; drawing outside is harmless;
//   - a dashed pen draws kDashOn pixels, leaves kDashOff pixels untouched, and
//     so on, counted from the first point of each line; a dotted pen draws
//     every other pixel.
#include <cstdint>
#include <memory>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

namespace calderix {

namespace detail {
// Allocates like std::allocator, but elements made without a value are left
// uninitialised: an image whose builder writes every pixel need not be filled first.
template <class T>
struct DefaultInitAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = DefaultInitAllocator<U>;
    };
    DefaultInitAllocator() = default;
    template <class U>
    DefaultInitAllocator(const DefaultInitAllocator<U>&) noexcept {}
    template <class U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};
}  // namespace detail

using Colour = std::uint32_t;  // 0x00BBGGRR

enum class PenStyle { Solid, Dash, Dot };

struct Pen {
    Colour colour = 0;
    PenStyle style = PenStyle::Solid;
};

class RasterImage {
public:
    static constexpr int kDashOn = 4;   // pixels drawn per dash
    static constexpr int kDashOff = 2;  // pixels skipped between dashes

    RasterImage() = default;
    // A width × height image filled with one colour. Negative sizes give an
    // empty image.
    RasterImage(int width, int height, Colour fill = 0);
    // A width × height image whose pixels are left unset, for builders that
    // write every one of them.
    struct Unfilled {};
    RasterImage(int width, int height, Unfilled);

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Empty() const { return width_ <= 0 || height_ <= 0; }

    // Pixel at (x, y); throws std::out_of_range outside the image.
    Colour Pixel(int x, int y) const;
    // Sets one pixel; outside the image nothing happens.
    void SetPixel(int x, int y, Colour c) {
        if (x >= 0 && y >= 0 && x < width_ && y < height_) pixels_[static_cast<std::size_t>(y) * width_ + x] = c;
    }

    void Fill(Colour c);
    // Covers left <= x < right, top <= y < bottom, clipped.
    void FillRect(int left, int top, int right, int bottom, Colour c);
    // From (x0, y0) up to, not including, (x1, y1).
    void DrawLine(int x0, int y0, int x1, int y1, const Pen& pen);
    void DrawLine(int x0, int y0, int x1, int y1, Colour c) { DrawLine(x0, y0, x1, y1, Pen{c, PenStyle::Solid}); }
    // Copies src with its top-left corner at (x, y), clipped.
    void Draw(const RasterImage& src, int x, int y);

    // Row-major pixel access for the builders and the image writers.
    std::span<Colour> Row(int y) { return {pixels_.data() + static_cast<std::size_t>(y) * width_, static_cast<std::size_t>(width_)}; }
    std::span<const Colour> Row(int y) const {
        return {pixels_.data() + static_cast<std::size_t>(y) * width_, static_cast<std::size_t>(width_)};
    }
    std::span<Colour> Pixels() { return pixels_; }
    std::span<const Colour> Pixels() const { return pixels_; }

    bool operator==(const RasterImage& o) const = default;

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<Colour, detail::DefaultInitAllocator<Colour>> pixels_;
};

// Channels of a colour.
constexpr int RedOf(Colour c) { return static_cast<int>(c & 0xFF); }
constexpr int GreenOf(Colour c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int BlueOf(Colour c) { return static_cast<int>((c >> 16) & 0xFF); }
constexpr Colour MakeColour(int r, int g, int b) {
    return static_cast<Colour>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}

}  // namespace calderix
