#include "ui/platform/keys_after_modal.h"

#include "ui/platform/x11_connection.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <memory>

namespace tintwell {
namespace {

// Sees the FocusIn we sent come back, after every event X queued before it,
// and lets Qt have it only where Qt still does not give the window the focus.
class RenewedFocusFilter : public QAbstractNativeEventFilter {
public:
    void expect(QWidget* window, xcb_window_t id)
    {
        window_ = window;
        id_ = id;
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (!window_ || type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        const bool sent = (event->response_type & 0x80) != 0;
        if ((event->response_type & 0x7f) != XCB_FOCUS_IN || !sent ||
            reinterpret_cast<const xcb_focus_in_event_t*>(event)->event != id_)
            return false;
        const QWindow* handle = window_->windowHandle();
        window_ = nullptr;
        return QGuiApplication::focusWindow() == handle; // agreed by now: drop ours
    }

private:
    QPointer<QWidget> window_;
    xcb_window_t id_ = XCB_NONE;
};

RenewedFocusFilter* filter()
{
    static RenewedFocusFilter* const instance = [] {
        auto* f = new RenewedFocusFilter; // lives as long as the application
        QCoreApplication::instance()->installNativeEventFilter(f);
        return f;
    }();
    return instance;
}

} // namespace

void giveKeysBackAfterModal(QWidget* window)
{
    xcb_connection_t* connection = x11Connection();
    if (!connection || !window->isVisible())
        return;
    const auto id = static_cast<xcb_window_t>(window->winId());
    const std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&std::free)> focus(
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr), &std::free);
    if (!focus || focus->focus != id)
        return;
    filter()->expect(window, id);
    // xcb sends 32 bytes whatever the event's own size.
    char buffer[32] = {};
    auto* event = reinterpret_cast<xcb_focus_in_event_t*>(buffer);
    event->response_type = XCB_FOCUS_IN;
    event->detail = XCB_NOTIFY_DETAIL_NONLINEAR;
    event->event = id;
    event->mode = XCB_NOTIFY_MODE_NORMAL;
    // With no event mask X delivers it to the window's creator alone: us.
    xcb_send_event(connection, false, id, XCB_EVENT_MASK_NO_EVENT, buffer);
    xcb_flush(connection);
}

} // namespace tintwell
