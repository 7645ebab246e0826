/*
 * Checks the embedded icon, puts its words in host byte order and stores them as a window
 * property; a failed check returns before the window is touched.
 */
#include "ui/platform/window_icon.h"

#include "ui/platform/x11_connection.h"

#include <QResource>
#include <QSysInfo>
#include <QWidget>
#include <QtEndian>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace tintwell {

void setTintwellIcon(QWidget* window)
{
    xcb_connection_t* connection = x11Connection();
    // Per size: width, height, then ARGB pixels, each a little-endian 32-bit word.
    const QResource icon(QStringLiteral(":/tintwell-icon.netwm"));
    if (!connection || icon.compressionAlgorithm() != QResource::NoCompression || icon.size() % 4 != 0)
        return;
    const auto words = static_cast<std::uint32_t>(icon.size() / 4);
    const void* data = icon.data();
    // Outlives the branch below, since `data` may still point into it when the property is sent.
    std::vector<std::uint32_t> swapped;
    if constexpr (QSysInfo::ByteOrder != QSysInfo::LittleEndian) {
        // The property holds words in the client's own byte order.
        swapped.resize(words);
        for (std::uint32_t i = 0; i < words; ++i)
            swapped[i] = qFromLittleEndian<std::uint32_t>(icon.data() + 4 * i);
        data = swapped.data();
    }

    const char name[] = "_NET_WM_ICON";
    // The 0 has the server create the atom if it is new; the reply is malloc'd, hence the free.
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr),
        &std::free);
    if (!atom)
        return;
    // With format 32 the length counts words, not bytes: 4096 bytes go as 1024.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window->winId()), atom->atom,
                        XCB_ATOM_CARDINAL, 32, words, data);
    // xcb only queues the request; this sends it now.
    xcb_flush(connection);
}

} // namespace tintwell
