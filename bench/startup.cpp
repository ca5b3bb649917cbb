// Cold start of the desktop program: `calderix` started as a child process
// until its main window has painted for the first time (the program writes a
// marker file then when CALDERIX_FIRST_PAINT_FILE asks for it). The simulated
// instrument is connected, as on a desk with the instrument plugged in. Runs
// on the offscreen platform and, when a display is present, on xcb.
//
// Each start gets a fresh settings folder and working folder, so no window
// geometry, language choice or colour scheme of an earlier run is reused.
// Counters: ms per start (the target is 300 ms) and the slowest start seen.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr double kTargetMs = 300.0;
constexpr auto kGiveUp = std::chrono::seconds(20);

fs::path Program() { return fs::path(CALDERIX_TEST_BIN_DIR) / "calderix"; }

// Starts the program once and returns the seconds until its marker appeared,
// or a negative value when it never did.
double StartOnce(const std::string& platform, const fs::path& dir) {
    fs::remove_all(dir);
    fs::create_directories(dir / "config");
    const fs::path marker = dir / "painted";

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        if (v.rfind("QT_QPA_PLATFORM=", 0) == 0 || v.rfind("CALDERIX_FIRST_PAINT_FILE=", 0) == 0 ||
            v.rfind("XDG_CONFIG_HOME=", 0) == 0)
            continue;
        env.push_back(v);
    }
    env.push_back("QT_QPA_PLATFORM=" + platform);
    env.push_back("CALDERIX_FIRST_PAINT_FILE=" + marker.string());
    env.push_back("XDG_CONFIG_HOME=" + (dir / "config").string());
    std::vector<char*> envp;
    for (auto& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::string program = Program().string();
    std::vector<char*> argv{program.data(), nullptr};

    // The child starts in the scratch folder (where it looks for colorscheme.cfg).
    const fs::path here = fs::current_path();
    fs::current_path(dir);
    pid_t pid = 0;
    const auto t0 = std::chrono::steady_clock::now();
    const int rc = posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), envp.data());
    fs::current_path(here);
    if (rc != 0) return -1;

    double seconds = -1;
    for (;;) {
        if (fs::exists(marker)) {
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            break;
        }
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) return -1;  // ended without painting
        if (std::chrono::steady_clock::now() - t0 > kGiveUp) break;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return seconds;
}

void Startup(benchmark::State& state, std::string platform) {
    if (!fs::exists(Program())) {
        state.SkipWithError("calderix not built");
        return;
    }
    const fs::path dir = fs::temp_directory_path() / ("calderix-bench-startup-" + std::to_string(::getpid()));
    StartOnce(platform, dir);  // the first start warms the file cache
    double total = 0, slowest = 0;
    for (auto _ : state) {
        const double s = StartOnce(platform, dir);
        if (s < 0) {
            state.SkipWithError("the program did not paint its main window");
            break;
        }
        state.SetIterationTime(s);
        total += s;
        slowest = std::max(slowest, s);
    }
    fs::remove_all(dir);
    if (state.iterations() > 0) {
        state.counters["start_ms"] = 1e3 * total / static_cast<double>(state.iterations());
        state.counters["slowest_ms"] = 1e3 * slowest;
        state.counters["target_ms"] = kTargetMs;
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RegisterBenchmark("Startup/offscreen", Startup, std::string("offscreen"))
        ->UseManualTime()
        ->Iterations(10)
        ->Unit(benchmark::kMillisecond);
    if (const char* d = std::getenv("DISPLAY"); d && *d)
        benchmark::RegisterBenchmark("Startup/xcb", Startup, std::string("xcb"))
            ->UseManualTime()
            ->Iterations(10)
            ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
