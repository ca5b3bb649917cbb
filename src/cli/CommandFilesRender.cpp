// calderix-cli render: the pictures of .dtf, .btf and .mtf records as PNG
// files. Every pixel, line and label position comes from core; the painter
// only paints the labels with a real font, and Qt writes the PNG.
#include <QImage>
#include <QPainter>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <stdexcept>

#include "cli/Command.h"
#include "paint/Paint.h"
#include "core/ascan/AScanImage.h"
#include "core/ascan/SingleAScanDataCell.h"
#include "core/band/BandDataCell.h"
#include "core/band/BandImage.h"
#include "core/band/BandScale.h"
#include "core/common/StrictInt.h"
#include "core/config/PetravoxConfigCell.h"
#include "core/map/MapDataCell.h"
#include "core/map/MapImage.h"
#include "core/map/MapView.h"
#include "core/common/LabelFit.h"
#include "core/settings/ColorScheme.h"
#include "core/settings/Language.h"

namespace calderix::cli {

namespace {

// Draws one record of an A-scan, band or map file into a PNG. Each verb handler parses the options
// into RenderOptions, loads the record, applies the depth options and only then starts the paint
// application and a Render function. That function splits the picture into panes, puts images and
// scales on a Canvas, and passes it to Saved. The canvas draws pixels at once but holds labels
// back until saving, so text ends up above all the pixels. Bad options leave as exceptions, load
// errors as the return value of Fail.
struct RenderOptions {
    std::string output;
    int record = 1;
    int width = 0, height = 0;  // 0: the view's default
    int gradation = -1;         // -1: the scheme's
    int lower = 1, upper = 254;
    int smoothing = 0;
    int depth = -1;  // -1: chosen from the data
    bool stretch = false;  // a map plan fills the picture instead of keeping the shape of its ground
    std::string view;
    TColorScheme scheme;
    DepthOptions depthModel;
};

// An overload beside the four-argument IntOption, told apart by the extra default. The default is
// not checked against lo and hi, which lets -1 mean "not given" where the range starts at 0:
// --depth may be 0 to 65535, and -1 comes back only when it is absent.
int IntOption(Args& args, const std::string& name, int def, int lo, int hi) {
    const std::string text = TakeOption(args, name);
    if (text.empty()) return def;
    const auto v = ParseStrictInt(text);
    if (!v || *v < lo || *v > hi)
        throw std::invalid_argument("option " + name + " needs a whole number from " + std::to_string(lo) + " to " +
                                    std::to_string(hi) + ", not '" + text + "'");
    return static_cast<int>(*v);
}

RenderOptions ParseOptions(Args& args) {
    RenderOptions o;
    o.output = TakeOption(args, "-o");
    if (o.output.empty()) o.output = TakeOption(args, "--output");
    if (o.output.empty()) throw std::invalid_argument("render: give the image file with -o IMAGE.png");
    o.record = IntOption(args, "--record", 1, 1, 255);
    const std::string size = TakeOption(args, "--size");
    if (!size.empty()) {
        // "1200x600" splits at index 4 into 1200 and 600. Without an 'x' both halves are nullopt
        // and the size is refused, so width and height are either both 0 or both from 100 to 8000.
        const auto x = size.find('x');
        const auto w = x == std::string::npos ? std::nullopt : ParseStrictInt(size.substr(0, x));
        const auto h = x == std::string::npos ? std::nullopt : ParseStrictInt(size.substr(x + 1));
        if (!w || !h || *w < 100 || *h < 100 || *w > 8000 || *h > 8000)
            throw std::invalid_argument("option --size needs WIDTHxHEIGHT, each from 100 to 8000, not '" + size + "'");
        o.width = static_cast<int>(*w);
        o.height = static_cast<int>(*h);
    }
    o.gradation = IntOption(args, "--gradation", -1, 0, 3);
    o.lower = IntOption(args, "--lower", 1, 0, 255);
    o.upper = IntOption(args, "--upper", 254, 0, 255);
    o.smoothing = IntOption(args, "--smooth", 0, 0, 5);
    o.depth = IntOption(args, "--depth", -1, 0, 65535);
    o.view = TakeOption(args, "--view");
    o.stretch = TakeFlag(args, "--stretch");
    o.depthModel = TakeDepthOptions(args);
    const std::string schemeFile = TakeOption(args, "--scheme");
    // Starts from the defaults and not from ProgramScheme(), so a scheme saved for the desktop
    // program does not affect the picture; only --scheme does.
    o.scheme.SetDefaults();
    if (!schemeFile.empty()) {
        std::error_code ec;
        // A scheme named outright has to be there and be readable. A load that returns false ends
        // the command here instead of drawing in default colours. The error_code form keeps a
        // failing file system query from throwing its own exception.
        if (!std::filesystem::exists(schemeFile, ec)) throw std::invalid_argument("colour scheme not found: " + schemeFile);
        std::string error;
        if (!LoadColorSchemeOrDefaults(o.scheme, schemeFile, &error))
            throw std::invalid_argument("colour scheme " + schemeFile + " cannot be read" +
                                        (error.empty() ? std::string() : ": " + error));
    }
    // Comes after the scheme is loaded, so that --gradation overrides the value in the file.
    if (o.gradation >= 0) o.scheme.BScanColorGradator = static_cast<std::uint8_t>(o.gradation);
    const int mode = o.scheme.BScanColorGradator;
    // Uses the final gradation, whether from the option or the scheme. Gradations 0 and 1 need
    // upper above lower, and 2 needs a gap of at least 3: with lower 100, an upper of 102 is
    // refused and 103 accepted. Gradation 3 has no limit here.
    if ((mode <= 1 && o.upper <= o.lower) || (mode == 2 && o.upper - o.lower < 3))
        throw std::invalid_argument("--lower and --upper are too close for gradation " + std::to_string(mode));
    // Last, because any option not yet taken out of args would count as unknown.
    if (!args.empty()) throw std::invalid_argument("render: unknown argument '" + args.front() + "'");
    return o;
}

// The PNG canvas: core's pixels, then the labels of the display lists painted
// with the scheme's font (or the nearest one present).
class Canvas {
public:
    Canvas(int w, int h, Colour fill) : raster_(w, h, fill) {}
    RasterImage& Raster() { return raster_; }
    const RasterImage& Raster() const { return raster_; }
    void Put(const RasterImage& img, int x, int y) { raster_.Draw(img, x, y); }
    // Fills and lines go into the raster now (clipped to the list's own
    // size), labels are kept for the font painter.
    void Put(const DisplayList& list, int x, int y) {
        // The list is rendered into a piece of its own size, which clips it. The piece is first
        // filled with the canvas pixels beneath, or drawing it back would wipe whatever the list
        // leaves unpainted. Only the right and bottom edges are tested, so x and y must not be
        // negative.
        RasterImage part(list.width, list.height);
        // Keep what lies under the list where it does not paint.
        for (int row = 0; row < part.Height(); ++row)
            for (int col = 0; col < part.Width(); ++col)
                if (x + col < raster_.Width() && y + row < raster_.Height())
                    part.SetPixel(col, row, raster_.Pixel(x + col, y + row));
        list.Render(part);
        raster_.Draw(part, x, y);
        // Keeps just the size and the labels: the fills and lines are already in the raster and
        // need not be stored again. The labels are copied, so the caller's list may be a
        // temporary.
        DisplayList labels;
        labels.width = list.width;
        labels.height = list.height;
        labels.labels = list.labels;
        labels_.push_back({std::move(labels), x, y});
    }
    bool Save(const std::string& path) const {
        QImage image = ToQImage(raster_);
        {
            // The inner block ends the painter before the image is saved; QPainter has to finish
            // before its image is used elsewhere.
            QPainter p(&image);
            for (const auto& placed : labels_) PaintLabels(p, placed.list, placed.x, placed.y);
        }
        SavePng(image, path);
        return true;
    }

private:
    struct PlacedLabels {
        DisplayList list;
        int x = 0, y = 0;
    };
    RasterImage raster_;
    std::vector<PlacedLabels> labels_;
};

int WithGui(const std::function<int()>& work) {
    // Must stay alive while work() runs, because Qt needs an application object to paint text. It
    // is created after the record has loaded, so bad options and unreadable files end without it.
    ScopedPaintApplication gui;
    return work();
}

int Saved(const Canvas& canvas, const std::string& path) {
    if (!canvas.Save(path)) return Fail("cannot write the image " + path);
    std::cout << "wrote " << path << " (" << canvas.Raster().Width() << " x " << canvas.Raster().Height() << ")\n";
    return 0;
}

std::string UnitText(int scaleDimension) {
    // Text 58 is used for dimension 0 and text 59 for any other value. If the language gives an
    // empty text, "us" or "mm" stands in.
    std::string t = LangText(static_cast<std::uint16_t>(58 + (scaleDimension ? 1 : 0)));
    return t.empty() ? (scaleDimension ? "mm" : "us") : t;
}

// The A-scan as the window shows it: amplitude scale left, trace, time or depth scale below.
int RenderTraceOf(const TSingleAScanDataCell& record, const RenderOptions& o) {
    const int W = o.width ? o.width : 800, H = o.height ? o.height : 400;
    constexpr int kMagnWidth = 65, kScaleHeight = 41;
    const AScanColours colours = AScanColoursOf(o.scheme);
    const AScanTrace trace = AScanTraceOf(record);
    if (trace.SampleCount() == 0) return Fail("the A-scan has no samples");
    // An 800 x 400 picture leaves a pane of 735 x 359 for the trace, right of the 65-pixel
    // amplitude scale and above the 41-pixel lower scale.
    const int traceW = W - kMagnWidth, traceH = H - kScaleHeight;
    Canvas canvas(W, H, colours.dimensionBackground);
    canvas.Put(RenderTrace(trace, traceW - 1, traceH - 1, colours, 0, 3, 255), kMagnWidth, 0);
    canvas.Put(DrawAmplitudeScale(kMagnWidth, traceH, trace.signalType, colours), 0, 0);
    canvas.Put(DrawTimeScale(trace, W, kScaleHeight, kMagnWidth - 2, UnitText(trace.scaleDimension), colours), 0,
               traceH);
    return Saved(canvas, o.output);
}

Palette PaletteFor(const RenderOptions& o) {
    // ParseOptions has limited both values to 0..255, so the casts lose nothing.
    return GradationPalette(o.scheme, static_cast<std::uint8_t>(o.lower), static_cast<std::uint8_t>(o.upper));
}

// A depth scale for a map: the band scale on the map's configuration.
BandPicture DepthScaleSource(const TPetravoxConfigCell& c) {
    // Only the depth axis is filled in; the picture holds no A-scans and serves just to feed
    // DrawDepthScale.
    BandPicture p;
    TakeDepthAxis(p, c);
    return p;
}

// The band: depth scale left, image, distance scale and colour bar below.
int RenderBand(const TBandDataCell& band, const RenderOptions& o) {
    constexpr int kDepthWidth = 60, kDistanceHeight = 30, kBarHeight = 20;
    const BandColours colours = BandColoursOf(o.scheme);
    const BandPicture picture = BandPictureOf(band);
    // Without a size the picture is wide enough for every A-scan (within the
    // largest picture the command draws); a picture that cuts the band says so.
    const int W = o.width ? o.width : std::clamp(kDepthWidth + WholeBandWidth(picture), 1000, 8000);
    const int H = o.height ? o.height : 600;
    const int shown = ShownAScans(picture, W - kDepthWidth);
    if (shown < picture.AScanCount()) {
        // FirstShown counts from 0 and the message from 1: first 0 with 940 shown reads "A-scans 1
        // to 940".
        const int first = FirstShown(picture, W - kDepthWidth);
        std::cerr << "calderix-cli: notice: the band has " << picture.AScanCount() << " A-scans; a picture " << W
                  << " pixels wide shows A-scans " << first + 1 << " to " << first + shown;
        // The hint is given only when the width it names would be accepted, as --size refuses more
        // than 8000.
        if (kDepthWidth + WholeBandWidth(picture) <= 8000)
            std::cerr << "; --size " << kDepthWidth + WholeBandWidth(picture) << "x" << H << " shows them all";
        std::cerr << "\n";
    }
    const Palette palette = PaletteFor(o);
    // A 1000 x 600 picture leaves 940 x 550 for the image; the distance scale then takes rows 550
    // to 579 and the colour bar rows 580 to 599.
    const int imageW = W - kDepthWidth, imageH = H - kDistanceHeight - kBarHeight;
    Canvas canvas(W, H, colours.background);
    canvas.Put(BuildImage(picture, imageW, imageH, o.smoothing, 0, palette, colours), kDepthWidth, 0);
    canvas.Put(DrawDepthScale(picture, kDepthWidth, imageH, LangText(210), UnitText(picture.scaleDimension), 0, 0, 0,
                              colours),
               0, 0);
    DisplayList distance = ClearScaleImage(W, kDistanceHeight, colours);
    distance.Append(DrawDistanceScale(SpreadAsShown(picture, imageW), W, kDistanceHeight, UnitText(1), kEdgeTop, 0,
                                      kDepthWidth, colours));
    canvas.Put(distance, 0, imageH);
    // Asked for one pixel larger each way than the room left: 941 x 21 at (60, 580) in a 1000 x
    // 600 picture, so the last column and row fall outside the canvas.
    canvas.Put(DrawGradator(imageW + 1, kBarHeight + 1, palette, colours), kDepthWidth, H - kBarHeight);
    return Saved(canvas, o.output);
}

// A scale with its labels inside it and clear of one another.
DisplayList Fitted(DisplayList list) {
    // FitLabels works in place, so the list is taken by value and the caller can pass a fresh
    // scale straight in.
    FitLabels(list);
    return list;
}

// The depth the plan shows when none is given: the sample with the largest
// mean magnitude over the nodes, past the first tenth (the direct wave).
int StrongestDepth(const MapPicture& m) {
    // With no samples the range below would be empty, and max_element would return its end, which
    // is not a sample.
    if (m.samples <= 0) return 0;
    // Sums serve as well as means, since dividing them all by the same node count would not move
    // the maximum. A node shorter than the others adds nothing beyond its end.
    std::vector<double> sum(static_cast<std::size_t>(m.samples), 0.0);
    for (const auto& node : m.nodes)
        for (int k = 0; k < m.samples && k < static_cast<int>(node.size()); ++k) sum[k] += std::abs(node[k]);
    // With 512 samples the search starts at 51; with fewer than 10 it starts at 0. Between equal
    // sums the shallowest sample wins, because max_element returns the first.
    const int from = m.samples / 10;
    return static_cast<int>(std::max_element(sum.begin() + from, sum.end()) - sum.begin());
}

int RenderMap(const TMapDataCell& map, const RenderOptions& o, const std::string& view) {
    const int W = o.width ? o.width : 1000, H = o.height ? o.height : 700;
    constexpr int kScaleWidth = 60, kScaleHeight = 30, kBarHeight = 20;
    const MapColours colours = MapColoursOf(o.scheme);
    const BandColours bandColours = BandColoursOf(o.scheme);
    const MapPicture picture = MapPictureOf(map);
    // An empty map must stop here: further down, std::clamp(..., 0, rows - 1) is undefined for 0
    // rows.
    if (!picture.Sized()) return Fail("the map has no nodes");
    const Palette palette = PaletteFor(o);
    const int imageW = W - kScaleWidth, imageH = H - kScaleHeight - kBarHeight;
    Canvas canvas(W, H, colours.planBackground);
    const std::string unit = UnitText(1);
    // RenderMtf has already checked the view and dealt with "trace", so the last branch below is
    // reached only for "dsection".
    if (view == "plan") {
        // A depth past the end shows the last sample: 600 on a map of 512 samples gives 511.
        const int depth = o.depth >= 0 ? std::min(o.depth, picture.samples - 1) : StrongestDepth(picture);
        // The plan keeps the shape of its ground unless --stretch asks otherwise; the scales follow it.
        const PaneRect r = MapPlanRect(picture.columns, picture.rows, picture.horizStep, picture.verticStep, imageW,
                                       imageH, o.stretch);
        canvas.Put(BuildPlanImage(picture, r.width, r.height, o.smoothing, depth, palette, colours), kScaleWidth + r.x,
                   r.y);
        // The last two numbers are the free margins above and below the plan, so the scale covers
        // just the plan. With imageH 650, a plan 450 high at r.y 100 leaves 100 on each side.
        canvas.Put(Fitted(DrawVerticalScale(picture, kScaleWidth, imageH, unit, r.y, imageH - r.y - r.height, colours)),
                   0, 0);
        // The scale sits directly under the plan, not at the foot of the pane. The std::min holds
        // it at imageH or above, so its 30 rows end before the colour bar begins.
        canvas.Put(Fitted(DrawHorizontalScale(picture, W, kScaleHeight, unit, kScaleWidth + r.x,
                                              imageW - r.x - r.width, colours, true)),
                   0, std::min(r.y + r.height, imageH));
        std::cout << "plan at depth sample " << depth << "\n";
    } else if (view == "bsection") {
        canvas.Put(BuildBSectionImage(picture, imageW, imageH, o.smoothing, palette, colours), kScaleWidth, 0);
        canvas.Put(DrawDepthScale(DepthScaleSource(*map.Config), kScaleWidth, imageH, LangText(210),
                                  UnitText(map.Config->ASCAN_SCALE_DIMENSION), 0, 0, 0, bandColours),
                   0, 0);
        canvas.Put(DrawHorizontalScale(picture, W, kScaleHeight, unit, kScaleWidth, 0, colours, true), 0, imageH);
        // Row and column numbers are printed from 0, unlike record numbers. The clamp keeps a
        // stored cursor outside the grid from being printed as it stands.
        std::cout << "B-section of row " << std::clamp(picture.cursorRow, 0, picture.rows - 1) << "\n";
    } else {
        canvas.Put(BuildDSectionImage(picture, imageW, imageH, o.smoothing, palette, colours), kScaleWidth, 0);
        canvas.Put(DrawVerticalScale(picture, kScaleWidth, imageH, unit, 0, 0, colours), 0, 0);
        std::cout << "D-section of column " << std::clamp(picture.cursorColumn, 0, picture.columns - 1) << "\n";
    }
    canvas.Put(DrawGradator(imageW + 1, kBarHeight + 1, palette, bandColours), kScaleWidth, H - kBarHeight);
    return Saved(canvas, o.output);
}

std::string RecordError(int code, int k) {
    if (code == kRecordMissing) return "the file has no record " + std::to_string(k);
    if (code == kRecordWrongVersion) return "record " + std::to_string(k) + " has an unknown configuration version";
    return "record " + std::to_string(k) + " cannot be read (code " + std::to_string(code) + ")";
}

int RenderDtf(const std::string& file, Args& args) {
    // Options are parsed before the file is opened, so a mistyped option is reported first, even
    // when the file is missing.
    RenderOptions o = ParseOptions(args);
    if (!o.view.empty() && o.view != "trace") return Fail("render: an A-scan file shows only --view trace");
    TSingleAScanDataCell record;
    const int code = record.LoadFileRecord(file, static_cast<std::uint8_t>(o.record));
    if (code != 0) return Fail(RecordError(code, o.record));
    // Has to come before drawing, because the scales are derived from the depth model in the
    // configuration.
    if (record.Config) ApplyDepthOptions(*record.Config, o.depthModel);
    // Capturing by reference is sound because WithGui runs the lambda before it returns.
    return WithGui([&] { return RenderTraceOf(record, o); });
}

int RenderBtf(const std::string& file, Args& args) {
    RenderOptions o = ParseOptions(args);
    const std::string view = o.view.empty() ? "band" : o.view;
    if (view != "band" && view != "trace") return Fail("render: a band file shows --view band or trace");
    TBandDataCell band;
    const int code = band.LoadFileRecord(file, static_cast<std::uint8_t>(o.record));
    if (code != 0) return Fail(RecordError(code, o.record));
    if (band.Config) ApplyDepthOptions(*band.Config, o.depthModel);
    // Tested before the trace view, which needs at least one A-scan for size() - 1 to be a valid
    // index.
    if (band.AScans.empty()) return Fail("the band has no A-scans");
    if (view == "trace") {
        // A stored current A-scan past the end falls back to the last one: 120 in a band of 100
        // gives index 99. Without a configuration the first is drawn.
        const int current = band.Config ? std::min<int>(band.Config->BAND_CURRENT_ASCAN, band.AScans.size() - 1) : 0;
        return WithGui([&] { return RenderTraceOf(band.AScans[current], o); });
    }
    return WithGui([&] { return RenderBand(band, o); });
}

int RenderMtf(const std::string& file, Args& args) {
    RenderOptions o = ParseOptions(args);
    const std::string view = o.view.empty() ? "plan" : o.view;
    if (view != "plan" && view != "bsection" && view != "dsection" && view != "trace")
        return Fail("render: a map file shows --view plan, bsection, dsection or trace");
    TMapDataCell map;
    const int code = map.LoadFileRecord(file, static_cast<std::uint8_t>(o.record));
    if (code != 0) return Fail(RecordError(code, o.record));
    if (map.Config) ApplyDepthOptions(*map.Config, o.depthModel);
    if (view == "trace") {
        // The rows actually held must match RowCount, because the cursor below is limited by the
        // counts and not by the stored rows.
        if (!map.Config || map.RowCount == 0 || map.ColumnCount == 0 || map.Rows.size() != map.RowCount)
            return Fail("the map has no nodes");
        // A stored cursor beyond the grid is moved to the last row or column, so Node gets indices
        // within the counts.
        const int r = std::min<int>(map.Config->MAP_KURSOR_VERTICAL_POINT, map.RowCount - 1);
        const int c = std::min<int>(map.Config->MAP_KURSOR_HORIZON_POINT, map.ColumnCount - 1);
        return WithGui([&] { return RenderTraceOf(map.Node(r, c), o); });
    }
    return WithGui([&] { return RenderMap(map, o, view); });
}

// Constructing these objects during static initialization is what makes "render" known for the
// three kinds; nothing refers to them by name afterwards.
const FileVerbRegistration renderDtf("render", "dtf", &RenderDtf);
const FileVerbRegistration renderBtf("render", "btf", &RenderBtf);
const FileVerbRegistration renderMtf("render", "mtf", &RenderMtf);

}  // namespace

}  // namespace calderix::cli
