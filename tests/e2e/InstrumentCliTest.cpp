// calderix-cli instrument ... against the simulated instrument next to it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "core/ascan/SingleAScanDataCell.h"
#include "core/band/BandDataCell.h"
#include "core/common/Notifier.h"
#include "core/common/TextFile.h"
#include "core/config/PetravoxConfigCell.h"
#include "core/device/PetravoxAbsConfigCell.h"
#include "core/device/PetravoxUSB.h"
#include "core/map/MapDataCell.h"
#include "support/RunCli.h"
#include "support/SimulatedInstrument.h"
#include "support/TempDir.h"

using namespace calderix;
using calderix::test::ReadAll;
using calderix::test::RunCli;
using calderix::test::TempDir;

namespace {

// The simulator that calderix-cli loads, on a flash image of this test.
class CliInstrument : public ::testing::Test {
protected:
    TempDir dir;
    test::SimulatedInstrument instrument{dir.Path("flash.img")};
};

// Record k as the writers put it back: LoadFileRecord numbers the record
// k - 1, the save-all command numbered it k.
template <class Record, class Write>
std::string Resaved(const std::string& file, int count, Write write) {
    std::string out;
    for (int k = 1; k <= count; ++k) {
        Record r;
        EXPECT_EQ(r.LoadFileRecord(file, std::uint8_t(k)), 0) << file << " record " << k;
        write(r, k, out);
    }
    return out;
}

}  // namespace

TEST_F(CliInstrument, DumpGivesTheDirectoryCountsAndFilesThatRoundTrip) {
    // Keep the test small: the instrument here lists only its first map.
    {
        SilentNotifier n;
        SilentProgress p;
        TPetravoxUSB link(n, p);
        link.SetTransportPath(test::SimulatedInstrument::LibraryPath());
        ASSERT_EQ(link.Connect(), 0);
        TPetravoxAbsConfigCell d;
        ASSERT_EQ(link.ReadDirectory(&d), DeviceDone);
        d.MapsCount = 1;
        ASSERT_EQ(link.WriteDirectory(&d), DeviceDone);
        link.Disconnect();
    }
    auto r = RunCli("instrument list");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (const char* expected : {"A-scans: 12", "Bands: 4", "Maps: 1", "Slab C25 50kHz", "(working configuration)"})
        EXPECT_NE(r.out.find(expected), std::string::npos) << expected << "\n" << r.out;

    const std::string out = dir.Path("dump");
    r = RunCli("instrument dump " + out);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("Reading bands: "), std::string::npos);
    // Every progress line is finished: what follows starts on a line of its own.
    ASSERT_FALSE(r.err.empty());
    EXPECT_EQ(r.err.back(), '\n');
    for (std::size_t at = r.err.find("100%"); at != std::string::npos; at = r.err.find("100%", at + 1))
        EXPECT_NE(r.err.find("done", at), std::string::npos);
    EXPECT_NE(r.out.find("bands.btf: 3 of 4 bands"), std::string::npos) << r.out;

    struct Expect { const char* file; int records; };
    for (auto e : {Expect{"configs.ctf", 20}, Expect{"ascans.dtf", 12}, Expect{"bands.btf", 3}, Expect{"maps.mtf", 1}}) {
        r = RunCli("info " + out + "/" + e.file);
        EXPECT_EQ(r.exitCode, 0) << e.file << ": " << r.err;
        // "FILE: 20 configurations" or "records: 12"
        const std::string n = ": " + std::to_string(e.records);
        EXPECT_TRUE(r.out.find(n + " ") != std::string::npos || r.out.find(n + "\n") != std::string::npos)
            << r.out.substr(0, 300);
    }

    const std::string ctf = out + "/configs.ctf", dtf = out + "/ascans.dtf", btf = out + "/bands.btf",
                      mtf = out + "/maps.mtf";
    EXPECT_EQ(TPetravoxConfigCell::CountFileRecords(ctf), 20);
    EXPECT_EQ(Resaved<TPetravoxConfigCell>(ctf, 20, [](TPetravoxConfigCell& c, int, std::string& s) { c.WriteText(s); }),
              ReadAll(ctf));
    // What a record's own Save writes.
    auto textOf = [&](auto& record, const std::string& tmpName) {
        EXPECT_EQ(record.SaveToFile(dir.Path(tmpName)), 0);
        return ReadAll(dir.Path(tmpName));
    };
    EXPECT_EQ(Resaved<TSingleAScanDataCell>(dtf, 12,
                                            [&](TSingleAScanDataCell& a, int k, std::string& s) {
                                                a.Config->ConfigNumber = std::uint16_t(k);
                                                s += textOf(a, "a.dtf");
                                            }),
              ReadAll(dtf));
    {
        std::string again;
        const int numbers[] = {1, 3, 4};  // band 2 of the instrument is empty
        for (int k = 1; k <= 3; ++k) {
            TBandDataCell b;
            ASSERT_EQ(b.LoadFileRecord(btf, std::uint8_t(k)), 0);
            b.Config->ConfigNumber = std::uint16_t(numbers[k - 1]);
            again += textOf(b, "b.btf");
        }
        EXPECT_TRUE(again == ReadAll(btf)) << "bands differ after a save";
    }
    {
        TMapDataCell m;
        ASSERT_EQ(m.LoadFileRecord(mtf, 1), 0);
        m.Config->ConfigNumber = 1;
        EXPECT_TRUE(textOf(m, "m.mtf") == ReadAll(mtf)) << "map differs after a save";
    }
}

TEST_F(CliInstrument, WriteConfigBySlotAndAll) {
    TPetravoxConfigCell a, b;
    a.SetDefaults(2);
    a.SetName("Cli slot");
    b.SetDefaults(3);
    b.SetName("Cli second");
    std::string two;
    a.WriteText(two);
    b.WriteText(two);
    const std::string file = dir.Path("two.ctf");
    test::WriteAll(file, two);

    auto r = RunCli("instrument write-config " + file + " --slot 11");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = RunCli("instrument write-config " + file + " --all");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("Wrote 2 of 2"), std::string::npos) << r.out;
    r = RunCli("instrument list");
    ASSERT_EQ(r.exitCode, 0);
    for (const char* line : {"  11  Cli slot", "   1  Cli slot", "   2  Cli second"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;

    for (const char* bad : {"--slot 21", "--slot x", "--record 3", "--slot 1 --all"}) {
        r = RunCli("instrument write-config " + file + " " + bad);
        EXPECT_NE(r.exitCode, 0) << bad;
    }
    r = RunCli("instrument write-config " + dir.Path("missing.ctf"));
    EXPECT_NE(r.exitCode, 0);
}

// Faults of the instrument reach the command line as a clear message and a
// non-zero exit; nothing made up is written.
TEST_F(CliInstrument, FaultDrills) {
    TPetravoxConfigCell a;
    a.SetDefaults(0);  // its own number: the working configuration
    a.SetName("Drill");
    std::string one;
    a.WriteText(one);
    const std::string file = dir.Path("one.ctf");
    test::WriteAll(file, one);

    // A single record needs the slot said explicitly.
    auto r = RunCli("instrument write-config " + file + " --record 1");
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find("give --slot"), std::string::npos) << r.err;
    r = RunCli("instrument write-config " + file);
    EXPECT_NE(r.exitCode, 0);

    // A refused page is an error, not "Wrote".
    ::setenv("CALDERIX_SIM_WRITE_REPLY", "0", 1);
    r = RunCli("instrument write-config " + file + " --slot 5");
    ::unsetenv("CALDERIX_SIM_WRITE_REPLY");
    EXPECT_NE(r.exitCode, 0);
    EXPECT_EQ(r.out.find("Wrote"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("refused"), std::string::npos) << r.err;

    // The page answered with warning status 8 is stored all the same (sends:
    // the directory read at connect, the command, the page): it is written,
    // as reading the slot back shows, and the command says so. Failing
    // outright, it is not.
    for (const char* status : {"3:8", "3"}) {
        const std::string name = std::string(status) == "3:8" ? "Warned" : "Failed";
        a.SetName(name);
        std::string text;
        a.WriteText(text);
        test::WriteAll(dir.Path("warned.ctf"), text);
        ::setenv("CALDERIX_SIM_FAIL_SEND", status, 1);
        r = RunCli("instrument write-config " + dir.Path("warned.ctf") + " --slot 5");
        ::unsetenv("CALDERIX_SIM_FAIL_SEND");
        const bool stored = std::string(status) == "3:8";
        EXPECT_EQ(r.exitCode == 0, stored) << status << r.err;
        EXPECT_EQ(r.out.find("Wrote") != std::string::npos, stored) << status << r.out;
        const auto listed = RunCli("instrument list");
        EXPECT_EQ(listed.out.find("   5  " + name) != std::string::npos, stored) << status << listed.out;
    }

    // Pulled out in the middle of the dump: the summary names what was not
    // written, the configurations file (record k is slot k) is not written at
    // all, and the exit code says it failed. The directory read takes 2
    // transfers, each configuration 2: transfer 13 is the page of slot 6.
    const std::string out = dir.Path("dump");
    ::setenv("CALDERIX_SIM_UNPLUG", "13", 1);
    r = RunCli("instrument dump " + out);
    ::unsetenv("CALDERIX_SIM_UNPLUG");
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.out.find("configs.ctf: 5 of 20 configurations (transfer failed, not written: 6, 7"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("the file was not written"), std::string::npos) << r.out;
    EXPECT_FALSE(std::filesystem::exists(out + "/configs.ctf"));
    EXPECT_FALSE(std::filesystem::exists(out + "/ascans.dtf"));

    // Every failure value of InitUSB is "no instrument".
    for (const char* v : {"0", "1", "3", "5", "255"}) {
        ::setenv("CALDERIX_SIM_INIT_RESULT", v, 1);
        r = RunCli("instrument list");
        ::unsetenv("CALDERIX_SIM_INIT_RESULT");
        EXPECT_NE(r.exitCode, 0) << v;
        EXPECT_NE(r.err.find("no instrument answered"), std::string::npos) << v;
    }
}

TEST_F(CliInstrument, NoInstrumentIsAClearError) {
    ::setenv("CALDERIX_TRANSPORT", dir.Path("none.so").c_str(), 1);
    auto r = RunCli("instrument list");
    ::unsetenv("CALDERIX_TRANSPORT");
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find("no instrument answered"), std::string::npos) << r.err;
}
