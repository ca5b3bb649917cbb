// envelope-probe: runs one envelope plug-in on a block read from a file, so a
// test on another system (numpy on Linux) can check what the library computes
// where it runs (under Wine).
//   envelope-probe analytix LIBRARY S T IN OUT   T traces of S doubles
//   envelope-probe envela LIBRARY COUNT IN OUT   COUNT signed bytes
#include <cstdint>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "calderix/Exports.h"
#include "core/common/NativeFile.h"
#include "core/plugins/DynamicLibrary.h"

namespace {

std::vector<char> ReadFile(const std::string& name) {
    std::ifstream in(calderix::PathFromUtf8(name), std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteFile(const std::string& name, const void* data, std::size_t size) {
    std::ofstream out(calderix::PathFromUtf8(name), std::ios::binary);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    return static_cast<bool>(out);
}

int Fail(const std::string& why) {
    std::cerr << "envelope-probe: " << why << "\n";
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> a(argv + 1, argv + argc);
    if (a.size() < 5) return Fail("usage: analytix LIBRARY S T IN OUT | envela LIBRARY COUNT IN OUT");
    calderix::DynamicLibrary lib(a[1]);
    if (!lib.IsLoaded()) return Fail(lib.Error());
    if (a[0] == "analytix" && a.size() == 6) {
        const auto s = static_cast<std::uint16_t>(std::stoul(a[2])), t = static_cast<std::uint16_t>(std::stoul(a[3]));
        auto* init = lib.Function<CalderixInitSize*>("InitSize");
        auto* envelope = lib.Function<CalderixDoubleBScanFilterFunction*>("DoubleBScanFilterFunction");
        if (!init || !envelope) return Fail("exports missing");
        const auto bytes = ReadFile(a[4]);
        std::vector<double> block(std::size_t(s) * t);
        if (bytes.size() != block.size() * sizeof(double)) return Fail("input has the wrong size");
        std::copy(bytes.begin(), bytes.end(), reinterpret_cast<char*>(block.data()));
        if (init(s, t) != 1 || envelope(block.data(), s, t) != 1) return Fail("the library refused the block");
        return WriteFile(a[5], block.data(), block.size() * sizeof(double)) ? 0 : Fail("cannot write " + a[5]);
    }
    if (a[0] == "envela" && a.size() == 5) {
        const auto count = static_cast<std::uint16_t>(std::stoul(a[2]));
        auto* filter = lib.Function<CalderixFilterFunction*>("FilterFunction");
        if (!filter) return Fail("export missing");
        auto trace = ReadFile(a[3]);
        if (trace.size() != count) return Fail("input has the wrong size");
        if (filter(reinterpret_cast<std::int8_t*>(trace.data()), count, nullptr) != 1) return Fail("the library refused");
        return WriteFile(a[4], trace.data(), trace.size()) ? 0 : Fail("cannot write " + a[4]);
    }
    return Fail("unknown mode " + a[0]);
}
