#pragma once
// The caller's side of the SEG-Y writer library (Lib/Quillet.so). Each export
// loads the library, makes the one call and releases it again. The samples are
// signed 8-bit trace data prepared by the record; the 50-byte acquisition
// parameter block comes last.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "core/plugins/PluginContract.h"

namespace calderix {

enum class SegyExportResult {
    Written,        // the library wrote the file
    NotLoaded,      // the library file did not load
    ExportMissing,  // the library lacks the export
    Failed,         // the library reported that it could not write the file
};

// Why the last SEG-Y export of this thread that came back Failed wrote
// nothing, as the writer said it (the file and the cause); empty when it gave
// no reason.
const std::string& SegyLastWriteError();
// What to tell the user: the writer's reason (which names the file and the
// cause), or that PATH could not be written.
std::string SegyNotWrittenText(const std::string& path);

class SegyLibrary {
public:
    // Texts of the message box that the combination exports show when the
    // library cannot be used.
    static constexpr const char* kLoadErrorText = "DLL loading error";
    static constexpr const char* kNotFoundCaption = "Quillet.dll not found";

    // Uses the writer at `libraryPath` (SegyLibraryPath() when empty).
    explicit SegyLibrary(std::filesystem::path libraryPath = {});

    // One trace of samples.size() samples (at most 65535).
    SegyExportResult ExportSingleAScan(const std::string& target, std::span<const std::int8_t> samples,
                                       std::span<const std::uint8_t> block) const;
    // `traces` traces of `samplesPerTrace` samples, trace after trace.
    SegyExportResult ExportSingleBScan(const std::string& target, std::span<const std::int8_t> samples,
                                       std::uint16_t samplesPerTrace, std::uint16_t traces,
                                       std::span<const std::uint8_t> block) const;
    // A map grid: index = sample + samplesPerTrace * (column + row * columns).
    SegyExportResult ExportSingleCScan(const std::string& target, std::span<const std::int8_t> samples,
                                       std::uint16_t samplesPerTrace, std::uint16_t columns, std::uint16_t rows,
                                       std::span<const std::uint8_t> block) const;

    const std::filesystem::path& LibraryPath() const { return path_; }
    // The loader's reason for the last NotLoaded / ExportMissing result, or
    // the writer's for a Failed one (the file and the cause).
    const std::string& LastError() const { return lastError_; }

private:
    std::filesystem::path path_;
    mutable std::string lastError_;
};

}  // namespace calderix
