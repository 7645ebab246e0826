#pragma once

// Child processes for the tests on a real desktop: short commands whose output
// we read, and long-running ones (display server, window manager, Tintwell,
// clipboard owners) that live in their own process group and are ended with it.

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <thread>
#include <utility>
#include <vector>

namespace tintwell::testsupport {

// Variables set on top of this process's own environment.
using Environment = std::vector<std::pair<std::string, std::string>>;

struct CommandResult {
    int exitCode = -1; // 128 + signal number when killed; -1 when it could not start or overran
    std::string out;
    std::string err;
};

// Runs argv (found on PATH) to completion with stdin from /dev/null. A command
// still running after `bound` is killed and reported with exit code -1.
CommandResult runCommand(const std::vector<std::string>& argv, const Environment& env = {},
                         std::chrono::milliseconds bound = std::chrono::seconds(30));
// Like runCommand, but throws with the error output unless argv exits with
// status 0; returns its output.
std::string mustRun(const std::vector<std::string>& argv, const Environment& env = {});

class Process {
public:
    struct Options {
        Environment env;
        std::string logFile;  // stdout and stderr go here; /dev/null when empty
        int inheritedFd = -1; // left open in the child, e.g. for Xvfb -displayfd
        std::string workingDir = {}; // this process's own when empty
    };

    // Throws std::runtime_error when the program cannot be started.
    Process(const std::vector<std::string>& argv, const Options& options);
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t pid() const { return pid_; }
    bool running();
    // The exit code (128 + signal when killed), or nothing if it is still
    // running when the bound runs out.
    std::optional<int> waitForExit(std::chrono::milliseconds bound);
    // True once no process of its group is left (children included).
    bool groupGone() const;
    // Ends the whole group: SIGTERM, then SIGKILL for whatever is left. Does
    // nothing once the process has been reaped, as its id may be reused.
    void end();

private:
    bool reap(int flags);

    pid_t pid_ = -1;
    std::optional<int> exitCode_;
};

// Polls `done` every 50 ms until it returns true or `bound` has passed.
template <typename Predicate>
bool eventually(Predicate done, std::chrono::milliseconds bound = std::chrono::seconds(10))
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

} // namespace tintwell::testsupport
