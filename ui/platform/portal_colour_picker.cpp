/*
 * Talks to the desktop portal over D-Bus. probe() reads the interface's version and reports only
 * through refuse(). pick() listens on a Request object, starts the timer and sends PickColor; then
 * onResponse, a failed call or the timeout ends the wait. handle_ ties these together: it is
 * non-empty only while a pick waits, so whichever comes first clears it and the others find
 * nothing left to end.
 */
#include "ui/platform/portal_colour_picker.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QTimer>

#include <cmath>

namespace tintwell {
namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString screenshotInterface = QStringLiteral("org.freedesktop.portal.Screenshot");
const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");

// PickColor came with version 2 of the interface.
constexpr uint firstVersionWithPickColor = 2;

// Scales a channel to a byte, rounding to the nearest: 0.5 becomes 127.5 and then 128. A value
// outside 0 to 1 gives nothing instead of being clamped.
std::optional<std::uint8_t> channelFrom(double value)
{
    if (!(value >= 0.0 && value <= 1.0)) // NaN fails both
        return std::nullopt;
    return static_cast<std::uint8_t>(std::lround(value * 255.0));
}

} // namespace

PortalColourPicker::PortalColourPicker(const QDBusConnection& bus, std::chrono::milliseconds timeout,
                                       QObject* parent)
    : ColourPickService(parent), bus_(bus), timeout_(timeout), timer_(new QTimer(this))
{
    timer_->setSingleShot(true);
    // abandon() has cleared handle_ by the time ended() goes out, so a receiver may start a new
    // pick from that signal.
    connect(timer_, &QTimer::timeout, this, [this] {
        abandon();
        emit ended();
    });
}

std::optional<Rgb> PortalColourPicker::colourFromResults(const QVariantMap& results)
{
    const auto found = results.constFind(QStringLiteral("color"));
    // QtDBus hands over a structure it has no registered type for still packed in a QDBusArgument;
    // any other type here is no colour.
    if (found == results.constEnd() || found->metaType() != QMetaType::fromType<QDBusArgument>())
        return std::nullopt;
    const QDBusArgument argument = found->value<QDBusArgument>();
    // Checked before reading, so that the three extractions below match what the argument holds.
    if (argument.currentSignature() != QLatin1String("(ddd)"))
        return std::nullopt;
    double red = 0, green = 0, blue = 0;
    argument.beginStructure();
    argument >> red >> green >> blue;
    argument.endStructure();
    const auto r = channelFrom(red), g = channelFrom(green), b = channelFrom(blue);
    // One bad channel rejects the whole colour: (0.2, 1.5, 0) gives nothing.
    if (!r || !g || !b)
        return std::nullopt;
    return Rgb{*r, *g, *b};
}

void PortalColourPicker::probe()
{
    if (probed_)
        return;
    // Set before the answer comes, so that another probe() meanwhile sends no second call.
    probed_ = true;
    if (!bus_.isConnected()) {
        refuse(tr("Disabled: there is no session bus to reach a desktop portal through"));
        return;
    }
    QDBusMessage get = QDBusMessage::createMethodCall(portalService, portalPath,
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << screenshotInterface << QStringLiteral("version");
    // The call gives up after 10 seconds, which arrives as an error reply. The watcher is this
    // object's child, so it goes with the picker.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(get, 10000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *call;
        if (reply.isError()) {
            refuse(tr("Disabled: no desktop portal answers, and here a program may not read the screen itself"));
            return;
        }
        bool isNumber = false;
        const uint version = reply.value().variant().toUInt(&isNumber);
        if (!isNumber || version < firstVersionWithPickColor)
            refuse(tr("Disabled: the desktop portal here cannot pick colors"));
    });
}

void PortalColourPicker::pick()
{
    // A pick replaced here ends without a signal; the next picked() or ended() belongs to the new
    // one.
    abandon();
    probed_ = true; // the pick's own answer tells whether a portal is there
    // The portal names the Request object after our bus name and this token, so
    // we listen there before asking: the answer can come before the reply.
    const QString token = QStringLiteral("tintwell%1").arg(++requests_);
    // The unique bus name ":1.42" becomes "1_42", so the first pick listens on
    // /org/freedesktop/portal/desktop/request/1_42/tintwell1.
    QString sender = bus_.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    listenOn(QStringLiteral("%1/request/%2/%3").arg(portalPath, sender, token));
    timer_->start(timeout_);

    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, screenshotInterface,
                                                       QStringLiteral("PickColor"));
    call << QString() << QVariantMap{{QStringLiteral("handle_token"), token}};
    // Kept by value to match the reply to its own pick: each pick has a new token, so handle_
    // differs once a newer pick has started and is empty once this one has ended.
    const QString expected = handle_;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, expected](QDBusPendingCallWatcher* reply) {
        reply->deleteLater();
        if (handle_ != expected)
            return; // abandoned meanwhile
        const QDBusPendingReply<QDBusObjectPath> handle = *reply;
        if (handle.isError()) {
            const QDBusError::ErrorType type = handle.error().type();
            abandon();
            // These errors mean that nothing there can take the call, so unavailable() goes out
            // before ended(). Any other error ends just this pick.
            if (type == QDBusError::ServiceUnknown || type == QDBusError::UnknownMethod ||
                type == QDBusError::UnknownInterface || type == QDBusError::UnknownObject)
                refuse(tr("Disabled: no desktop portal answers, and here a program may not read the screen itself"));
            emit ended();
            return;
        }
        // Older portals name the Request object their own way.
        if (handle.value().path() != handle_)
            listenOn(handle.value().path());
    });
}

void PortalColourPicker::listenOn(const QString& handle)
{
    // Only one path is listened on at a time; without this the old one would stay connected once
    // handle_ has moved on.
    if (!handle_.isEmpty())
        bus_.disconnect(portalService, handle_, requestInterface, QStringLiteral("Response"), this,
                        SLOT(onResponse(uint, QVariantMap)));
    handle_ = handle;
    bus_.connect(portalService, handle_, requestInterface, QStringLiteral("Response"), this,
                 SLOT(onResponse(uint, QVariantMap)));
}

void PortalColourPicker::onResponse(uint response, const QVariantMap& results)
{
    // message() is the bus message being delivered, so this slot relies on being called by QtDBus.
    if (handle_.isEmpty() || message().path() != handle_)
        return; // a second answer, or one to a pick given up
    bus_.disconnect(portalService, handle_, requestInterface, QStringLiteral("Response"), this,
                    SLOT(onResponse(uint, QVariantMap)));
    // Cleared before any signal goes out, so that waiting() is already false for the receiver and
    // a pick() from there starts afresh.
    handle_.clear();
    timer_->stop();
    // Response code 0 means success; with any other the results are not looked at.
    const std::optional<Rgb> colour = response == 0 ? colourFromResults(results) : std::nullopt;
    if (colour)
        emit picked(*colour);
    else
        emit ended();
}

void PortalColourPicker::abandon()
{
    if (handle_.isEmpty())
        return;
    // Copied, because handle_ is cleared before the Close call needs the path.
    const QString handle = handle_;
    bus_.disconnect(portalService, handle_, requestInterface, QStringLiteral("Response"), this,
                    SLOT(onResponse(uint, QVariantMap)));
    handle_.clear();
    timer_->stop();
    // Closes the portal's own picker, if it still shows one.
    bus_.call(QDBusMessage::createMethodCall(portalService, handle, requestInterface, QStringLiteral("Close")),
              QDBus::NoBlock);
}

void PortalColourPicker::refuse(const QString& why)
{
    // probe() and pick() can both end up here; the first reason is the one reported.
    if (refused_)
        return;
    refused_ = true;
    emit unavailable(why);
}

} // namespace tintwell
