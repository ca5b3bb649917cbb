// Quillet: the SEG-Y writer library. Three exports, one per record kind, each
// taking the target file name first and the acquisition parameter block last.
// The file is written by the program's own rule for saving (a temporary file
// beside the target, checked and renamed over it only when complete), so a
// failed export never destroys an earlier file; SegyLastError says why.
#include <exception>
#include <string>

#include "SegyFormat.h"

#include "calderix/Exports.h"
#include "core/common/ReplacingFile.h"

CALDERIX_DECLARE_EXPORT(CalderixExportSingleAScan, ExportSingleAScan);
CALDERIX_DECLARE_EXPORT(CalderixExportSingleBScan, ExportSingleBScan);
CALDERIX_DECLARE_EXPORT(CalderixExportSingleCScan, ExportSingleCScan);
CALDERIX_DECLARE_EXPORT(CalderixSegyLastError, SegyLastError);

namespace {

using namespace quillet;

thread_local std::string lastError;

std::uint8_t Write(const char* fileName, const std::int8_t* samples, const Layout& layout,
                   const std::uint8_t* block) {
    lastError.clear();
    if (!fileName || !*fileName || !samples || !block || layout.samples == 0 || layout.Traces() == 0) {
        lastError = "nothing to write";
        return 0;
    }
    const Acquisition acq = ReadBlock(block);
    try {
        // The name is UTF-8 text on every platform.
        calderix::ReplacingFile f(fileName);
        f.Write(TextHeader(layout, acq).data(), kTextHeaderSize);
        f.Write(BinaryHeader(layout).data(), kBinaryHeaderSize);
        for (std::size_t t = 0; t < layout.Traces(); ++t) {
            f.Write(TraceHeader(layout, acq, t).data(), kTraceHeaderSize);
            f.Write(samples + t * layout.samples, layout.samples);
        }
        f.Commit();
        return 1;
    } catch (const std::exception& e) {
        lastError = e.what();
        return 0;
    }
}

}  // namespace

CALDERIX_EXPORT std::uint8_t CALDERIX_CALL ExportSingleAScan(const char* fileName, const std::int8_t* samples,
                                                           std::uint16_t count, const std::uint8_t* block) {
    return Write(fileName, samples, Layout{RecordKind::AScan, count, 1, 1}, block);
}

CALDERIX_EXPORT std::uint8_t CALDERIX_CALL ExportSingleBScan(const char* fileName, const std::int8_t* samples,
                                                           std::uint16_t samplesPerTrace, std::uint16_t traces,
                                                           const std::uint8_t* block) {
    return Write(fileName, samples, Layout{RecordKind::BScan, samplesPerTrace, traces, 1}, block);
}

CALDERIX_EXPORT const char* SegyLastError(void) { return lastError.c_str(); }

CALDERIX_EXPORT std::uint8_t CALDERIX_CALL ExportSingleCScan(const char* fileName, const std::int8_t* samples,
                                                           std::uint16_t samplesPerTrace, std::uint16_t columns,
                                                           std::uint16_t rows, const std::uint8_t* block) {
    return Write(fileName, samples, Layout{RecordKind::CScan, samplesPerTrace, columns, rows}, block);
}
