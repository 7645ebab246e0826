#pragma once

// A private D-Bus session bus, so that nothing a test starts reaches the bus
// of the desktop it runs on, and libdbus never autolaunches one of its own
// (which would outlive the program that triggered it). The bus reads a
// configuration of its own and activates only the services the test installs
// on it, never one of the machine's service files (a desktop portal, a keyring,
// an input method), which would answer in place of the test's stand-ins.

#include "process.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tintwell::testsupport {

// A service the bus starts when a client first calls its name.
struct BusService {
    std::string name;
    std::vector<std::string> argv;
};

// at-spi2-core's accessibility bus launcher, as every desktop has it, or
// nothing where at-spi2-core is not installed.
std::vector<BusService> accessibilityLauncher();

class DBusSession {
public:
    struct Options {
        std::vector<BusService> services = accessibilityLauncher();
    };

    // Listens on a socket in `dir`, whose private XDG directories
    // (makePrivateDirs) the services it starts use. Throws
    // std::runtime_error when the bus does not come up, or when it could
    // activate any name but `services`.
    explicit DBusSession(const std::filesystem::path& dir);
    DBusSession(const std::filesystem::path& dir, const Options& options);
    ~DBusSession();
    DBusSession(const DBusSession&) = delete;
    DBusSession& operator=(const DBusSession&) = delete;

    // For DBUS_SESSION_BUS_ADDRESS.
    const std::string& address() const { return address_; }
    Process& daemon() { return *daemon_; }

private:
    std::string address_;
    std::unique_ptr<Process> daemon_;
};

// The names `address` can activate, sorted, "org.freedesktop.DBus" included,
// or nothing when the bus does not answer.
std::optional<std::vector<std::string>> activatableNames(const std::string& address);

} // namespace tintwell::testsupport
