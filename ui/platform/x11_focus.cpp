/*
 * Asks the server itself who holds the focus and, if it is the window, drops and restores it with
 * two ordered requests.
 */
#include "ui/platform/x11_focus.h"

#include "ui/platform/x11_connection.h"

#include <QWidget>
#include <cstdlib>
#include <memory>

namespace tintwell {

void renewX11FocusOn(QWidget* window)
{
    xcb_connection_t* connection = x11Connection();
    if (!connection || !window->isVisible())
        return;
    const auto id = static_cast<xcb_window_t>(window->winId());
    const std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&std::free)> focus(
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr), &std::free);
    // A failed query gives no reply and also ends here.
    if (!focus || focus->focus != id)
        return;
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_NONE, XCB_NONE, XCB_CURRENT_TIME);
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, id, XCB_CURRENT_TIME);
    // Neither request waits for a reply, so both could linger in xcb's buffer.
    xcb_flush(connection);
}

} // namespace tintwell
