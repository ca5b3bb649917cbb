// calderix-cli velocity: the velocity and time zero of a record from its own
// signals (a diffraction curve in a band, the focus of an array acquisition,
// or a known thickness), optionally applied and written to a new file.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <optional>
#include <sstream>

#include "cli/Command.h"
#include "core/ascan/SingleAScanDataCell.h"
#include "core/band/BandDataCell.h"
#include "core/common/StrictInt.h"
#include "core/config/DepthCompanion.h"
#include "core/config/RecordFileCode.h"
#include "core/tomography/CombinatDataCell.h"
#include "core/velocity/AcquisitionCheck.h"
#include "core/velocity/ApplyVelocity.h"
#include "core/velocity/DiffractionFit.h"
#include "core/velocity/FocusSweep.h"
#include "core/velocity/ThicknessVelocity.h"

namespace calderix::cli {
namespace {

// Shown in the command help and also printed in full when velocity is called without a file.
const char* const kUsage =
    "  calderix-cli velocity FILE [--record K] (--at ASCAN,SAMPLE | --focus | --thickness MM [--ascan N])\n"
    "               [--apply -o OUT]\n"
    "      velocity and time zero from the record's signals: --at fits the diffraction curve through\n"
    "      A-scan ASCAN (from 1), sample SAMPLE (µs) of a band; an array acquisition (.gtf) is checked\n"
    "      by its direct wave (with each element's contact), and where it has none by the focus of its\n"
    "      echoes, which --focus asks for alone; --thickness takes the back-wall\n"
    "      echo of an A-scan (.dtf, or A-scan N of a band) for MM millimetres. --apply writes the record\n"
    "      with the estimate to OUT; samples never change. The last line is the estimate\n"
    "      (± two standard uncertainties).";

std::optional<double> Real(const std::string& text) {
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an old ERANGE from
    // an earlier call would make a good number look bad.
    errno = 0;
    const double v = std::strtod(text.c_str(), &end);
    // The whole text has to be consumed: "12.5mm" stops at the m and is refused instead of being
    // read as 12.5. An empty text is tested separately, because there the end pointer equals the
    // end of the string.
    if (text.empty() || end != text.c_str() + text.size() || errno == ERANGE) return std::nullopt;
    return v;
}

// Turns a loader's code into an exit code. Callers go on only when it is 0, and otherwise return
// it at once, the message having been printed by Fail.
int LoadCode(int code, const std::string& file, int k) {
    switch (code) {
        case kRecordOk: return 0;
        case kRecordMissing: return Fail(file + ": there is no record " + std::to_string(k));
        default: return Fail(file + ": cannot read record " + std::to_string(k) + " (code " + std::to_string(code) + ")");
    }
}

void PrintDetails(const VelocityEstimate& e) {
    // Fixed notation and the last precision set stay on std::cout after this function returns, so
    // each branch sets its own precision before the first real number it prints.
    std::cout << std::fixed;
    if (e.method == VelocityMethod::DiffractionCurve) {
        std::cout << "picks (A-scan: µs):";
        // Picks hold A-scan indices from 0 and are printed from 1, so index 11 appears as 12, the
        // number that --at would take.
        for (const auto& p : e.picks) std::cout << " " << p.ascan + 1 << ":" << std::setprecision(1) << p.time;
        std::cout << "\n"
                  << "curve: apex at " << std::setprecision(1) << e.curve.x0 << " mm, " << e.curve.z0
                  << " mm deep, offset " << e.curve.t0 << " µs, residual " << std::setprecision(2) << e.residualRms
                  << " µs\n";
    } else if (e.method == VelocityMethod::DirectWave) {
        std::cout << "direct wave: residual " << std::setprecision(2) << e.residualRms << " µs\n";
    } else if (e.method == VelocityMethod::Focus) {
        // The two lists are read in parallel: best[i] is the sharpness that belongs to
        // velocities[i].
        const auto best = e.focus.BestPerVelocity();
        std::cout << "sharpness by velocity (m/s: best over the SAFT delays):";
        for (std::size_t i = 0; i < best.size(); ++i)
            std::cout << " " << std::setprecision(0) << e.focus.velocities[i] << ":" << std::setprecision(3) << best[i];
        std::cout << "\n";
    } else {
        // This branch takes every method not named above, so a new method needs a branch of its
        // own or it would be printed as a thickness measurement.
        std::cout << "back-wall echo at " << std::setprecision(1) << e.echoTime << " µs, thickness " << e.thicknessMm
                  << " mm\n";
    }
    if (!e.note.empty()) std::cout << e.note << "\n";
}

VelocityEstimate FocusWithProgress(const TCombinatDataCell& rec) {
    FocusOptions o;
    // Progress goes to the error stream and rewrites one line, so it stays out of redirected
    // results. The newline after the search ends that line.
    o.progress = [](int done, int total) { std::cerr << "\rfocus: " << done << " of " << total << std::flush; };
    VelocityEstimate e = FindVelocityByFocus(rec, o);
    std::cerr << "\n";
    return e;
}

int Velocity(const Args& all) {
    Args args = all;
    // Searching backwards from position 0 can match only at the start, so this tests whether the
    // first argument begins with two dashes, meaning an option stands where the file should be.
    if (args.empty() || args.front().rfind("--", 0) == 0) return Fail("velocity: no file given\n" + std::string(kUsage));
    const std::string file = args.front();
    args.erase(args.begin());
    const std::string recordText = TakeOption(args, "--record", "1");
    const std::string at = TakeOption(args, "--at");
    const bool focus = TakeFlag(args, "--focus");
    const std::string thicknessText = TakeOption(args, "--thickness");
    const std::string ascanText = TakeOption(args, "--ascan");
    const bool apply = TakeFlag(args, "--apply");
    const std::string out = TakeOption(args, "-o");
    if (!args.empty()) return Fail("velocity: unexpected argument '" + args.front() + "'");
    const int methods = (at.empty() ? 0 : 1) + (focus ? 1 : 0) + (thicknessText.empty() ? 0 : 1);
    const bool array = ExtensionOf(file) == "gtf";
    // No method at all is allowed only for an array acquisition, which then goes through the
    // direct-wave check. For the other kinds exactly one is set from here on. --ascan is not
    // counted, as it only narrows down --thickness.
    if (methods > 1 || (methods == 0 && !array))
        return Fail("velocity: give exactly one of --at ASCAN,SAMPLE, --focus or --thickness MM");
    // True when just one of the two is given: --apply without a target has nowhere to write, and a
    // target without --apply would stay unwritten.
    if (apply != !out.empty()) return Fail("velocity: --apply and -o OUT go together");
    const auto k = ParseStrictInt(recordText);
    if (!k || *k < 1 || *k > 255) return Fail("--record: a record number from 1 to 255 is expected");
    const int record = static_cast<int>(*k);
    const std::string ext = ExtensionOf(file);
    if (apply && ExtensionOf(out) != ext) return Fail("velocity: -o must name a ." + ext + " file like the input");

    std::optional<double> thickness;
    if (!thicknessText.empty()) {
        thickness = Real(thicknessText);
        if (!thickness) return Fail("--thickness takes a number of millimetres, not '" + thicknessText + "'");
    }
    std::optional<long long> ascanNumber;
    if (!ascanText.empty()) {
        // Only the lower limit can be checked here; the upper one depends on the band, which is
        // not loaded yet.
        const auto n = ParseStrictInt(ascanText);
        if (!n || *n < 1) return Fail("--ascan takes an A-scan number from 1, not '" + ascanText + "'");
        ascanNumber = *n;
    }

    VelocityEstimate e;
    VelocityValues before, after;
    // The lambda captures by reference, so it prints what e, before and after hold when it is
    // called. Each branch must therefore fill them, and save the file, before it returns report().
    auto report = [&]() {
        // A refused diffraction fit still prints its picks, so the user can see which points it
        // followed before the reason for the refusal.
        if (e.ok || !e.picks.empty()) PrintDetails(e);
        if (!e.ok) return Fail("velocity: " + e.refusal);
        if (apply) {
            std::cout << "applied: velocity " << before.velocity << " -> " << after.velocity << " m/s, ";
            if (ext == "gtf") {
                std::cout << "SAFT delay " << before.timeZero << " -> " << after.timeZero << " µs";
            } else {
                // The probe delay is the instrument's setting and stays; the time
                // zero is the record's depth model, kept in its companion file.
                const auto zero = [](const VelocityValues& v) {
                    // A record without a depth model and one whose time zero is 0 both read
                    // "none".
                    if (!v.depth || v.depth->timeZero == 0) return std::string("none");
                    std::ostringstream t;
                    t << std::fixed << std::setprecision(1) << v.depth->timeZero << " µs";
                    return t.str();
                };
                std::cout << "time zero " << zero(before) << " -> " << zero(after) << " (in "
                          << DepthCompanionPath(out) << ")";
            }
            std::cout << "; written to " << out << "\n";
        }
        // The velocity line has to stay last, because the usage text promises the estimate there.
        std::cout << TimeZeroLine(e) << "\n" << VelocityLine(e) << "\n";
        return 0;
    };

    if (ext == "gtf") {
        if (!at.empty() || thickness) return Fail("velocity: an array acquisition takes --focus");
        TCombinatDataCell rec;
        if (const int code = rec.LoadSourceFile(file); code != 0)
            return Fail(file + ": the configuration block cannot be read (code " + std::to_string(code) + ")");
        RequireCompleteSource(rec, file);
        if (focus) {
            e = FocusWithProgress(rec);
        } else {
            const AcquisitionCheck check = CheckAcquisition(rec);
            PrintAcquisitionCheck(check);
            e = check.estimate;
            // Only a refusal for lack of a direct wave leads to the focus sweep; a refusal for
            // another reason is reported as it stands. The test compares just the beginning, so
            // the refusal may carry further details after that text.
            if (!check.directWave && check.estimate.refusal.rfind(kNoDirectWaveText, 0) == 0) {
                std::cout << "falling back to the focus sweep\n";
                e = FocusWithProgress(rec);
            }
        }
        if (e.ok && apply) {
            // ApplyEstimate stores the old values in before and changes the loaded record, so the
            // new values are read afterwards. The file is written last, and an error returns
            // first, so a failed change leaves no output file. The band and A-scan branches keep
            // the same order.
            const std::string error = ApplyEstimate(rec, e, &before);
            if (!error.empty()) return Fail("velocity: " + error);
            after = CurrentValues(rec);
            rec.SaveSourceFile(out);
        }
        return report();
    }
    // Past this point the method is either --at or --thickness. Once --at is dealt with, thickness
    // is sure to hold a value and can be dereferenced.
    if (focus) return Fail("velocity: --focus needs an array acquisition (.gtf)");
    if (ext == "btf") {
        TBandDataCell band;
        if (int rc = LoadCode(band.LoadFileRecord(file, static_cast<std::uint8_t>(record)), file, record)) return rc;
        if (!band.Config || band.AScans.empty()) return Fail(file + ": band " + std::to_string(record) + " has no A-scans");
        if (!at.empty()) {
            const auto comma = at.find(',');
            const auto a = comma == std::string::npos ? std::nullopt : ParseStrictInt(at.substr(0, comma));
            const auto s = comma == std::string::npos ? std::nullopt : Real(at.substr(comma + 1));
            // Written as !(*s >= 0) so that a NaN, which Real accepts, is refused too: every
            // comparison with it is false, and *s < 0 would let it pass.
            if (!a || !s || *a < 1 || *a > band.AScanCount || !(*s >= 0) || *s >= band.SamplesPerAScan)
                return Fail("--at takes ASCAN,SAMPLE within the band (A-scans 1 to " + std::to_string(band.AScanCount) +
                            ", samples 0 to " + std::to_string(band.SamplesPerAScan - 1) + "), not '" + at + "'");
            // The user counts A-scans from 1 and the fit from 0: --at 12,30.5 passes index 11 and
            // sample 30.5.
            e = FitDiffractionCurve(band, static_cast<int>(*a - 1), *s);
        } else {
            // The band's current A-scan is stored from 0, so 1 is added to match the user's
            // counting. The range test below covers both sources, so a stored position outside the
            // band is refused before it is used as an index.
            const long long n = ascanNumber.value_or(band.Config->BAND_CURRENT_ASCAN + 1);
            if (n < 1 || n > band.AScanCount)
                return Fail("--ascan: the band has A-scans 1 to " + std::to_string(band.AScanCount));
            e = VelocityFromThickness(band.AScans[static_cast<std::size_t>(n - 1)], *thickness);
        }
        if (e.ok && apply) {
            const std::string error = ApplyEstimate(*band.Config, e, &before);
            if (!error.empty()) return Fail("velocity: " + error);
            after = CurrentValues(*band.Config);
            band.SaveToFile(out);
        }
        return report();
    }
    if (ext == "dtf") {
        if (!at.empty()) return Fail("velocity: --at needs a band (.btf)");
        if (ascanNumber) return Fail("velocity: --ascan chooses an A-scan of a band; use --record for a .dtf file");
        TSingleAScanDataCell a;
        if (int rc = LoadCode(a.LoadFileRecord(file, static_cast<std::uint8_t>(record)), file, record)) return rc;
        // The estimate needs both the configuration and at least one sample, so a record lacking
        // either is refused before a.Config is dereferenced further down.
        if (!a.Config || a.SampleCount == 0) return Fail(file + ": record " + std::to_string(record) + " has no samples");
        e = VelocityFromThickness(a, *thickness);
        if (e.ok && apply) {
            const std::string error = ApplyEstimate(*a.Config, e, &before);
            if (!error.empty()) return Fail("velocity: " + error);
            after = CurrentValues(*a.Config);
            a.SaveToFile(out);
        }
        return report();
    }
    return Fail("velocity: " + file + " is not a band (.btf), an A-scan (.dtf) or an array acquisition (.gtf)");
}

const CommandRegistration velocityCmd({"velocity", kUsage, &Velocity});

}  // namespace
}  // namespace calderix::cli
