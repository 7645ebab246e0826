/*
 * Launches programs for measurement in a private X session and ends them again, with helpers for
 * their /proc figures, medians and command-line options. startSession brings up the servers,
 * childEnvironment derives from that session the variables a program needs, and start runs the
 * program with them on the core for measured work. The pid it returns serves procKiB until stop
 * has reaped the process.
 */
#include "launched_program.h"

#include "cpu_pinning.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tintwell::bench {

// The key should include its colon: "Key:" on a line "Key:  1234 kB" gives 1234, as strtod skips
// the blanks and stops at the unit, but "Key" alone would start parsing at the colon and give 0. A
// file that cannot be opened or a missing key also gives 0.
double procKiB(pid_t pid, const char* file, std::string_view key)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, key.size(), key) == 0)
            return std::strtod(line.c_str() + key.size(), nullptr);
    return 0;
}

// The harness's own environment, in the private session: on X, with its
// bus and XDG folders, as in a desktop session; nothing of the desktop the
// harness may have been started from.
std::vector<std::string> childEnvironment(const testsupport::XSession& session)
{
    std::vector<std::string> result;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text = *entry;
        // Inherited entries are dropped, not merely followed by new ones, because getenv finds the
        // first of two entries with the same name.
        if (text.starts_with("DISPLAY=") || text.starts_with("QT_QPA_PLATFORM=") ||
            text.starts_with("WAYLAND_DISPLAY=") || text.starts_with("XDG_RUNTIME_DIR=") ||
            text.starts_with("DBUS_SESSION_BUS_ADDRESS=") || text.starts_with("AT_SPI_BUS_ADDRESS=") ||
            text.starts_with("XAUTHORITY=") || text.starts_with("QT_ACCESSIBILITY=") ||
            text.starts_with("QT_LINUX_ACCESSIBILITY_ALWAYS_ON=") || text.starts_with("XDG_CONFIG_HOME=") ||
            text.starts_with("XDG_CACHE_HOME=") || text.starts_with("XDG_DATA_HOME="))
            continue;
        result.emplace_back(text);
    }
    for (const auto& [name, value] : session.environment())
        result.push_back(name + "=" + value);
    result.push_back("QT_QPA_PLATFORM=xcb");
    return result;
}

// The session's servers inherit the core they are started on; the harness
// itself then goes back to every core it had.
std::unique_ptr<testsupport::XSession> startSession(const std::filesystem::path& dir, const std::string& screen)
{
    cpu_set_t own;
    CPU_ZERO(&own);
    sched_getaffinity(0, sizeof own, &own);
    // Children inherit the affinity in force when they are forked, so the pinning has to precede
    // the session's construction. Both ways out restore the saved mask.
    pinTo(Role::Session);
    std::unique_ptr<testsupport::XSession> session;
    try {
        session = std::make_unique<testsupport::XSession>(dir, testsupport::XSession::Options{.screen = screen});
    } catch (...) {
        sched_setaffinity(0, sizeof own, &own);
        throw;
    }
    sched_setaffinity(0, sizeof own, &own);
    return session;
}

pid_t start(const std::string& path, const std::vector<std::string>& env, int input)
{
    // Built before the fork so that the child need not allocate between fork and execve. The
    // pointers borrow from env.
    std::vector<char*> envp;
    for (const std::string& entry : env)
        envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    const pid_t pid = fork();
    if (pid == 0) {
        // Has the kernel kill the program if the thread that forked it ends, so that thread must
        // outlive the measurement.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        pinTo(Role::Measured);
        if (input >= 0)
            dup2(input, 0);
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, 1);
        dup2(quiet, 2);
        execve(path.c_str(), argv, envp.data());
        // Reached only when execve fails. _exit skips the exit handlers and stdio buffers copied
        // from the harness; the caller still gets a pid and sees the failure only as exit status
        // 127.
        _exit(127);
    }
    return pid;
}

void stop(pid_t pid, int pidFd)
{
    kill(pid, SIGTERM);
    // A pidfd becomes readable when its process ends, so this allows up to 5 seconds for a clean
    // exit. Without a pidfd, SIGKILL follows at once. The pid cannot be reused before waitpid, and
    // the descriptor is closed here, not by the caller.
    pollfd ended{pidFd, POLLIN, 0};
    if (pidFd < 0 || poll(&ended, 1, 5000) <= 0)
        kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    if (pidFd >= 0)
        close(pidFd);
}

// Needs at least one value. Sorts its own copy; 10, 1, 3, 2 gives (2 + 3) / 2 = 2.5.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}


std::string option(int argc, char** argv, std::string_view name, std::string fallback)
{
    for (int n = 1; n < argc; ++n) {
        const std::string_view arg = argv[n];
        // The 3 covers the two dashes and the equals sign. For "runs", "--runs=5" has its '=' at
        // index 6 and its value from 7. An empty value is passed over, and the first match wins.
        if (arg.size() > name.size() + 3 && arg.substr(0, 2) == "--" && arg.substr(2, name.size()) == name &&
            arg[2 + name.size()] == '=')
            return std::string(arg.substr(3 + name.size()));
    }
    return fallback;
}

} // namespace tintwell::bench
