// Start-up time and memory of Tintwell against the window floor: each
// program started in turn on a private X server, timed from exec until its
// main window's MapNotify, and measured one second after that.
#include "map_watch.h"
#include "private_bus.h"
#include "private_x_server.h"
#include "summary_row.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <optional>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace tintwell::bench {
namespace {

struct Sample {
    double startupNs = 0;
    double rssKiB = 0;
    double pssKiB = 0;
};

struct Program {
    std::string name;
    std::string path;
    std::vector<Sample> samples;
    std::string error;
};

// The first number on the line of /proc/<pid>/<file> that starts with `key`, in KiB.
double procKiB(pid_t pid, const char* file, std::string_view key)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, key.size(), key) == 0)
            return std::strtod(line.c_str() + key.size(), nullptr);
    return 0;
}

// The harness's own environment, on the private display, on X and with a
// runtime folder and a session bus of its own, as in a desktop session.
std::vector<std::string> childEnvironment(const std::string& display, const std::string& runtimeDir,
                                          const std::string& busAddress)
{
    std::vector<std::string> result;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text = *entry;
        if (text.starts_with("DISPLAY=") || text.starts_with("QT_QPA_PLATFORM=") ||
            text.starts_with("WAYLAND_DISPLAY=") || text.starts_with("XDG_RUNTIME_DIR=") ||
            text.starts_with("DBUS_SESSION_BUS_ADDRESS=") || text.starts_with("AT_SPI_BUS_ADDRESS=") ||
            text.starts_with("XAUTHORITY="))
            continue;
        result.emplace_back(text);
    }
    result.push_back("DISPLAY=" + display);
    result.push_back("QT_QPA_PLATFORM=xcb");
    result.push_back("XDG_RUNTIME_DIR=" + runtimeDir);
    result.push_back("DBUS_SESSION_BUS_ADDRESS=" + busAddress);
    return result;
}

// Starts `path` with `env`, its output discarded and its end tied to ours.
pid_t start(const std::string& path, const std::vector<std::string>& env)
{
    std::vector<char*> envp;
    for (const std::string& entry : env)
        envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, 1);
        dup2(quiet, 2);
        execve(path.c_str(), argv, envp.data());
        _exit(127);
    }
    return pid;
}

// Asks the program to quit as a session would, and makes sure it has.
void stop(pid_t pid, int pidFd)
{
    kill(pid, SIGTERM);
    pollfd ended{pidFd, POLLIN, 0};
    if (pidFd < 0 || poll(&ended, 1, 5000) <= 0)
        kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    if (pidFd >= 0)
        close(pidFd);
}

std::optional<Sample> runOnce(MapWatch& watch, const std::string& path, const std::vector<std::string>& env,
                              std::string& error)
{
    watch.discardEvents();
    const Clock::time_point started = Clock::now();
    const pid_t pid = start(path, env);
    if (pid < 0) {
        error = "cannot start " + path;
        return std::nullopt;
    }
    const int pidFd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    const auto mapped = watch.waitForMap(pid, pidFd, std::chrono::seconds(20));

    std::optional<Sample> sample;
    if (mapped) {
        std::this_thread::sleep_until(*mapped + std::chrono::seconds(1));
        const auto startup = std::chrono::duration_cast<std::chrono::nanoseconds>(*mapped - started);
        sample = Sample{static_cast<double>(startup.count()), procKiB(pid, "status", "VmRSS:"),
                        procKiB(pid, "smaps_rollup", "Pss:")};
    } else {
        error = "no window of " + path + " was mapped";
    }
    stop(pid, pidFd);
    return sample;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double medianOf(const Program& program, double Sample::*field)
{
    std::vector<double> values;
    for (const Sample& s : program.samples)
        values.push_back(s.*field);
    return median(values);
}

std::vector<Row> summarise(const Program& tintwell, const Program& floor, double rssGoalMiB)
{
    if (!floor.error.empty() || floor.samples.empty())
        return {failedRow("window floor", floor.error)};
    const double floorStartup = medianOf(floor, &Sample::startupNs);
    const double floorRss = medianOf(floor, &Sample::rssKiB);
    const double floorPss = medianOf(floor, &Sample::pssKiB);
    std::vector<Row> rows{
        {"window floor startup", formatNs(floorStartup), "-", "-", "-", "-"},
        {"window floor rss (VmRSS)", formatMiB(floorRss), "-", "-", "-", "-"},
        {"window floor rss (PSS)", formatMiB(floorPss), "-", "-", "-", "-"},
    };
    if (!tintwell.error.empty() || tintwell.samples.empty()) {
        rows.push_back(failedRow("startup", tintwell.error));
        rows.push_back(failedRow("rss", tintwell.error));
        return rows;
    }
    rows.push_back(ratioRow("startup (median of " + std::to_string(tintwell.samples.size()) + ")",
                            medianOf(tintwell, &Sample::startupNs), "window", floorStartup, 1.1));
    char goal[64];
    std::snprintf(goal, sizeof goal, "<= %g MiB, < floor", rssGoalMiB);
    for (auto [label, field, floorValue] : {std::tuple{"rss (VmRSS)", &Sample::rssKiB, floorRss},
                                           std::tuple{"rss (PSS)", &Sample::pssKiB, floorPss}}) {
        const double value = medianOf(tintwell, field);
        const bool met = value <= rssGoalMiB * 1024 && value < floorValue;
        rows.push_back({label, formatMiB(value), "window " + formatMiB(floorValue),
                        formatRatio(value / floorValue), goal, met ? "ok" : "MISSED"});
    }
    return rows;
}

std::string option(int argc, char** argv, std::string_view name, std::string fallback)
{
    for (int n = 1; n < argc; ++n) {
        const std::string_view arg = argv[n];
        if (arg.size() > name.size() + 3 && arg.substr(0, 2) == "--" && arg.substr(2, name.size()) == name &&
            arg[2 + name.size()] == '=')
            return std::string(arg.substr(3 + name.size()));
    }
    return fallback;
}

} // namespace
} // namespace tintwell::bench

int main(int argc, char** argv)
{
    using namespace tintwell::bench;
    Program floor{"window floor", option(argc, argv, "floor", ""), {}, {}};
    Program tintwell{"Tintwell", option(argc, argv, "tintwell", ""), {}, {}};
    const int runs = std::max(9, std::atoi(option(argc, argv, "runs", "11").c_str()));
    const std::string summaryPath = option(argc, argv, "summary_out", "");
    const double rssGoalMiB = 28;

    if (floor.path.empty() || access(floor.path.c_str(), X_OK) != 0) {
        std::cerr << "startup_bench: --floor=PATH must name the window floor program\n";
        return 2;
    }
    if (tintwell.path.empty() || access(tintwell.path.c_str(), X_OK) != 0)
        tintwell.error = "no program at '" + tintwell.path + "'";

    const PrivateXServer server;
    if (server.display().empty()) {
        std::cerr << "startup_bench: could not start Xvfb\n";
        return 1;
    }
    MapWatch watch(server.display().c_str());
    if (!watch.connected()) {
        std::cerr << "startup_bench: cannot connect to " << server.display() << "\n";
        return 1;
    }
    char runtimeTemplate[] = "/tmp/tintwell-bench-XXXXXX";
    const char* runtimeDir = mkdtemp(runtimeTemplate);
    if (runtimeDir == nullptr) {
        std::cerr << "startup_bench: cannot make a runtime folder\n";
        return 1;
    }
    // Gone once the bus has ended and taken its socket along.
    struct RemovedAtExit {
        const char* dir;
        ~RemovedAtExit() { rmdir(dir); }
    } runtimeFolder{runtimeDir};
    const PrivateBus bus(runtimeDir);
    if (bus.address().empty()) {
        std::cerr << "startup_bench: could not start dbus-daemon\n";
        return 1;
    }
    const auto env = childEnvironment(server.display(), runtimeDir, bus.address());

    // One untimed start of each fills the page cache and the server's caches;
    // then the two take turns, each going first in every other round.
    std::vector<Program*> programs{&floor};
    if (tintwell.error.empty())
        programs.push_back(&tintwell);
    for (int round = -1; round < runs; ++round) {
        if (round % 2 != 0)
            std::reverse(programs.begin(), programs.end());
        for (Program* program : programs) {
            if (!program->error.empty())
                continue;
            const auto sample = runOnce(watch, program->path, env, program->error);
            if (sample && round >= 0) {
                program->samples.push_back(*sample);
                std::cout << program->name << " run " << round + 1 << ": mapped after "
                          << formatNs(sample->startupNs) << ", VmRSS " << formatMiB(sample->rssKiB) << ", PSS "
                          << formatMiB(sample->pssKiB) << "\n";
            }
        }
    }
    writeRows(summarise(tintwell, floor, rssGoalMiB), summaryPath);
    return 0;
}
