#include "x_session.h"

#include "private_dirs.h"
#include "text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace tintwell::testsupport {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Xvfb writes the display number it chose, then a newline, to -displayfd.
std::string readDisplayNumber(int fd, Process& xvfb, const fs::path& log)
{
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (number.find('\n') == std::string::npos) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) == 0)
            throw std::runtime_error("Xvfb named no display in time; its log:\n" + readAll(log));
        char c;
        const ssize_t n = read(fd, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || !xvfb.running())
            throw std::runtime_error("Xvfb did not start; its log:\n" + readAll(log));
        number += c;
    }
    number.pop_back();
    return number;
}

// Xfce's settings store, where xfwm4 reads its key bindings (Alt+F4 among
// them) from the machine's defaults and the session's own folder.
BusService xfconf()
{
    for (const fs::directory_entry& lib : fs::directory_iterator("/usr/lib")) {
        const fs::path daemon = lib.path() / "xfce4" / "xfconf" / "xfconfd";
        if (fs::exists(daemon))
            return {"org.xfce.Xfconf", {daemon.string()}};
    }
    throw std::runtime_error("xfconfd is not installed (xfwm4 brings it)");
}

} // namespace

XSession::XSession(const fs::path& dir) : XSession(dir, Options{}) {}

const char* nameOf(WindowManager manager)
{
    switch (manager) {
    case WindowManager::Openbox: return "openbox";
    case WindowManager::Xfwm4: return "xfwm4";
    case WindowManager::Metacity: return "metacity";
    }
    return "?";
}

XSession::XSession(const fs::path& dir, const Options& options)
    : dir_(dir), manager_(options.manager), qtScaleFactor_(options.qtScaleFactor)
{
    makePrivateDirs(dir_);
    DBusSession::Options bus;
    if (manager_ == WindowManager::Xfwm4 && options.windowManager)
        bus.services.push_back(xfconf());
    bus_ = std::make_unique<DBusSession>(dir_, bus);

    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("pipe2: ") + std::strerror(errno));
    const fs::path xvfbLog = dir_ / "xvfb.log";
    try {
        std::vector<std::string> argv{"Xvfb", "-displayfd", std::to_string(ends[1]), "-screen", "0", options.screen,
                                      "-dpi", std::to_string(options.dpi), "-nolisten", "tcp",
                                      // Else the server resets whenever its last client leaves, as our
                                      // short-lived polls do under a window manager still connecting,
                                      // and a reset forgets Xft.dpi.
                                      "-noreset"};
        argv.insert(argv.end(), options.serverArguments.begin(), options.serverArguments.end());
        xvfb_ = std::make_unique<Process>(argv, Process::Options{{}, xvfbLog.string(), ends[1]});
        close(ends[1]);
        ends[1] = -1; // so that Xvfb holds the only write end
        display_ = ":" + readDisplayNumber(ends[0], *xvfb_, xvfbLog);
        close(ends[0]);
    } catch (...) {
        for (int fd : ends)
            if (fd >= 0)
                close(fd);
        throw;
    }

    takeTheKeyboardForXTest();
    if (options.xftDpi)
        setXftDpi(*options.xftDpi);
    if (options.monitorsSideBySide > 1)
        splitIntoMonitors(options.monitorsSideBySide);
    if (options.windowManager)
        startWindowManager();
}

XSession::~XSession()
{
    windowManager_.reset();
    xvfb_.reset();
    bus_.reset();
}

Environment XSession::environment() const
{
    Environment env = privateDirs(dir_);
    env.emplace_back("DISPLAY", display_);
    env.emplace_back("DBUS_SESSION_BUS_ADDRESS", bus_->address());
    if (qtScaleFactor_)
        env.emplace_back("QT_SCALE_FACTOR", std::to_string(*qtScaleFactor_));
    return env;
}

// RandR 1.5 monitors over Xvfb's one output: the root stays one picture, as
// with two screens side by side, and each monitor is a screen to programs.
void XSession::splitIntoMonitors(int count) const
{
    const std::string geometry = mustRun({"xdpyinfo"}, environment());
    const std::size_t at = geometry.find("dimensions:");
    int width = 0;
    int height = 0;
    if (at == std::string::npos || std::sscanf(geometry.c_str() + at, "dimensions: %dx%d", &width, &height) != 2)
        throw std::runtime_error("xdpyinfo names no screen size:\n" + geometry);
    const int each = width / count;
    for (int n = 0; n < count; ++n) {
        // Sizes in millimetres at 96 dpi; the first monitor takes over the output.
        const std::string monitor = std::to_string(each) + "/" + std::to_string(each * 254 / 960) + "x" +
                                    std::to_string(height) + "/" + std::to_string(height * 254 / 960) + "+" +
                                    std::to_string(n * each) + "+0";
        mustRun({"xrandr", "--setmonitor", "monitor-" + std::to_string(n + 1), monitor, n == 0 ? "screen" : "none"},
                environment());
    }
    const std::string listed = mustRun({"xrandr", "--listmonitors"}, environment());
    if (listed.find("Monitors: " + std::to_string(count)) == std::string::npos)
        throw std::runtime_error("xrandr did not make the monitors:\n" + listed);
}

// The first key a test sends switches the server's keyboard from Xvfb's own
// to XTest's, which tells every client the keymap changed. openbox answers by
// dropping its key bindings and taking them anew, and an Alt+F4 sent in
// between went to the window instead (about one run in 170). One key now,
// before any client listens, makes that switch.
void XSession::takeTheKeyboardForXTest() const
{
    mustRun({"xdotool", "key", "shift"}, environment());
}

void XSession::setXftDpi(int dpi) const
{
    const fs::path resources = dir_ / "Xresources";
    std::ofstream(resources) << "Xft.dpi: " << dpi << "\n";
    mustRun({"xrdb", "-nocpp", "-merge", resources.string()}, environment());
    const std::string merged = mustRun({"xrdb", "-query"}, environment());
    if (merged.find("Xft.dpi:\t" + std::to_string(dpi)) == std::string::npos)
        throw std::runtime_error("xrdb did not set Xft.dpi; the resources are:\n" + merged);
}

void XSession::startWindowManager()
{
    // openbox marks the root window early in its start-up, but a window mapped
    // before the start-up ends can stay unmanaged; --startup runs once it has.
    const fs::path ready = dir_ / ("openbox-ready-" + std::to_string(++windowManagersStarted_));
    if (ready.string().find('\'') != std::string::npos)
        throw std::runtime_error("no quote allowed in " + ready.string());
    const std::string name = nameOf(manager_);
    const fs::path log = dir_ / (name + ".log");
    // None may learn of a session manager of the user's; nor composite, which
    // Xvfb's screenshots do not need.
    std::vector<std::string> argv;
    switch (manager_) {
    case WindowManager::Openbox:
        argv = {"openbox", "--sm-disable", "--startup", "touch '" + ready.string() + "'"};
        break;
    case WindowManager::Xfwm4: argv = {"xfwm4", "--compositor=off", "--sm-client-disable"}; break;
    case WindowManager::Metacity: argv = {"metacity", "--sm-disable", "--no-composite"}; break;
    }
    windowManager_ = std::make_unique<Process>(argv, Process::Options{environment(), log.string()});
    const bool managing = eventually(
        [&] {
            if (!windowManager_->running())
                return true;
            if (manager_ == WindowManager::Openbox && !fs::exists(ready))
                return false;
            // One that was killed leaves its mark behind, naming a window gone.
            const std::string mark = runCommand({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}, environment()).out;
            const std::size_t at = mark.find("window id # ");
            return at != std::string::npos &&
                   runCommand({"xwininfo", "-id", mark.substr(at + 12)}, environment()).exitCode == 0 &&
                   runCommand({"wmctrl", "-m"}, environment()).out.find(windowManagerTitle()) != std::string::npos;
        },
        30s);
    if (!managing || !windowManager_->running() || (manager_ != WindowManager::Openbox && !managesANewWindow()))
        throw std::runtime_error(name + " did not take over " + display_ + " (Xvfb " +
                                 (xvfb_->running() ? "running" : "ended") + "); its log:\n" + readAll(log) +
                                 "Xvfb's log:\n" + readAll(dir_ / "xvfb.log"));
}

// xfwm4 and metacity mark the root window early in their start-up, before
// they have read their settings (xfwm4 through xfconf's service, slow under
// load); a window mapped meanwhile may stay unframed and never get the
// focus. They are ready once a new window shows among their clients.
bool XSession::managesANewWindow() const
{
    Process probe({"xmessage", "-name", "tintwell-window-manager-probe", "-timeout", "60", "probe"},
                  Process::Options{environment(), (dir_ / "probe.log").string()});
    auto listed = [&] {
        const std::string id = runCommand({"xdotool", "search", "--classname", "tintwell-window-manager-probe"},
                                          environment())
                                   .out;
        if (id.empty())
            return false;
        char hex[32];
        std::snprintf(hex, sizeof hex, "0x%lx", std::stoul(id));
        return runCommand({"xprop", "-root", "_NET_CLIENT_LIST"}, environment()).out.find(hex) != std::string::npos;
    };
    return eventually(listed, 30s);
}

// As the manager names itself in _NET_WM_NAME, which wmctrl -m prints.
std::string XSession::windowManagerTitle() const
{
    switch (manager_) {
    case WindowManager::Openbox: return "Name: Openbox";
    case WindowManager::Xfwm4: return "Name: Xfwm4";
    case WindowManager::Metacity: return "Name: Metacity";
    }
    return {};
}

} // namespace tintwell::testsupport
