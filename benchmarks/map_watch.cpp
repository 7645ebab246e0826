#include "map_watch.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

namespace tintwell::bench {

MapWatch::MapWatch(const char* display) : display_(XOpenDisplay(display))
{
    if (display_ == nullptr)
        return;
    pidAtom_ = XInternAtom(display_, "_NET_WM_PID", False);
    // With no window manager the top-level windows are the root's children,
    // so their MapNotify events reach whoever listens on the root.
    XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
    XSync(display_, True);
}

MapWatch::~MapWatch()
{
    if (display_ != nullptr)
        XCloseDisplay(display_);
}

void MapWatch::discardEvents() { XSync(display_, True); }

bool MapWatch::ownedBy(unsigned long window, pid_t pid)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    const bool read = XGetWindowProperty(display_, window, pidAtom_, 0, 1, False, XA_CARDINAL, &type, &format,
                                         &count, &remaining, &data) == Success;
    bool owned = read && data != nullptr && format == 32 && count == 1 &&
                 *reinterpret_cast<unsigned long*>(data) == static_cast<unsigned long>(pid);
    if (data != nullptr)
        XFree(data);
    return owned;
}

std::optional<Clock::time_point> MapWatch::waitForMap(pid_t pid, int pidFd, std::chrono::milliseconds limit)
{
    const Clock::time_point deadline = Clock::now() + limit;
    for (;;) {
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type != MapNotify || event.xmap.override_redirect)
                continue;
            const Clock::time_point arrived = Clock::now();
            if (ownedBy(event.xmap.window, pid))
                return arrived;
        }
        // Sleeps until the server sends something or the process ends.
        pollfd watched[2] = {{ConnectionNumber(display_), POLLIN, 0}, {pidFd, POLLIN, 0}};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0 || poll(watched, 2, static_cast<int>(left.count())) <= 0 ||
            (watched[1].revents & POLLIN) != 0)
            return std::nullopt;
    }
}

} // namespace tintwell::bench
