#pragma once

#include <chrono>
#include <optional>
#include <sys/types.h>

using Display = struct _XDisplay;

namespace tintwell::bench {

using Clock = std::chrono::steady_clock;

// Watches the root window of an X display for top-level windows being mapped.
class MapWatch {
public:
    explicit MapWatch(const char* display);
    ~MapWatch();
    MapWatch(const MapWatch&) = delete;
    MapWatch& operator=(const MapWatch&) = delete;

    bool connected() const { return display_ != nullptr; }

    // Forgets every event so far, so that a new run sees only its own.
    void discardEvents();

    // Blocks until a window of process `pid` is mapped, and says when its
    // MapNotify arrived; nothing when the process ends first or `limit` passes.
    std::optional<Clock::time_point> waitForMap(pid_t pid, int pidFd, std::chrono::milliseconds limit);

private:
    bool ownedBy(unsigned long window, pid_t pid);

    Display* display_ = nullptr;
    unsigned long pidAtom_ = 0;
};

} // namespace tintwell::bench
