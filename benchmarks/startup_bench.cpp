// Start-up time, CPU time and memory of Tintwell against two floors: a bare
// window and a window of Tintwell's own widgets without its logic. Each
// program is started in turn on a private desktop-like session (Xvfb,
// openbox, a session bus), timed from exec until its main window is viewable
// and managed, and measured one second after that.
#include "launched_program.h"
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

// Every start goes through one session and one MapWatch, so the programs meet the same server.
// main gives the programs turns in rounds, and runOnce turns each start into a Sample or an error
// text kept in its Program. A program with an error gets no further turns, while the others go on.
// After the last round summarise reduces the samples to medians and sets Tintwell's beside the
// floors'.
extern char** environ;

namespace tintwell::bench {
namespace {

struct Sample {
    double startupNs = 0;
    double cpuNs = 0; // user and system time of all its threads, up to the map
    double rssKiB = 0;
    double pssKiB = 0;
};

// A non-empty error takes the program out of the remaining rounds; samples gathered before it
// stay.
struct Program {
    std::string name;
    std::string path;
    std::vector<Sample> samples;
    std::string error;
};

// The CPU time of a running process, all its threads, in nanoseconds.
double cpuTimeNs(pid_t pid)
{
    clockid_t clock;
    timespec spent{};
    // Both calls return 0 on success. If either fails the figure is 0, which the caller can't tell
    // from a process that used no time.
    if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &spent) != 0)
        return 0;
    return static_cast<double>(spent.tv_sec) * 1e9 + static_cast<double>(spent.tv_nsec);
}

// Starts the program once, measures it and stops it again. Returns nothing and fills `error` when
// the start fails or no window is mapped in time; on success `error` is left alone.
std::optional<Sample> runOnce(MapWatch& watch, const std::string& path, const std::vector<std::string>& env,
                              std::string& error)
{
    // Must come before the start, so that a window from the previous program can't be taken for
    // this one's.
    watch.discardEvents();
    // Read before start(), so the cost of creating the process is part of the figure.
    const Clock::time_point started = Clock::now();
    const pid_t pid = start(path, env);
    if (pid < 0) {
        error = "cannot start " + path;
        return std::nullopt;
    }
    // A pidfd keeps referring to this very process, even if its number is given out again after it
    // ends.
    const int pidFd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    const auto mapped = watch.waitForMap(pid, pidFd, std::chrono::seconds(20));

    std::optional<Sample> sample;
    if (mapped) {
        // Read before the sleep below; afterwards it would include a second of work done after the
        // map.
        const double cpu = cpuTimeNs(pid);
        // Counted from the map itself, not from now, so the time spent getting here doesn't push
        // the memory reading later.
        std::this_thread::sleep_until(*mapped + std::chrono::seconds(1));
        const auto startup = std::chrono::duration_cast<std::chrono::nanoseconds>(*mapped - started);
        sample = Sample{static_cast<double>(startup.count()), cpu, procKiB(pid, "status", "VmRSS:"),
                        procKiB(pid, "smaps_rollup", "Pss:")};
    } else {
        error = "no window of " + path + " was mapped";
    }
    // Reached with or without a window, so no program is left running into the next one's turn.
    stop(pid, pidFd);
    return sample;
}

// The field is chosen by member pointer, as in &Sample::cpuNs. summarise checks that a program has
// samples before asking for its median.
double medianOf(const Program& program, double Sample::*field)
{
    std::vector<double> values;
    for (const Sample& s : program.samples)
        values.push_back(s.*field);
    return median(values);
}

// How far above its floor a figure may lie.
struct Goals {
    // The ratios are factors: with a floor of 100 ms, 1.03 allows up to 103 ms. The memory margin
    // is added to the floor instead.
    double startupRatio = 1.03;
    double cpuRatio = 1.03;
    double rssMarginMiB = 0.3;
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
    // The floors' own rows are already in the table, so they are reported even when Tintwell
    // couldn't be measured.
    if (!tintwell.error.empty() || tintwell.samples.empty()) {
        rows.push_back(failedRow("startup", tintwell.error));
        return rows;
    }
    const std::string runs = " (median of " + std::to_string(tintwell.samples.size()) + ")";
    const double startup = medianOf(tintwell, &Sample::startupNs);
    if (!window.samples.empty())
        rows.push_back(ratioRow("startup" + runs + " (reference)", startup, "window",
                                medianOf(window, &Sample::startupNs), std::nullopt));
    // Everything below divides by or compares with the widgets floor; its failed row was added in
    // the loop above.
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
    // The ratio is only shown; the verdict rests on the difference. Samples are in KiB, so 0.3 MiB
    // becomes 307.2: over a floor of 20480 KiB, 20787 is ok and 20788 is MISSED.
    rows.push_back({"rss (VmRSS)", formatMiB(rss), "widgets " + formatMiB(floorRss), formatRatio(rss / floorRss),
                    goal, rss <= floorRss + goals.rssMarginMiB * 1024 ? "ok" : "MISSED"});
    const double pss = medianOf(tintwell, &Sample::pssKiB);
    const double floorPss = medianOf(widgets, &Sample::pssKiB);
    rows.push_back({"rss (PSS, reference)", formatMiB(pss), "widgets " + formatMiB(floorPss),
                    formatRatio(pss / floorPss), "-", "-"});
    return rows;
}

} // namespace
} // namespace tintwell::bench

// Returns 2 for an unusable floor path and 1 when the session folder can't be made or an exception
// ends the run. A missed goal or a failed program shows only in the table and still returns 0.
int main(int argc, char** argv)
{
    using namespace tintwell::bench;
    Program window{"window floor", option(argc, argv, "floor", ""), {}, {}};
    Program widgets{"widgets floor", option(argc, argv, "widgets_floor", ""), {}, {}};
    Program tintwell{"Tintwell", option(argc, argv, "tintwell", ""), {}, {}};
    // atoi gives 0 for text that is no number, so that, like any count below 9, becomes 9 runs.
    const int runs = std::max(9, std::atoi(option(argc, argv, "runs", "31").c_str()));
    const std::string summaryPath = option(argc, argv, "summary_out", "");

    for (Program* floor : {&window, &widgets})
        if (floor->path.empty() || access(floor->path.c_str(), X_OK) != 0) {
            std::cerr << "startup_bench: --floor=PATH and --widgets_floor=PATH must name the floor programs\n";
            return 2;
        }
    // Unlike a missing floor this doesn't end the run: the floors are still measured and Tintwell
    // gets a failed row.
    if (tintwell.path.empty() || access(tintwell.path.c_str(), X_OK) != 0)
        tintwell.error = "no program at '" + tintwell.path + "'";

    // mkdtemp writes the chosen name over the X's, so this must be a writable array; `dir` points
    // into it.
    char dirTemplate[] = "/tmp/tintwell-bench-XXXXXX";
    const char* dir = mkdtemp(dirTemplate);
    if (dir == nullptr) {
        std::cerr << "startup_bench: cannot make a folder for the session\n";
        return 1;
    }
    int status = 0;
    try {
        const std::unique_ptr<tintwell::testsupport::XSession> session = startSession(dir, "1280x1024x24");
        MapWatch watch(session->display().c_str());
        if (!watch.connected())
            throw std::runtime_error("cannot watch the display");
        const auto env = childEnvironment(*session);
        // One untimed start of each fills the page cache and the server's
        // caches; then they take turns, the order turning every round.
        std::vector<Program*> programs{&window, &widgets};
        if (tintwell.error.empty())
            programs.push_back(&tintwell);
        // Round -1 is the untimed one: its samples are dropped, but an error in it still counts.
        // Round 0 is printed as run 1.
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
    // The watch and the session were destroyed on leaving the try block, in that order, so the
    // folder goes only after both.
    std::filesystem::remove_all(dir);
    return status;
}
