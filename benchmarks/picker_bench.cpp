// The screen picker as a user meets it, at each screen size in a private
// desktop-like session (Xvfb, openbox, a session bus): from Ctrl+Shift+P in
// the main window until the picker's window is mapped and every pixel of the
// screen drawn, against two floor programs asked to do the same, one reading
// and showing the screen by socket (benchmarks/screen_floor), one through
// MIT-SHM as the picker does (benchmarks/screen_shm_floor), the three taking
// turns; Tintwell's VmRSS before the first pick,
// after the last and at its peak; and from each pointer motion of a stream
// to the magnifier's repaint at the new place.
#include "launched_program.h"
#include "map_watch.h"
#include "screen_watch.h"
#include "summary_row.h"

#include <X11/keysym.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace tintwell::bench {
namespace {

using namespace std::chrono_literals;

// The magnifier at scale 1: 11 by 11 cells of 10 pixels and a label of 22,
// 24 pixels right of and below the pointer, in two rings of one pixel.
constexpr int magnifierGap = 24 - 2;
// The two rings lie outside the cells, 2 pixels on each side, so they add 4 to each dimension and
// take 2 off the gap: with the pointer at x = 320 the whole frame starts at x = 342.
constexpr int magnifierWidth = 110 + 4;
constexpr int magnifierHeight = 132 + 4;

// The limits summarise() turns into verdicts. The ratios compare medians; the two memory limits
// are growth over the VmRSS read before the first pick.
struct Goals {
    double pickRatio = 1.5;    // against the floor that reads by socket
    double shmPickRatio = 1.2; // against the floor that reads through shared memory
    double rssAfterMiB = 1;
    double rssPeakMarginMiB = 8; // above one capture of the screen
    double motionMs = 16;        // a frame at 60 Hz
};

// What measureSize() found at one screen size, times in nanoseconds and memory in KiB. The three
// pick lists gain one entry a timed round, so equal indexes belong to the same round, but a round
// that fails part way leaves them unequal in length. A non-empty error makes summarise() drop the
// figures for one failed row.
struct SizeRun {
    std::string size;
    std::vector<double> floorNs;
    std::vector<double> shmFloorNs;
    std::vector<double> pickNs;
    double captureKiB = 0;
    double rssBeforeKiB = 0;
    double rssAfterKiB = 0;
    double rssPeakKiB = 0;
    std::vector<double> motionNs;
    int motionsNeverShown = 0;
    std::string error;
};

// From each warp to the first repaint of the magnifier at that place or a later one.
void measureMotion(ScreenWatch& watch, SizeRun& run)
{
    // At 1280x1024 the pointer goes from (320, 256) to (917, 455), where the whole frame still
    // fits on the screen right of and below it.
    constexpr int moves = 200;
    const int startX = watch.width() / 4;
    const int startY = watch.height() / 4;
    std::vector<Clock::time_point> sent;
    watch.startRecording();
    for (int n = 0; n < moves; ++n) {
        // Taken before the warp, so that the cost of sending the motion counts too.
        sent.push_back(Clock::now());
        watch.warp(startX + 3 * n, startY + n);
        watch.pump(sent.back() + 4ms); // 250 motions a second, as a fast mouse sends them
    }
    // The last motions get this much longer to be drawn; a motion with no drawing by then counts
    // as never shown.
    watch.pump(Clock::now() + 200ms);
    const std::vector<ScreenWatch::Drawn> drawn = watch.stopRecording();
    // Which move each drawing of the magnifier's whole frame shows.
    std::vector<std::pair<int, Clock::time_point>> shown;
    for (const ScreenWatch::Drawn& d : drawn) {
        // Undoes the placing to find the move: from startX = 320, a frame at x = 372 gives (372 -
        // 22 - 320) / 3 = 10. The division drops remainders, so 373 gives 10 as well, and 341
        // gives 0; the exact comparison of x and y below turns such places away.
        const int n = (d.area.x - magnifierGap - startX) / 3;
        if (n >= 0 && n < moves && d.area.x == startX + 3 * n + magnifierGap && d.area.y == startY + n + magnifierGap &&
            d.area.width == magnifierWidth && d.area.height == magnifierHeight)
            shown.emplace_back(n, d.at);
    }
    for (int n = 0; n < moves; ++n) {
        const Clock::time_point moved = sent[static_cast<std::size_t>(n)];
        // Motions may be merged into one repaint, so a drawing at a later place answers the
        // earlier moves too: if moves 5 and 6 are followed only by a drawing of 6, both are timed
        // to it.
        const auto first = std::find_if(shown.begin(), shown.end(),
                                        [&](const auto& s) { return s.first >= n && s.second >= moved; });
        if (first == shown.end())
            ++run.motionsNeverShown;
        else
            run.motionNs.push_back(static_cast<double>(
                std::chrono::duration_cast<std::chrono::nanoseconds>(first->second - moved).count()));
    }
}

// Runs one screen size in a session of its own: the floors start first and wait for input, then
// Tintwell starts, the picks are timed, the magnifier is followed and memory is read. Failures
// come back in the result's error, including standard exceptions thrown once the session is being
// set up.
SizeRun measureSize(const std::string& size, const std::string& tintwell, const std::string& floor,
                    const std::string& shmFloor, int picks)
{
    // The values follow the order of SizeRun's fields, so a field added or moved there must be
    // added or moved here.
    SizeRun run{size, {}, {}, {}, 0, 0, 0, 0, {}, 0, {}};
    char dirTemplate[] = "/tmp/tintwell-picker-bench-XXXXXX";
    // mkdtemp fills in the template in place and returns the same buffer, so dir is good only as
    // long as dirTemplate.
    const char* dir = mkdtemp(dirTemplate);
    if (dir == nullptr) {
        run.error = "cannot make a folder for the session";
        return run;
    }
    try {
        // Declared before the two watches and inside the try block, so at its end the watches go
        // first, then the session, and only then is the folder removed.
        const std::unique_ptr<testsupport::XSession> session = startSession(dir, size + "x24");
        ScreenWatch watch(session->display());
        MapWatch mapped(session->display().c_str());
        if (!watch.error().empty() || !mapped.connected()) {
            run.error = watch.error().empty() ? "no map watch" : watch.error();
            std::filesystem::remove_all(dir);
            return run;
        }
        // Four bytes a pixel: 5120 KiB at 1280x1024, 32400 KiB at 3840x2160.
        run.captureKiB = static_cast<double>(watch.width()) * watch.height() * 4 / 1024;
        const auto env = childEnvironment(*session);
        int floorInput[2];
        int shmFloorInput[2];
        // Close-on-exec keeps the writing ends out of the other programs started here. A copy left
        // open in one of them would keep a floor from seeing the end of its input, and the waitpid
        // calls below would hang.
        if (pipe2(floorInput, O_CLOEXEC) != 0 || pipe2(shmFloorInput, O_CLOEXEC) != 0) {
            run.error = "pipe failed";
            return run;
        }
        const pid_t floorPid = start(floor, env, floorInput[0]);
        close(floorInput[0]);
        const pid_t shmFloorPid = start(shmFloor, env, shmFloorInput[0]);
        close(shmFloorInput[0]);
        // Before the start, not after it, or the map of a window that comes up quickly could be
        // thrown away.
        mapped.discardEvents();
        const pid_t pid = start(tintwell, env);
        const int pidFd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
        if (!mapped.waitForMap(pid, pidFd, 20s)) {
            run.error = "Tintwell's window was not mapped";
        } else {
            std::this_thread::sleep_for(1s); // start-up's last work done, as a user would come to it
            watch.warp(watch.width() / 2, watch.height() / 2);
            run.rssBeforeKiB = procKiB(pid, "status", "VmRSS:");
            // Writing 5 here resets the kernel's peak, VmHWM, to the present resident size, so the
            // peak read later leaves out start-up. The temporary stream is flushed and closed at
            // the end of the statement.
            std::ofstream(std::filesystem::path("/proc") / std::to_string(pid) / "clear_refs") << "5";
            // Asks a floor for a capture with "p" and has it closed with "c"; gives the time from
            // asking to the moment the watch reports, or nothing on failure.
            auto floorPick = [&](int input) -> std::optional<double> {
                watch.discardEvents();
                const Clock::time_point asked = Clock::now();
                if (write(input, "p", 1) != 1)
                    return std::nullopt;
                const auto shown = watch.waitShown(10s);
                // The close is sent even when nothing was shown, and the result is checked last,
                // so a late capture is not left open on purpose.
                if (write(input, "c", 1) != 1 || !watch.waitGone(10s) || !shown)
                    return std::nullopt;
                return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(*shown - asked).count());
            };
            // The same measurement through the keyboard, so the time includes the delivery of the
            // shortcut.
            auto tintwellPick = [&]() -> std::optional<double> {
                watch.discardEvents();
                const Clock::time_point asked = Clock::now();
                watch.chord({XK_Control_L, XK_Shift_L, XK_p});
                const auto shown = watch.waitShown(10s);
                watch.chord({XK_Escape});
                if (!watch.waitGone(10s) || !shown)
                    return std::nullopt;
                return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(*shown - asked).count());
            };
            // One untimed pick of each first; then they take turns, the
            // order turning every round.
            enum class Picker { Floor, ShmFloor, Tintwell };
            // Round -1 is the untimed one: 21 picks make 22 rounds, of which 21 are kept.
            for (int round = -1; round < picks && run.error.empty(); ++round) {
                for (int turn = 0; turn < 3; ++turn) {
                    // The 3 keeps the sum from going below zero in round -1, which runs Tintwell,
                    // floor, MIT-SHM floor; round 0 begins with the floor and round 1 with the
                    // MIT-SHM floor.
                    const auto picker = static_cast<Picker>((turn + round + 3) % 3);
                    const std::optional<double> ns = picker == Picker::Floor      ? floorPick(floorInput[1])
                                                     : picker == Picker::ShmFloor ? floorPick(shmFloorInput[1])
                                                                                  : tintwellPick();
                    if (!ns) {
                        run.error = picker == Picker::Floor      ? "the floor showed no capture"
                                    : picker == Picker::ShmFloor ? "the shared-memory floor showed no capture"
                                                                 : "Tintwell's picker did not show";
                        // Leaves only the turns; the error just set ends the rounds.
                        break;
                    }
                    if (round >= 0)
                        (picker == Picker::Floor ? run.floorNs : picker == Picker::ShmFloor ? run.shmFloorNs : run.pickNs)
                            .push_back(*ns);
                    std::this_thread::sleep_for(50ms); // the screen under it repainted
                }
            }
            // One more pick, not timed, is held open for the motions, so the memory figures below
            // cover it too.
            if (run.error.empty()) {
                watch.discardEvents();
                watch.chord({XK_Control_L, XK_Shift_L, XK_p});
                if (watch.waitShown(10s)) {
                    measureMotion(watch, run);
                    watch.chord({XK_Escape});
                    watch.waitGone(10s);
                } else {
                    run.error = "Tintwell's picker did not show";
                }
            }
            std::this_thread::sleep_for(500ms);
            run.rssAfterKiB = procKiB(pid, "status", "VmRSS:");
            run.rssPeakKiB = procKiB(pid, "status", "VmHWM:");
        }
        stop(pid, pidFd);
        // Both writing ends must be closed before the waits, which would otherwise never return.
        close(floorInput[1]); // the floors end with their input
        close(shmFloorInput[1]);
        waitpid(floorPid, nullptr, 0);
        waitpid(shmFloorPid, nullptr, 0);
    } catch (const std::exception& e) {
        run.error = e.what();
    }
    std::filesystem::remove_all(dir);
    return run;
}

// Growth and zero get a plus; a shrink stays as formatMiB writes it.
std::string signedMiB(double kib)
{
    std::string text = formatMiB(kib);
    if (kib >= 0)
        text.insert(text.begin(), '+');
    return text;
}

Row verdictRow(std::string figure, std::string value, std::string floor, std::string goal, bool met)
{
    return {std::move(figure), std::move(value), std::move(floor), "-", std::move(goal), met ? "ok" : "MISSED"};
}

// Each of the three lists needs an entry, since the medians and the slowest pick are taken from
// them. An error in any round gives one failed row, even if earlier rounds were timed.
std::vector<Row> summarise(const SizeRun& run, const Goals& goals)
{
    const std::string at = " " + run.size;
    if (!run.error.empty() || run.pickNs.empty() || run.floorNs.empty() || run.shmFloorNs.empty())
        return {failedRow("picker" + at, run.error.empty() ? "no picks" : run.error)};
    std::vector<Row> rows;
    const double floor = median(run.floorNs);
    const double shmFloor = median(run.shmFloorNs);
    rows.push_back({"picker floor" + at + ": capture, show, paint", formatNs(floor), "-", "-", "-", "-"});
    rows.push_back({"picker floor" + at + " through MIT-SHM", formatNs(shmFloor), "-", "-", "-", "-"});
    const std::string picks = " (median of " + std::to_string(run.pickNs.size()) + ")";
    // The same median is held against both floors: if each took 20 ms, the first goal would allow
    // 30 ms and the second 24 ms.
    rows.push_back(ratioRow("picker shortcut to painted" + at + picks, median(run.pickNs), "floor", floor,
                            goals.pickRatio));
    rows.push_back(ratioRow("picker shortcut to painted" + at + picks, median(run.pickNs), "MIT-SHM floor", shmFloor,
                            goals.shmPickRatio));
    rows.push_back(ratioRow("picker shortcut to painted" + at + ", slowest (reference)",
                            *std::max_element(run.pickNs.begin(), run.pickNs.end()), "floor", floor, std::nullopt));
    char goal[96];
    // The buffer is reused for later goals; verdictRow takes its own string copy each time.
    std::snprintf(goal, sizeof goal, "<= +%g MiB", goals.rssAfterMiB);
    const double after = run.rssAfterKiB - run.rssBeforeKiB;
    rows.push_back(verdictRow("picker VmRSS after closing" + at, signedMiB(after),
                              "before " + formatMiB(run.rssBeforeKiB), goal, after <= goals.rssAfterMiB * 1024));
    std::snprintf(goal, sizeof goal, "<= +%s + %g MiB", formatMiB(run.captureKiB).c_str(), goals.rssPeakMarginMiB);
    // The limit is 5120 + 8192 = 13312 KiB at 1280x1024 and 40592 KiB at 3840x2160.
    const double peak = run.rssPeakKiB - run.rssBeforeKiB;
    rows.push_back(verdictRow("picker VmRSS peak" + at, signedMiB(peak), "before " + formatMiB(run.rssBeforeKiB), goal,
                              peak <= run.captureKiB + goals.rssPeakMarginMiB * 1024));
    std::snprintf(goal, sizeof goal, "<= %g ms", goals.motionMs);
    if (run.motionNs.empty()) {
        rows.push_back(failedRow("magnifier motion to repaint" + at, "no repaint seen"));
        return rows;
    }
    const double limit = goals.motionMs * 1e6;
    const double middle = median(run.motionNs);
    const double worst = *std::max_element(run.motionNs.begin(), run.motionNs.end());
    const std::string moves = " (" + std::to_string(run.motionNs.size()) + " motions)";
    rows.push_back(verdictRow("magnifier motion to repaint" + at + moves, formatNs(middle), "-", goal, middle <= limit));
    // A motion never shown has no time and could not raise the worst one, so it misses the goal by
    // itself.
    rows.push_back(verdictRow("magnifier motion to repaint" + at + ", worst", formatNs(worst), "-", goal,
                              worst <= limit && run.motionsNeverShown == 0));
    // Relies on the row for the worst motion being the last one added.
    if (run.motionsNeverShown > 0)
        rows.back().value += ", " + std::to_string(run.motionsNeverShown) + " never shown";
    return rows;
}

} // namespace
} // namespace tintwell::bench

int main(int argc, char** argv)
{
    using namespace tintwell::bench;
    const std::string tintwell = option(argc, argv, "tintwell", "");
    const std::string floor = option(argc, argv, "floor", "");
    const std::string shmFloor = option(argc, argv, "shm_floor", "");
    // At least 21 picks: 5, or text that is no number, gives 21, while 50 stays 50.
    const int picks = std::max(21, std::atoi(option(argc, argv, "picks", "21").c_str()));
    const std::string summaryPath = option(argc, argv, "summary_out", "");
    if (access(floor.c_str(), X_OK) != 0 || access(shmFloor.c_str(), X_OK) != 0) {
        std::cerr << "picker_bench: --floor=PATH and --shm_floor=PATH must name the screen floor programs\n";
        return 2;
    }
    std::vector<Row> rows;
    for (const std::string size : {"1280x1024", "3840x2160"}) {
        // Unlike a missing floor, a missing Tintwell becomes a failed row for each size, and the
        // summary is still written.
        if (access(tintwell.c_str(), X_OK) != 0) {
            rows.push_back(failedRow("picker " + size, "no program at '" + tintwell + "'"));
            continue;
        }
        const SizeRun run = measureSize(size, tintwell, floor, shmFloor, picks);
        // A floor's list can be the shorter one: if the floor fails in round 1, after Tintwell's
        // turn, its time is printed from 0.
        for (std::size_t n = 0; n < run.pickNs.size(); ++n)
            std::cout << size << " round " << n + 1 << ": floor " << formatNs(n < run.floorNs.size() ? run.floorNs[n] : 0)
                      << ", MIT-SHM floor " << formatNs(n < run.shmFloorNs.size() ? run.shmFloorNs[n] : 0)
                      << ", Tintwell " << formatNs(run.pickNs[n]) << "\n";
        std::cout << size << ": VmRSS " << formatMiB(run.rssBeforeKiB) << " before, " << formatMiB(run.rssAfterKiB)
                  << " after, peak " << formatMiB(run.rssPeakKiB) << "\n";
        const std::vector<Row> sized = summarise(run, Goals{});
        rows.insert(rows.end(), sized.begin(), sized.end());
    }
    writeRows(rows, summaryPath);
    // Missed goals and failed rows show only in the summary, not in the exit status.
    return 0;
}
