// Starting where an ordinary desktop user starts it: with a display that is
// named but cannot be reached (a stale DISPLAY, a dead Wayland socket), and
// from a folder holding a file named like one of the libraries it loads.

#include "support/private_dirs.h"
#include "support/tintwell_test.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace tintwell::reliability {
namespace {

using namespace std::chrono_literals;
using namespace testsupport;
namespace fs = std::filesystem;

// An X display number with no server: no socket of that number, on the file
// system or in the abstract namespace. Xvfb -displayfd takes the lowest free
// number, so no test's server comes this high while the test runs.
std::string displayWithNoServer()
{
    const std::string sockets = readAll("/proc/net/unix");
    for (int n = 917; n < 1000; ++n) {
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
        if (!fs::exists(socket) && sockets.find(socket + "\n") == std::string::npos)
            return ":" + std::to_string(n);
    }
    throw std::runtime_error("every display from :917 to :999 has a server");
}

// A socket file that no one listens on any more, as a compositor that
// crashed leaves behind: connecting to it is refused.
void leaveDeadSocket(const fs::path& path)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (fd < 0 || path.string().size() >= sizeof address.sun_path)
        throw std::runtime_error("cannot make a socket at " + path.string());
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const int bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    close(fd);
    if (bound != 0)
        throw std::runtime_error("cannot bind " + path.string() + ": " + std::strerror(errno));
}

enum class Display { None, XWithNoServer };
enum class Wayland { None, DeadSocket };

struct UnreachableCase {
    const char* name;
    Display x;
    Wayland wayland;
    const char* platform; // QT_QPA_PLATFORM; empty for Qt's own choice
    // The one line expected, $X and $W standing for the display and the socket.
    const char* line;
};

void PrintTo(const UnreachableCase& c, std::ostream* out) { *out << c.name; }

class UnreachableDisplay : public ::testing::TestWithParam<UnreachableCase> {};

TEST_P(UnreachableDisplay, NamesItInOneLineAndExitsWithStatusOne)
{
    const UnreachableCase& c = GetParam();
    const TempDir dir("tintwell-unreachable");
    makePrivateDirs(dir.path());
    Environment env = privateDirs(dir.path());
    env.emplace_back("QT_QPA_PLATFORM", c.platform);
    env.emplace_back("LSAN_OPTIONS", std::string("suppressions=") + TINTWELL_LSAN_SUPPRESSIONS);
    std::string line = c.line;
    if (c.x == Display::XWithNoServer) {
        const std::string display = displayWithNoServer();
        env.emplace_back("DISPLAY", display);
        line.replace(line.find("$X"), 2, display);
    }
    if (c.wayland == Wayland::DeadSocket) {
        leaveDeadSocket(dir.path() / "runtime" / "wayland-dead");
        env.emplace_back("WAYLAND_DISPLAY", "wayland-dead");
        line.replace(line.find("$W"), 2, "wayland-dead");
    }

    const CommandResult r = runCommand({tintwellExecutable()}, env, 30s);
    EXPECT_EQ(r.exitCode, 1) << "134 is Qt's abort, with a core dump";
    EXPECT_EQ(r.err, line + "\n");
    EXPECT_EQ(r.out, "");
}

const UnreachableCase unreachableCases[] = {
    {"NoDisplayAtAll", Display::None, Wayland::None, "",
     "tintwell: no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)"},
    {"XDisplayWithNoServer", Display::XWithNoServer, Wayland::None, "", "tintwell: cannot connect to the X display $X"},
    {"XDisplayWithNoServerOnX", Display::XWithNoServer, Wayland::None, "xcb",
     "tintwell: cannot connect to the X display $X"},
    {"DeadWaylandSocket", Display::None, Wayland::DeadSocket, "",
     "tintwell: cannot connect to the Wayland display $W"},
    {"DeadWaylandSocketOnWayland", Display::None, Wayland::DeadSocket, "wayland",
     "tintwell: cannot connect to the Wayland display $W"},
    {"NeitherReachable", Display::XWithNoServer, Wayland::DeadSocket, "",
     "tintwell: cannot connect to the Wayland display $W or the X display $X"},
};
INSTANTIATE_TEST_SUITE_P(Start, UnreachableDisplay, ::testing::ValuesIn(unreachableCases),
                         [](const auto& row) { return std::string(row.param.name); });

// The loader searches a RUNPATH's empty entries in the working folder: a file
// there named like a library the program needs would be loaded, a broken one
// stopping it with "invalid ELF header" before main.
class LibraryPath : public TintwellTest {};

TEST_F(LibraryPath, StartedFromAFolderWithAForeignQtCoreItStartsAndWorks)
{
    ASSERT_NO_THROW(startSession("tintwell-library-path"));
    const fs::path folder = dir() / "downloads";
    fs::create_directories(folder / "tls" / "x86_64");
    for (const fs::path& library :
         {folder / "libQt6Core.so.6", folder / "tls" / "x86_64" / "libQt6Core.so.6", folder / "libc.so.6"})
        std::ofstream(library, std::ios::binary) << "not a library\n";

    ASSERT_NO_FATAL_FAILURE(startTintwell({.workingDir = folder}));
    EXPECT_EQ(app().copy(), startTag) << "its output:\n" << app().log();
    EXPECT_EQ(app().log().find("error while loading shared libraries"), std::string::npos) << app().log();
}

} // namespace
} // namespace tintwell::reliability
