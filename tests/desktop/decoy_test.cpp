// The suite started from a desktop: DISPLAY, WAYLAND_DISPLAY,
// DBUS_SESSION_BUS_ADDRESS and XDG_RUNTIME_DIR name an X server, a compositor
// and a session bus of that desktop. Here they are decoys this test starts;
// part of the suite runs with them set, and none of them may see a client.
// The desktop also sets its theme, input method, scaling, locale and XDG
// folders, and the machine has a desktop's D-Bus services installed (portal,
// keyring, input method): no process the suite starts may get the one or be
// one of the other, and every test bus can activate only the test's services.

#include "sway.h"
#include "support/dbus_session.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/text.h"
#include "support/x_session.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <regex>
#include <set>
#include <sstream>
#include <thread>
#include <unistd.h>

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

// What a user's desktop sets, each to a value that would show in a test that
// saw it, and that no test sets itself.
Environment userSettings(const fs::path& dir)
{
    return {{"QT_QPA_PLATFORMTHEME", "qt6ct"},
            {"QT_STYLE_OVERRIDE", "windows"},
            {"QT_IM_MODULE", "ibus"},
            {"XMODIFIERS", "@im=ibus"},
            {"QT_SCALE_FACTOR", "1.75"},
            {"QT_SCREEN_SCALE_FACTORS", "2.25"},
            {"QT_FONT_DPI", "168"},
            {"QT_ENABLE_HIGHDPI_SCALING", "0"},
            {"XDG_CURRENT_DESKTOP", "Decoy:GNOME"},
            {"XDG_SESSION_TYPE", "x11"},
            {"DESKTOP_SESSION", "decoy"},
            {"GTK_THEME", "Adwaita:dark"},
            {"LANG", "fr_FR.UTF-8"},
            {"LC_ALL", "fr_FR.UTF-8"},
            {"LC_NUMERIC", "fr_FR.UTF-8"},
            {"XDG_CONFIG_HOME", (dir / "user-config").string()},
            {"XDG_CONFIG_DIRS", (dir / "user-config-dirs").string()},
            {"XDG_DATA_DIRS", (dir / "user-data-dirs").string()},
            {"XDG_DATA_HOME", (dir / "user-data").string()}};
}

// The programs the machine's session services start, by the first word of
// their Exec= lines. The tests install their own files for at-spi's launcher
// and xfconf, which they mean to start; systemd's stub runs /bin/false.
std::set<std::string> machineServicePrograms()
{
    std::set<std::string> programs;
    for (const char* folder : {"/usr/share/dbus-1/services", "/usr/local/share/dbus-1/services"}) {
        if (!fs::is_directory(folder))
            continue;
        for (const fs::directory_entry& file : fs::directory_iterator(folder)) {
            const std::string name = file.path().stem().string();
            if (name == "org.a11y.Bus" || name == "org.xfce.Xfconf" || name == "org.freedesktop.systemd1")
                continue;
            std::ifstream in(file.path());
            for (std::string line; std::getline(in, line);)
                if (line.rfind("Exec=", 0) == 0)
                    programs.insert(fs::weakly_canonical(line.substr(5, line.find(' ') - 5)).string());
        }
    }
    return programs;
}

std::string readLink(const fs::path& link)
{
    std::error_code error;
    const fs::path target = fs::read_symlink(link, error);
    return error ? std::string() : target.string();
}

// /proc/<pid>/environ or cmdline as its NUL-ended words.
std::vector<std::string> words(const fs::path& file)
{
    std::vector<std::string> result;
    std::istringstream in(readAll(file));
    for (std::string word; std::getline(in, word, '\0');)
        result.push_back(word);
    return result;
}

// Watches every process the suite starts, known by the temporary folder below
// `marker` in its environment that each test's folders and buses are in, and
// keeps what it should not see: a machine service's program running, a user
// setting in a test's child, a test bus that can activate anything else
// than `allowed`. The test binaries themselves, our children, get the
// settings as a desktop's programs do; it is their children that must not.
class ProcessWatch {
public:
    ProcessWatch(std::string marker, Environment settings, std::set<std::string> services,
                 std::set<std::string> allowed)
        : marker_(std::move(marker)), services_(std::move(services)), allowed_(std::move(allowed))
    {
        for (const auto& [name, value] : settings)
            settings_.insert(name + "=" + value);
        thread_ = std::thread([this] {
            while (!stop_) {
                scan();
                std::this_thread::sleep_for(20ms);
            }
        });
    }
    ~ProcessWatch()
    {
        stop_ = true;
        thread_.join();
    }

    std::vector<std::string> faults()
    {
        const std::lock_guard lock(mutex_);
        return {faults_.begin(), faults_.end()};
    }
    int busesAsked()
    {
        const std::lock_guard lock(mutex_);
        return static_cast<int>(buses_.size());
    }

private:
    void scan()
    {
        std::error_code error;
        for (const fs::directory_entry& entry : fs::directory_iterator("/proc", error)) {
            const std::string pid = entry.path().filename().string();
            if (pid.find_first_not_of("0123456789") != std::string::npos || pid == std::to_string(getpid()))
                continue;
            // Read first: a process that has ended since the folder was listed
            // has no parent left to tell a part from a part's child.
            const pid_t parent = parentOf(entry.path());
            if (parent < 0)
                continue;
            const std::string programBefore = readLink(entry.path() / "exe");
            const std::vector<std::string> env = words(entry.path() / "environ");
            if (std::none_of(env.begin(), env.end(),
                             [&](const std::string& v) { return v.find(marker_) != std::string::npos; }))
                continue;
            const std::vector<std::string> argv = words(entry.path() / "cmdline");
            const std::string program = readLink(entry.path() / "exe");
            // One that ran exec while it was read may pair its parent's
            // environment with its own program; a later scan judges it.
            if (program != programBefore)
                continue;
            const std::string what = pid + " " + (argv.empty() ? program : argv[0]);
            const std::lock_guard lock(mutex_);
            if (services_.count(program) != 0)
                faults_.insert("the machine's service " + what + " ran");
            // A child between fork and exec still shows its parent's program and environment.
            const bool forkedCopy = readLink("/proc/" + std::to_string(parent) + "/exe") == program;
            if (parent != getpid() && !forkedCopy)
                for (const std::string& v : env)
                    if (settings_.count(v) != 0)
                        faults_.insert(what + " got the user's " + v);
            if (fs::path(program).filename() == "dbus-daemon")
                askBus(argv);
        }
    }

    static pid_t parentOf(const fs::path& process)
    {
        std::istringstream stat(readAll(process / "stat"));
        std::string field;
        // pid (comm) state ppid: comm may hold spaces, so read from its ")".
        std::getline(stat, field, ')');
        std::string state;
        pid_t parent = -1;
        stat >> state >> parent;
        return parent;
    }

    // A test's session bus names its own configuration; at-spi's bus does not.
    void askBus(const std::vector<std::string>& argv)
    {
        std::string address;
        bool testBus = false;
        for (const std::string& word : argv) {
            testBus = testBus || word.find("session-bus.conf") != std::string::npos;
            if (word.rfind("--address=", 0) == 0)
                address = word.substr(10);
        }
        if (!testBus || address.empty() || buses_.count(address) != 0)
            return;
        const std::optional<std::vector<std::string>> names = activatableNames(address);
        if (!names)
            return; // it ended meanwhile
        buses_.insert(address);
        for (const std::string& name : *names)
            if (allowed_.count(name) == 0)
                faults_.insert("the bus " + address + " can activate " + name);
    }

    std::string marker_;
    std::set<std::string> settings_;
    std::set<std::string> services_;
    std::set<std::string> allowed_;
    std::atomic<bool> stop_ = false;
    std::mutex mutex_;
    std::set<std::string> faults_;
    std::set<std::string> buses_;
    std::thread thread_;
};

int clientsConnected(const std::string& xvfbLog)
{
    const std::string log = readAll(xvfbLog);
    int n = 0;
    for (std::size_t at = log.find(" connected from "); at != std::string::npos;
         at = log.find(" connected from ", at + 1))
        ++n;
    return n;
}

// A part of the suite: a test binary and the tests it runs (GoogleTest's
// filter, or QtTest's function names).
struct Part {
    const char* binary;
    std::vector<std::string> arguments;
    Environment env;
};

std::vector<std::string> gtestFilter(const std::string& filter) { return {"--gtest_filter=" + filter}; }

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
    // Every test folder goes below this one, and so every process the tests
    // start carries it in its environment.
    const fs::path tmp = dir.path() / "tmp";
    fs::create_directories(tmp);
    Environment session = desktop;
    session.emplace_back("TMPDIR", tmp.string());
    const Environment settings = userSettings(dir.path());
    session.insert(session.end(), settings.begin(), settings.end());
    // An offscreen test is a Qt program itself: what it must not get, ctest keeps from it.
    Environment offscreen = desktop;
    offscreen.emplace_back("TMPDIR", tmp.string());
    offscreen.emplace_back("QT_QPA_PLATFORM", "offscreen");
    offscreen.emplace_back("QT_ACCESSIBILITY", "1");
    const std::vector<Part> parts{
        {TINTWELL_E2E_TESTS,
         gtestFilter("TintwellE2E.CtrlCPutsTheStartUpTagOnTheClipboardAsText:"
                     "Endings/Exit.EndsTheProcessWithStatusZero/FileExit"),
         session},
        {TINTWELL_CLIPBOARD_MANAGER_TESTS, gtestFilter("*"), session},
        {TINTWELL_RELIABILITY_TESTS, gtestFilter("Start/*:LibraryPath.*:Signals/Signal.*/TermIdle"), session},
        {TINTWELL_WAYLAND_TESTS, gtestFilter("OutputScale/Wayland.*/1"), session},
        {TINTWELL_DESKTOP_TESTS, gtestFilter("*xfwm4_AboutThreeTimes:*metacity_StartUp"), session},
        {TINTWELL_ACCESSIBILITY_TESTS,
         gtestFilter("TintwellAccessibility.TheTreeNamesEveryControlWithItsRoleStatesAndActions"), session},
        // The two cases that the machine's own portal answered, when the bus read its service file.
        {TINTWELL_PORTAL_PICKER_TESTS, {"aPortalWithoutPickColorMakesItUnavailable", "aPortalWithPickColorIsNotRefused"},
         offscreen},
        {TINTWELL_UI_TESTS, {}, offscreen},
    };
    // A whole desktop's services, which the test buses must not start.
    const std::set<std::string> services = machineServicePrograms();
    for (const char* program : {"/usr/libexec/xdg-desktop-portal", "/usr/libexec/xdg-desktop-portal-gtk",
                                "/usr/bin/gnome-keyring-daemon", "/usr/bin/ibus-daemon"})
        ASSERT_EQ(services.count(program), 1u) << program << " has no service file: scripts/setup installs it";

    const int xClientsBefore = clientsConnected(xvfbLog);
    const std::string namesBefore = busNames(x.bus().address());
    // Our own probes have hung up, but a busy server may not have closed its end yet.
    ASSERT_TRUE(eventually([&] { return connectionsTo({xSocket, waylandSocket, busSocket}).empty(); }))
        << "the decoys kept connections from before the suite ran";
    {
        SocketWatch watch({xSocket, waylandSocket, busSocket});
        ProcessWatch processes(tmp.string(), settings, services,
                               {"org.freedesktop.DBus", "org.a11y.Bus", "org.xfce.Xfconf"});
        for (const Part& part : parts) {
            std::vector<std::string> argv{part.binary};
            argv.insert(argv.end(), part.arguments.begin(), part.arguments.end());
            const CommandResult r = runCommand(argv, part.env, 240s);
            EXPECT_EQ(r.exitCode, 0) << part.binary << ":\n" << r.out << r.err;
            const bool gtest = !part.arguments.empty() && part.arguments[0].rfind("--gtest_filter=", 0) == 0;
            if (gtest) {
                EXPECT_NE(r.out.find("[  PASSED  ]"), std::string::npos) << part.binary << " ran no test:\n" << r.out;
            }
        }
        EXPECT_EQ(watch.most(xSocket), 0) << "a client connected to the desktop's X server " << display;
        EXPECT_EQ(watch.most(waylandSocket), 0) << "a client connected to the desktop's compositor";
        EXPECT_EQ(watch.most(busSocket), 0) << "a client connected to the desktop's session bus";
        std::string faults;
        for (const std::string& fault : processes.faults())
            faults += fault + "\n";
        EXPECT_EQ(faults, "");
        EXPECT_GE(processes.busesAsked(), 5) << "too few test buses seen to tell";
    }

    EXPECT_EQ(clientsConnected(xvfbLog), xClientsBefore) << "the desktop's X server logged:\n" << readAll(xvfbLog);
    // Had anything connected meanwhile, even briefly, this asker would have a later name.
    EXPECT_EQ(busNames(x.bus().address()), "org.freedesktop.DBus " + nextUniqueName(namesBefore));
    EXPECT_EQ(sway.clientWindows(), 0) << "a window on the desktop's compositor";
}

} // namespace
} // namespace tintwell::desktop
