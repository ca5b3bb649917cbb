#pragma once
// The check every array acquisition makes of itself, from the direct wave.
//
// Each of the 630 pair signals carries the wave that runs along the surface
// straight from the transmitting to the receiving element, at a distance the
// probe's geometry fixes (20 to 141 mm). Its arrival is
//     t = t0 + d / v,
// a straight line in the distance d. The check finds where the pairs' first
// breaks lie, then takes the velocity by how well the pairs stack over every
// velocity searched, and fits the direct wave as one wavelet all pairs share
// (core/velocity/DirectWaveModel.h: the wavelet found from the data, its
// attenuation along the path, a ringing fixed in time such as a ring-down
// when the data hold one). Each pair is then picked against its own
// predicted wave and the line fitted robustly (pairs that do not follow it
// weigh nothing), which gives
//   - the velocity v and the time zero t0 with their uncertainties (the
//     largest of the fit's own, of leaving each element out in turn, of a
//     bent curve's slope and of the near and the far pairs' lines apart, so
//     errors an element or an echo shares across many pairs count fully);
//   - every element's coupling: the direct wave's size in its pairs
//     relative to the probe's typical element (pair sizes split into
//     element factors and a falloff with distance), and how well its pairs'
//     arrivals follow the line: good, weak or lost.
// Echoes from below line up for a part of the probe only, or bend: such a
// record is refused, as is one where the first arrivals come at one time in
// every pair with no wave after them.
//
// The physical assumption it rests on: the direct wave travels at the
// velocity of the wave the reconstruction focuses and leaves the
// transmitter at the same time zero as the echoes from inside the block
// (the same pulse through the same contacts). The time zero is where the
// direct wave's largest crest lies at zero distance — the sample a
// reconstruction takes for a reflector's echo. A block whose surface wave
// runs at another speed than the body wave (a surface layer, a Rayleigh wave
// on a shear-wave probe) breaks the assumption; the focus sweep, which needs
// no direct wave, is the check against it.
//
// A record with no such wave (the probe held off the surface by a layer,
// signals gated past it, a scene of echoes only) is refused as "no direct
// wave" with the reason; the caller falls back to the focus sweep.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/tomography/ElementUse.h"
#include "core/velocity/VelocityEstimate.h"

namespace calderix {

class TCombinatDataCell;

enum class ElementHealth : std::uint8_t { Good, Weak, Lost, Unknown };

// "good", "weak", "lost", "not judged".
const char* ElementHealthText(ElementHealth h);

struct ElementCheck {
    ElementHealth health = ElementHealth::Unknown;
    double coupling = 0;  // direct-wave amplitude of its pairs / that of the typical element
    double residual = 0;  // µs: rms of its pairs' arrival residuals (pairs with a good partner)
    int pairsFound = 0;   // of its 35 pairs, those whose direct wave follows the wavelet
};

inline constexpr const char* kNoDirectWaveText = "no direct wave";

struct AcquisitionCheck {
    bool directWave = false;  // a direct wave was found and fitted
    // Method DirectWave: the velocity and time zero, or the refusal (which
    // starts with kNoDirectWaveText when there is no direct wave).
    VelocityEstimate estimate;
    std::array<ElementCheck, kArrayElements> elements{};
    int pairsUsed = 0;         // pairs the line rests on
    double periodUs = 0;       // the carrier period found in the signals
    ElementSet Lost() const;
    ElementSet Weak() const;
};

struct AcquisitionCheckOptions {
    double minVelocity = 1000, maxVelocity = 9000;  // m/s searched
    double maxTimeZero = 150;                       // µs searched
};

// The check of a complete record; the record is not changed. An incomplete
// record is refused ("the acquisition is not complete …").
AcquisitionCheck CheckAcquisition(const TCombinatDataCell& rec, const AcquisitionCheckOptions& options = {});

// One line for a status bar or the command line:
// "direct wave: 3998 m/s ± 9, time zero 17.1 µs ± 0.3; elements: 34 good, 1 weak (8), 1 lost (14)"
// or "no direct wave: …".
std::string AcquisitionCheckLine(const AcquisitionCheck& c);

}  // namespace calderix

namespace calderix {

// The 6 × 6 grid of element health as text, one line per row of the probe
// (v from −50 to 50 mm), elements along u across: "  1 good    7 good  …",
// with the coupling in per cent after weak and lost elements.
std::vector<std::string> ElementGridLines(const AcquisitionCheck& c);

}  // namespace calderix
