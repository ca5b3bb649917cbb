#pragma once
// The tomogram's envelope command loads the 2-D envelope library
// (Lib/BandScan/Analytix.so) by name for one use and frees it afterwards.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "core/plugins/DynamicLibrary.h"
#include "core/plugins/PluginContract.h"

namespace calderix {

class AnalytixLibrary {
public:
    // Message box shown when the library cannot be used: text and caption.
    static constexpr const char* kLoadErrorText = "DLL loading error";
    static constexpr const char* kLoadErrorCaption = "Filter function not found!";

    // Loads the library at `path` (AnalytixLibraryPath() when empty).
    explicit AnalytixLibrary(std::filesystem::path path = {});

    // True when the library loaded and offers its double-precision entry.
    bool IsLoaded() const { return doubleFilter_ != nullptr; }
    const std::string& Error() const { return error_; }

    TDoubleBScanFilterFunction DoubleBScanFilterFunction() const { return doubleFilter_; }
    TBScanFilterFunction BScanFilterFunction() const { return byteFilter_; }
    TInitSize InitSize() const { return initSize_; }

    // Replaces `traces` traces of `samplesPerTrace` doubles by their envelope.
    // False when the library is not loaded, the buffer is too short or the
    // library could not do it (the data is then unchanged).
    bool Envelope(std::span<double> data, std::uint16_t samplesPerTrace, std::uint16_t traces) const;

private:
    DynamicLibrary library_;
    TDoubleBScanFilterFunction doubleFilter_ = nullptr;
    TBScanFilterFunction byteFilter_ = nullptr;
    TInitSize initSize_ = nullptr;
    std::string error_;
};

}  // namespace calderix
