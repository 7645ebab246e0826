#pragma once

// A private D-Bus session bus, so that nothing a test starts reaches the bus
// of the desktop it runs on, and libdbus never autolaunches one of its own
// (which would outlive the program that triggered it).

#include "process.h"

#include <filesystem>
#include <memory>
#include <string>

namespace tintwell::testsupport {

class DBusSession {
public:
    // Listens on a socket in `dir`, whose private XDG directories
    // (makePrivateDirs) the services it starts use. Throws
    // std::runtime_error when the bus does not come up.
    explicit DBusSession(const std::filesystem::path& dir);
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

} // namespace tintwell::testsupport
