#pragma once
// The colours, fonts and gradation mode with which every view draws, their
// file "colorscheme.cfg", and the 256-entry gradation palette of the
// colour-graded images. Colours are 32-bit values 0x00BBGGRR.
#include <array>
#include <cstdint>
#include <string>

namespace calderix {

using TColor = std::int32_t;
using TGradation = std::array<TColor, 256>;

inline constexpr TColor kColorWhite = 16777215;
inline constexpr TColor kColorBlack = 0;
inline constexpr TColor kColorSilver = 12632256;
inline constexpr TColor kColorRed = 255;
inline constexpr TColor kColorLime = 65280;
inline constexpr TColor kColorGreen = 32768;
inline constexpr TColor kColorBlue = 16711680;
inline constexpr TColor kColorTeal = 8421376;
inline constexpr TColor kColorYellow = 65535;

inline constexpr const char* kColorSchemeFileName = "colorscheme.cfg";
// The message box shown when "colorscheme.cfg" exists but cannot be loaded.
inline constexpr const char* kColorSchemeErrorCaption = "File read error";
inline constexpr const char* kColorSchemeErrorText = "Wrong \"colorscheme.cfg\"! Colors set to default";

class TColorScheme {
public:
    TColorScheme() { SetDefaults(); }

    TColor BScanBackground = 0;
    TColor BScanKursor = 0;
    TColor BScanDimensionBackground = 0;
    TColor BScanDimensionText = 0;
    std::array<TColor, 2> BScanColorEdge{};
    TColor BScanGrid = 0;
    std::uint8_t BScanColorGradator = 0;
    std::string BScanGridFontName;
    std::int32_t BScanGridFontSize = 0;

    TColor CScanBackground = 0;
    TColor CScanKursor = 0;
    TColor CScanDimensionBackground = 0;
    TColor CScanDimensionText = 0;
    std::uint8_t CScanColorGradator = 0;
    std::array<TColor, 2> CScanColorEdge{};
    TColor CScanLowerColor = 0;
    TColor CScanUpperColor = 0;
    std::uint8_t CScanColorMode = 0;
    TColor CScanGrid = 0;
    std::string CScanGridFontName;
    std::int32_t CScanGridFontSize = 0;

    TColor AScanBackground = 0;
    TColor AScanKursor1 = 0;
    TColor AScanKursor2 = 0;
    TColor AScanStrobe1 = 0;
    TColor AScanStrobe2 = 0;
    TColor AScanDimensionBackground = 0;
    TColor AScanDimensionText = 0;
    TColor AScanLine = 0;
    TColor AScanGrid = 0;
    std::string AScanGridFontName;
    std::int32_t AScanGridFontSize = 0;

    void SetDefaults();
    void CopyFrom(const TColorScheme& other) { *this = other; }

    // Reads the 42-line file by line position. Throws FileError when the file
    // cannot be read or ends early, ConversionError (file and line) for a
    // value that is not an integer; the scheme is then left exactly as it
    // was, so the caller can report and fall back to the defaults.
    void LoadFromFile(const std::string& path);
    // Writes the 42 lines, replacing the file; FileError on failure.
    void SaveToFile(const std::string& path) const;
    // The file's bytes.
    std::string ToText() const;

    // Fills the palette for the gradation mode BScanColorGradator between the
    // level markers lower and upper. Markers too close for the mode (upper
    // not above lower in modes 0 and 1, fewer than 3 apart in mode 2) leave
    // the palette unchanged.
    void BuildGradation(std::uint8_t lower, std::uint8_t upper, TGradation& palette) const;
};

// Loads the scheme the main window starts with: defaults when the file does
// not exist; when it exists but cannot be read, defaults and false (the
// caller shows "Wrong \"colorscheme.cfg\"! Colors set to default").
bool LoadColorSchemeOrDefaults(TColorScheme& scheme, const std::string& path, std::string* error = nullptr);

// Where the shared scheme lives. A "colorscheme.cfg" in the working folder
// is read first (a field laptop's file keeps working), else the user's copy
// in the configuration folder; the scheme is only ever written to the
// user's copy, never into the working folder. An empty `read` means neither
// file exists; an empty `write` (no configuration folder) means not saved.
struct ColorSchemeFiles {
    std::string read;
    std::string write;
};
ColorSchemeFiles ColorSchemeFilesFor(const std::string& workingDir, const std::string& userConfigDir);

// The scheme the desktop program would start with here: the working
// folder's "colorscheme.cfg", else the user's copy (UserConfigFolder), else
// the defaults. False (with defaults, and the reason in `error` and the file
// in `path`) when the file found cannot be read. Nothing is ever written.
bool LoadProgramColorScheme(TColorScheme& scheme, std::string* error = nullptr, std::string* path = nullptr);

// Gradation mode names of the views' menus, modes 0..3.
inline constexpr std::array<const char*, 4> kGradationModeNames = {"B/W direct", "B/W Inverse", "Thermo", "Binary"};

}  // namespace calderix
