#pragma once

#include "colour/rgb.h"
#include "ui/platform/colour_pick_service.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <chrono>
#include <optional>

class QTimer;

namespace tintwell {

// Picks a colour through the desktop portal (org.freedesktop.portal.Screenshot
// PickColor), the way that works where a program may not read the screen
// (Wayland). The portal's answer is outside input: anything but a well-formed
// colour changes nothing.
class PortalColourPicker : public ColourPickService, protected QDBusContext {
    Q_OBJECT

public:
    // `timeout` bounds the wait for the user's pick; after it a late answer is ignored.
    PortalColourPicker(const QDBusConnection& bus, std::chrono::milliseconds timeout, QObject* parent);

    // Asks once whether a portal that picks colours answers; says so through unavailable().
    void probe() override;
    // Starts a pick; one still waiting for its answer is abandoned. Asks even
    // after unavailable(): the entry that calls this is disabled by then.
    void pick() override;
    bool waiting() const { return !handle_.isEmpty(); }

    // The colour in a PickColor response's results, or nothing when they hold
    // no well-formed one: a "color" of three doubles from 0 to 1.
    static std::optional<Rgb> colourFromResults(const QVariantMap& results);

private slots:
    // A slot by name: QtDBus connects signals of the bus to nothing else.
    void onResponse(uint response, const QVariantMap& results);

private:
    void listenOn(const QString& handle);
    void abandon();
    void refuse(const QString& why);

    QDBusConnection bus_;
    std::chrono::milliseconds timeout_;
    QTimer* timer_ = nullptr;
    QString handle_; // the Request object of the pick waiting for its answer
    int requests_ = 0;
    bool probed_ = false;
    bool refused_ = false;
};

} // namespace tintwell
