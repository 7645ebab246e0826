/*
 * Borrows Qt's own X connection instead of opening another, so requests sent through it stay in
 * order with Qt's.
 */
#include "ui/platform/x11_connection.h"

#include <QGuiApplication>

namespace tintwell {

xcb_connection_t* x11Connection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t x11RootWindow(xcb_connection_t* connection)
{
    // The connection must not be null: it is used unchecked.
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

} // namespace tintwell
