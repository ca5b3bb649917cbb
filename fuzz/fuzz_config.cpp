// Configuration files (.ctf): counting, every record, the summary, the
// instrument page round trip and writing the record back.
#include <array>

#include "FuzzSupport.h"
#include "core/config/PetravoxConfigCell.h"

using namespace calderix;

// Reads at most four configuration records from the input, each into a fresh cell, and takes those
// that load through the summary, the device page, the parameter block and a save.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::InputFile(data, size, "input.ctf");
    int records = 0;
    fuzz::Expected([&] { records = TPetravoxConfigCell::CountFileRecords(path); });
    for (int k = 1; k <= records && k <= 4; ++k) {
        TPetravoxConfigCell c;
        if (!fuzz::Expected([&] { c.LoadFileRecord(path, std::uint8_t(k)); })) continue;
        (void)ConfigSummaryText(&c);
        std::array<std::uint8_t, kConfigPageSize> page{};
        c.PackDevicePage(page);
        // This cell gets only the packed page and the configuration number, so what IsValid sees
        // has come through the page and not straight from c.
        TPetravoxConfigCell back;
        back.UnpackDevicePage(page, c.ConfigNumber);
        (void)back.IsValid();
        (void)c.BuildParameterBlock();
        fuzz::Expected([&] { c.SaveToFile(fuzz::OutputFile("out.ctf")); });
    }
    return 0;
}
