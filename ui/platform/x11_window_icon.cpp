#include "ui/platform/x11_window_icon.h"

#include <QGuiApplication>
#include <QResource>
#include <QSysInfo>
#include <QWidget>
#include <QtEndian>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>
#include <xcb/xcb.h>

namespace tintwell {

void setX11WindowIcon(QWidget* window)
{
    // Qt's offscreen platform answers to the X11 interface too, with no connection.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    // Per size: width, height, then ARGB pixels, each a little-endian 32-bit word.
    const QResource icon(QStringLiteral(":/tintwell-icon.netwm"));
    if (!connection || icon.compressionAlgorithm() != QResource::NoCompression || icon.size() % 4 != 0)
        return;
    const auto words = static_cast<std::uint32_t>(icon.size() / 4);
    const void* data = icon.data();
    std::vector<std::uint32_t> swapped;
    if constexpr (QSysInfo::ByteOrder != QSysInfo::LittleEndian) {
        // The property holds words in the client's own byte order.
        swapped.resize(words);
        for (std::uint32_t i = 0; i < words; ++i)
            swapped[i] = qFromLittleEndian<std::uint32_t>(icon.data() + 4 * i);
        data = swapped.data();
    }

    const char name[] = "_NET_WM_ICON";
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr),
        &std::free);
    if (!atom)
        return;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window->winId()), atom->atom,
                        XCB_ATOM_CARDINAL, 32, words, data);
    xcb_flush(connection);
}

} // namespace tintwell
