#pragma once
// The calling contract of the filter plug-ins: three C function types, one per
// plug-in folder, working in place on signed 8-bit samples, and the packing of
// the program's 32-bit samples into those bytes and back.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

// On 32-bit Windows the plug-in and SEG-Y exports use stdcall (the callee
// removes its arguments); everywhere else the platform's C convention.
#if defined(_WIN32) && !defined(_WIN64)
#define CALDERIX_STDCALL __stdcall
#else
#define CALDERIX_STDCALL
#endif

namespace calderix {

extern "C" {
// Lib/Single: one A-scan of `count` samples.
typedef std::uint8_t(CALDERIX_STDCALL* TFilterFunction)(std::int8_t* samples, std::uint16_t count, const std::uint8_t* block);
// Lib/BandScan: `traces` traces of `samplesPerTrace` samples, trace after trace.
typedef std::uint8_t(CALDERIX_STDCALL* TBScanFilterFunction)(std::int8_t* samples, std::uint16_t samplesPerTrace,
                                             std::uint16_t traces, const std::uint8_t* block);
// Lib/MapScan: ordered by outer grid index, then inner grid index, then sample.
typedef std::uint8_t(CALDERIX_STDCALL* TMapFilterFunction)(std::int8_t* samples, std::uint16_t samplesPerTrace,
                                           std::uint16_t innerCount, std::uint16_t outerCount,
                                           const std::uint8_t* block);

// The envelope library of Lib/BandScan also offers a double-precision entry
// and a way to size its work context once for the largest block.
typedef std::uint8_t (*TDoubleBScanFilterFunction)(double* samples, std::uint16_t samplesPerTrace,
                                                   std::uint16_t traces);
typedef std::uint8_t (*TInitSize)(std::uint16_t samplesPerTrace, std::uint16_t traces);

// The SEG-Y writer library: target file name first, parameter block last.
typedef std::uint8_t(CALDERIX_STDCALL* TExportSingleAScan)(const char* fileName, const std::int8_t* samples,
                                                           std::uint16_t count, const std::uint8_t* block);
typedef std::uint8_t(CALDERIX_STDCALL* TExportSingleBScan)(const char* fileName, const std::int8_t* samples,
                                                           std::uint16_t samplesPerTrace, std::uint16_t traces,
                                                           const std::uint8_t* block);
// Map data: index = sample + samplesPerTrace * (column + row * columns).
typedef std::uint8_t(CALDERIX_STDCALL* TExportSingleCScan)(const char* fileName, const std::int8_t* samples,
                                                           std::uint16_t samplesPerTrace, std::uint16_t columns,
                                                           std::uint16_t rows, const std::uint8_t* block);
}

inline constexpr const char* kFilterFunctionName = "FilterFunction";
inline constexpr const char* kBScanFilterFunctionName = "BScanFilterFunction";
inline constexpr const char* kMapFilterFunctionName = "MapFilterFunction";
inline constexpr const char* kDoubleBScanFilterFunctionName = "DoubleBScanFilterFunction";
inline constexpr const char* kInitSizeName = "InitSize";
inline constexpr const char* kExportSingleAScanName = "ExportSingleAScan";
inline constexpr const char* kExportSingleBScanName = "ExportSingleBScan";
inline constexpr const char* kExportSingleCScanName = "ExportSingleCScan";
inline constexpr std::size_t kParameterBlockSize = 50;

// Sample div 4, truncated toward zero, keeping the low 8 bits.
inline std::int8_t PackSample(std::int32_t sample) {
    return static_cast<std::int8_t>(static_cast<std::uint8_t>(static_cast<std::uint32_t>(sample / 4) & 0xFFu));
}
// A plug-in byte back to a sample: byte × 4.
inline std::int32_t UnpackSample(std::int8_t byte) { return static_cast<std::int32_t>(byte) * 4; }

inline void PackSamples(std::span<const std::int32_t> in, std::span<std::int8_t> out) {
    const std::size_t n = std::min(in.size(), out.size());
    for (std::size_t i = 0; i < n; ++i) out[i] = PackSample(in[i]);
}
inline void UnpackSamples(std::span<const std::int8_t> in, std::span<std::int32_t> out) {
    const std::size_t n = std::min(in.size(), out.size());
    for (std::size_t i = 0; i < n; ++i) out[i] = UnpackSample(in[i]);
}

}  // namespace calderix
