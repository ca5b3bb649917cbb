#pragma once
// How a record calls a filter plug-in: a PluginCall holds either the export
// itself (called in this process) or a HostedFilter, which runs the export in
// a host process of its own, so that a plug-in that crashes takes only its
// host with it. Both are called alike, are false when there is nothing to
// call (or the plug-in was switched off after a crash), and compare with the
// plain export pointer.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>

#include "calderix/Exports.h"

namespace calderix {

class HostedFilter;

namespace plugin_call {
// Runs the hosted export on `bytes` in place (see HostedFilter::Run); the
// result of the export, or 0 when it did not run (the bytes are then as they were).
std::uint8_t RunHosted(HostedFilter& filter, std::int8_t* bytes, std::size_t size, std::uint16_t a,
                       std::uint16_t b, std::uint16_t c, const std::uint8_t* block);
bool Usable(const HostedFilter& filter);
}  // namespace plugin_call

template <class F>
class PluginCall {
public:
    using Pointer = F*;

    PluginCall() = default;
    PluginCall(std::nullptr_t) {}
    PluginCall(Pointer direct) : direct_(direct) {}
    explicit PluginCall(std::shared_ptr<HostedFilter> hosted) : hosted_(std::move(hosted)) {}

    explicit operator bool() const { return direct_ || (hosted_ && plugin_call::Usable(*hosted_)); }
    bool Hosted() const { return hosted_ != nullptr; }
    const std::shared_ptr<HostedFilter>& Host() const { return hosted_; }

    // FilterFunction(samples, count, block)
    std::uint8_t operator()(std::int8_t* samples, std::uint16_t count, const std::uint8_t* block) const
        requires std::is_same_v<F, CalderixFilterFunction>
    {
        if (direct_) return direct_(samples, count, block);
        return hosted_ ? plugin_call::RunHosted(*hosted_, samples, count, count, 0, 0, block) : 0;
    }
    // BScanFilterFunction(samples, samplesPerTrace, traces, block)
    std::uint8_t operator()(std::int8_t* samples, std::uint16_t perTrace, std::uint16_t traces,
                            const std::uint8_t* block) const
        requires std::is_same_v<F, CalderixBScanFilterFunction>
    {
        if (direct_) return direct_(samples, perTrace, traces, block);
        return hosted_ ? plugin_call::RunHosted(*hosted_, samples, std::size_t(perTrace) * traces, perTrace, traces, 0,
                                                block)
                       : 0;
    }
    // MapFilterFunction(samples, samplesPerTrace, inner, outer, block)
    std::uint8_t operator()(std::int8_t* samples, std::uint16_t perTrace, std::uint16_t inner, std::uint16_t outer,
                            const std::uint8_t* block) const
        requires std::is_same_v<F, CalderixMapFilterFunction>
    {
        if (direct_) return direct_(samples, perTrace, inner, outer, block);
        return hosted_ ? plugin_call::RunHosted(*hosted_, samples, std::size_t(perTrace) * inner * outer, perTrace,
                                                inner, outer, block)
                       : 0;
    }

    friend bool operator==(const PluginCall& a, Pointer p) { return !a.hosted_ && a.direct_ == p; }
    friend bool operator==(const PluginCall& a, std::nullptr_t) { return !a.direct_ && !a.hosted_; }
    bool operator==(const PluginCall&) const = default;

private:
    Pointer direct_ = nullptr;
    std::shared_ptr<HostedFilter> hosted_;
};

using FilterCall = PluginCall<CalderixFilterFunction>;
using BScanFilterCall = PluginCall<CalderixBScanFilterFunction>;
using MapFilterCall = PluginCall<CalderixMapFilterFunction>;

}  // namespace calderix
