#include "dbus_session.h"

#include "private_dirs.h"
#include "text.h"

#include <stdexcept>
#include <vector>

namespace tintwell::testsupport {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

DBusSession::DBusSession(const fs::path& dir)
{
    const fs::path socket = dir / "bus";
    // sockaddr_un holds 108 bytes, the terminating zero included.
    if (socket.string().size() >= 108)
        throw std::runtime_error("socket path too long for a bus: " + socket.string());
    address_ = "unix:path=" + socket.string();
    const fs::path log = dir / "dbus-daemon.log";
    // Services it activates (at-spi's bus launcher, say) are its children and
    // in its process group, so they end with it; they inherit its environment,
    // so their sockets, caches and settings go below `dir` too.
    Environment env = privateDirs(dir);
    env.emplace_back("HOME", dir.string());
    env.emplace_back("DBUS_SESSION_BUS_ADDRESS", address_);
    daemon_ = std::make_unique<Process>(
        std::vector<std::string>{"dbus-daemon", "--session", "--nofork", "--nosyslog", "--address=" + address_},
        Process::Options{env, log.string()});
    const bool up = eventually(
        [&] {
            return !daemon_->running() ||
                   runCommand({"dbus-send", "--bus=" + address_, "--dest=org.freedesktop.DBus", "--print-reply",
                               "/org/freedesktop/DBus", "org.freedesktop.DBus.GetId"},
                              {}, 5s)
                           .exitCode == 0;
        },
        30s);
    if (!up || !daemon_->running())
        throw std::runtime_error("the session bus did not come up; its log:\n" + readAll(log));
}

DBusSession::~DBusSession() = default;

} // namespace tintwell::testsupport
