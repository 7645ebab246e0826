#pragma once

#include <X11/Xlib.h>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace tintwell::bench {

using Clock = std::chrono::steady_clock;

// What the picker benchmark sees of a display: override-redirect windows
// mapped at the root (the picker's window, the floor's), and every drawing
// anywhere on the screen, through a Damage object on the root window, which
// reports the drawing into its inferiors too. Keys and pointer moves go in
// through XTest and XWarpPointer, as a user's would.
class ScreenWatch {
public:
    explicit ScreenWatch(const std::string& display);
    ~ScreenWatch();
    ScreenWatch(const ScreenWatch&) = delete;
    ScreenWatch& operator=(const ScreenWatch&) = delete;

    // Empty when watching; else why not.
    const std::string& error() const { return error_; }
    int width() const { return width_; }
    int height() const { return height_; }

    // Forgets every event so far, so that a new pick sees only its own.
    void discardEvents();
    // When an override-redirect window is mapped and every pixel of the
    // screen has been drawn since the last discardEvents; nothing once `limit` passes.
    std::optional<Clock::time_point> waitShown(std::chrono::milliseconds limit);
    // Whether the window waitShown saw has gone within `limit`.
    bool waitGone(std::chrono::milliseconds limit);

    // Pressed in order and let go in reverse, as a shortcut is typed.
    void chord(const std::vector<KeySym>& keys);
    void warp(int x, int y);

    struct Drawn {
        XRectangle area;
        Clock::time_point at;
    };
    // Every drawing seen from now on, until stopRecording; reads what is
    // waiting, and waits at most until `until`.
    void startRecording();
    void pump(Clock::time_point until);
    std::vector<Drawn> stopRecording();

private:
    void handle(const XEvent& event, Clock::time_point at);
    void cover(const XRectangle& area);
    bool waitFor(Clock::time_point deadline, bool (ScreenWatch::*done)() const);
    bool shownNow() const { return mapped_ && covered_ >= static_cast<long>(width_) * height_; }
    bool goneNow() const { return gone_; }
    bool never() const { return false; }

    Display* display_ = nullptr;
    std::string error_;
    Window root_ = 0;
    int width_ = 0;
    int height_ = 0;
    int damageEventBase_ = 0;
    unsigned long damage_ = 0;
    Window overlay_ = 0;
    bool mapped_ = false;
    bool gone_ = false;
    long covered_ = 0; // pixels the window has drawn
    Clock::time_point lastEvent_;
    bool recording_ = false;
    std::vector<Drawn> drawn_;
};

} // namespace tintwell::bench
