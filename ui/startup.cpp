#include "ui/startup.h"

#include "ui/main_window.h"
#include "ui/quit_on_signals.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QResource>
#include <QSysInfo>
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
    // a bitmap scaled up. The window manager is sent every size when the
    // window maps, so they are stored as raw pixels: decoding four PNGs was a
    // measurable part of start-up.
    QIcon icon;
    for (int size : {32, 48, 64, 128}) {
        const QResource pixels(QStringLiteral(":/tintwell-%1.bgra").arg(size));
        if (pixels.compressionAlgorithm() != QResource::NoCompression || pixels.size() != qint64(size) * size * 4)
            continue;
        // The file holds B, G, R, A bytes, premultiplied: on a little-endian
        // machine the pixmap's own format, so the pixmap shares them rather
        // than holding a copy; elsewhere red and blue trade places.
        icon.addPixmap(QPixmap::fromImage(
            QSysInfo::ByteOrder == QSysInfo::LittleEndian
                ? QImage(pixels.data(), size, size, QImage::Format_ARGB32_Premultiplied)
                : QImage(pixels.data(), size, size, QImage::Format_RGBA8888_Premultiplied).rgbSwapped()));
    }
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
