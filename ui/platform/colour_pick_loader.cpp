#include "ui/platform/colour_pick_loader.h"

#include "ui/platform/portal_colour_picker.h"
#include "ui/platform/screen_picker.h"

#include <QDBusConnection>
#include <QGuiApplication>
#include <QWidget>
#include <chrono>

namespace tintwell {
namespace {

// The portal's picker waits on the user; a pick not answered by then is given up.
constexpr std::chrono::seconds portalPickTimeout{60};

bool usePortal()
{
    const QByteArray forced = qgetenv("TINTWELL_COLOUR_PICK");
    if (forced == "portal")
        return true;
    if (forced == "x11")
        return false;
    // A Wayland client may not read the screen; the desktop portal picks for it.
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

} // namespace

ColourPickService* createColourPickService(QWidget* window)
{
    if (usePortal())
        return new PortalColourPicker(QDBusConnection::sessionBus(), portalPickTimeout, window);
    return new ScreenPicker(window);
}

} // namespace tintwell
