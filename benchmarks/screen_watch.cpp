/*
 * Follows a display through one X connection: every wait drains the event queue into handle, which
 * updates the overlay's state and the count of drawn pixels, then tests a condition on them. Call
 * discardEvents before each pick, since the overlay, the gone flag and the count otherwise carry
 * over from the last one. Recording is separate state that discardEvents leaves alone.
 */
#include "screen_watch.h"

#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <algorithm>
#include <poll.h>

namespace tintwell::bench {

ScreenWatch::ScreenWatch(const std::string& display) : display_(XOpenDisplay(display.c_str()))
{
    if (display_ == nullptr) {
        error_ = "cannot open " + display;
        return;
    }
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    int xtestEvent = 0;
    if (!XDamageQueryExtension(display_, &damageEventBase_, &errorBase) ||
        !XTestQueryExtension(display_, &xtestEvent, &errorBase, &major, &minor)) {
        error_ = "the server lacks DAMAGE or XTEST";
        return;
    }
    root_ = DefaultRootWindow(display_);
    width_ = DisplayWidth(display_, DefaultScreen(display_));
    height_ = DisplayHeight(display_, DefaultScreen(display_));
    XSelectInput(display_, root_, SubstructureNotifyMask);
    // Raw rectangles arrive for every drawing, with no need to subtract damage in between.
    damage_ = XDamageCreate(display_, root_, XDamageReportRawRectangles);
    XSync(display_, False);
}

ScreenWatch::~ScreenWatch()
{
    if (display_ == nullptr)
        return;
    // Zero when the constructor stopped before creating it.
    if (damage_ != 0)
        XDamageDestroy(display_, damage_);
    XCloseDisplay(display_);
}

void ScreenWatch::discardEvents()
{
    XSync(display_, True);
    overlay_ = 0;
    mapped_ = false;
    gone_ = false;
    covered_ = 0;
}

void ScreenWatch::cover(const XRectangle& area)
{
    // Once the window is up it hides everything else, and it draws each of
    // its pixels once: the areas add up to the screen's when all are drawn.
    if (!mapped_)
        return;
    // Clipped to the screen: on one 1280 wide, x = 1270 with width 20 gives right = 1280 and
    // counts 10 columns. An area wholly outside counts 0.
    const long right = std::min<long>(width_, area.x + area.width);
    const long bottom = std::min<long>(height_, area.y + area.height);
    covered_ += std::max(0L, right - std::max<long>(0, area.x)) * std::max(0L, bottom - std::max<long>(0, area.y));
}

// The first override-redirect window mapped becomes the overlay, and later ones are ignored until
// discardEvents. Damage before that map is recorded if asked, but not counted.
void ScreenWatch::handle(const XEvent& event, Clock::time_point at)
{
    if (event.type == damageEventBase_ + XDamageNotify) {
        const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(event);
        cover(damage.area);
        if (recording_)
            drawn_.push_back({damage.area, at});
    } else if (event.type == MapNotify && event.xmap.override_redirect && overlay_ == 0) {
        overlay_ = event.xmap.window;
        mapped_ = true;
    } else if ((event.type == UnmapNotify && event.xunmap.window == overlay_) ||
               (event.type == DestroyNotify && event.xdestroywindow.window == overlay_)) {
        gone_ = overlay_ != 0;
    }
}

bool ScreenWatch::waitFor(Clock::time_point deadline, bool (ScreenWatch::*done)() const)
{
    for (;;) {
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            lastEvent_ = Clock::now();
            handle(event, lastEvent_);
        }
        // Tested after draining and before the deadline, so events already waiting count even when
        // no time is left.
        if ((this->*done)())
            return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd watched{ConnectionNumber(display_), POLLIN, 0};
        poll(&watched, 1, static_cast<int>(left));
    }
}

std::optional<Clock::time_point> ScreenWatch::waitShown(std::chrono::milliseconds limit)
{
    if (!waitFor(Clock::now() + limit, &ScreenWatch::shownNow))
        return std::nullopt;
    // The time the last drained event was read here, not a server timestamp.
    return lastEvent_;
}

bool ScreenWatch::waitGone(std::chrono::milliseconds limit) { return waitFor(Clock::now() + limit, &ScreenWatch::goneNow); }

void ScreenWatch::chord(const std::vector<KeySym>& keys)
{
    for (const KeySym key : keys)
        XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, key), True, CurrentTime);
    for (auto key = keys.rbegin(); key != keys.rend(); ++key)
        XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, *key), False, CurrentTime);
    XFlush(display_);
}

void ScreenWatch::warp(int x, int y)
{
    XWarpPointer(display_, None, root_, 0, 0, 0, 0, x, y);
    XFlush(display_);
}

void ScreenWatch::startRecording()
{
    drawn_.clear();
    recording_ = true;
}

// The condition never holds, so this handles events until the deadline.
void ScreenWatch::pump(Clock::time_point until) { waitFor(until, &ScreenWatch::never); }

std::vector<ScreenWatch::Drawn> ScreenWatch::stopRecording()
{
    recording_ = false;
    // Moving hands over the list without a copy; startRecording clears the member before it is
    // used again.
    return std::move(drawn_);
}

} // namespace tintwell::bench
