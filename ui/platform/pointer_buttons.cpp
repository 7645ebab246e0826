/*
 * Asks the X server for the pointer's state and turns its button mask into Qt's flags, falling
 * back on Qt's record when there is no X11 connection or no reply.
 */
#include "ui/platform/pointer_buttons.h"

#include "ui/platform/x11_connection.h"

#include <QGuiApplication>

#include <cstdlib>
#include <memory>

namespace tintwell {

Qt::MouseButtons pointerButtonsNow()
{
    xcb_connection_t* x11 = x11Connection();
    if (!x11)
        return QGuiApplication::mouseButtons();
    // Waits for the server's answer; xcb allocates the reply with malloc, so free releases it.
    const std::unique_ptr<xcb_query_pointer_reply_t, decltype(&std::free)> pointer(
        xcb_query_pointer_reply(x11, xcb_query_pointer(x11, x11RootWindow(x11)), nullptr), &std::free);
    if (!pointer)
        return QGuiApplication::mouseButtons();
    Qt::MouseButtons held;
    if (pointer->mask & XCB_BUTTON_MASK_1)
        held |= Qt::LeftButton;
    if (pointer->mask & XCB_BUTTON_MASK_2)
        held |= Qt::MiddleButton;
    if (pointer->mask & XCB_BUTTON_MASK_3)
        held |= Qt::RightButton;
    return held;
}

} // namespace tintwell
