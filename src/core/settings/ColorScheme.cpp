/*
 * Keeps the drawing colours and fonts, converts them to and from a text file, and builds the
 * 256-entry gradation palette. Reading goes strictly by line position through SchemeReader, so
 * ToText and LoadFromFile must list the same lines in the same order. The free functions at the
 * end pick which file to read, the working folder's before the user's, and fall back to
 * SetDefaults when there is none or it cannot be loaded. BuildGradation uses the scheme's current
 * mode and touches no file.
 */
#include "core/settings/ColorScheme.h"

#include <climits>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "core/common/DisplayList.h"
#include "core/common/Environment.h"
#include "core/common/Errors.h"
#include "core/common/Rounding.h"
#include "core/common/StrictInt.h"
#include "core/common/TextFile.h"

namespace calderix {

namespace {

constexpr const char* kDefaultFont = "MS Sans Serif";

void Line(std::string& out, std::string_view text) {
    out.append(text);
    out.append("\r\n");
}
void KeyValue(std::string& out, std::string_view key, std::int64_t v) {
    out.append(key);
    AppendInt(out, v);
    out.append("\r\n");
}
void KeyText(std::string& out, std::string_view key, std::string_view v) {
    out.append(key);
    Line(out, v);
}

// Positional reader of the scheme file.
class SchemeReader {
public:
    explicit SchemeReader(const std::string& path) : in_(path) {}
    // Running out of lines is an error here, which is how a truncated file, or a degree count
    // larger than the file, ends the load.
    std::string_view Next() {
        std::string_view l;
        if (!in_.Next(l))
            throw FileError(in_.FileName(), "Unexpected end of file after line " + std::to_string(in_.LineNumber()));
        return l;
    }
    // Takes the next line's value and passes the file name and line number along, so a bad value
    // can be reported with its place.
    std::int64_t Int(std::int64_t min, std::int64_t max) {
        std::string_view l = Next();
        return StrToIntInRange(ValueOfLine(l), in_.FileName(), in_.LineNumber(), min, max);
    }
    // A colour is 32 bits, stored signed or unsigned.
    TColor Color() { return static_cast<TColor>(static_cast<std::uint32_t>(Int(INT32_MIN, UINT32_MAX))); }
    std::uint8_t Byte() { return static_cast<std::uint8_t>(Int(0, 255)); }
    // Negative: pixel height, positive: points; beyond any real font is damage.
    std::int32_t FontSize() { return static_cast<std::int32_t>(Int(-kMaxLabelFontSize, kMaxLabelFontSize)); }
    std::string Text() { return std::string(ValueOfLine(Next())); }
    std::int64_t LineNumber() const { return in_.LineNumber(); }
    const std::string& FileName() const { return in_.FileName(); }

private:
    TextLineReader in_;
};

// Reads `count` edge lines, keeping only the first two values.
void ReadEdges(SchemeReader& r, std::int64_t count, std::array<TColor, 2>& edges) {
    // All `count` lines are consumed even though two are kept; otherwise the fields after them
    // would be read from the wrong lines.
    for (std::int64_t i = 0; i < count; ++i) {
        TColor c = r.Color();
        if (i < 2) edges[static_cast<std::size_t>(i)] = c;
    }
}

// Red is the lowest byte, then green, then blue; bits above 24 are ignored.
std::int32_t R(TColor c) { return c & 255; }
std::int32_t G(TColor c) { return (c >> 8) & 255; }
std::int32_t B(TColor c) { return (c >> 16) & 255; }

// Entries strictly between anchors a < b, channel by channel.
void Interpolate(TGradation& p, int a, int b) {
    // Equal anchors have nothing between them, and the division by span below would be by zero.
    if (b <= a) return;
    const double span = b - a;
    const double sR = (R(p[b]) - R(p[a])) / span;
    const double sG = (G(p[b]) - G(p[a])) / span;
    const double sB = (B(p[b]) - B(p[a])) / span;
    // Each entry is computed from anchor a, not from its neighbour, so rounding does not add up.
    // From white at 0 to black at 5 the slope is -51 per channel; entry 2 gets -102 and becomes
    // 153, 153, 153.
    for (int i = a + 1; i < b; ++i) {
        const double k = i - a;
        const auto dr = static_cast<std::int32_t>(RoundProduct(k, sR));
        const auto dg = static_cast<std::int32_t>(RoundProduct(k, sG));
        const auto db = static_cast<std::int32_t>(RoundProduct(k, sB));
        // The deltas may be negative, so they are added as whole numbers rather than combined as
        // bits; the sum is right because each channel ends between its two anchor values.
        p[i] = p[a] + dr + dg * 256 + db * 65536;
    }
}

void FillOutside(TGradation& p, int lower, int upper) {
    // Extends the end colours to the palette's limits, so both anchors must be set before the
    // call. With markers 50 and 200, entries 200 to 255 take the upper colour and 0 to 50 the
    // lower one.
    for (int i = upper; i <= 255; ++i) p[i] = p[upper];
    for (int i = 0; i <= lower; ++i) p[i] = p[lower];
}

}  // namespace

void TColorScheme::SetDefaults() {
    BScanBackground = kColorWhite;
    BScanKursor = kColorBlack;
    BScanDimensionBackground = kColorSilver;
    BScanDimensionText = kColorBlack;
    BScanColorEdge = {kColorWhite, kColorBlack};
    BScanGrid = kColorSilver;
    BScanColorGradator = 0;
    BScanGridFontName = kDefaultFont;
    BScanGridFontSize = -11;

    CScanBackground = kColorWhite;
    CScanKursor = kColorBlack;
    CScanDimensionBackground = kColorSilver;
    CScanDimensionText = kColorBlack;
    CScanColorGradator = 0;
    CScanColorEdge = {kColorWhite, kColorBlack};
    CScanLowerColor = kColorWhite;
    CScanUpperColor = kColorWhite;
    CScanColorMode = 3;
    CScanGrid = kColorRed;
    CScanGridFontName = kDefaultFont;
    CScanGridFontSize = -11;

    AScanBackground = kColorBlack;
    AScanKursor1 = kColorBlue;
    AScanKursor2 = kColorGreen;
    AScanStrobe1 = kColorTeal;
    AScanStrobe2 = kColorYellow;
    AScanDimensionBackground = kColorSilver;
    AScanDimensionText = kColorBlack;
    AScanLine = kColorLime;
    AScanGrid = kColorSilver;
    AScanGridFontName = kDefaultFont;
    AScanGridFontSize = -11;
}

// The line order is the file format: the loader does not compare the keys, so a line moved or
// added here must be moved or added in LoadFromFile too.
std::string TColorScheme::ToText() const {
    std::string o;
    Line(o, "COLOR CONFIGURATION SCHEME");
    Line(o, "VERSION 0.9");
    // The loader uses this count twice over: for the MAGNITUDE lines to skip and for the COLOR
    // EDGE lines in both the B-scan and C-scan sections. It must match the number written of each.
    KeyValue(o, "MAGNITUDE DEGREES:", 2);
    KeyValue(o, "MAGNITUDE 0:", 0);
    KeyValue(o, "MAGNITUDE 1:", 255);
    Line(o, "--B-Scan color profile--");
    KeyValue(o, "BSCAN BACKGROUND:", BScanBackground);
    KeyValue(o, "BSCAN KURSOR:", BScanKursor);
    KeyValue(o, "BSCAN DIMENSION BACKGROUND:", BScanDimensionBackground);
    KeyValue(o, "BSCAN DIMENSION TEXT:", BScanDimensionText);
    KeyValue(o, "BSCAN COLOR GRADATOR:", BScanColorGradator);
    KeyValue(o, "BSCAN COLOR EDGE 0:", BScanColorEdge[0]);
    KeyValue(o, "BSCAN COLOR EDGE 1:", BScanColorEdge[1]);
    KeyValue(o, "BSCAN GRID:", BScanGrid);
    KeyText(o, "BSCAN GRID FONT NAME:", BScanGridFontName);
    KeyValue(o, "BSCAN GRID FONT SIZE:", BScanGridFontSize);
    Line(o, "--C-Scan color profile--");
    KeyValue(o, "CSCAN BACKGROUND:", CScanBackground);
    KeyValue(o, "CSCAN KURSOR:", CScanKursor);
    KeyValue(o, "CSCAN DIMENSION BACKGROUND:", CScanDimensionBackground);
    KeyValue(o, "CSCAN DIMENSION TEXT:", CScanDimensionText);
    KeyValue(o, "CSCAN COLOR GRADATOR:", CScanColorGradator);
    KeyValue(o, "CSCAN COLOR EDGE 0:", CScanColorEdge[0]);
    KeyValue(o, "CSCAN COLOR EDGE 1:", CScanColorEdge[1]);
    KeyValue(o, "CSCAN GRID:", CScanGrid);
    KeyValue(o, "CSCAN LOWER COLOR:", CScanLowerColor);
    KeyValue(o, "CSCAN UPPER COLOR:", CScanUpperColor);
    KeyValue(o, "CSCAN COLOR MODE:", CScanColorMode);
    KeyText(o, "CSCAN GRID FONT NAME:", CScanGridFontName);
    KeyValue(o, "CSCAN GRID FONT SIZE:", CScanGridFontSize);
    Line(o, "--A-Scan color profile--");
    KeyValue(o, "ASCAN BACKGROUND:", AScanBackground);
    KeyValue(o, "ASCAN KURSOR1:", AScanKursor1);
    KeyValue(o, "ASCAN KURSOR2:", AScanKursor2);
    KeyValue(o, "ASCAN STROBE1:", AScanStrobe1);
    KeyValue(o, "ASCAN STROBE2:", AScanStrobe2);
    KeyValue(o, "ASCAN DIMENSION BACKGROUND:", AScanDimensionBackground);
    KeyValue(o, "ASCAN DIMENSION TEXT:", AScanDimensionText);
    KeyValue(o, "ASCAN LINE:", AScanLine);
    KeyValue(o, "ASCAN GRID:", AScanGrid);
    KeyText(o, "ASCAN GRID FONT NAME:", AScanGridFontName);
    KeyValue(o, "ASCAN GRID FONT SIZE:", AScanGridFontSize);
    return o;
}

void TColorScheme::SaveToFile(const std::string& path) const { WriteFileAtomically(path, ToText()); }

// Fills a copy and moves it over the object at the end, so an exception from any line leaves the
// scheme as it was.
void TColorScheme::LoadFromFile(const std::string& path) {
    SchemeReader r(path);
    TColorScheme s = *this;  // filled completely before anything is applied
    r.Next();
    r.Next();
    const std::int64_t degrees = r.Int(0, INT64_MAX);  // the lines run out long before a huge count
    for (std::int64_t i = 0; i < degrees; ++i) r.Next();
    r.Next();  // B-scan section line
    s.BScanBackground = r.Color();
    s.BScanKursor = r.Color();
    s.BScanDimensionBackground = r.Color();
    s.BScanDimensionText = r.Color();
    // Any byte is accepted; BuildGradation ignores modes above 4.
    s.BScanColorGradator = r.Byte();
    // With fewer than two degrees in the file, the edges not read keep the values copied from the
    // current scheme.
    ReadEdges(r, degrees, s.BScanColorEdge);
    s.BScanGrid = r.Color();
    s.BScanGridFontName = r.Text();
    s.BScanGridFontSize = r.FontSize();
    r.Next();  // C-scan section line
    s.CScanBackground = r.Color();
    s.CScanKursor = r.Color();
    s.CScanDimensionBackground = r.Color();
    s.CScanDimensionText = r.Color();
    s.CScanColorGradator = r.Byte();
    ReadEdges(r, degrees, s.CScanColorEdge);
    // In the file the grid colour comes before the lower and upper colours, unlike the member
    // order in the class.
    s.CScanGrid = r.Color();
    s.CScanLowerColor = r.Color();
    s.CScanUpperColor = r.Color();
    s.CScanColorMode = r.Byte();
    s.CScanGridFontName = r.Text();
    s.CScanGridFontSize = r.FontSize();
    r.Next();  // A-scan section line
    s.AScanBackground = r.Color();
    s.AScanKursor1 = r.Color();
    s.AScanKursor2 = r.Color();
    s.AScanStrobe1 = r.Color();
    s.AScanStrobe2 = r.Color();
    s.AScanDimensionBackground = r.Color();
    s.AScanDimensionText = r.Color();
    s.AScanLine = r.Color();
    s.AScanGrid = r.Color();
    s.AScanGridFontName = r.Text();
    s.AScanGridFontSize = r.FontSize();
    *this = std::move(s);
}

// Selects by the B-scan mode alone; CScanColorGradator is not consulted. The palette is changed in
// place, and some modes write no entry or just a few, so the caller should pass one that already
// holds usable colours.
void TColorScheme::BuildGradation(std::uint8_t lowerIn, std::uint8_t upperIn, TGradation& p) const {
    const int lower = lowerIn, upper = upperIn;
    switch (BScanColorGradator) {
        case 0:
            if (upper <= lower) return;
            p[lower] = kColorWhite;
            p[upper] = kColorBlack;
            FillOutside(p, lower, upper);
            Interpolate(p, lower, upper);
            return;
        case 1:
            if (upper <= lower) return;
            p[upper] = kColorWhite;
            p[lower] = kColorBlack;
            FillOutside(p, lower, upper);
            Interpolate(p, lower, upper);
            return;
        case 2: {
            // Three segments need four distinct anchors. At the smallest distance, 10 to 13, m1 is
            // 11 and m2 is 12; for 0 to 255 they are 85 and 170.
            if (upper - lower < 3) return;
            const int m1 = lower + (upper - lower) / 3;
            const int m2 = lower + (2 * (upper - lower)) / 3;
            p[lower] = 15601937;
            p[m1] = 2289186;
            p[m2] = 2289390;
            p[upper] = 1118719;
            FillOutside(p, lower, upper);
            // Neighbouring segments share an anchor, and Interpolate leaves the anchors alone, so
            // the three calls do not disturb each other.
            Interpolate(p, lower, m1);
            Interpolate(p, m1, m2);
            Interpolate(p, m2, upper);
            return;
        }
        case 3:
            // A threshold at the upper marker; the lower one plays no part. With upper at 128,
            // entries 0 to 127 are white and 128 to 255 black; with upper at 0 all are black.
            for (int i = 0; i < 256; ++i) p[i] = i >= upper ? kColorBlack : kColorWhite;
            return;
        case 4:
            // Sets the two marker entries and leaves the rest. If both markers are equal, black
            // wins because it is written last.
            p[lower] = kColorWhite;
            p[upper] = kColorBlack;
            return;
        default:
            return;
    }
}

bool LoadColorSchemeOrDefaults(TColorScheme& scheme, const std::string& path, std::string* error) {
    std::error_code ec;
    // An error while checking also gives false here, so a path that cannot be examined counts as
    // missing: defaults and success.
    if (!std::filesystem::exists(path, ec)) {
        scheme.SetDefaults();
        return true;
    }
    try {
        scheme.LoadFromFile(path);
        return true;
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        // A failed load leaves the scheme's earlier values in place, so the defaults have to be
        // set explicitly.
        scheme.SetDefaults();
        return false;
    }
}

ColorSchemeFiles ColorSchemeFilesFor(const std::string& workingDir, const std::string& userConfigDir) {
    namespace fs = std::filesystem;
    ColorSchemeFiles files;
    std::error_code ec;
    // Set before the working folder is looked at, so the early return below still tells the caller
    // where to save.
    if (!userConfigDir.empty()) files.write = (fs::path(userConfigDir) / kColorSchemeFileName).string();
    if (!workingDir.empty()) {
        const fs::path local = fs::path(workingDir) / kColorSchemeFileName;
        if (fs::exists(local, ec)) {
            files.read = local.string();
            return files;
        }
    }
    if (!files.write.empty() && fs::exists(files.write, ec)) files.read = files.write;
    return files;
}

bool LoadProgramColorScheme(TColorScheme& scheme, std::string* error, std::string* path) {
    std::error_code ec;
    const std::filesystem::path here = std::filesystem::current_path(ec);
    // If the current directory cannot be determined, the empty string makes the search skip it and
    // go on to the user's folder.
    const std::string file = ColorSchemeFilesFor(ec ? std::string() : here.string(), UserConfigFolder()).read;
    // Set even when no file was found; the caller then gets an empty path.
    if (path) *path = file;
    if (file.empty()) {
        scheme.SetDefaults();
        return true;
    }
    return LoadColorSchemeOrDefaults(scheme, file, error);
}

}  // namespace calderix
