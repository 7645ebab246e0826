#pragma once

#include <xcb/xcb.h>

namespace tintwell {

// This program's connection to the X server, or null where it has none
// (Wayland, or Qt's offscreen platform, which answers to the X11 interface
// too, with no connection).
xcb_connection_t* x11Connection();

} // namespace tintwell
