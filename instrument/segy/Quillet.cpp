// Quillet: the SEG-Y writer library. Three exports, one per record kind, each
// taking the target file name first and the acquisition parameter block last.
// The file is written to a temporary name beside the target and renamed over
// it only when complete, so a failed export never destroys an earlier file.
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <system_error>

#include "SegyFormat.h"

#include "calderix/Exports.h"

CALDERIX_DECLARE_EXPORT(CalderixExportSingleAScan, ExportSingleAScan);
CALDERIX_DECLARE_EXPORT(CalderixExportSingleBScan, ExportSingleBScan);
CALDERIX_DECLARE_EXPORT(CalderixExportSingleCScan, ExportSingleCScan);

namespace {

using namespace quillet;

bool WriteAll(std::filebuf& f, const void* data, std::size_t size) {
    return size == 0 ||
           f.sputn(static_cast<const char*>(data), static_cast<std::streamsize>(size)) == static_cast<std::streamsize>(size);
}

std::uint8_t Write(const char* fileName, const std::int8_t* samples, const Layout& layout,
                   const std::uint8_t* block) {
    if (!fileName || !*fileName || !samples || !block || layout.samples == 0 || layout.Traces() == 0) return 0;
    const Acquisition acq = ReadBlock(block);
    // The name is UTF-8 text on every platform.
    const std::string_view name(fileName);
    const std::filesystem::path target(std::u8string(name.begin(), name.end()));
    std::random_device rd;
    std::filesystem::path temp = target;
    temp += ".part" + std::to_string(rd() % 100000);

    // A file buffer opens any path (wide names on Windows).
    std::filebuf f;
    if (!f.open(temp, std::ios::out | std::ios::binary | std::ios::trunc)) return 0;
    bool ok = WriteAll(f, TextHeader(layout, acq).data(), kTextHeaderSize) &&
              WriteAll(f, BinaryHeader(layout).data(), kBinaryHeaderSize);
    for (std::size_t t = 0; ok && t < layout.Traces(); ++t) {
        ok = WriteAll(f, TraceHeader(layout, acq, t).data(), kTraceHeaderSize) &&
             WriteAll(f, samples + t * layout.samples, layout.samples);
    }
    ok = (f.pubsync() == 0) && ok;
    ok = (f.close() != nullptr) && ok;
    std::error_code ec;
    if (ok) std::filesystem::rename(temp, target, ec);
    if (!ok || ec) {
        std::filesystem::remove(temp, ec);
        return 0;
    }
    return 1;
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

CALDERIX_EXPORT std::uint8_t CALDERIX_CALL ExportSingleCScan(const char* fileName, const std::int8_t* samples,
                                                           std::uint16_t samplesPerTrace, std::uint16_t columns,
                                                           std::uint16_t rows, const std::uint8_t* block) {
    return Write(fileName, samples, Layout{RecordKind::CScan, samplesPerTrace, columns, rows}, block);
}
