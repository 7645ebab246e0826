/*
 * Starts Xvfb, dbus-daemon and openbox in that order, each step waiting until the one before it
 * can be used: openbox needs both the display and the bus address. The first failure sets the
 * error text and ends the constructor early, leaving the children started so far for the
 * destructor to stop. Each wait looks for a sign from outside: a number on a pipe, a socket file,
 * a property on the root window.
 */
#include "private_session.h"

#include "cpu_pinning.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace tintwell::bench {

PrivateSession::PrivateSession(const std::string& dir, const std::string& screen) : dir_(dir)
{
    int ready[2];
    if (pipe(ready) != 0) {
        error_ = "pipe failed";
        return;
    }
    children_.push_back(spawn({"Xvfb", "-displayfd", std::to_string(ready[1]), "-screen", "0", screen,
                               "-nolisten", "tcp", "-noreset"},
                              {}));
    // With the parent's copy of the write end closed, read returns end of file if Xvfb dies
    // without writing, instead of blocking forever.
    close(ready[1]);
    // The number arrives, newline-terminated, once the server accepts clients.
    std::string number;
    char c = 0;
    while (read(ready[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(ready[0]);
    if (number.empty()) {
        error_ = "Xvfb did not start";
        return;
    }
    display_ = ":" + number;

    const std::string socket = dir_ + "/bus";
    busAddress_ = "unix:path=" + socket;
    children_.push_back(spawn({"dbus-daemon", "--session", "--nofork", "--nosyslog", "--address=" + busAddress_}, {}));
    // One deadline covers both the bus and openbox: if the bus takes 5 s, openbox has 15 s left.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    struct stat st{};
    while (stat(socket.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) {
        if (std::chrono::steady_clock::now() > deadline) {
            error_ = "the session bus did not start";
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    children_.push_back(spawn({"openbox", "--sm-disable"},
                              {"DISPLAY=" + display_, "DBUS_SESSION_BUS_ADDRESS=" + busAddress_}));
    while (!windowManagerRunning()) {
        if (std::chrono::steady_clock::now() > deadline) {
            error_ = "openbox did not take over the screen";
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

PrivateSession::~PrivateSession()
{
    // Last started goes first, so openbox and the bus end while the X server still runs. A failed
    // fork left -1 here, and kill(-1) would signal every process it may.
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
        if (*it <= 0)
            continue;
        kill(*it, SIGTERM);
        waitpid(*it, nullptr, 0);
    }
}

// The child inherits every descriptor not marked close-on-exec, Xvfb's -displayfd among them.
pid_t PrivateSession::spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env)
{
    // These pointers, and those given to putenv, borrow the caller's strings; the child has its
    // own copy of that memory until exec.
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM); // nothing outlives a harness that died
        pinTo(Role::Session);
        for (const std::string& e : env)
            putenv(const_cast<char*>(e.c_str()));
        const int quiet = open((dir_ + "/" + argv[0] + ".log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(quiet, 1);
        dup2(quiet, 2);
        execvp(args[0], args.data());
        _exit(127);
    }
    return pid;
}

bool PrivateSession::windowManagerRunning() const
{
    Display* display = XOpenDisplay(display_.c_str());
    if (display == nullptr)
        return false;
    // An EWMH window manager sets this property on the root window. A missing property still
    // returns Success, so the item count decides.
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    const bool set = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                        &format, &count, &remaining, &data) == Success &&
                     data != nullptr && count == 1;
    if (data != nullptr)
        XFree(data);
    XCloseDisplay(display);
    return set;
}

} // namespace tintwell::bench
