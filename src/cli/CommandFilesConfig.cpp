// calderix-cli info FILE.ctf: the configurations of a configuration file with
// their number, name and summary.
#include <iostream>
#include <sstream>

#include "cli/Command.h"
#include "core/config/PetravoxConfigCell.h"

namespace calderix::cli {

namespace {

// Lists the configurations stored in a .ctf file. InfoConfigFile asks for the number of complete
// records, loads them one by one counting from 1, and collects heading and summary of each in a
// buffer that reaches stdout after the last record has loaded. TrimRight strips trailing spaces
// from the names before they are put in quotes.
std::string TrimRight(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

int InfoConfigFile(const std::string& file, Args& args) {
    if (!args.empty()) return Fail("info: unexpected argument '" + args.front() + "'");
    const unsigned count = TPetravoxConfigCell::CountFileRecords(file);
    if (count == 0) return Fail(file + ": no complete configuration record (161 lines each)");
    // Everything is read before anything is printed, so a damaged record
    // gives only the error.
    std::ostringstream out;
    out << file << ": " << count << (count == 1 ? " configuration" : " configurations") << "\n";
    for (unsigned k = 1; k <= count; ++k) {
        TPetravoxConfigCell cell;
        cell.SetDefaults(0);
        const int code = cell.LoadFileRecord(file, static_cast<std::uint8_t>(k));
        if (code != 0)
            return Fail(file + ": record " + std::to_string(k) + " cannot be read (code " + std::to_string(code) +
                        (code == 2 ? ", unsupported CONFIG_VERSION)" : ")"));
        out << "\nRecord " << k << ": configuration #" << cell.ConfigNumber << " \""
                  << TrimRight(cell.NameUtf8()) << "\"" << (cell.IsValid() ? "" : " (values out of range)") << "\n";
        std::string summary = ConfigSummaryText(&cell);
        std::string line;
        // Summary lines are separated by CR. The one added at the end flushes the last line, which
        // has no separator of its own: "A\rB" becomes "A\rB\r" and prints as two indented lines.
        for (char c : summary + '\r') {
            if (c == '\r') {
                out << "  " << line << "\n";
                line.clear();
            } else {
                line += c;
            }
        }
    }
    std::cout << out.str();
    return 0;
}

const FileVerbRegistration infoCtf("info", "ctf", &InfoConfigFile);

}  // namespace

}  // namespace calderix::cli
