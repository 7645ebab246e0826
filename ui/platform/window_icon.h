#pragma once

class QWidget;

namespace tintwell {

// Gives `window` Tintwell's icon, drawn at 32, 48, 64 and 128 pixels. Call it
// before the window is first shown; it creates the native window if need be.
// On X11 the icon is the window's _NET_WM_ICON, sent straight from the bytes
// the program carries: Qt's own window icon would convert every size from a
// pixmap first, a measurable part of start-up. Elsewhere it does nothing: a
// Wayland window has no icon of its own (the desktop shows the one its
// desktop entry names).
void setTintwellIcon(QWidget* window);

} // namespace tintwell
