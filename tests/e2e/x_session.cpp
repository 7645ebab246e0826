/*
 * Brings up a private X display with a window manager on it, then queries and drives both through
 * command-line tools. The constructor has a fixed order: directories first, then Xvfb, whose
 * display number comes back through a pipe, then openbox, which needs that number in its
 * environment. The queries go through run(), which hands back the exit code, or must(), which
 * throws on a failing one, and their text output is parsed here. A failed start throws with the
 * logs in the message.
 */
#include "x_session.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace tintwell::e2e {
namespace {

using namespace std::chrono_literals;

// Takes the first match of the label; std::stoi then skips the blanks and stops at the first
// non-digit, so "Width: 1024" followed by a newline gives 1024.
int intAfter(const std::string& text, const std::string& label)
{
    const std::size_t at = text.find(label);
    if (at == std::string::npos)
        throw std::runtime_error("no \"" + label + "\" in:\n" + text);
    return std::stoi(text.substr(at + label.size()));
}

// A file that cannot be opened reads as empty, so an error message can quote a log that was never
// written.
std::string readFile(const std::filesystem::path& path)
{
    std::ostringstream text;
    if (FILE* f = std::fopen(path.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            text.write(buffer, static_cast<std::streamsize>(n));
        std::fclose(f);
    }
    return text.str();
}

// Xvfb writes the display number it chose, then a newline, to -displayfd.
std::string readDisplayNumber(int fd, Process& xvfb, const std::filesystem::path& log)
{
    std::string number;
    // One deadline for the whole number, fixed before the loop, so that neither single bytes nor
    // interrupted reads extend the wait.
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (number.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        // The time left is tested first because poll takes a negative timeout as "wait for ever".
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) == 0)
            throw std::runtime_error("Xvfb named no display in time; its log:\n" + readFile(log));
        char c;
        const ssize_t n = read(fd, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        // A read of 0 bytes means that no write end is open any more. It can only show Xvfb's end
        // because the constructor closes its own copy before calling this.
        if (n <= 0 || !xvfb.running())
            throw std::runtime_error("Xvfb did not start; its log:\n" + readFile(log));
        number += c;
    }
    // Drops the newline that ended the loop: "99\n" becomes "99", and the constructor makes ":99"
    // of it.
    number.pop_back();
    return number;
}

} // namespace

std::ostream& operator<<(std::ostream& out, Rgb c)
{
    return out << '(' << c.red << ',' << c.green << ',' << c.blue << ')';
}

Rgb Screenshot::at(Point p) const
{
    if (p.x < 0 || p.y < 0 || p.x >= width || p.y >= height)
        throw std::out_of_range("pixel outside the screen");
    // Rows follow each other without padding: on a screen 1024 wide, pixel (2,1) starts at byte (1
    // * 1024 + 2) * 3 = 3078.
    const std::size_t i = (static_cast<std::size_t>(p.y) * static_cast<std::size_t>(width) +
                           static_cast<std::size_t>(p.x)) * 3;
    // Through unsigned char, because a plain char may be signed and 0xFF would come out as -1
    // instead of 255.
    auto byte = [&](std::size_t k) { return static_cast<int>(static_cast<unsigned char>(rgb[i + k])); };
    return {byte(0), byte(1), byte(2)};
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            result.push_back(line);
    return result;
}

XSession::XSession(const std::filesystem::path& dir) : dir_(dir)
{
    for (const char* sub : {"config", "cache", "data", "runtime"})
        std::filesystem::create_directories(dir_ / sub);
    // The XDG rules want the runtime directory open to its owner alone; replace also drops
    // whatever group and other bits the umask left.
    std::filesystem::permissions(dir_ / "runtime", std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);

    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("pipe2: ") + std::strerror(errno));
    const std::filesystem::path xvfbLog = dir_ / "xvfb.log";
    try {
        xvfb_ = std::make_unique<Process>(
            std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(ends[1]), "-screen", "0",
                                     "1024x768x24", "-dpi", "96", "-nolisten", "tcp",
                                     // Else the first short-lived client to leave (our own polls)
                                     // resets the server under a window manager still connecting.
                                     "-noreset"},
            Process::Options{{}, xvfbLog.string(), ends[1]});
        close(ends[1]);
        ends[1] = -1; // so that Xvfb holds the only write end
        display_ = ":" + readDisplayNumber(ends[0], *xvfb_, xvfbLog);
        close(ends[0]);
    } catch (...) {
        // The write end is -1 once closed above, so it is not closed twice; the read end is still
        // open whenever the try block throws.
        for (int fd : ends)
            if (fd >= 0)
                close(fd);
        throw;
    }

    // openbox marks the root window early in its start-up, but a window mapped
    // before the start-up ends can stay unmanaged; --startup runs once it has.
    const std::filesystem::path openboxLog = dir_ / "openbox.log";
    const std::filesystem::path ready = dir_ / "openbox-ready";
    // The path goes between single quotes in the --startup command, where a quote of its own would
    // end it early.
    if (ready.string().find('\'') != std::string::npos)
        throw std::runtime_error("no quote allowed in " + ready.string());
    openbox_ = std::make_unique<Process>(
        std::vector<std::string>{"openbox", "--startup", "touch '" + ready.string() + "'"},
        Process::Options{environment(), openboxLog.string()});
    const bool managing = eventually(
        [&] {
            // An openbox that has ended stops the wait at once instead of using up the 30 seconds;
            // the check after the wait tells this case from success.
            if (!openbox_->running())
                return true;
            if (!std::filesystem::exists(ready))
                return false;
            const CommandResult r = run({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"});
            return r.exitCode == 0 && r.out.find("window id #") != std::string::npos;
        },
        30s);
    if (!managing || !openbox_->running())
        throw std::runtime_error("openbox did not take over " + display_ + " (Xvfb " +
                                 (xvfb_->running() ? "running" : "ended") + "); openbox's log:\n" +
                                 readFile(openboxLog) + "Xvfb's log:\n" + readFile(xvfbLog));
}

XSession::~XSession()
{
    // The window manager is a client of the display, so it goes before the server does.
    openbox_.reset();
    xvfb_.reset();
}

Environment XSession::environment() const
{
    return {{"DISPLAY", display_},
            {"XDG_CONFIG_HOME", (dir_ / "config").string()},
            {"XDG_CACHE_HOME", (dir_ / "cache").string()},
            {"XDG_DATA_HOME", (dir_ / "data").string()},
            {"XDG_RUNTIME_DIR", (dir_ / "runtime").string()}};
}

CommandResult XSession::run(const std::vector<std::string>& argv) const
{
    return runCommand(argv, environment());
}

std::string XSession::must(const std::vector<std::string>& argv) const
{
    CommandResult r = run(argv);
    if (r.exitCode != 0) {
        std::string command;
        for (const std::string& word : argv)
            command += word + ' ';
        throw std::runtime_error(command + "exited with " + std::to_string(r.exitCode) + ": " + r.err);
    }
    // r.out is a member, which a plain return would copy; a 1024x768 screenshot is 2,359,296
    // bytes.
    return std::move(r.out);
}

WindowGeometry XSession::geometry(const std::string& window) const
{
    const std::string info = must({"xwininfo", "-id", window});
    return {intAfter(info, "Absolute upper-left X:"), intAfter(info, "Absolute upper-left Y:"),
            intAfter(info, "Width:"), intAfter(info, "Height:"),
            info.find("Override Redirect State: yes") != std::string::npos};
}

Point XSession::screenSize() const
{
    const std::string info = must({"xwininfo", "-root"});
    return {intAfter(info, "Width:"), intAfter(info, "Height:")};
}

Screenshot XSession::screenshot() const
{
    const Point size = screenSize();
    Screenshot shot{size.x, size.y, must({"import", "-window", "root", "-depth", "8", "rgb:-"})};
    // Screenshot::at checks the point against width and height only, so the byte count has to
    // match them exactly here.
    if (shot.rgb.size() != static_cast<std::size_t>(size.x) * static_cast<std::size_t>(size.y) * 3)
        throw std::runtime_error("import gave " + std::to_string(shot.rgb.size()) + " bytes for the screen");
    return shot;
}

std::vector<std::string> XSession::visibleWindows(pid_t pid) const
{
    // xdotool exits with 1 when nothing matches.
    return lines(run({"xdotool", "search", "--all", "--onlyvisible", "--pid", std::to_string(pid)}).out);
}

std::string XSession::activeWindow() const
{
    const CommandResult r = run({"xdotool", "getactivewindow"});
    const std::vector<std::string> found = lines(r.out);
    // No active window gives an empty string rather than an exception, so a caller can keep
    // polling while the focus moves.
    return r.exitCode == 0 && found.size() == 1 ? found[0] : std::string();
}

std::string XSession::property(const std::string& window, const std::string& name) const
{
    return must({"xprop", "-id", window, name});
}

std::optional<std::string> XSession::selection(const std::string& selection, const std::string& target) const
{
    std::vector<std::string> argv{"xclip", "-selection", selection, "-o"};
    if (!target.empty())
        argv.insert(argv.end(), {"-t", target});
    CommandResult r = run(argv);
    // A failed xclip gives nothing, while a selection that is served but empty gives an empty
    // string.
    if (r.exitCode != 0)
        return std::nullopt;
    return std::move(r.out);
}

} // namespace tintwell::e2e
