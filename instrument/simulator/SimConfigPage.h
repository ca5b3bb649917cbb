/*
 * Turns instrument settings into 256-byte configuration pages and reads back the few that signal
 * generation needs. A SimConfig starts with defaults, the caller changes fields, SetSweep derives
 * the display fields from velocity and sweep index, and Pack writes the bytes. PageFacts::From
 * goes the other way and replaces some zero fields with usable values. Both use literal offsets,
 * so a field moved in Pack must move in From too.
 */
#pragma once
// The instrument's own view of a configuration page: the fields the simulator
// sets when it builds its demo configurations, written at their page offsets.
// Everything not set keeps the instrument's factory value.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace tarnwire {

using Page = std::array<std::uint8_t, 256>;

struct SimConfig {
    std::uint8_t number = 0;
    std::uint16_t index = 0;
    std::string name = "Factory";
    std::uint16_t mapRows = 13, mapCols = 15, mapVStep = 150, mapHStep = 110;
    std::uint16_t bandLast = 199, bandCurrent = 28, bandStep = 30;
    std::int16_t strob1Begin = 50, strob2Begin = 40, strob1End = 130, strob2End = 80;
    std::uint8_t strob1Y = 60, strob2Y = 50;
    std::uint8_t scaleDimension = 1;
    std::uint16_t pixelLength = 1024;
    std::uint8_t signalType = 0, screenType = 65;
    std::uint8_t sweepIndex = 1, divisionIndex = 5;
    double dotsPerCell = 24.615;
    std::array<std::uint8_t, 32> tgvGain{};
    std::array<std::uint16_t, 32> tgvPos{};
    std::uint8_t tgvEnabled = 0, tgvActive = 2;
    std::uint16_t tgvCursor = 100;
    std::uint8_t refreshFreq = 5;
    std::uint8_t freqIndex = 8;
    std::int16_t probeDelay = 20;
    std::uint8_t probeType = 0, voltageIndex = 1;
    double periods = 2.0;
    std::uint8_t filterBand = 1, att2 = 40, att1 = 15, averaging = 0, barker = 0;
    std::uint16_t velocity = 3250;

    SimConfig() {
        tgvGain.fill(28);
        tgvGain[0] = 0;
        tgvGain[1] = 30;
        for (int i = 0; i < 32; ++i) tgvPos[i] = std::uint16_t(64 * i);
        // The first two points replace the fill, in step with tgvActive = 2. Later entries keep
        // gain 28 at 64 * i, so entry 2 sits at 128, below entry 1.
        tgvPos[0] = 0;
        tgvPos[1] = 1600;
    }

    // Sweep, scale division and samples per A-scan for a sweep index, as the
    // instrument sets them when the sweep is changed.
    void SetSweep(int m) {
        // Set velocity before the call, because depth is computed from it. m must be 0 to 7 to
        // stay inside num and den.
        static const int num[8] = {25, 50, 100, 150, 200, 250, 400, 500};
        static const int den[8] = {25, 35, 40, 40, 40, 40, 40, 40};
        static const int division[12] = {2, 5, 10, 20, 50, 100, 200, 250, 500, 1000, 2000, 4000};
        sweepIndex = std::uint8_t(m);
        const double k = num[m] * 317.0 / den[m];
        const double depth = velocity * k / 2000.0;
        int i = 11;
        double d = 100;
        // Walks down from the coarsest division until a cell is at most 40 dots wide. With
        // velocity 4000 and m = 4, depth is 3170: 500 gives 50.2 dots, 250 gives 25.1, so 250 is
        // taken.
        while (d > 40 && i >= 0) {
            d = division[i] * 318.0 / depth;
            --i;
        }
        // Undoes the last decrement, so i names the division just tested. If none fits, i goes
        // from -1 back to 0.
        ++i;
        dotsPerCell = 317.0 / (depth / division[i]);
        divisionIndex = std::uint8_t(i);
        // For m = 4 this is 200 * 320 / 40 = 1600 samples.
        pixelLength = std::uint16_t(std::lround(num[m] * 320.0 / den[m]));
    }

    void Pack(Page& p) const {
        // Bytes that get no value below stay 0.
        p.fill(0);
        // Low byte first. Negative values keep their two's complement bits, which From restores
        // for the delay through int16_t.
        auto put16 = [&](int at, int v) {
            p[at] = std::uint8_t(v);
            p[at + 1] = std::uint8_t(unsigned(v) >> 8);
        };
        p[0] = number;
        put16(1, index);
        // Exactly 22 characters: longer names are cut, shorter ones padded with spaces.
        for (int i = 0; i < 22; ++i) p[5 + i] = i < int(name.size()) ? std::uint8_t(name[i]) : ' ';
        p[27] = '/';
        put16(37, mapRows);
        put16(39, mapCols);
        put16(41, mapVStep);
        put16(43, mapHStep);
        put16(51, bandLast);
        put16(53, bandCurrent);
        put16(55, bandStep);
        p[57] = 1;  // auto end
        p[58] = 2;  // element width index
        put16(61, strob1Begin);
        put16(63, strob2Begin);
        put16(65, strob1End);
        put16(67, strob2End);
        p[69] = strob1Y;
        p[70] = strob2Y;
        put16(71, 100);
        put16(73, 200);
        put16(75, 1);
        put16(77, 1);
        p[82] = 1;  // gate 1 on
        p[84] = scaleDimension;
        put16(86, pixelLength);
        p[93] = signalType;
        p[94] = screenType;
        p[95] = screenType;
        p[98] = sweepIndex;
        p[101] = divisionIndex;
        put16(102, int(std::nearbyint(dotsPerCell * 100)));
        put16(104, int(std::nearbyint(dotsPerCell * 100)));
        // Three bytes per point, gain then position, filling bytes 106 to 201.
        for (int i = 0; i < 32; ++i) {
            p[106 + 3 * i] = tgvGain[i];
            put16(107 + 3 * i, tgvPos[i]);
        }
        p[202] = tgvEnabled;
        put16(203, tgvCursor);
        p[205] = tgvActive;
        p[210] = 1;  // auto shut-down
        p[211] = refreshFreq;
        p[213] = freqIndex;
        put16(214, probeDelay);
        // Stored inverted: type 0 becomes 1 and any other type becomes 0.
        p[216] = probeType == 0 ? 1 : 0;
        p[217] = voltageIndex;
        // Kept in half periods, so 2.5 is stored as 5.
        p[218] = std::uint8_t(std::nearbyint(periods * 2));
        p[219] = filterBand;
        p[220] = att2;
        p[221] = att1;
        p[222] = averaging;
        p[223] = barker;
        put16(224, velocity);
    }
};

// What the signal generator needs from a stored page.
struct PageFacts {
    int pixelLength, averaging, freqKHz, velocity, bandLast, mapRows, mapCols, bandStep, mapHStep, mapVStep;
    double periods;
    int probeDelay;

    static PageFacts From(const Page& p) {
        static const int freq[16] = {15, 20, 25, 30, 35, 40, 45, 50, 55, 60, 70, 85, 100, 125, 170, 250};
        auto g16 = [&](int at) { return int(p[at] | p[at + 1] << 8); };
        PageFacts f{};
        f.pixelLength = g16(86);
        // Limits and masks keep odd bytes usable: averaging stops at 4, and the mask keeps the
        // frequency index within the 16 entries.
        f.averaging = p[222] > 4 ? 4 : p[222];
        f.freqKHz = freq[p[213] & 15];
        f.velocity = g16(224) ? g16(224) : 3250;
        f.bandLast = g16(51);
        f.mapRows = g16(37);
        f.mapCols = g16(39);
        f.bandStep = g16(55) ? g16(55) : 10;
        f.mapHStep = g16(43) ? g16(43) : 10;
        f.mapVStep = g16(41) ? g16(41) : 10;
        f.periods = p[218] / 2.0 > 0 ? p[218] / 2.0 : 2.0;
        f.probeDelay = std::int16_t(g16(214));
        return f;
    }
};

// Samples take two bytes each in 256-byte pages: 1600 samples give 12 full pages plus 1, so 13.
inline int PagesPerAScan(int samples) { return (2 * samples) / 256 + (samples % 256 != 0 ? 1 : 0); }

}  // namespace tarnwire
