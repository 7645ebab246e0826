#pragma once

#include <chrono>
#include <optional>
#include <sys/types.h>
#include <vector>

using Display = struct _XDisplay;

namespace tintwell::bench {

using Clock = std::chrono::steady_clock;

// Watches an X display, managed by a window manager, for a program's
// top-level window to become viewable and managed.
class MapWatch {
public:
    explicit MapWatch(const char* display);
    ~MapWatch();
    MapWatch(const MapWatch&) = delete;
    MapWatch& operator=(const MapWatch&) = delete;

    bool connected() const { return display_ != nullptr; }

    // Forgets every event and window so far, so that a new run sees only its own.
    void discardEvents();

    // Blocks until a top-level window of process `pid` is viewable and the
    // window manager has taken it on (WM_STATE), and says when; nothing when
    // the process ends first or `limit` passes.
    std::optional<Clock::time_point> waitForMap(pid_t pid, int pidFd, std::chrono::milliseconds limit);

private:
    bool shown(unsigned long window, pid_t pid);
    bool hasProperty(unsigned long window, unsigned long atom, unsigned long type, unsigned long* value);

    Display* display_ = nullptr;
    unsigned long pidAtom_ = 0;
    unsigned long stateAtom_ = 0;
    std::vector<unsigned long> topLevels_;
};

} // namespace tintwell::bench
