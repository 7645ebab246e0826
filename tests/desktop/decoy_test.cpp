// The suite started from a desktop: DISPLAY, WAYLAND_DISPLAY,
// DBUS_SESSION_BUS_ADDRESS and XDG_RUNTIME_DIR name an X server, a compositor
// and a session bus of that desktop. Here they are decoys this test starts;
// part of the suite runs with them set, and none of them may see a client.

#include "sway.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/text.h"
#include "support/x_session.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <regex>
#include <sstream>
#include <thread>

namespace tintwell::desktop {
namespace {

using namespace std::chrono_literals;
using namespace testsupport;
namespace fs = std::filesystem;

// The connected ends of the sockets bound to each path (abstract ones by
// "@path" too), as /proc/net/unix lists them: a server's side of every
// connection carries its listening socket's path.
std::map<std::string, int> connectionsTo(const std::vector<std::string>& paths)
{
    std::map<std::string, int> counts;
    std::istringstream table(readAll("/proc/net/unix"));
    std::string line;
    std::getline(table, line); // the header
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string num, refs, protocol, flags, type, state, inode, path;
        fields >> num >> refs >> protocol >> flags >> type >> state >> inode >> path;
        if (state != "03")
            continue;
        for (const std::string& p : paths)
            if (path == p || path == "@" + p)
                ++counts[p];
    }
    return counts;
}

// Watches the sockets while the suite runs, keeping the most connections seen
// at once on each; a client that stays 20 ms is seen.
class SocketWatch {
public:
    explicit SocketWatch(std::vector<std::string> paths) : paths_(std::move(paths))
    {
        thread_ = std::thread([this] {
            while (!stop_) {
                const auto counts = connectionsTo(paths_);
                {
                    const std::lock_guard lock(mutex_);
                    for (const auto& [path, n] : counts)
                        most_[path] = std::max(most_[path], n);
                }
                std::this_thread::sleep_for(20ms);
            }
        });
    }
    ~SocketWatch()
    {
        stop_ = true;
        thread_.join();
    }
    int most(const std::string& path)
    {
        const std::lock_guard lock(mutex_);
        return most_[path];
    }

private:
    std::vector<std::string> paths_;
    std::atomic<bool> stop_ = false;
    std::mutex mutex_;
    std::map<std::string, int> most_;
    std::thread thread_;
};

// The names on a bus, asked by a new connection: the bus itself and the
// asker's unique name, which counts every connection the bus has had.
std::string busNames(const std::string& address)
{
    const std::string reply =
        mustRun({"dbus-send", "--bus=" + address, "--dest=org.freedesktop.DBus", "--print-reply",
                 "/org/freedesktop/DBus", "org.freedesktop.DBus.ListNames"});
    std::string names;
    const std::regex name("string \"([^\"]+)\"");
    for (std::sregex_iterator it(reply.begin(), reply.end(), name), end; it != end; ++it)
        names += (names.empty() ? "" : " ") + (*it)[1].str();
    return names;
}

// The unique name the next connection gets, from one that was made before.
std::string nextUniqueName(const std::string& names)
{
    std::smatch m;
    if (!std::regex_search(names, m, std::regex(":1\\.(\\d+)")))
        throw std::runtime_error("no unique name among " + names);
    return ":1." + std::to_string(std::stoi(m[1].str()) + 1);
}

int clientsConnected(const std::string& xvfbLog)
{
    const std::string log = readAll(xvfbLog);
    int n = 0;
    for (std::size_t at = log.find(" connected from "); at != std::string::npos;
         at = log.find(" connected from ", at + 1))
        ++n;
    return n;
}

// A part of the suite: a test binary and the tests it runs.
struct Part {
    const char* binary;
    const char* filter;
    Environment env;
};

TEST(Decoys, PartOfTheSuiteRunsAndNoDecoySeesAClient)
{
    const TempDir dir("tintwell-decoys");
    // The desktop's X server, with its bus, logging every client that connects.
    XSession x(dir.path() / "x",
                     XSession::Options{.windowManager = false, .serverArguments = {"-audit", "2"}});
    const Sway sway(dir.path() / "wayland", 1);
    const fs::path xvfbLog = dir.path() / "x" / "xvfb.log";

    std::string waylandSocket;
    for (const auto& [name, value] : sway.clientEnvironment())
        if (name == "WAYLAND_DISPLAY")
            waylandSocket = value;
    const std::string display = x.display();
    const std::string xSocket = "/tmp/.X11-unix/X" + display.substr(1);
    const std::string busSocket = (dir.path() / "x" / "bus").string();
    // The desktop's runtime folder, where libdbus and Wayland clients look
    // when their variables are unset: the bus as "bus", the compositor as wayland-0.
    const fs::path runtime = dir.path() / "x";
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    fs::create_symlink(waylandSocket, runtime / "wayland-0");

    const Environment desktop{{"DISPLAY", display},
                              {"WAYLAND_DISPLAY", waylandSocket},
                              {"DBUS_SESSION_BUS_ADDRESS", x.bus().address()},
                              {"XDG_RUNTIME_DIR", runtime.string()}};
    Environment offscreen = desktop;
    offscreen.emplace_back("QT_QPA_PLATFORM", "offscreen");
    offscreen.emplace_back("QT_ACCESSIBILITY", "1");
    const std::vector<Part> parts{
        {TINTWELL_E2E_TESTS,
         "TintwellE2E.CtrlCPutsTheStartUpTagOnTheClipboardAsText:Endings/Exit.EndsTheProcessWithStatusZero/FileExit",
         desktop},
        {TINTWELL_CLIPBOARD_MANAGER_TESTS, "*", desktop},
        {TINTWELL_RELIABILITY_TESTS, "Start/*:LibraryPath.*:Signals/Signal.*/TermIdle", desktop},
        {TINTWELL_WAYLAND_TESTS, "OutputScale/Wayland.*/1", desktop},
        {TINTWELL_UI_TESTS, "", offscreen},
    };

    const int xClientsBefore = clientsConnected(xvfbLog);
    const std::string namesBefore = busNames(x.bus().address());
    // Our own probes have hung up, but a busy server may not have closed its end yet.
    ASSERT_TRUE(eventually([&] { return connectionsTo({xSocket, waylandSocket, busSocket}).empty(); }))
        << "the decoys kept connections from before the suite ran";
    {
        SocketWatch watch({xSocket, waylandSocket, busSocket});
        for (const Part& part : parts) {
            std::vector<std::string> argv{part.binary};
            if (*part.filter)
                argv.push_back(std::string("--gtest_filter=") + part.filter);
            const CommandResult r = runCommand(argv, part.env, 240s);
            EXPECT_EQ(r.exitCode, 0) << part.binary << " " << part.filter << ":\n" << r.out << r.err;
            if (*part.filter) {
                EXPECT_NE(r.out.find("[  PASSED  ]"), std::string::npos) << part.binary << " ran no test:\n" << r.out;
            }
        }
        EXPECT_EQ(watch.most(xSocket), 0) << "a client connected to the desktop's X server " << display;
        EXPECT_EQ(watch.most(waylandSocket), 0) << "a client connected to the desktop's compositor";
        EXPECT_EQ(watch.most(busSocket), 0) << "a client connected to the desktop's session bus";
    }

    EXPECT_EQ(clientsConnected(xvfbLog), xClientsBefore) << "the desktop's X server logged:\n" << readAll(xvfbLog);
    // Had anything connected meanwhile, even briefly, this asker would have a later name.
    EXPECT_EQ(busNames(x.bus().address()), "org.freedesktop.DBus " + nextUniqueName(namesBefore));
    EXPECT_EQ(sway.clientWindows(), 0) << "a window on the desktop's compositor";
}

} // namespace
} // namespace tintwell::desktop
