#include "ui/startup.h"

#include "ui/command_line.h"
#include "ui/windows/main_window.h"
#include "ui/platform/keys_after_menus.h"
#include "ui/platform/quit_on_signals.h"
#include "ui/platform/window_icon.h"

#include <QApplication>
#include <QResource>
#include <QString>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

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

// While Qt picks its platform, its messages are held back. When no platform
// starts because the display named cannot be reached, Qt would abort with
// advice to reinstall; we name the display instead and exit with status 1.
// Once the application exists, whatever was held goes out as usual.
namespace platformStart {

struct Held {
    QtMsgType type;
    std::string category;
    QString text;
};

QtMessageHandler previous = nullptr;
std::vector<Held> held;
bool xFailed = false;
bool waylandFailed = false;

std::string variable(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

[[noreturn]] void exitUnreachable()
{
    std::string displays;
    if (waylandFailed) {
        const std::string socket = variable("WAYLAND_DISPLAY");
        displays = "the Wayland display " + (socket.empty() ? std::string("wayland-0") : socket);
    }
    // Without DISPLAY, a failed X start after Wayland was only Qt's fallback.
    const std::string display = variable("DISPLAY");
    if (xFailed && !(waylandFailed && display.empty()))
        displays += (displays.empty() ? "" : " or ") + std::string("the X display ") +
                    (display.empty() ? std::string("(DISPLAY is not set)") : display);
    const std::string line = "tintwell: cannot connect to " + displays + "\n";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
    ::_exit(EXIT_FAILURE);
}

void release()
{
    qInstallMessageHandler(previous);
    for (const Held& message : held) {
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.c_str());
        previous(message.type, context, message.text);
    }
    held.clear();
}

void hold(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    const std::string category = context.category ? context.category : "";
    if (category == "qt.qpa.xcb" && text.startsWith(QLatin1String("could not connect to display")))
        xFailed = true;
    if (text.startsWith(QLatin1String("Failed to create wl_display")))
        waylandFailed = true;
    if (type != QtFatalMsg) {
        held.push_back({type, category, text});
        return;
    }
    if (xFailed || waylandFailed)
        exitUnreachable();
    // Not a display we can name: Qt's own words, and its abort.
    release();
    previous(type, context, text);
}

void begin() { previous = qInstallMessageHandler(&hold); }

} // namespace platformStart

// The window's icon is read once, to go to the server with the window; the
// pages of the program file that hold it need not stay in memory. They are
// read again from the file should anything ask for them.
void releaseIconPages()
{
    const QResource icon(QStringLiteral(":/tintwell-icon.netwm"));
    if (icon.data() == nullptr || icon.compressionAlgorithm() != QResource::NoCompression)
        return;
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto first = reinterpret_cast<std::uintptr_t>(icon.data());
    const std::uintptr_t begin = (first + page - 1) & ~(page - 1);
    const std::uintptr_t end = (first + static_cast<std::uintptr_t>(icon.size())) & ~(page - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
}

} // namespace

void configureApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("Tintwell"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TINTWELL_VERSION));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Tintwell"));
    QGuiApplication::setDesktopFileName(QStringLiteral(TINTWELL_APP_ID));
}

int runTintwell(int& argc, char** argv)
{
    // A write to a display server that has gone away must fail, not kill the
    // program: Qt then says the connection broke and ends with status 1.
    std::signal(SIGPIPE, SIG_IGN);
    platformStart::begin();
    QApplication app(argc, argv);
    platformStart::release();
    configureApplication();
    // Qt has taken its own arguments out of argv by now.
    const CommandLine line = parseCommandLine(argc, argv);
    if (line.kind == CommandLine::Kind::Wrong) {
        std::fprintf(stderr, "tintwell: %s\nTry 'tintwell --help'.\n", line.wrong.c_str());
        return 2;
    }
    QuitOnSignals quitOnSignals(&app);
    keepKeysReachingWindowsAfterMenus(app);
    MainWindow window;
    window.load();
    // Before the first show, so that the window opens in the page's colours.
    if (!line.file.empty())
        window.openPage(QString::fromLocal8Bit(line.file.c_str()));
    setTintwellIcon(&window);
    releaseIconPages();
    window.show();
    return QApplication::exec();
}

} // namespace tintwell
