// calderix-cli commands of the array tomography: reconstruct, compose, and the
// info/export/render handlers of .gtf sources and .rtf tomograms
// (`instrument acquire-array` is in CommandInstrumentAcquireArray.cpp).
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>

#include "cli/Command.h"
#include "core/tomography/ReconstructionArea.h"
#include "core/common/DepthModel.h"
#include "core/common/Errors.h"
#include "core/common/NativeFile.h"
#include "core/common/StrictInt.h"
#include "core/plugins/PluginFolder.h"
#include "core/plugins/SegyLibrary.h"
#include "core/settings/ColorScheme.h"
#include "core/tomography/CombinatDataCell.h"
#include "core/tomography/ElementUse.h"
#include "core/velocity/AcquisitionCheck.h"
#include "core/tomography/TomogramImage.h"

namespace calderix::cli {
namespace {

// ---- Options --------------------------------------------------------------------

std::uint8_t MeasureOption(Args& args) {
    // Only the two exact lower-case spellings are accepted. Leaving the option out means energy,
    // while a misspelt name throws instead of falling back to that default.
    const std::string m = TakeOption(args, "--measure", "energy");
    if (m == "energy") return kMeasureEnergy;
    if (m == "covariation") return kMeasureCovariation;
    throw std::invalid_argument("--measure is energy or covariation, not '" + m + "'");
}

// Relies on the option functions removing what they recognise from args, so that whatever remains
// is unknown. It therefore has to be called after the last of them; called earlier, it would
// reject a valid option that had not been taken yet.
void RejectLeftovers(const std::string& verb, const Args& args) {
    if (!args.empty()) throw std::invalid_argument(verb + ": unexpected argument '" + args.front() + "'");
}

// Picture size "WxH".
std::pair<int, int> SizeOption(Args& args, int defWidth, int defHeight) {
    const std::string text = TakeOption(args, "--size");
    // The defaults bypass the range check below, which lets Render pass 0 x 0 to mean that no size
    // was asked for.
    if (text.empty()) return {defWidth, defHeight};
    // The first x splits the text: "640x480" has it at index 3, so "640" becomes the width and
    // "480" the height. Without an x both values stay empty and the test below rejects the text.
    const auto x = text.find('x');
    const auto w = x == std::string::npos ? std::nullopt : ParseStrictInt(text.substr(0, x));
    const auto h = x == std::string::npos ? std::nullopt : ParseStrictInt(text.substr(x + 1));
    // The tests for empty values stand first because an empty optional must not be dereferenced.
    // The limits are checked before the narrowing to int, so the casts below cannot overflow.
    if (!w || !h || *w < 16 || *h < 16 || *w > 8000 || *h > 8000)
        throw std::invalid_argument("--size takes WIDTHxHEIGHT, 16 to 8000 pixels each, not '" + text + "'");
    return {static_cast<int>(*w), static_cast<int>(*h)};
}

// ---- Loading --------------------------------------------------------------------

// A source with gaps is read (info shows it) but serves nothing else.
void LoadRecord(TCombinatDataCell& rec, const std::string& file, bool requireComplete = true) {
    // Only rtf selects the result loader; a file with any other extension is read as a source.
    // Both loaders report success as 0, so one check serves them.
    const std::string ext = ExtensionOf(file);
    const int code = ext == "rtf" ? rec.LoadResultFile(file) : rec.LoadSourceFile(file);
    if (code != 0)
        throw std::runtime_error(file + ": the configuration block cannot be read (code " + std::to_string(code) + ")");
    if (requireComplete) RequireCompleteSource(rec, file);
}

// What a combination window does with a record it is given: a one-sample
// window and the parameters held to the window's ranges.
void ApplyWindowLimits(TCombinatDataCell& rec) {
    // This overrides whatever base length the file holds. A --base-length option therefore takes
    // effect only if ApplyParameterOptions runs after this function, which is the order in
    // Reconstruct and Compose.
    rec.BaseLength = 1;
    rec.ReconstrStep = std::clamp(rec.ReconstrStep, 1.0, 50.0);
    // Comparisons with a NaN are false, so the clamp above hands a NaN step through unchanged.
    // This line turns it into the smallest valid step.
    if (std::isnan(rec.ReconstrStep)) rec.ReconstrStep = 1.0;
    rec.SlideShift = std::clamp(rec.SlideShift, -300.0, 300.0);
    // The template argument is needed: the field is a 16-bit type and the bounds are int literals,
    // so without it the compiler could not deduce one common type.
    rec.ResultWidth = std::clamp<std::uint16_t>(rec.ResultWidth, 10, 500);
    rec.ResultHeight = std::clamp<std::uint16_t>(rec.ResultHeight, 10, 500);
}

// The reconstruction parameters given on the command line.
void ApplyParameterOptions(TCombinatDataCell& rec, Args& args) {
    // An option that is not given comes back empty and leaves the record's value alone. The ranges
    // for step, width, height and shift repeat those in ApplyWindowLimits and have to be changed
    // together with them, or the command line could set a value that the same limits would cut
    // when it comes from a file.
    if (auto v = RealOption(args, "--step", 1.0, 50.0)) rec.ReconstrStep = *v;
    if (auto v = IntOption(args, "--width", 10, 500)) rec.ResultWidth = static_cast<std::uint16_t>(*v);
    if (auto v = IntOption(args, "--height", 10, 500)) rec.ResultHeight = static_cast<std::uint16_t>(*v);
    if (auto v = RealOption(args, "--shift", -300.0, 300.0)) rec.SlideShift = *v;
    if (auto v = IntOption(args, "--wave-type", 0, 2)) rec.WaveType = static_cast<std::uint8_t>(*v);
    // The upper limit of 200 keeps the value within the 8-bit field; a limit above 255 would let
    // the cast wrap around. The velocities below, at most 9990, fit their 16-bit fields in the
    // same way.
    if (auto v = IntOption(args, "--base-length", 1, 200)) rec.BaseLength = static_cast<std::uint8_t>(*v);
    if (auto v = IntOption(args, "--delay", 0, 100)) rec.SAFTDelay = static_cast<std::uint16_t>(*v);
    if (auto v = IntOption(args, "--longitudinal-velocity", 900, 9990))
        rec.LongitWaveVelocity = static_cast<std::uint16_t>(*v);
    if (auto v = IntOption(args, "--transverse-velocity", 900, 9990))
        rec.TransvWaveVelocity = static_cast<std::uint16_t>(*v);
    if (auto w = WeightingOption(args)) rec.Weighting = CoherenceWeightingOf(*w);
}

// ---- Pictures -------------------------------------------------------------------

// The colour scheme the program would use here, with the gradation mode given.
TomogramColours SchemeColours(int gradation) {
    TColorScheme scheme = ProgramScheme();
    // A negative number means that no mode was given, since 0 is a mode the user can ask for. The
    // change is made to a local copy, so the program's own scheme keeps its setting.
    if (gradation >= 0) scheme.BScanColorGradator = static_cast<std::uint8_t>(gradation);
    return TomogramColoursOf(scheme);
}

TomogramColours GradationOption(Args& args) {
    const auto v = IntOption(args, "--gradation", 0, 3);
    return SchemeColours(v ? static_cast<int>(*v) : -1);
}

// ---- Commands -------------------------------------------------------------------

int Reconstruct(const Args& in) {
    // The option functions remove entries from the list they are given, so the command works on
    // its own copy of the constant input.
    Args args = in;
    if (args.empty()) return Fail("reconstruct: no source file given");
    // The first argument is taken as the source whatever it looks like, so the options have to
    // follow the file name.
    const std::string source = args.front();
    args.erase(args.begin());
    const std::string out = TakeOption(args, "-o");
    const std::string png = TakeOption(args, "--png");
    // Asked for before the source is loaded, so a missing library shows up before any time is
    // spent on the reconstruction.
    if (!png.empty()) RequireDesktopLibraries("reconstruct --png");
    const auto threads = IntOption(args, "--threads", 1, 256);
    const TomogramColours colours = GradationOption(args);
    if (out.empty()) return Fail("reconstruct: give the result file with -o RESULT.rtf");
    TCombinatDataCell rec;
    rec.CreateAScans();
    LoadRecord(rec, source);
    // The limits come before the options because they reset the base length to 1; in the other
    // order a --base-length from the user would be lost.
    ApplyWindowLimits(rec);
    // This has to look at args before ApplyParameterOptions takes these options out. One of the
    // three is enough to count as a given area: with --width 200 alone, step and height stay as
    // the limits left them and no area is chosen automatically.
    const bool areaGiven = std::any_of(args.begin(), args.end(), [](const std::string& a) {
        return a == "--step" || a == "--width" || a == "--height";
    });
    ApplyParameterOptions(rec, args);
    const std::uint8_t measure = MeasureOption(args);
    RejectLeftovers("reconstruct", args);
    // A source without a usable area (an acquisition keeps the window's first
    // 10 x 10 mm) gets one under the whole probe, and the user is told which.
    if (!areaGiven && !AreaCoversAperture(rec)) {
        std::string reason;
        // The choice is made with the options already in rec, so it sees the velocities and the
        // delay from the command line. It also fills reason, the text that tells the user which
        // area was taken.
        const ReconstructionArea area = ChooseReconstructionArea(rec, &reason);
        rec.ReconstrStep = area.step;
        rec.ResultWidth = area.width;
        rec.ResultHeight = area.height;
        std::cout << "The source holds no area that spans the probe; reconstructing " << reason << ".\n";
    }
    // Checked only now because velocity, delay and area are final here, and each of them affects
    // whether the echoes of the deepest pixels still fall within the recorded samples.
    if (!rec.CanReconstruct())
        return Fail("reconstruct: the deepest pixels lie beyond the recorded signal at this velocity; "
                    "reduce the area, the step or the delay");
    // The option accepts 1 to 256, so 0 can only mean that --threads was not given.
    rec.RunReconstruction(measure, threads ? static_cast<unsigned>(*threads) : 0u);
    // The result is saved before the picture is made, so a failure while drawing or writing the
    // PNG does not cost the finished tomogram.
    rec.SaveResultFile(out);
    if (!png.empty()) WriteTomogramPng(BuildTomogramPicture(rec, false, 0, 0, colours), png);
    // ResultData is one flat array, so the width is needed to turn the position of the maximum
    // into a row and a column.
    const auto peak = BrightestPixel(rec.ResultData, rec.ResultWidth);
    std::cout << "Tomogram " << rec.ResultWidth << " x " << rec.ResultHeight << " at " << rec.ReconstrStep << " mm"
              << (rec.Weighting != CoherenceWeighting::None
                      ? std::string(", weighted by ") + CoherenceWeightingName(rec.Weighting)
                      : std::string())
              << " written to " << out << "; brightest pixel at row " << peak.first << ", column " << peak.second
              << "\n";
    if (rec.ElementsLeftOut.any()) std::cout << "Reconstructed without " << ElementsLeftOutText(rec.ElementsLeftOut) << "\n";
    return 0;
}

// Prepares the first source as Reconstruct does, but chooses no area by itself: the size comes
// from the file or the options. ComposeSequence then works through the numbered files using rec,
// which afterwards holds the composite together with its file count and total width.
int Compose(const Args& in) {
    Args args = in;
    if (args.empty()) return Fail("compose: no first file given");
    const std::string first = args.front();
    args.erase(args.begin());
    const std::string out = TakeOption(args, "-o");
    const std::string png = TakeOption(args, "--png");
    if (!png.empty()) RequireDesktopLibraries("compose --png");
    const auto shift = IntOption(args, "--file-shift", 40, 1000);
    const TomogramColours colours = GradationOption(args);
    if (out.empty()) return Fail("compose: give the result file with -o RESULT.rtf");
    if (ExtensionOf(first) != "gtf") return Fail("compose: the first file must be a .gtf source");
    TCombinatDataCell rec;
    rec.CreateAScans();
    LoadRecord(rec, first);
    ApplyWindowLimits(rec);
    ApplyParameterOptions(rec, args);
    const std::uint8_t measure = MeasureOption(args);
    RejectLeftovers("compose", args);
    rec.BuildBaseSignal();
    // Without --file-shift the shift is 40, the smallest value the option accepts. The callback
    // counts from 0, so e = 0 of 3 prints "1 of 3", and the minimum keeps a call with e = 3 from
    // printing "4 of 3". The carriage return rewrites one line on the error stream, apart from the
    // final report.
    ComposeSequence(rec, first, shift ? static_cast<std::uint16_t>(*shift) : 40, measure, [](int e, int n) {
        std::cerr << "\rcompose: file " << std::min(e + 1, n) << " of " << n << std::flush;
    });
    std::cerr << "\n";
    rec.SaveResultFile(out);
    if (!png.empty()) WriteTomogramPng(BuildTomogramPicture(rec, true, 0, 0, colours), png);
    std::cout << "Composite of " << rec.FileCount << " files, " << rec.MultiWidth << " x " << rec.ResultHeight
              << " at " << rec.ReconstrStep << " mm written to " << out << "\n";
    return 0;
}

int Info(const std::string& file, Args& args) {
    // This command has no options of its own, so anything after the file name is rejected before
    // the file is opened.
    RejectLeftovers("info", args);
    TCombinatDataCell rec;
    rec.CreateAScans();
    LoadRecord(rec, file, false);
    const bool result = ExtensionOf(file) == "rtf";
    std::cout << (result ? "Tomogram result" : "Array combination source") << ": " << file << "\n";
    std::cout << "Step: " << rec.ReconstrStep << " mm\nSlice shift: " << rec.SlideShift << " mm\n";
    // The cast makes the stream print a number. An 8-bit unsigned value would otherwise be written
    // as a character, so that a base length of 65 would appear as "A".
    std::cout << "Wave type: " << int(rec.WaveType) << "\nLongitudinal velocity: " << rec.LongitWaveVelocity
              << " m/s\nTransverse velocity: " << rec.TransvWaveVelocity << " m/s\n";
    std::cout << "Base length: " << int(rec.BaseLength) << "\nSAFT delay: " << rec.SAFTDelay << "\n";
    if (const DepthModel depth = rec.Depth(); depth.Calibrated())
        std::cout << DepthText(kTextDepthFrom) << ": " << DepthOriginText(depth) << " (" << DepthVelocityText(depth)
                  << ", t0 " << DepthTimeZeroText(depth) << ")\n";
    if (result) std::cout << "Weighting: " << CoherenceWeightingName(rec.Weighting) << "\n";
    std::cout << "Size: " << rec.ResultWidth << " columns x " << rec.ResultHeight << " rows\n";
    if (result) {
        if (rec.MultiWidth) std::cout << "Composite width: " << rec.MultiWidth << " columns\n";
        double lo = 0, hi = 0;
        // On empty data min_element and max_element return the end iterator, which must not be
        // dereferenced. Such a file reports its values as 0 to 0.
        if (!rec.ResultData.empty()) {
            lo = *std::min_element(rec.ResultData.begin(), rec.ResultData.end());
            hi = *std::max_element(rec.ResultData.begin(), rec.ResultData.end());
        }
        const auto peak = BrightestPixel(rec.ResultData, rec.ResultWidth);
        std::cout << "Values: " << lo << " to " << hi << "\nBrightest pixel: row " << peak.first << ", column "
                  << peak.second << "\n";
    } else {
        // Starting both at zero gives "0 to 0" for a source without samples, and keeps zero inside
        // the printed range.
        std::int32_t lo = 0, hi = 0;
        for (const auto& a : rec.AScans)
            for (std::int32_t s : a->Samples) {
                lo = std::min(lo, s);
                hi = std::max(hi, s);
            }
        std::cout << "A-scans: " << rec.AScanCount << " of 2048 samples, values " << lo << " to " << hi << "\n";
        if (rec.NotAcquired.any())
            std::cout << "Not acquired: slots " << SlotRangesText(rec.NotAcquired, ", ")
                      << " hold no reading (an incomplete acquisition)\n";
        std::cout << "Reconstruction possible: " << (rec.CanReconstruct() ? "yes" : "no") << "\n";
        // The check runs only on a complete source, because empty slots hold no signals to judge.
        // The velocity command keeps the same rule by requiring completeness first.
        if (rec.IsComplete()) PrintAcquisitionCheck(CheckAcquisition(rec));
    }
    if (rec.ElementsLeftOut.any()) std::cout << "Elements: " << ElementsLeftOutText(rec.ElementsLeftOut) << "\n";
    return 0;
}

int Export(const std::string& file, Args& args) {
    const std::string to = TakeOption(args, "--to");
    const std::string out = TakeOption(args, "-o");
    const std::string library = TakeOption(args, "--library");
    RejectLeftovers("export", args);
    if (out.empty()) return Fail("export: give the target file with -o");
    TCombinatDataCell rec;
    rec.CreateAScans();
    LoadRecord(rec, file);
    const bool result = ExtensionOf(file) == "rtf";
    if (to == "lbv" || to == "lbv-reversed") {
        rec.ExportRawBinary(out, to == "lbv-reversed");
    } else if (to == "segy") {
        // Without --library the program's own library location is used, converted to UTF-8 because
        // the export functions are given the path as a string.
        const std::string lib = library.empty() ? Utf8FromPath(SegyLibraryPath()) : library;
        // A tomogram is exported as an image and a source as its recorded signals, so the same
        // --to segy writes different content depending on the input's extension.
        const SegyExportResult r = result ? rec.ExportImageSegy(out, lib) : rec.ExportSourceSegy(out, lib);
        // These two results mean that the library or its export function could not be found, which
        // the user can cure with another library. Any other result except Written is reported
        // below as a failed write.
        if (r == SegyExportResult::NotLoaded || r == SegyExportResult::ExportMissing)
            return Fail(std::string(SegyLibrary::kNotFoundCaption) + ": " + SegyLibrary::kLoadErrorText);
        if (r != SegyExportResult::Written) return Fail("export: the SEG-Y library could not write " + out);
    } else {
        // A missing --to ends up here too, as an empty text. The format is looked at only after
        // loading, so an unreadable file is reported before a wrong format.
        return Fail("export: --to takes lbv, lbv-reversed or segy for ." + ExtensionOf(file) + " files");
    }
    std::cout << "Written " << out << "\n";
    return 0;
}

int Render(const std::string& file, Args& args) {
    const std::string out = TakeOption(args, "-o");
    const auto size = SizeOption(args, 0, 0);
    // A given size keeps the tomogram's square pixels unless --stretch asks otherwise.
    const bool stretch = TakeFlag(args, "--stretch");
    const TomogramColours colours = GradationOption(args);
    RejectLeftovers("render", args);
    if (out.empty()) return Fail("render: give the picture file with -o IMAGE.png");
    TCombinatDataCell rec;
    rec.CreateAScans();
    LoadRecord(rec, file);
    if (ExtensionOf(file) == "gtf") {
        // A source has no tomogram yet: reconstruct it as a window would.
        ApplyWindowLimits(rec);
        // Render takes no reconstruction options and chooses no area, so the parameters stored in
        // the source, held to the window limits, decide alone. A source that fails here may still
        // work with reconstruct, where they can be changed.
        if (!rec.CanReconstruct()) return Fail("render: the source cannot be reconstructed with its parameters");
        rec.RunReconstruction(kMeasureEnergy);
    }
    WriteTomogramPng(BuildTomogramPicture(rec, false, size.first, size.second, colours, stretch), out);
    std::cout << "Written " << out << "\n";
    return 0;
}

// Constructing these namespace-scope objects enters the commands with their usage texts, which is
// why nothing else here calls Reconstruct or Compose.
const CommandRegistration reconstructCmd(
    {"reconstruct",
     "  calderix-cli reconstruct SOURCE.gtf -o RESULT.rtf [--step MM --width N --height N --shift MM\n"
     "               --wave-type 0|1|2 --base-length N --delay N --measure energy|covariation\n"
     "               --longitudinal-velocity M/S --transverse-velocity M/S\n"
     "               --weighting none|sign-coherence|phase-coherence]\n"
     "               [--png IMAGE.png] [--gradation 0..3] [--threads N]   synthetic-aperture tomogram;\n"
     "               without an area of its own the source gets one under the probe, to the acquired depth",
     &Reconstruct});
const CommandRegistration composeCmd(
    {"compose",
     "  calderix-cli compose FIRST.gtf --file-shift MM -o RESULT.rtf [--png IMAGE.png] [--gradation 0..3]\n"
     "               composite of FIRST.gtf and the numbered files after it",
     &Compose});
// Each handler serves both extensions and tells them apart itself. Info and Export treat whatever
// is not rtf as a source, while Render treats whatever is not gtf as a finished tomogram, so
// registering a further extension means revising those tests as well.
const FileVerbRegistration infoGtf("info", "gtf", &Info);
const FileVerbRegistration infoRtf("info", "rtf", &Info);
const FileVerbRegistration exportGtf("export", "gtf", &Export);
const FileVerbRegistration exportRtf("export", "rtf", &Export);
const FileVerbRegistration renderGtf("render", "gtf", &Render);
const FileVerbRegistration renderRtf("render", "rtf", &Render);
}  // namespace
}  // namespace calderix::cli
