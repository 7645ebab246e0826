#include "ui/startup.h"

#include <QApplication>
#include <QtTest>

// The version and desktop file name the running program announces must be the
// ones the package and its desktop entry are built with.
class ApplicationIdentityTest : public QObject {
    Q_OBJECT

private slots:
    void matchesThePackage()
    {
        tintwell::configureApplication();
        QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral(TINTWELL_VERSION));
        QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral(TINTWELL_APP_ID));
    }
};

QTEST_MAIN(ApplicationIdentityTest)
#include "application_identity_test.moc"
