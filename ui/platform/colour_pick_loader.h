#pragma once

#include "ui/platform/colour_pick_service.h"

class QWidget;

namespace tintwell {

// The service for the platform this program runs on, chosen once: the
// screen's own pixels where X11 lets a program read them, the desktop portal
// elsewhere (Wayland). TINTWELL_COLOUR_PICK=x11 or =portal forces one.
// `window` is the window the pick is for; it gets the keyboard back after.
ColourPickService* createColourPickService(QWidget* window);

} // namespace tintwell
