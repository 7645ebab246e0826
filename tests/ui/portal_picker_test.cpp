// The desktop portal's colour pick against a stand-in portal on a private
// session bus: well-formed answers, a cancel, each kind of malformed answer,
// an answer that never comes, two answers, and no portal at all.

#include "support/dbus_session.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/text.h"
#include "ui/platform/portal_colour_picker.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace tintwell;
using namespace std::chrono_literals;

// Runs the colour picker over real D-Bus messages and counts the signals it sends. One private bus
// and one connection, made in initTestCase, serve the whole run, while each test that needs a
// portal starts its own process with the answers it is to give as arguments. The picker under test
// shares the connection, and signal spies are attached before the pick so that no signal is
// missed. The portal's log shows what reached it, and cleanup ends the process and waits for its
// bus name to be free. Declaring Rgb as a metatype lets the spies hold the picked colour in a
// QVariant.
Q_DECLARE_METATYPE(tintwell::Rgb)

class PortalPickerTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    void answers_data();
    void answers();
    void anAnswerThatNeverComesTimesOutAndPickingWorksAgain();
    void aSecondAnswerChangesNothing();
    void aNewPickGivesUpTheOneWaiting();
    void noPortalMakesThePickUnavailable();
    void aPortalWithoutPickColorMakesItUnavailable();
    void aPortalWithPickColorIsNotRefused();

private:
    void startPortal(const QStringList& arguments);
    QString portalLog() const;

    std::unique_ptr<testsupport::TempDir> dir_;
    std::unique_ptr<testsupport::DBusSession> bus_;
    // Null in a test that starts no portal, which cleanup allows for.
    std::unique_ptr<testsupport::Process> portal_;
    // Optional because a QDBusConnection cannot be made without a name, and the bus to connect to
    // exists only once initTestCase has run.
    std::optional<QDBusConnection> connection_;
    // Number of portals started so far. It names the log file, so a portal never shares a log with
    // an earlier one and old lines cannot satisfy a new check.
    int portals_ = 0;
};

namespace {

const QString portalName = QStringLiteral("org.freedesktop.portal.Desktop");

// Writes two digits for each channel, padded with zero, so that 0, 0, 255 gives 0000FF and not
// 00FF.
QString hexOf(Rgb c)
{
    return QStringLiteral("%1%2%3")
        .arg(c.red, 2, 16, QLatin1Char('0'))
        .arg(c.green, 2, 16, QLatin1Char('0'))
        .arg(c.blue, 2, 16, QLatin1Char('0'))
        .toUpper();
}

} // namespace

void PortalPickerTest::initTestCase()
{
    qRegisterMetaType<Rgb>();
    dir_ = std::make_unique<testsupport::TempDir>("tintwell-portal");
    bus_ = std::make_unique<testsupport::DBusSession>(dir_->path());
    // A named connection to the private bus keeps the test away from the desktop's own session bus
    // and its real portal.
    connection_ = QDBusConnection::connectToBus(QString::fromStdString(bus_->address()), QStringLiteral("test bus"));
    QVERIFY(connection_->isConnected());
}

void PortalPickerTest::cleanup()
{
    if (portal_) {
        portal_->end();
        portal_.reset();
        // The next stand-in can take the name only once it is free again.
        QTRY_VERIFY(!connection_->interface()->isServiceRegistered(portalName).value());
    }
}

void PortalPickerTest::cleanupTestCase()
{
    // The order is the reverse of the set-up. The connection closes only when no copy of it is
    // left, so this one goes before the disconnect; then the bus ends, and last the directory that
    // it and the logs use.
    connection_.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("test bus"));
    bus_.reset();
    dir_.reset();
}

void PortalPickerTest::startPortal(const QStringList& arguments)
{
    std::vector<std::string> argv{TINTWELL_PYTHON, TINTWELL_STAND_IN_PORTAL};
    for (const QString& a : arguments)
        argv.push_back(a.toStdString());
    // The counter goes up before the process starts, so portalLog below already reads the new
    // file.
    const std::string log = (dir_->path() / ("portal-" + std::to_string(++portals_) + ".log")).string();
    portal_ = std::make_unique<testsupport::Process>(
        argv, testsupport::Process::Options{{{"DBUS_SESSION_BUS_ADDRESS", bus_->address()}}, log});
    // Waits until the portal reports itself ready; a pick sent sooner could find no portal on the
    // bus. On failure the log is printed as the reason.
    QTRY_VERIFY2(portalLog().contains(QStringLiteral("ready")), qPrintable(portalLog()));
}

// Reads the file afresh on each call, which lets the waiting checks see lines as the portal writes
// them.
QString PortalPickerTest::portalLog() const
{
    return QString::fromStdString(
        testsupport::readAll(dir_->path() / ("portal-" + std::to_string(portals_) + ".log")));
}

void PortalPickerTest::answers_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("picked"); // empty: the pick ends with no colour

    // Channels run from 0 to 1 and are scaled by 255: 0.2, 0.4 and 0.6 give 51, 102 and 153, in
    // hex 33, 66 and 99.
    QTest::newRow("a colour") << "colour:0.2,0.4,0.6" << "336699";
    // 127.5 goes up to 128, which is 80 in hex; 0.255 goes down to 0 and 254.745 up to 255.
    // Cutting off the fraction would give 7F00FE.
    QTest::newRow("rounded to the nearest") << "colour:0.5,0.001,0.999" << "8000FF";
    QTest::newRow("both ends") << "colour:0,1,0" << "00FF00";
    QTest::newRow("other keys beside the colour") << "extra-keys:0.2,0.4,0.6" << "336699";
    QTest::newRow("cancelled") << "cancel" << "";
    QTest::newRow("no color") << "missing" << "";
    QTest::newRow("color a string") << "string" << "";
    QTest::newRow("color of integers") << "ints" << "";
    QTest::newRow("color of four doubles") << "four:0.2,0.4,0.6,1" << "";
    // Values out of range end the pick; they are not clamped to the nearest end.
    QTest::newRow("above 1") << "colour:1.5,0,0" << "";
    QTest::newRow("below 0") << "colour:0,-0.1,0" << "";
    // NaN compares false with both ends, so a check that only looks for values below 0 or above 1
    // would let it through.
    QTest::newRow("not a number") << "colour:nan,0,0" << "";
    QTest::newRow("infinite") << "colour:0,0,inf" << "";
    // Here the call itself fails, so the pick has to end without a later response.
    QTest::newRow("PickColor fails") << "refuse" << "";
}

void PortalPickerTest::answers()
{
    QFETCH(QString, answer);
    QFETCH(QString, picked);
    startPortal({answer});
    // The picker's own limit of 60 seconds is far above the 10 seconds waited below, so a pick
    // that ends in time was ended by the answer.
    PortalColourPicker picker(*connection_, 60s, nullptr);
    QSignalSpy colours(&picker, &PortalColourPicker::picked);
    QSignalSpy ended(&picker, &PortalColourPicker::ended);
    QSignalSpy unavailable(&picker, &PortalColourPicker::unavailable);
    QElapsedTimer clock;
    clock.start();
    picker.pick();
    QTRY_VERIFY_WITH_TIMEOUT(colours.count() + ended.count() > 0, 10000);
    QVERIFY2(clock.elapsed() < 10000, "ended by the time-out, not by the answer");
    // A pick gives exactly one signal: picked with a colour, or ended without one.
    if (picked.isEmpty()) {
        QCOMPARE(colours.count(), 0);
        QCOMPARE(ended.count(), 1);
    } else {
        QCOMPARE(ended.count(), 0);
        QCOMPARE(colours.count(), 1);
        QCOMPARE(hexOf(colours.first().first().value<Rgb>()), picked);
    }
    QVERIFY(!picker.waiting());
    QCOMPARE(unavailable.count(), 0); // a portal that answers, however badly, stays in use
    // Confirms that the request went to the portal and came with a request path, so the result was
    // not made up locally.
    QVERIFY(portalLog().contains(QStringLiteral("PickColor /org/freedesktop/portal/desktop/request/")));
}

void PortalPickerTest::anAnswerThatNeverComesTimesOutAndPickingWorksAgain()
{
    // The portal uses its arguments in turn, one for each pick: silence first, then blue.
    startPortal({QStringLiteral("never"), QStringLiteral("colour:0,0,1")});
    PortalColourPicker picker(*connection_, 1s, nullptr);
    QSignalSpy colours(&picker, &PortalColourPicker::picked);
    QSignalSpy ended(&picker, &PortalColourPicker::ended);
    picker.pick();
    QVERIFY(picker.waiting());
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 5000);
    QVERIFY(!picker.waiting());
    // The log is written by another process, so the line can appear a little after ended was sent.
    QTRY_VERIFY(portalLog().contains(QStringLiteral("Close"))); // the portal's picker is closed too

    // The same picker is used again, which shows that the time-out left no state behind that
    // blocks a new pick.
    picker.pick();
    QTRY_COMPARE(colours.count(), 1);
    QCOMPARE(hexOf(colours.first().first().value<Rgb>()), QStringLiteral("0000FF"));
}

void PortalPickerTest::aSecondAnswerChangesNothing()
{
    // One argument with two colours: a single pick is answered with red and then with green.
    startPortal({QStringLiteral("twice:1,0,0:0,1,0")});
    PortalColourPicker picker(*connection_, 60s, nullptr);
    QSignalSpy colours(&picker, &PortalColourPicker::picked);
    QSignalSpy ended(&picker, &PortalColourPicker::ended);
    picker.pick();
    QTRY_COMPARE(colours.count(), 1);
    QTest::qWait(500); // the second answer comes right after the first
    QCOMPARE(colours.count(), 1);
    QCOMPARE(ended.count(), 0);
    QCOMPARE(hexOf(colours.first().first().value<Rgb>()), QStringLiteral("FF0000"));
}

void PortalPickerTest::aNewPickGivesUpTheOneWaiting()
{
    startPortal({QStringLiteral("never"), QStringLiteral("colour:0,1,1")});
    PortalColourPicker picker(*connection_, 60s, nullptr);
    QSignalSpy colours(&picker, &PortalColourPicker::picked);
    picker.pick();
    // The first pick must have reached the portal before the second is sent, so that the second
    // one gets the colour.
    QTRY_VERIFY(portalLog().contains(QStringLiteral("never")));
    picker.pick();
    QTRY_COMPARE(colours.count(), 1);
    QCOMPARE(hexOf(colours.first().first().value<Rgb>()), QStringLiteral("00FFFF"));
    // Checked without waiting: the old request has to be closed by the time the new colour
    // arrives.
    QVERIFY(portalLog().contains(QStringLiteral("Close /org/freedesktop/portal/desktop/request/")));
}

void PortalPickerTest::noPortalMakesThePickUnavailable()
{
    PortalColourPicker picker(*connection_, 60s, nullptr);
    QSignalSpy unavailable(&picker, &PortalColourPicker::unavailable);
    QSignalSpy ended(&picker, &PortalColourPicker::ended);
    picker.probe();
    // Asking alone is enough to report a missing portal; no pick has to fail first.
    QTRY_COMPARE(unavailable.count(), 1);
    QVERIFY(unavailable.first().first().toString().contains(QStringLiteral("no desktop portal")));

    // Without a probe first, the failed pick says the same.
    PortalColourPicker unprobed(*connection_, 60s, nullptr);
    QSignalSpy unprobedUnavailable(&unprobed, &PortalColourPicker::unavailable);
    QSignalSpy unprobedEnded(&unprobed, &PortalColourPicker::ended);
    unprobed.pick();
    // This pick sends both signals: ended, so that the caller stops waiting, and unavailable, so
    // that it can stop offering the portal.
    QTRY_COMPARE(unprobedEnded.count(), 1);
    QCOMPARE(unprobedUnavailable.count(), 1);
    QVERIFY(!unprobed.waiting());
}

void PortalPickerTest::aPortalWithoutPickColorMakesItUnavailable()
{
    // The portal reports version 1, and the picker must conclude from that number alone that it
    // cannot pick, since no pick is made here.
    startPortal({QStringLiteral("--version"), QStringLiteral("1"), QStringLiteral("colour:0,0,0")});
    PortalColourPicker picker(*connection_, 60s, nullptr);
    QSignalSpy unavailable(&picker, &PortalColourPicker::unavailable);
    picker.probe();
    QTRY_COMPARE(unavailable.count(), 1);
    QVERIFY(unavailable.first().first().toString().contains(QStringLiteral("cannot pick colors")));
    picker.probe(); // asked once only
    // A second report would come from another process, so it is given time to arrive before the
    // count is checked again.
    QTest::qWait(300);
    QCOMPARE(unavailable.count(), 1);
}

void PortalPickerTest::aPortalWithPickColorIsNotRefused()
{
    startPortal({QStringLiteral("colour:0,0,0")});
    PortalColourPicker picker(*connection_, 60s, nullptr);
    QSignalSpy unavailable(&picker, &PortalColourPicker::unavailable);
    QSignalSpy colours(&picker, &PortalColourPicker::picked);
    // The probe is not waited for, so its answer and the pick are under way together and neither
    // may disturb the other.
    picker.probe();
    picker.pick();
    QTRY_COMPARE(colours.count(), 1);
    QTest::qWait(200); // the probe's answer has come by now
    QCOMPARE(unavailable.count(), 0);
}

// No window is needed, only an event loop for the D-Bus messages, so the test runs without a
// display.
QTEST_GUILESS_MAIN(PortalPickerTest)

#include "portal_picker_test.moc"
