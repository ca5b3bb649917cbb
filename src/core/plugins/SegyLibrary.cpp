/*
 * Each export checks the caller's buffers against its counts, then loads the writer library, makes
 * one call and turns the outcome into a SegyExportResult. The three exports differ only in their
 * size formula and function type, and each hands its arguments to the shared CallExport as a
 * lambda. The reason for a failure goes into the object's own error text, and for a Failed result
 * also into a per-thread copy, from which SegyNotWrittenText builds the user's message.
 */
#include "core/plugins/SegyLibrary.h"

#include <stdexcept>

#include "core/common/NativeFile.h"
#include "core/plugins/DynamicLibrary.h"
#include "core/plugins/PluginFolder.h"

namespace calderix {

namespace {
// Assigned only when an export comes back Failed; the other results leave it as it was, so read it
// right after a Failed one.
thread_local std::string lastWriteError;

// The library reads exactly what the counts say, so a short buffer or block
// would make it read past the caller's memory: refuse it here.
void CheckSizes(std::size_t have, std::size_t need, std::span<const std::uint8_t> block) {
    if (have < need)
        throw std::invalid_argument("SEG-Y export: " + std::to_string(have) + " samples given, " +
                                    std::to_string(need) + " needed");
    if (block.size() < kParameterBlockSize) throw std::invalid_argument("SEG-Y export: parameter block too short");
}

// The library is a local of this function, so `f` and the writer's reason are good only until it
// returns; the reason is therefore copied into `error` before that.
template <class F, class Call>
SegyExportResult CallExport(const std::filesystem::path& path, const char* name, std::string& error, Call call) {
    DynamicLibrary library;
    if (!library.Load(Utf8FromPath(path))) {
        error = library.Error();
        return SegyExportResult::NotLoaded;
    }
    F f = library.Function<F>(name);
    if (!f) {
        error = std::string("export ") + name + " not found in " + Utf8FromPath(path);
        return SegyExportResult::ExportMissing;
    }
    error.clear();
    // The writer answers nonzero for success and 0 for failure.
    if (call(f) != 0) return SegyExportResult::Written;
    // The writer's own reason, where it gives one.
    if (auto* why = library.Function<CalderixSegyLastError*>(kSegyLastErrorName)) error = why();
    // Copied even when empty, so a writer that gives no reason does not leave an earlier failure's
    // text standing.
    lastWriteError = error;
    return SegyExportResult::Failed;
}
}  // namespace

const std::string& SegyLastWriteError() { return lastWriteError; }

std::string SegyNotWrittenText(const std::string& path) {
    return lastWriteError.empty() ? "The SEG-Y file " + path + " could not be written."
                                  : "The SEG-Y file was not written. " + lastWriteError;
}

SegyLibrary::SegyLibrary(std::filesystem::path libraryPath)
    : path_(libraryPath.empty() ? SegyLibraryPath() : std::move(libraryPath)) {}

SegyExportResult SegyLibrary::ExportSingleAScan(const std::string& target, std::span<const std::int8_t> samples,
                                                std::span<const std::uint8_t> block) const {
    // The count travels as 16 bits: without this check 65536 samples would be passed on as 0.
    if (samples.size() > 0xFFFF) throw std::invalid_argument("SEG-Y export: more than 65535 samples");
    // The sample count is the buffer's own size, so only the block can fail here.
    CheckSizes(samples.size(), samples.size(), block);
    const auto count = static_cast<std::uint16_t>(samples.size());
    return CallExport<TExportSingleAScan>(path_, kExportSingleAScanName, lastError_, [&](TExportSingleAScan f) {
        return f(target.c_str(), samples.data(), count, block.data());
    });
}

SegyExportResult SegyLibrary::ExportSingleBScan(const std::string& target, std::span<const std::int8_t> samples,
                                                std::uint16_t samplesPerTrace, std::uint16_t traces,
                                                std::span<const std::uint8_t> block) const {
    // Widened before multiplying, since 65535 * 65535 does not fit an int. A buffer longer than
    // needed is accepted.
    CheckSizes(samples.size(), std::size_t(samplesPerTrace) * traces, block);
    return CallExport<TExportSingleBScan>(path_, kExportSingleBScanName, lastError_, [&](TExportSingleBScan f) {
        return f(target.c_str(), samples.data(), samplesPerTrace, traces, block.data());
    });
}

SegyExportResult SegyLibrary::ExportSingleCScan(const std::string& target, std::span<const std::int8_t> samples,
                                                std::uint16_t samplesPerTrace, std::uint16_t columns,
                                                std::uint16_t rows, std::span<const std::uint8_t> block) const {
    CheckSizes(samples.size(), std::size_t(samplesPerTrace) * columns * rows, block);
    return CallExport<TExportSingleCScan>(path_, kExportSingleCScanName, lastError_, [&](TExportSingleCScan f) {
        return f(target.c_str(), samples.data(), samplesPerTrace, columns, rows, block.data());
    });
}

}  // namespace calderix
