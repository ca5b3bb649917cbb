#pragma once
// The program's side of the plug-in and SEG-Y contracts: pointer types of the
// exports, their names, and the packing of the program's 32-bit samples into
// the plug-ins' signed 8-bit samples and back.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "calderix/Exports.h"

namespace calderix {

// Pointers to the exported functions, typed once in calderix/Exports.h (which
// the libraries include as well, so the two sides cannot drift apart).
using TFilterFunction = CalderixFilterFunction*;
using TBScanFilterFunction = CalderixBScanFilterFunction*;
using TMapFilterFunction = CalderixMapFilterFunction*;
using TDoubleBScanFilterFunction = CalderixDoubleBScanFilterFunction*;
using TInitSize = CalderixInitSize*;
using TExportSingleAScan = CalderixExportSingleAScan*;
using TExportSingleBScan = CalderixExportSingleBScan*;
using TExportSingleCScan = CalderixExportSingleCScan*;

inline constexpr const char* kFilterFunctionName = "FilterFunction";
inline constexpr const char* kBScanFilterFunctionName = "BScanFilterFunction";
inline constexpr const char* kMapFilterFunctionName = "MapFilterFunction";
inline constexpr const char* kDoubleBScanFilterFunctionName = "DoubleBScanFilterFunction";
inline constexpr const char* kInitSizeName = "InitSize";
inline constexpr const char* kExportSingleAScanName = "ExportSingleAScan";
inline constexpr const char* kExportSingleBScanName = "ExportSingleBScan";
inline constexpr const char* kExportSingleCScanName = "ExportSingleCScan";
inline constexpr const char* kSegyLastErrorName = "SegyLastError";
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
