#pragma once

// The screen floors' one window: override-redirect over the whole screen,
// with nothing painted in it before the picture, and gone again.

#include <X11/Xlib.h>

struct FloorWindow {
    Window window = None;
    GC gc = nullptr;
};

inline FloorWindow showFloorWindow(Display* display, Window root, unsigned width, unsigned height)
{
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixmap = None; // nothing painted before the picture
    attributes.event_mask = ExposureMask;
    FloorWindow shown;
    shown.window = XCreateWindow(display, root, 0, 0, width, height, 0, CopyFromParent, InputOutput, CopyFromParent,
                                 CWOverrideRedirect | CWBackPixmap | CWEventMask, &attributes);
    shown.gc = XCreateGC(display, shown.window, 0, nullptr);
    XMapRaised(display, shown.window);
    XFlush(display);
    return shown;
}

inline void closeFloorWindow(Display* display, FloorWindow& shown)
{
    XFreeGC(display, shown.gc);
    XDestroyWindow(display, shown.window);
    XFlush(display);
    shown = {};
}
