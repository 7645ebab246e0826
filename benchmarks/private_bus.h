#pragma once

#include <string>
#include <sys/types.h>

namespace tintwell::bench {

// A session bus of our own for the programs measured, as a desktop session
// has one: without it libdbus would autolaunch a bus on the X display at each
// start, and leave it running.
class PrivateBus {
public:
    // Listens on a socket named "bus" in `dir`.
    explicit PrivateBus(const std::string& dir);
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // For DBUS_SESSION_BUS_ADDRESS, or empty when the bus did not come up.
    const std::string& address() const { return address_; }

private:
    pid_t pid_ = -1;
    std::string socket_;
    std::string address_;
};

} // namespace tintwell::bench
