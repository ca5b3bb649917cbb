// calderix-cli volume: a tomography volume from one acquisition or a grid of
// them, and the info/render handlers of .vti volume files.
#include <QImage>
#include <QPainter>

#include <cmath>
#include <filesystem>
#include <iostream>

#include "cli/Command.h"
#include "core/common/StrictInt.h"
#include "core/settings/ColorScheme.h"
#include "core/tomography/CombinatDataCell.h"
#include "core/volume/TomographyVolume.h"
#include "core/volume/VolumeFile.h"
#include "core/volume/VolumeManifest.h"
#include "core/volume/VolumeSegy.h"
#include "core/volume/VolumeView.h"
#include "paint/Paint.h"

namespace calderix::cli {
namespace {

// "A:B" in millimetres, A ≤ B.
std::optional<std::pair<double, double>> RangeOption(Args& args, const std::string& name) {
    // Both halves go through RealOption as a made-up pair of options, so each must be a number
    // within ±1e6. "-100:250" splits at index 4 into "-100" and "250"; without a colon the whole
    // text becomes the first half and the second is empty. An option that was not given returns
    // nullopt.
    const std::string text = TakeOption(args, name);
    if (text.empty()) return std::nullopt;
    const std::size_t colon = text.find(':');
    Args parts = {"--a", text.substr(0, colon), "--b", colon == std::string::npos ? "" : text.substr(colon + 1)};
    try {
        const auto a = RealOption(parts, "--a", -1e6, 1e6), b = RealOption(parts, "--b", -1e6, 1e6);
        // Equal ends pass, 250:100 does not. A half that RealOption refuses lands in the empty
        // catch, so both failures end in the throw below, which names the option the user typed
        // and not --a or --b.
        if (a && b && *a <= *b) return std::make_pair(*a, *b);
    } catch (const std::invalid_argument&) {
    }
    throw std::invalid_argument(name + " takes FROM:TO in millimetres with FROM <= TO, not '" + text + "'");
}

// Works on a copy of the program's scheme. --gradation replaces the gradator alone; without
// --lower and --upper the bounds are 0 and 255, so --lower 255 on its own is refused.
VolumeColours ColoursOption(Args& args) {
    TColorScheme scheme = ProgramScheme();
    if (const auto g = IntOption(args, "--gradation", 0, 3)) scheme.BScanColorGradator = static_cast<std::uint8_t>(*g);
    const int lower = static_cast<int>(IntOption(args, "--lower", 0, 255).value_or(0));
    const int upper = static_cast<int>(IntOption(args, "--upper", 0, 255).value_or(255));
    if (lower >= upper) throw std::invalid_argument("--lower must lie below --upper");
    return VolumeColoursOf(scheme, lower, upper);
}

// How a picture's grey levels are set: from its own largest magnitude (what
// lies in that plan or section shows, however weak against the near field),
// or from the whole volume's.
enum class Levels { Picture, Volume };

Levels LevelsOption(Args& args) {
    const std::string text = TakeOption(args, "--levels", "picture");
    if (text == "picture") return Levels::Picture;
    if (text == "volume") return Levels::Volume;
    throw std::invalid_argument("--levels is picture or volume, not '" + text + "'");
}

// The picture of a plan or a section at `size` pixels (its own default size
// when none is given), with the scales of the window: left of it the y
// scale of a plan or the depth scale of a section, under it the x scale (the
// y scale under a y–z section); written as PNG. Returns the magnitude the
// darkest level stands for.
float WriteViewPng(const TomographyVolume& v, VolumeSlice view, int index, int width, int height,
                   const VolumeColours& c, Levels levels, const std::string& file) {
    ScopedPaintApplication gui;
    // All three image functions map their grey levels by this value. With Levels::Volume, several
    // slices of one volume share a scale and can be compared.
    const float scale = levels == Levels::Picture ? VolumeSliceMaxMagnitude(v, view, index) : v.MaxMagnitude();
    const RasterImage img = view == VolumeSlice::Plan ? VolumePlanImage(v, index, c, scale)
                            : view == VolumeSlice::XZ ? VolumeXZImage(v, index, c, scale)
                                                      : VolumeYZImage(v, index, c, scale);
    // One missing side replaces both: a width of 800 with a height of 0 falls back to the default
    // size worked out from the raster's own pixels.
    if (width <= 0 || height <= 0) {
        const PictureSize size = VolumePictureSize(img.Width(), img.Height());
        width = size.width;
        height = size.height;
    }
    // The size asked for is that of the picture without its scales: at 800 x 600 the file is 800 +
    // kVolumeScaleWidth pixels wide and 600 + kVolumePlanScaleHeight high.
    const int left = kVolumeScaleWidth, below = kVolumePlanScaleHeight;
    QImage out(left + width, height + below, QImage::Format_RGB32);
    out.fill(SchemeColour(c.tomogram.dimensionBackground));
    {
        // The inner block ends the painter before SavePng reads the image. The raster is stretched
        // to the target rectangle, so its proportions follow width and height and not the voxel
        // counts.
        QPainter p(&out);
        p.drawImage(QRect(left, 0, width, height), ToQImage(img));
        const PaneRect side{0, 0, left, height}, under{0, 0, width, below};
        p.drawImage(0, 0, RenderDisplayList(view == VolumeSlice::Plan ? VolumeAxisScale(v, 'Y', true, side, c, "mm")
                                                                      : VolumeDepthScale(v, side, c)));
        p.drawImage(left, height,
                    RenderDisplayList(VolumeAxisScale(v, view == VolumeSlice::YZ ? 'Y' : 'X', false, under, c, "mm")));
    }
    SavePng(out, file);
    return scale;
}

// The parameter options of the reconstruct command, over the first source's.
std::optional<VolumeParameters> ParameterOptions(Args& args, const std::vector<VolumeAcquisition>& acq) {
    // The options are all taken out of args before the early return, so RejectLeftovers later
    // finds only unknown words. The limits also keep the narrowing casts below exact: 200 fits in
    // eight bits, 9990 in sixteen.
    const auto wave = IntOption(args, "--wave-type", 0, 2);
    const auto base = IntOption(args, "--base-length", 1, 200);
    const auto delay = IntOption(args, "--delay", 0, 100);
    const auto longit = IntOption(args, "--longitudinal-velocity", 900, 9990);
    const auto transv = IntOption(args, "--transverse-velocity", 900, 9990);
    const std::string measure = TakeOption(args, "--measure");
    const auto weighting = WeightingOption(args);
    if (measure != "" && measure != "energy" && measure != "covariation")
        throw std::invalid_argument("--measure is energy or covariation, not '" + measure + "'");
    if (!wave && !base && !delay && !longit && !transv && measure.empty() && !weighting) return std::nullopt;
    // The options are laid over the first acquisition's own parameters, so a lone --delay keeps
    // its wave type and velocities. A record already in memory is used, otherwise the file is
    // loaded just for this; acq must hold at least one entry.
    VolumeParameters p = acq[0].record ? ParametersOf(*acq[0].record) : ParametersOf(*LoadVolumeSource(acq[0].source.file));
    if (wave) p.WaveType = static_cast<std::uint8_t>(*wave);
    if (base) p.BaseLength = static_cast<std::uint8_t>(*base);
    if (delay) p.SAFTDelay = static_cast<std::uint16_t>(*delay);
    if (longit) p.LongitWaveVelocity = static_cast<std::uint16_t>(*longit);
    if (transv) p.TransvWaveVelocity = static_cast<std::uint16_t>(*transv);
    if (!measure.empty()) p.Measure = measure == "covariation" ? kMeasureCovariation : kMeasureEnergy;
    if (weighting) p.Weighting = CoherenceWeightingOf(*weighting);
    return p;
}

// Relies on the option readers removing what they take from args: whatever is still there was not
// recognised. Only the first such word is named.
void RejectLeftovers(const std::string& command, const Args& args) {
    if (!args.empty()) throw std::invalid_argument(command + ": unexpected argument '" + args.front() + "'");
}

// Order matters here: the general options are taken first, then the source, then the parameter
// options, which need the first source, and only then can leftovers be refused. PlanVolume settles
// the size before BuildVolume does the work, and the files are written last.
int BuildVolumeCommand(const Args& in) {
    Args args = in;
    const std::string grid = TakeOption(args, "--grid");
    const std::string out = TakeOption(args, "-o");
    const std::string segy = TakeOption(args, "--segy");
    const std::string png = TakeOption(args, "--png");
    const auto atDepth = RealOption(args, "--at-depth", 0, 1e6);
    const auto step = RealOption(args, "--step", 0.5, 50);
    const auto xr = RangeOption(args, "--x");
    const auto yr = RangeOption(args, "--y");
    const auto depth = RealOption(args, "--depth", 1, 1e5);
    const auto threads = IntOption(args, "--threads", 1, 256);
    const VolumeColours colours = ColoursOption(args);
    const Levels levels = LevelsOption(args);
    if (out.empty()) return Fail("volume: give the volume file with -o VOLUME.vti");
    if (!png.empty() && !atDepth) return Fail("volume: --png needs the plan's depth, --at-depth MM");

    std::vector<VolumeAcquisition> acq;
    if (!grid.empty()) {
        acq = ReadVolumeManifest(grid);
    } else {
        // The parameter options are still in args here, so the source has to stand in front of
        // them, as in "SOURCE.gtf --delay 5". A first word starting with -- counts as no source
        // given.
        if (args.empty() || args.front().rfind("--", 0) == 0) return Fail("volume: give SOURCE.gtf or --grid GRID.csv");
        VolumeAcquisition a;
        a.source.file = args.front();
        args.erase(args.begin());
        // Kept with the acquisition so that ParameterOptions finds the record and does not load
        // the file a second time.
        a.record = LoadVolumeSource(a.source.file);
        acq.push_back(std::move(a));
    }
    VolumeBuildOptions o;
    o.parameters = ParameterOptions(args, acq);
    RejectLeftovers("volume", args);
    if (step) o.step = *step;
    if (xr) {
        o.xFrom = xr->first;
        o.xTo = xr->second;
    }
    if (yr) {
        o.yFrom = yr->first;
        o.yTo = yr->second;
    }
    o.depth = depth;
    o.threads = threads ? static_cast<unsigned>(*threads) : 0u;
    // Made from the same acquisitions and options as the build below, so its dimensions can be
    // printed in advance and a bad --at-depth fails before the reconstruction starts.
    const TomographyVolume plan = PlanVolume(acq, o);
    if (!png.empty() && !VolumeIndexAt(plan, VolumeSlice::Plan, *atDepth))
        return Fail("volume: --at-depth lies outside the volume (0 to " + std::to_string(plan.Z(plan.nz - 1)) + " mm)");
    std::string depthFrom;
    // Called only for the text it puts into depthFrom; the depth it returns is not used. With
    // --depth given the text stays empty and the line below leaves out its "down past" part.
    if (!o.depth) DefaultVolumeDepthMm(acq, plan.parameters, &depthFrom);
    // Ends in std::endl rather than a plain newline, so the line is flushed before the build
    // begins.
    std::cout << "Building a volume of " << plan.nx << " x " << plan.ny << " x " << plan.nz << " voxels of "
              << plan.step << " mm from " << acq.size() << (acq.size() == 1 ? " acquisition" : " acquisitions")
              << (depthFrom.empty() ? std::string() : ", down past " + depthFrom)
              << (plan.parameters.Weighting != CoherenceWeighting::None
                      ? std::string(", weighted by ") + CoherenceWeightingName(plan.parameters.Weighting)
                      : std::string())
              << std::endl;
    const std::vector<VolumeAcquisitionDepth> depths = VolumeAcquisitionDepths(acq, o, plan.parameters);
    for (std::size_t i = 0; i < acq.size(); ++i) {
        // fromGrid is tested first because it covers velocity and delay together; timeZeroFromGrid
        // replaces the delay alone and leaves the acquisition its own velocity.
        if (depths[i].fromGrid)
            std::cout << acq[i].source.file << " carries no checked velocity: its pairs take the grid's "
                      << std::lround(depths[i].velocity) << " m/s and SAFT delay " << depths[i].saftDelay << " µs\n";
        else if (depths[i].timeZeroFromGrid)
            std::cout << acq[i].source.file << " knows its time zero far less well than the grid: its pairs take the grid's "
                      << "SAFT delay " << depths[i].saftDelay << " µs instead of its " << depths[i].ownSaftDelay
                      << " µs, at its own " << std::lround(depths[i].velocity) << " m/s\n";
    }
    // An empty result means the build was cancelled; as saving comes after this test, no output
    // file is written then.
    const auto v = BuildVolume(acq, o);
    if (!v) return Fail("volume: cancelled");
    // The volume is saved before the extra outputs, so a failure in the SEG-Y export or the
    // picture still leaves it on disk.
    SaveVolumeFile(*v, out);
    if (!segy.empty()) ExportVolumeSegy(*v, segy);
    if (!png.empty()) {
        const auto iz = VolumeIndexAt(*v, VolumeSlice::Plan, *atDepth);
        if (!iz) return Fail("volume: --at-depth lies outside the volume (0 to " + std::to_string(v->Z(v->nz - 1)) + " mm)");
        WriteViewPng(*v, VolumeSlice::Plan, *iz, 0, 0, colours, levels, png);
    }
    // The depth an inspector reads: where the echoes' envelope peaks.
    const auto b = LocateBrightestReflector(acq, o, *v);
    if (!b) return Fail("volume: cancelled");
    std::cout << "Volume written to " << out << "; brightest voxel at x = " << b->x << ", y = " << b->y
              << ", z = " << b->z << " mm\n";
    return 0;
}

int Info(const std::string& file, Args& args) {
    RejectLeftovers("info", args);
    const TomographyVolume v = LoadVolumeFile(file);
    std::cout << "Volume " << file << "\n"
              << "Dimensions: " << v.nx << " x " << v.ny << " x " << v.nz << " voxels\n"
              << "Step: " << v.step << " mm\n"
              << "Origin: " << v.originX << ", " << v.originY << ", " << v.originZ << " mm\n"
              << "Extent: x " << v.X(0) << " to " << v.X(v.nx - 1) << ", y " << v.Y(0) << " to " << v.Y(v.ny - 1)
              << ", z " << v.Z(0) << " to " << v.Z(v.nz - 1) << " mm\n"
              << "Parameters: " << VolumeParametersText(v) << "\n"
              << "Sources: " << v.sources.size() << "\n";
    for (const auto& s : v.sources) std::cout << "  " << s.file << " at " << s.x << ", " << s.y << " mm\n";
    return 0;
}

// Options, size and view are all checked before the volume file is loaded; only the range of --at
// has to wait, as it depends on the volume.
int Render(const std::string& file, Args& args) {
    const std::string out = TakeOption(args, "-o");
    const std::string viewText = TakeOption(args, "--view", "plan");
    const auto at = RealOption(args, "--at", -1e6, 1e6);
    const std::string size = TakeOption(args, "--size");
    const VolumeColours colours = ColoursOption(args);
    const Levels levels = LevelsOption(args);
    RejectLeftovers("render", args);
    if (out.empty()) return Fail("render: give the picture file with -o IMAGE.png");
    int w = 0, h = 0;
    if (!size.empty()) {
        // "800x600" splits at index 3 into "800" and "600". Without an x the second number stays
        // nullopt, so "800" alone is refused.
        const std::size_t x = size.find('x');
        const auto a = ParseStrictInt(size.substr(0, x)), b = x == std::string::npos ? std::nullopt : ParseStrictInt(size.substr(x + 1));
        if (!a || !b || *a < 16 || *b < 16 || *a > 8000 || *b > 8000)
            return Fail("render: --size takes WIDTHxHEIGHT, 16 to 8000 pixels each, not '" + size + "'");
        w = static_cast<int>(*a);
        h = static_cast<int>(*b);
    }
    if (viewText != "plan" && viewText != "xz" && viewText != "yz")
        return Fail("render: --view plan, xz or yz for a volume, not '" + viewText + "'");
    const VolumeSlice view = viewText == "plan" ? VolumeSlice::Plan : viewText == "xz" ? VolumeSlice::XZ : VolumeSlice::YZ;
    const TomographyVolume v = LoadVolumeFile(file);
    // Without --at the picture goes through the brightest voxel.
    const VolumeCursor b = BrightestVoxel(v);
    // The index counts along the axis that the picture does not show: z for a plan, y for an x–z
    // section, x for a y–z section.
    int index = view == VolumeSlice::Plan ? b.iz : view == VolumeSlice::XZ ? b.iy : b.ix;
    if (at) {
        const auto i = VolumeIndexAt(v, view, *at);
        if (!i) return Fail("render: --at lies outside the volume");
        index = *i;
    }
    const float scale = WriteViewPng(v, view, index, w, h, colours, levels, out);
    std::cout << "Written " << out << " (the full grey scale stands for " << scale << ")\n";
    return 0;
}

// Built during static initialisation, before main searches Registry(), so main.cpp need not name
// this command. PrintUsage prints the text as it stands, so a new option has to be added here by
// hand.
const CommandRegistration volumeCmd(
    {"volume",
     "  calderix-cli volume (SOURCE.gtf | --grid GRID.csv) -o VOLUME.vti [--step MM] [--x A:B] [--y A:B]\n"
     "               [--depth MM] [--segy CUBE.sgy] [--png PLAN.png --at-depth MM [--levels picture|volume]]\n"
     "               [--threads N]\n"
     "               [--wave-type 0|1|2 --base-length N --delay N --measure energy|covariation\n"
     "               --longitudinal-velocity M/S --transverse-velocity M/S\n"
     "               --weighting none|sign-coherence|phase-coherence]   tomography volume;\n"
     "               GRID.csv: header file,x_mm,y_mm, one acquisition a line, paths relative to it\n"
     "  calderix-cli render VOLUME.vti -o IMAGE.png [--view plan|xz|yz] [--at MM] [--size WxH]\n"
     "               [--gradation 0..3 --lower 0..255 --upper 0..255 --levels picture|volume]\n"
     "               a plan or section with its scales; grey levels from the picture's own largest\n"
     "               magnitude (--levels volume: the volume's)",
     &BuildVolumeCommand});
// The handlers take the file name apart from the remaining arguments, so RejectLeftovers does not
// count it as a leftover.
const FileVerbRegistration infoVti("info", "vti", &Info);
const FileVerbRegistration renderVti("render", "vti", &Render);

}  // namespace
}  // namespace calderix::cli
