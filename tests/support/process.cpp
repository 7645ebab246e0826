/*
 * Runs programs for the tests, each in its own process group and with the desktop's variables
 * removed from its environment. Both runCommand and the Process constructor start their child
 * through spawn. runCommand then gathers the output until both pipes end or the bound passes,
 * while a Process writes to a log and is ended by its destructor at the latest. Within Process,
 * reap alone collects the exit status; once it has set exitCode_, running, waitForExit and end
 * leave the process id alone, since the system may have given it to another process.
 */
#include "process.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <string_view>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tintwell::testsupport {
namespace {

// What leads a child to the desktop the tests were started from: its display
// servers, session bus and runtime directory. A child gets these only from the
// test's own servers.
constexpr std::array<std::string_view, 7> desktopVariables{"DISPLAY",           "WAYLAND_DISPLAY",
                                                           "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR",
                                                           "AT_SPI_BUS_ADDRESS", "XAUTHORITY",
                                                           "SESSION_MANAGER"};
// What the user's desktop sets for its programs: Qt's platform, theme, style,
// input method and scaling, GTK's, the desktop's name, locale, the XDG
// folders, cursors. A child gets only the ones its test sets.
constexpr std::array<std::string_view, 8> desktopPrefixes{"QT_", "QML_", "GTK_", "GDK_",
                                                          "XDG_", "LC_", "KDE_", "XCURSOR_"};
// Compared as whole names, like desktopVariables, while a desktopPrefixes entry matches whatever
// begins with it.
constexpr std::array<std::string_view, 6> userVariables{"LANG", "LANGUAGE", "XMODIFIERS",
                                                        "DESKTOP_SESSION", "GNOME_DESKTOP_SESSION_ID",
                                                        "GSETTINGS_BACKEND"};
// The locale a child runs in unless its test sets one: UTF-8, no language.
constexpr std::string_view neutralLocale = "C.UTF-8";

bool inheritable(std::string_view name)
{
    auto among = [&](const auto& list) { return std::find(list.begin(), list.end(), name) != list.end(); };
    const bool prefixed = std::any_of(desktopPrefixes.begin(), desktopPrefixes.end(),
                                      [&](std::string_view prefix) { return name.substr(0, prefix.size()) == prefix; });
    return !among(desktopVariables) && !among(userVariables) && !prefixed;
}

// An inherited variable is left out when the test overrides it, so the child sees one value for
// it. With LC_ALL=de_DE.UTF-8 inherited and no locale in `overrides`, LC_ALL is dropped and
// LANG=C.UTF-8 added; a LANG or LC_ override suppresses that default.
std::vector<std::string> mergedEnvironment(const Environment& overrides)
{
    std::vector<std::string> merged;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        const std::string_view name = text.substr(0, text.find('='));
        const bool replaced = std::any_of(overrides.begin(), overrides.end(),
                                          [&](const auto& variable) { return variable.first == name; });
        if (!replaced && inheritable(name))
            merged.emplace_back(text);
    }
    const bool localeSet = std::any_of(overrides.begin(), overrides.end(), [](const auto& variable) {
        return variable.first == "LANG" || variable.first.rfind("LC_", 0) == 0;
    });
    if (!localeSet)
        merged.push_back("LANG=" + std::string(neutralLocale));
    for (const auto& [name, value] : overrides)
        merged.push_back(name + "=" + value);
    return merged;
}

// The result borrows from `strings`, which must stay alive and unchanged until exec. The null at
// the end is how exec finds the end of the list.
std::vector<char*> pointers(const std::vector<std::string>& strings)
{
    std::vector<char*> result;
    for (const std::string& s : strings)
        result.push_back(const_cast<char*>(s.c_str()));
    result.push_back(nullptr);
    return result;
}

int openOrThrow(const char* path, int flags)
{
    const int fd = open(path, flags | O_CLOEXEC, 0644);
    if (fd < 0)
        throw std::runtime_error(std::string("cannot open ") + path + ": " + std::strerror(errno));
    return fd;
}

// Close-on-exec keeps the ends out of other children, where a stray write end would stop the
// reader from ever seeing end of file.
std::array<int, 2> pipeOrThrow()
{
    std::array<int, 2> ends{};
    if (pipe2(ends.data(), O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("pipe2: ") + std::strerror(errno));
    return ends;
}

// A death by signal maps to 128 plus its number, as in a shell: SIGKILL, 9, gives 137.
int exitCodeOf(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

// Forks and execs argv in a process group of its own. The child dies with
// us, so a test killed by its timeout leaves no X server behind. Throws when
// exec fails; only async-signal-safe calls happen between fork and exec.
pid_t spawn(const std::vector<std::string>& argv, const Environment& env, int in, int out, int err,
            int inheritedFd, const std::string& workingDir = {})
{
    if (argv.empty())
        throw std::runtime_error("spawn: empty command");
    // Built before the fork, because allocating memory is not async-signal-safe.
    const std::vector<std::string> envStrings = mergedEnvironment(env);
    std::vector<char*> args = pointers(argv);
    std::vector<char*> envp = pointers(envStrings);
    const std::array<int, 2> failure = pipeOrThrow(); // carries errno if exec fails
    const pid_t parent = getpid();

    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    if (pid == 0) {
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before prctl took effect, no death signal will come; the changed
        // parent id shows it.
        if (getppid() != parent)
            _exit(127);
        // The copies dup2 makes are not close-on-exec, so these three survive exec while the
        // originals close.
        dup2(in, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        // Clears close-on-exec in the child's copy alone; the parent's descriptor keeps its flag.
        if (inheritedFd >= 0)
            fcntl(inheritedFd, F_SETFD, 0);
        if (!workingDir.empty() && chdir(workingDir.c_str()) != 0) {
            const int code = errno;
            [[maybe_unused]] const ssize_t written = write(failure[1], &code, sizeof code);
            _exit(127);
        }
        execvpe(args[0], args.data(), envp.data());
        const int code = errno;
        [[maybe_unused]] const ssize_t written = write(failure[1], &code, sizeof code);
        _exit(127);
    }
    setpgid(pid, pid); // also here, so the group exists before we might signal it
    // Our own write end has to go first, or the read below would never see end of file. A
    // successful exec closes the child's end and the read returns 0; a failed chdir or exec
    // delivers its errno instead.
    close(failure[1]);
    int code = 0;
    ssize_t got;
    do
        got = read(failure[0], &code, sizeof code);
    while (got < 0 && errno == EINTR);
    close(failure[0]);
    if (got == static_cast<ssize_t>(sizeof code)) {
        // Collects the failed child, which would otherwise remain as a zombie.
        waitpid(pid, nullptr, 0);
        throw std::runtime_error("cannot run " + argv[0] + ": " + std::strerror(code));
    }
    return pid;
}

} // namespace

CommandResult runCommand(const std::vector<std::string>& argv, const Environment& env,
                         std::chrono::milliseconds bound)
{
    CommandResult result;
    const int in = openOrThrow("/dev/null", O_RDONLY);
    const std::array<int, 2> out = pipeOrThrow();
    const std::array<int, 2> err = pipeOrThrow();
    pid_t pid = -1;
    try {
        pid = spawn(argv, env, in, out[1], err[1], -1);
    } catch (const std::exception& e) {
        // A command that cannot be started is reported through `err` rather than thrown, and
        // exitCode keeps its initial value.
        for (int fd : {in, out[0], out[1], err[0], err[1]})
            close(fd);
        result.err = e.what();
        return result;
    }
    // The child has its own copies, and the pipes reach end of file only after ours are closed.
    for (int fd : {in, out[1], err[1]})
        close(fd);

    const auto deadline = std::chrono::steady_clock::now() + bound;
    // Both pipes are watched together: a child blocked on a full stderr pipe would never finish
    // its stdout. poll skips an entry whose descriptor is -1, which marks a finished pipe.
    std::array<pollfd, 2> fds{{{out[0], POLLIN, 0}, {err[0], POLLIN, 0}}};
    std::array<std::string*, 2> sinks{&result.out, &result.err};
    bool overran = false;
    while (fds[0].fd >= 0 || fds[1].fd >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            overran = true;
            break;
        }
        const int ready = poll(fds.data(), fds.size(), static_cast<int>(left.count()));
        if (ready < 0 && errno != EINTR)
            break;
        for (std::size_t i = 0; i < fds.size(); ++i) {
            // A hang-up also sets revents, so the read that returns 0 and closes the pipe does
            // take place.
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char buffer[65536];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                close(fds[i].fd);
                fds[i].fd = -1;
            }
        }
    }
    for (const pollfd& p : fds)
        if (p.fd >= 0)
            close(p.fd);
    if (overran)
        kill(-pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // An overrun gives -1, not the 137 that its SIGKILL would otherwise produce.
    result.exitCode = overran ? -1 : exitCodeOf(status);
    if (overran)
        result.err += "\n(" + argv[0] + " was still running after the bound and was killed)";
    return result;
}

std::string mustRun(const std::vector<std::string>& argv, const Environment& env)
{
    CommandResult r = runCommand(argv, env);
    if (r.exitCode != 0) {
        std::string command;
        for (const std::string& word : argv)
            command += (command.empty() ? "" : " ") + word;
        throw std::runtime_error(command + " exited with " + std::to_string(r.exitCode) + ": " + r.err);
    }
    // Moved explicitly, since returning a member of a local would copy it.
    return std::move(r.out);
}

Process::Process(const std::vector<std::string>& argv, const Options& options)
{
    const int in = openOrThrow("/dev/null", O_RDONLY);
    int log = -1;
    try {
        // Output and errors share this one descriptor, and appending keeps what an earlier process
        // wrote to the same log.
        log = openOrThrow(options.logFile.empty() ? "/dev/null" : options.logFile.c_str(),
                          O_WRONLY | O_CREAT | O_APPEND);
        pid_ = spawn(argv, options.env, in, log, log, options.inheritedFd, options.workingDir);
    } catch (...) {
        // The destructor does not run when a constructor throws, so the descriptors are closed
        // here.
        close(in);
        if (log >= 0)
            close(log);
        throw;
    }
    close(in);
    close(log);
}

Process::~Process() { end(); }

// Returns true once the exit is known. WNOHANG only looks, while 0 blocks until the child exits. A
// known exit code returns early, because waiting again could concern a reused id.
bool Process::reap(int flags)
{
    if (exitCode_)
        return true;
    int status = 0;
    pid_t r;
    do
        r = waitpid(pid_, &status, flags);
    while (r < 0 && errno == EINTR);
    if (r == pid_) {
        exitCode_ = exitCodeOf(status);
        return true;
    }
    if (r < 0) { // not our child any more; nothing left to wait for
        exitCode_ = -1;
        return true;
    }
    return false;
}

bool Process::running() { return !reap(WNOHANG); }

std::optional<int> Process::waitForExit(std::chrono::milliseconds bound)
{
    // exitCode_ is filled by running() through reap, and stays empty if the process outlasts the
    // bound.
    eventually([this] { return !running(); }, bound);
    return exitCode_;
}

// Signal 0 delivers nothing and only tests whether the group has members. Failing with another
// error, such as EPERM, means it still has some.
bool Process::groupGone() const { return kill(-pid_, 0) != 0 && errno == ESRCH; }

void Process::end()
{
    // Only signal the group while its leader is unreaped: until then no other
    // process can be given its id.
    if (pid_ <= 0 || exitCode_)
        return;
    // WNOWAIT leaves the exited leader uncollected, so its id stays taken for the SIGKILL below.
    // With WNOHANG, waitid also returns 0 when nothing has exited, and only si_pid tells the two
    // apart.
    auto leaderExited = [this] {
        siginfo_t info{};
        return waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
               info.si_pid == pid_;
    };
    kill(-pid_, SIGTERM);
    eventually(leaderExited, std::chrono::seconds(5));
    kill(-pid_, SIGKILL); // whatever is left of the group
    // Comes last, because collecting the leader frees its id.
    reap(0);
}

} // namespace tintwell::testsupport
