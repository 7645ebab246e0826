#pragma once

class QWidget;

namespace tintwell {

// Gives `window` Tintwell's icon, drawn at 32, 48, 64 and 128 pixels, as its
// X11 _NET_WM_ICON, sent straight from the bytes the program carries. Qt's
// own window icon would convert every size from a pixmap first, a measurable
// part of start-up. Creates the native window if need be; call it before the
// window is first shown. Does nothing but on X11: a Wayland window has no icon
// of its own (the desktop shows the one its desktop entry names).
void setX11WindowIcon(QWidget* window);

} // namespace tintwell
