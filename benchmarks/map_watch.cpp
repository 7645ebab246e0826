/*
 * Finds the moment a given process's window can be called open, by listening to the X server
 * instead of the program. The constructor subscribes to the root window's children; waitForMap
 * collects new windows in topLevels_, subscribes to them, and asks shown after a relevant event,
 * or every millisecond, whether one now qualifies. The order is construct, check connected(),
 * discardEvents, start the program, then waitForMap, because a window created before the discard
 * is not in the list.
 */
#include "map_watch.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <algorithm>
#include <poll.h>

namespace tintwell::bench {
namespace {

// A window may be gone by the time we ask about it; that is no error here.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

} // namespace

MapWatch::MapWatch(const char* display) : display_(XOpenDisplay(display))
{
    if (display_ == nullptr)
        return;
    // The handler is process-wide, and Xlib's default one ends the process, so a single window
    // closing between its event and our query would otherwise stop the whole run.
    XSetErrorHandler(ignoreErrors);
    pidAtom_ = XInternAtom(display_, "_NET_WM_PID", False);
    stateAtom_ = XInternAtom(display_, "WM_STATE", False);
    // New top-level windows are created as the root's children, before the
    // window manager reparents them into its frames.
    XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
    XSync(display_, True);
}

MapWatch::~MapWatch()
{
    if (display_ != nullptr)
        XCloseDisplay(display_);
}

void MapWatch::discardEvents()
{
    XSync(display_, True);
    topLevels_.clear();
}

bool MapWatch::hasProperty(unsigned long window, unsigned long atom, unsigned long type, unsigned long* value)
{
    Atom actual = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    const bool read = XGetWindowProperty(display_, window, atom, 0, 1, False, type, &actual, &format, &count,
                                         &remaining, &data) == Success &&
                      data != nullptr && actual != None;
    // Format 32 data comes from Xlib as an array of longs, eight bytes each on 64-bit Linux, hence
    // the cast. When the property has another type the count is 0 and value stays as the caller
    // set it, though the result can still be true.
    if (read && value != nullptr && format == 32 && count == 1)
        *value = *reinterpret_cast<unsigned long*>(data);
    if (data != nullptr)
        XFree(data);
    return read;
}

bool MapWatch::shown(unsigned long window, pid_t pid)
{
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display_, window, &attributes) == 0 || attributes.override_redirect ||
        attributes.map_state != IsViewable)
        return false;
    // Starting at 0 makes an absent or differently typed _NET_WM_PID fail the comparison, as no
    // started program has pid 0.
    unsigned long owner = 0;
    return hasProperty(window, pidAtom_, XA_CARDINAL, &owner) && owner == static_cast<unsigned long>(pid) &&
           hasProperty(window, stateAtom_, AnyPropertyType, nullptr);
}

std::optional<Clock::time_point> MapWatch::waitForMap(pid_t pid, int pidFd, std::chrono::milliseconds limit)
{
    const Clock::time_point deadline = Clock::now() + limit;
    const Window root = DefaultRootWindow(display_);
    for (;;) {
        bool changed = false;
        // Empties Xlib's own queue before sleeping, since poll sees just the socket and not events
        // already read from it.
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == CreateNotify && event.xcreatewindow.parent == root &&
                !event.xcreatewindow.override_redirect) {
                topLevels_.push_back(event.xcreatewindow.window);
                XSelectInput(display_, event.xcreatewindow.window, StructureNotifyMask | PropertyChangeMask);
                changed = true;
            } else if (event.type == MapNotify || event.type == ReparentNotify ||
                       (event.type == PropertyNotify && event.xproperty.atom == stateAtom_)) {
                changed = true;
            }
        }
        if (changed) {
            // Taken before the queries, so that shown's round trips to the server are not counted
            // in the result.
            const Clock::time_point arrived = Clock::now();
            if (std::any_of(topLevels_.begin(), topLevels_.end(), [&](unsigned long w) { return shown(w, pid); }))
                return arrived;
        }
        // Sleeps until the server sends something or the process ends. A
        // window can change before our interest in its events reaches the
        // server, so once there is one it is looked at every millisecond too.
        pollfd watched[2] = {{ConnectionNumber(display_), POLLIN, 0}, {pidFd, POLLIN, 0}};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return std::nullopt;
        const int wait = topLevels_.empty() ? static_cast<int>(left.count()) : 1;
        const int ready = poll(watched, 2, wait);
        if ((ready > 0 && (watched[1].revents & POLLIN) != 0) || (ready == 0 && topLevels_.empty()))
            return std::nullopt;
        if (ready == 0) {
            const Clock::time_point now = Clock::now();
            if (std::any_of(topLevels_.begin(), topLevels_.end(), [&](unsigned long w) { return shown(w, pid); }))
                return now;
        }
    }
}

} // namespace tintwell::bench
