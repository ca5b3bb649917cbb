/*
 * Resolves the library's entry points once at construction and runs the double-precision one
 * directly on the caller's buffer.
 */
#include "core/plugins/AnalytixLibrary.h"

#include "core/common/NativeFile.h"
#include "core/plugins/PluginFolder.h"

namespace calderix {

AnalytixLibrary::AnalytixLibrary(std::filesystem::path path) {
    if (path.empty()) path = AnalytixLibraryPath();
    if (!library_.Load(Utf8FromPath(path))) {
        error_ = library_.Error();
        return;
    }
    // These pointers are valid only while library_ stays loaded. Only a missing double-precision
    // entry sets the error; the other two may be null.
    doubleFilter_ = library_.Function<TDoubleBScanFilterFunction>(kDoubleBScanFilterFunctionName);
    byteFilter_ = library_.Function<TBScanFilterFunction>(kBScanFilterFunctionName);
    initSize_ = library_.Function<TInitSize>(kInitSizeName);
    if (!doubleFilter_) error_ = std::string("export ") + kDoubleBScanFilterFunctionName + " not found in " + Utf8FromPath(path);
}

bool AnalytixLibrary::Envelope(std::span<double> data, std::uint16_t samplesPerTrace, std::uint16_t traces) const {
    if (!doubleFilter_) return false;
    // The product is formed in size_t because two 16-bit counts can exceed int.
    if (data.size() < std::size_t(samplesPerTrace) * traces) return false;
    return doubleFilter_(data.data(), samplesPerTrace, traces) != 0;
}

}  // namespace calderix
