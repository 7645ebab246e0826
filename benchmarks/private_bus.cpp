/*
 * Runs a dbus-daemon as a child process for the object's lifetime. The constructor forks it, then
 * looks for its socket every 50 ms, for about ten seconds at most, and sets the address only once
 * the socket is there; the destructor stops the child and removes the socket file.
 */
#include "private_bus.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace tintwell::bench {

PrivateBus::PrivateBus(const std::string& dir) : socket_(dir + "/bus")
{
    const std::string listen = "--address=unix:path=" + socket_;
    pid_ = fork();
    if (pid_ == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM); // no bus outlives a harness that died
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, 1);
        dup2(quiet, 2);
        execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--nosyslog", listen.c_str(),
               static_cast<char*>(nullptr));
        _exit(127);
    }
    // The socket exists once the daemon listens.
    for (int tries = 0; pid_ > 0 && tries < 200; ++tries) {
        struct stat info {};
        if (stat(socket_.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) {
            address_ = "unix:path=" + socket_;
            return;
        }
        // An early exit is reaped here; -1 then keeps the destructor from signalling a pid the
        // system may reuse.
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

PrivateBus::~PrivateBus()
{
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    unlink(socket_.c_str());
}

} // namespace tintwell::bench
