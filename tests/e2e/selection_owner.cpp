/*
 * Asks an X server about a selection's owner over a connection that lasts one call.
 */
#include "selection_owner.h"

#include <X11/Xlib.h>

namespace tintwell::e2e {

bool selectionOwned(const std::string& display, const char* selection)
{
    Display* connection = XOpenDisplay(display.c_str());
    // A display that cannot be opened gives the same answer as an unowned selection.
    if (!connection)
        return false;
    const bool owned = XGetSelectionOwner(connection, XInternAtom(connection, selection, False)) != None;
    XCloseDisplay(connection);
    return owned;
}

} // namespace tintwell::e2e
