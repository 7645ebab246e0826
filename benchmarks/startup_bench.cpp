// Start-up time, CPU time and memory of Tintwell against two floors: a bare
// window and a window of Tintwell's own widgets without its logic. Each
// program is started in turn on a private desktop-like session (Xvfb,
// openbox, a session bus), timed from exec until its main window is viewable
// and managed, and measured one second after that.
#include "cpu_pinning.h"
#include "map_watch.h"
#include "summary_row.h"
#include "support/x_session.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <memory>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <ctime>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace tintwell::bench {
namespace {

struct Sample {
    double startupNs = 0;
    double cpuNs = 0; // user and system time of all its threads, up to the map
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

// The harness's own environment, in the private session: on X, with its
// bus and XDG folders, as in a desktop session; nothing of the desktop the
// harness may have been started from.
std::vector<std::string> childEnvironment(const testsupport::XSession& session)
{
    std::vector<std::string> result;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text = *entry;
        if (text.starts_with("DISPLAY=") || text.starts_with("QT_QPA_PLATFORM=") ||
            text.starts_with("WAYLAND_DISPLAY=") || text.starts_with("XDG_RUNTIME_DIR=") ||
            text.starts_with("DBUS_SESSION_BUS_ADDRESS=") || text.starts_with("AT_SPI_BUS_ADDRESS=") ||
            text.starts_with("XAUTHORITY=") || text.starts_with("QT_ACCESSIBILITY=") ||
            text.starts_with("QT_LINUX_ACCESSIBILITY_ALWAYS_ON=") || text.starts_with("XDG_CONFIG_HOME=") ||
            text.starts_with("XDG_CACHE_HOME=") || text.starts_with("XDG_DATA_HOME="))
            continue;
        result.emplace_back(text);
    }
    for (const auto& [name, value] : session.environment())
        result.push_back(name + "=" + value);
    result.push_back("QT_QPA_PLATFORM=xcb");
    return result;
}

// The session's servers inherit the core they are started on; the harness
// itself then goes back to every core it had.
std::unique_ptr<testsupport::XSession> startSession(const std::filesystem::path& dir)
{
    cpu_set_t own;
    CPU_ZERO(&own);
    sched_getaffinity(0, sizeof own, &own);
    pinTo(Role::Session);
    std::unique_ptr<testsupport::XSession> session;
    try {
        session = std::make_unique<testsupport::XSession>(dir, testsupport::XSession::Options{.screen = "1280x1024x24"});
    } catch (...) {
        sched_setaffinity(0, sizeof own, &own);
        throw;
    }
    sched_setaffinity(0, sizeof own, &own);
    return session;
}

// The CPU time of a running process, all its threads, in nanoseconds.
double cpuTimeNs(pid_t pid)
{
    clockid_t clock;
    timespec spent{};
    if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &spent) != 0)
        return 0;
    return static_cast<double>(spent.tv_sec) * 1e9 + static_cast<double>(spent.tv_nsec);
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
        pinTo(Role::Measured);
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
        const double cpu = cpuTimeNs(pid);
        std::this_thread::sleep_until(*mapped + std::chrono::seconds(1));
        const auto startup = std::chrono::duration_cast<std::chrono::nanoseconds>(*mapped - started);
        sample = Sample{static_cast<double>(startup.count()), cpu, procKiB(pid, "status", "VmRSS:"),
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

// How far above its floor a figure may lie.
struct Goals {
    double startupRatio = 1.05;
    double cpuRatio = 1.05;
    double rssMarginMiB = 0.5;
};

std::vector<Row> summarise(const Program& tintwell, const Program& window, const Program& widgets,
                           const Goals& goals)
{
    std::vector<Row> rows;
    for (const Program* floor : {&window, &widgets}) {
        if (!floor->error.empty() || floor->samples.empty()) {
            rows.push_back(failedRow(floor->name, floor->error));
            continue;
        }
        rows.push_back({floor->name + " startup", formatNs(medianOf(*floor, &Sample::startupNs)), "-", "-", "-", "-"});
        rows.push_back({floor->name + " CPU to map", formatNs(medianOf(*floor, &Sample::cpuNs)), "-", "-", "-", "-"});
        rows.push_back({floor->name + " rss (VmRSS)", formatMiB(medianOf(*floor, &Sample::rssKiB)), "-", "-", "-", "-"});
    }
    if (!tintwell.error.empty() || tintwell.samples.empty()) {
        rows.push_back(failedRow("startup", tintwell.error));
        return rows;
    }
    const std::string runs = " (median of " + std::to_string(tintwell.samples.size()) + ")";
    const double startup = medianOf(tintwell, &Sample::startupNs);
    if (!window.samples.empty())
        rows.push_back(ratioRow("startup" + runs + " (reference)", startup, "window",
                                medianOf(window, &Sample::startupNs), std::nullopt));
    if (widgets.samples.empty())
        return rows;
    rows.push_back(ratioRow("startup" + runs, startup, "widgets", medianOf(widgets, &Sample::startupNs),
                            goals.startupRatio));
    rows.push_back(ratioRow("CPU to map" + runs, medianOf(tintwell, &Sample::cpuNs), "widgets",
                            medianOf(widgets, &Sample::cpuNs), goals.cpuRatio));
    const double rss = medianOf(tintwell, &Sample::rssKiB);
    const double floorRss = medianOf(widgets, &Sample::rssKiB);
    char goal[64];
    std::snprintf(goal, sizeof goal, "<= floor + %g MiB", goals.rssMarginMiB);
    rows.push_back({"rss (VmRSS)", formatMiB(rss), "widgets " + formatMiB(floorRss), formatRatio(rss / floorRss),
                    goal, rss <= floorRss + goals.rssMarginMiB * 1024 ? "ok" : "MISSED"});
    const double pss = medianOf(tintwell, &Sample::pssKiB);
    const double floorPss = medianOf(widgets, &Sample::pssKiB);
    rows.push_back({"rss (PSS, reference)", formatMiB(pss), "widgets " + formatMiB(floorPss),
                    formatRatio(pss / floorPss), "-", "-"});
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
    Program window{"window floor", option(argc, argv, "floor", ""), {}, {}};
    Program widgets{"widgets floor", option(argc, argv, "widgets_floor", ""), {}, {}};
    Program tintwell{"Tintwell", option(argc, argv, "tintwell", ""), {}, {}};
    const int runs = std::max(9, std::atoi(option(argc, argv, "runs", "31").c_str()));
    const std::string summaryPath = option(argc, argv, "summary_out", "");

    for (Program* floor : {&window, &widgets})
        if (floor->path.empty() || access(floor->path.c_str(), X_OK) != 0) {
            std::cerr << "startup_bench: --floor=PATH and --widgets_floor=PATH must name the floor programs\n";
            return 2;
        }
    if (tintwell.path.empty() || access(tintwell.path.c_str(), X_OK) != 0)
        tintwell.error = "no program at '" + tintwell.path + "'";

    char dirTemplate[] = "/tmp/tintwell-bench-XXXXXX";
    const char* dir = mkdtemp(dirTemplate);
    if (dir == nullptr) {
        std::cerr << "startup_bench: cannot make a folder for the session\n";
        return 1;
    }
    int status = 0;
    try {
        const std::unique_ptr<tintwell::testsupport::XSession> session = startSession(dir);
        MapWatch watch(session->display().c_str());
        if (!watch.connected())
            throw std::runtime_error("cannot watch the display");
        const auto env = childEnvironment(*session);
        // One untimed start of each fills the page cache and the server's
        // caches; then they take turns, the order turning every round.
        std::vector<Program*> programs{&window, &widgets};
        if (tintwell.error.empty())
            programs.push_back(&tintwell);
        for (int round = -1; round < runs; ++round) {
            std::rotate(programs.begin(), programs.begin() + 1, programs.end());
            for (Program* program : programs) {
                if (!program->error.empty())
                    continue;
                const auto sample = runOnce(watch, program->path, env, program->error);
                if (sample && round >= 0) {
                    program->samples.push_back(*sample);
                    std::cout << program->name << " run " << round + 1 << ": mapped after "
                              << formatNs(sample->startupNs) << ", CPU " << formatNs(sample->cpuNs) << ", VmRSS "
                              << formatMiB(sample->rssKiB) << ", PSS " << formatMiB(sample->pssKiB) << "\n";
                }
            }
        }
        writeRows(summarise(tintwell, window, widgets, Goals{}), summaryPath);
    } catch (const std::exception& e) {
        std::cerr << "startup_bench: " << e.what() << "\n";
        status = 1;
    }
    std::filesystem::remove_all(dir);
    return status;
}
