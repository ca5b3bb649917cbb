/*
 * Writes a reconstructed volume to disk as a SEG-Y cube through segyio. The text header and the
 * binary header go first, then one trace per (x, y) column, x running fastest, each with its own
 * header and its depth samples. One success flag runs through the export: after the first failed
 * write no further write is tried, and the error is raised once the file is closed. The target is
 * replaced only by the commit at the very end.
 */
#include "core/volume/VolumeSegy.h"

#include <segyio/segy.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <vector>

#include "core/common/Errors.h"
#include "core/common/ReplacingFile.h"

namespace calderix {

namespace {

// Closes the handle when an exception leaves the export early. The result of the close is lost
// here, so the normal path releases the pointer and closes the file itself.
struct SegyCloser {
    void operator()(segy_file* f) const {
        if (f) segy_close(f);
    }
};

// Coordinates as whole hundredths, matching the scalar −100 in the trace header: 12.34 mm becomes
// 1234, and a reader divides by 100 to get it back.
std::int32_t Hundredths(double mm) {
    const double v = std::nearbyint(mm * 100.0);
    // Held within ±2147483647 because converting a larger double to 32 bits is undefined. A NaN
    // ends at the upper limit, since fmin returns its other argument.
    return static_cast<std::int32_t>(std::fmax(-2147483647.0, std::fmin(2147483647.0, v)));
}

// The 3200-byte text header: 40 cards of 80 characters.
std::string TextHeader(const TomographyVolume& v) {
    std::vector<std::string> cards = {
        "CALDERIX TOMOGRAPHY VOLUME",
        "INLINE = Y LINE (BYTE 189), CROSSLINE = X (BYTE 193), SAMPLES = DEPTH",
        "SAMPLE INTERVAL IN MICROMETRES OF DEPTH; CDP X/Y IN MM WITH SCALAR -100",
        "X " + std::to_string(v.nx) + " Y " + std::to_string(v.ny) + " Z " + std::to_string(v.nz) + " STEP MM " +
            std::to_string(v.step),
        "ORIGIN MM " + std::to_string(v.originX) + " " + std::to_string(v.originY) + " " + std::to_string(v.originZ),
        "VELOCITY M/S " + std::to_string(v.parameters.WaveType == 0 ? v.parameters.LongitWaveVelocity
                                                                    : v.parameters.TransvWaveVelocity) +
            " WAVE TYPE " + std::to_string(v.parameters.WaveType) + " MEASURE " + std::to_string(v.parameters.Measure) +
            " WEIGHTING " + std::to_string(static_cast<int>(v.parameters.Weighting)),
        "VOXELS NO PAIR REACHED ARE 0",
        "SOURCES " + std::to_string(v.sources.size()),
    };
    std::string text(3200, ' ');
    // Stops at 39 cards so that the last one stays free for the end mark.
    for (std::size_t i = 0; i < cards.size() && i < 39; ++i) {
        // The prefix is four characters wide for any number ("C1  ", "C10 "), which leaves 76 for
        // the words; resize pads a short card and cuts a long one.
        std::string card = "C" + std::to_string(i + 1) + (i + 1 < 10 ? "  " : " ") + cards[i];
        card.resize(80, ' ');
        text.replace(i * 80, 80, card);
    }
    // 22 characters and 58 spaces make exactly 80, so the header keeps its 3200 bytes.
    text.replace(39 * 80, 80, std::string("C40 END TEXTUAL HEADER").append(58, ' '));
    return text;
}

}  // namespace

void ExportVolumeSegy(const TomographyVolume& v, const std::string& fileName) {
    if (v.Empty()) throw std::invalid_argument("an empty volume has no cube");
    // The sample count is a signed 16-bit field. Both checks come before the temporary file is set
    // up.
    if (v.nz > 32767) throw std::invalid_argument("SEG-Y counts at most 32767 samples per trace");
    // Saved by the rule of every file (ReplacingFile); segyio writes the
    // temporary by its name.
    ReplacingFile file(fileName);
    // Cleared so that a value left by an earlier call is not reported as the cause.
    errno = 0;
    // "r+b" opens an existing file without creating one, so the temporary must already be there.
    std::unique_ptr<segy_file, SegyCloser> f(segy_open(file.TemporaryPath().c_str(), "r+b"));
    if (!f) file.Fail(errno ? errno : EIO, "Cannot create a file in its folder");
    const int samples = v.nz;
    const int format = SEGY_IEEE_FLOAT_4_BYTE;
    const int traceBytes = segy_trsize(format, samples);
    // Traces start after 3200 + 400 = 3600 bytes. With 100 samples a trace takes 240 + 400 bytes,
    // so the second starts at 4240.
    const long trace0 = SEGY_TEXT_HEADER_SIZE + SEGY_BINARY_HEADER_SIZE;
    // A step of 0.5 mm is written as 500.
    const std::int32_t intervalUm = static_cast<std::int32_t>(std::nearbyint(v.step * 1000.0));
    bool ok = true;

    const std::string text = TextHeader(v);
    ok = ok && segy_write_textheader(f.get(), 0, text.c_str()) == SEGY_OK;

    std::vector<char> bin(SEGY_BINARY_HEADER_SIZE, 0);
    ok = ok && segy_set_bfield(bin.data(), SEGY_BIN_INTERVAL, intervalUm) == SEGY_OK;
    ok = ok && segy_set_bfield(bin.data(), SEGY_BIN_SAMPLES, samples) == SEGY_OK;
    ok = ok && segy_set_bfield(bin.data(), SEGY_BIN_FORMAT, format) == SEGY_OK;
    ok = ok && segy_set_bfield(bin.data(), SEGY_BIN_SORTING_CODE, 4) == SEGY_OK;  // horizontally stacked
    ok = ok && segy_set_bfield(bin.data(), SEGY_BIN_SEGY_REVISION, 0x0100) == SEGY_OK;
    ok = ok && segy_set_bfield(bin.data(), SEGY_BIN_TRACE_FLAG, 1) == SEGY_OK;
    ok = ok && segy_write_binheader(f.get(), bin.data()) == SEGY_OK;

    std::vector<char> header(SEGY_TRACE_HEADER_SIZE);
    std::vector<float> trace(static_cast<std::size_t>(samples));
    int traceNo = 0;
    // Inline sorting: every x of one y line, then the next line.
    for (int iy = 0; iy < v.ny && ok; ++iy)
        for (int ix = 0; ix < v.nx && ok; ++ix, ++traceNo) {
            std::fill(header.begin(), header.end(), 0);
            char* h = header.data();
            segy_set_field(h, SEGY_TR_SEQ_LINE, traceNo + 1);
            segy_set_field(h, SEGY_TR_SEQ_FILE, traceNo + 1);
            // A negative scalar means divide; it applies to the source, group and CDP coordinates
            // alike.
            segy_set_field(h, SEGY_TR_SOURCE_GROUP_SCALAR, -100);
            segy_set_field(h, SEGY_TR_SOURCE_X, Hundredths(v.X(ix)));
            segy_set_field(h, SEGY_TR_SOURCE_Y, Hundredths(v.Y(iy)));
            segy_set_field(h, SEGY_TR_GROUP_X, Hundredths(v.X(ix)));
            segy_set_field(h, SEGY_TR_GROUP_Y, Hundredths(v.Y(iy)));
            segy_set_field(h, SEGY_TR_SAMPLE_COUNT, samples);
            segy_set_field(h, SEGY_TR_SAMPLE_INTER, intervalUm);
            segy_set_field(h, SEGY_TR_CDP_X, Hundredths(v.X(ix)));
            segy_set_field(h, SEGY_TR_CDP_Y, Hundredths(v.Y(iy)));
            // With nx = 3, the column ix = 1, iy = 2 is trace number 7 from 0: sequence 8, inline
            // 3, crossline 2.
            segy_set_field(h, SEGY_TR_INLINE, iy + 1);
            segy_set_field(h, SEGY_TR_CROSSLINE, ix + 1);
            ok = segy_write_traceheader(f.get(), traceNo, h, trace0, traceBytes) == SEGY_OK;
            // A cube has no empty samples: a voxel no pair reached is 0 there.
            for (int iz = 0; iz < samples; ++iz) {
                const float x = v.At(ix, iy, iz);
                trace[static_cast<std::size_t>(iz)] = TomographyVolume::IsEmptyVoxel(x) ? 0.0f : x;
            }
            // Converts the buffer in place to the file's byte order, so every sample must be
            // filled again for the next trace.
            ok = ok && segy_from_native(format, samples, trace.data()) == SEGY_OK;
            ok = ok && segy_writetrace(f.get(), traceNo, trace.data(), trace0, traceBytes) == SEGY_OK;
        }
    // Pushes buffered bytes out now, so that a late write error still counts as a failure of the
    // export.
    ok = ok && segy_flush(f.get(), false) == SEGY_OK;
    // The cause of the first failure (segyio's writes leave it in errno).
    const int cause = ok ? 0 : (errno ? errno : EIO);
    // Released first, so the deleter cannot close the handle a second time. Closing can itself
    // fail; that error is reported only when nothing failed before it.
    if (segy_close(f.release()) != SEGY_OK && ok) file.Fail(errno ? errno : EIO);
    if (!ok) file.Fail(cause);
    // Reached only with every write and the close successful.
    file.Commit();
}

}  // namespace calderix
