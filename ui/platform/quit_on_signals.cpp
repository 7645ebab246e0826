/*
 * Carries a process signal into the event loop through a socket pair: handle() writes to one end,
 * and the notifier on the other end calls quit(). The pair is global because a signal handler is
 * given no object, so only one QuitOnSignals may exist at a time.
 */
#include "ui/platform/quit_on_signals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace tintwell {
namespace {

int wakeUp[2] = {-1, -1};
constexpr int handledSignals[] = {SIGTERM, SIGINT, SIGHUP};

} // namespace

QuitOnSignals::QuitOnSignals(QObject* parent) : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, wakeUp) != 0)
        return; // without the socket the default actions still end the program
    notifier_ = new QSocketNotifier(wakeUp[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [] {
        char byte;
        if (::read(wakeUp[1], &byte, 1) > 0)
            QCoreApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = &QuitOnSignals::handle;
    sigemptyset(&action.sa_mask);
    // Lets system calls that a signal interrupts resume, where the system supports that, instead
    // of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (int signal : handledSignals)
        ::sigaction(signal, &action, nullptr);
}

QuitOnSignals::~QuitOnSignals()
{
    // The default actions return before the sockets close, so that a later signal does not make
    // handle() write to a closed descriptor.
    for (int signal : handledSignals)
        std::signal(signal, SIG_DFL);
    for (int& fd : wakeUp) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

void QuitOnSignals::handle(int)
{
    const char byte = 1;
    // Only async-signal-safe work here.
    [[maybe_unused]] const ssize_t written = ::write(wakeUp[0], &byte, 1);
}

} // namespace tintwell
