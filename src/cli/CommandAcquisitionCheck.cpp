// How the command line prints the check of an array acquisition.
#include <iostream>

#include "cli/Command.h"
#include "core/velocity/AcquisitionCheck.h"

namespace calderix::cli {

void PrintAcquisitionCheck(const AcquisitionCheck& check) {
    std::cout << "Acquisition check: " << AcquisitionCheckLine(check) << "\n";
    if (!check.directWave) return;
    std::cout << "Element contact (rows v = -50 .. 50 mm, columns u = -50 .. 50 mm):\n";
    for (const std::string& line : ElementGridLines(check)) std::cout << "  " << line << "\n";
}

}  // namespace calderix::cli
