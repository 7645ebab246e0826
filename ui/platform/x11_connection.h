#pragma once

#include <xcb/xcb.h>

namespace tintwell {

// This program's connection to the X server, or null where it has none
// (Wayland, or Qt's offscreen platform, which answers to the X11 interface
// too, with no connection).
xcb_connection_t* x11Connection();

// The root window of the connection's first screen, the one Tintwell shows on.
xcb_window_t x11RootWindow(xcb_connection_t* connection);

} // namespace tintwell
