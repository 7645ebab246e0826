#include "ui/startup.h"

#include "ui/fonts.h"
#include "ui/main_window.h"
#include "ui/quit_on_signals.h"

#include <QApplication>
#include <QIcon>
#include <cstdlib>

namespace tintwell {

bool displayAvailable()
{
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(variable);
        if (value && *value)
            return true;
    }
    return false;
}

namespace {

QIcon tintwellIcon()
{
    // Drawn at each size, the 32-pixel one by hand, so that no desktop gets
    // a bitmap scaled up. Files are read only when a size is asked for.
    QIcon icon;
    for (int size : {32, 48, 64, 128})
        icon.addFile(QStringLiteral(":/tintwell-%1.png").arg(size), QSize(size, size));
    return icon;
}

} // namespace

void configureApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("Tintwell"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.00"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Tintwell"));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.tintwell.Tintwell"));
    QGuiApplication::setWindowIcon(tintwellIcon());
    // Liberation Sans is metric-compatible with the narrow sans faces the
    // layout was measured with; DejaVu Sans, the usual fallback, clips captions.
    QFont::insertSubstitution(QString::fromLatin1(layoutFace), QStringLiteral("Liberation Sans"));
}

int runTintwell(int& argc, char** argv)
{
    QApplication app(argc, argv);
    configureApplication();
    QuitOnSignals quitOnSignals(&app);
    MainWindow window;
    window.load();
    window.show();
    return QApplication::exec();
}

} // namespace tintwell
