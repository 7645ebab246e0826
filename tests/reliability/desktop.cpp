/*
 * Starts X servers of its own, drives them through command-line X tools, and runs the program
 * under test on them. A session's environment(), with its display and its own XDG directories,
 * goes into a Desk, which runs the tools with it; App starts the program with the same
 * environment. App keeps a reference to its Desk, so the Desk, and the session behind it, must
 * outlive the App. Programs react some time after a tool returns, so changes are awaited by
 * polling with eventually(). A failed set-up throws, mostly with the log's text, while an answer
 * that may be missing comes back as an empty optional or string.
 */
#include "desktop.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <poll.h>
#include <regex>
#include <stdexcept>
#include <unistd.h>

#ifndef TINTWELL_EXECUTABLE
#error "TINTWELL_EXECUTABLE must name the program under test"
#endif
#ifndef TINTWELL_LSAN_SUPPRESSIONS
#error "TINTWELL_LSAN_SUPPRESSIONS must name the LeakSanitizer suppressions"
#endif

namespace tintwell::reliability {
namespace {

using namespace std::chrono_literals;

// Takes the number after the first place where `label` stands. std::stoi skips the spaces before
// it and stops at the first character that is no digit, so "Width: 417" followed by more lines
// gives 417. A label with no number after it throws as well.
int intAfter(const std::string& text, const std::string& label)
{
    const std::size_t at = text.find(label);
    if (at == std::string::npos)
        throw std::runtime_error("no \"" + label + "\" in:\n" + text);
    return std::stoi(text.substr(at + label.size()));
}

// Xvfb writes the display number it chose, then a newline, to -displayfd.
std::string readDisplayNumber(int fd, Process& xvfb, const std::filesystem::path& log)
{
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (number.find('\n') == std::string::npos) {
        // The time left is worked out anew in every round, so the 30 seconds bound the whole wait
        // and not the wait for one byte.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) == 0)
            throw std::runtime_error("Xvfb named no display in time; its log:\n" + readAll(log));
        char c;
        // The number may arrive in parts, so it is read byte by byte until the newline. A result
        // of 0 means that no one holds the write end any more: the server has ended.
        const ssize_t n = read(fd, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || !xvfb.running())
            throw std::runtime_error("Xvfb did not start; its log:\n" + readAll(log));
        number += c;
    }
    // Drops the newline: "99\n" becomes "99".
    number.pop_back();
    return number;
}

// For error messages, so words are not quoted. The space left at the end is what separates the
// command from "exited with" in must().
std::string joined(const std::vector<std::string>& argv)
{
    std::string command;
    for (const std::string& word : argv)
        command += word + ' ';
    return command;
}

} // namespace

std::string readAll(const std::filesystem::path& path)
{
    // A file that cannot be opened gives an empty string, so an error message can ask for a log
    // that was never written.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TempDir::TempDir(const std::string& stem)
{
    // mkdtemp writes the name it chose over the six X's, so it needs a writable string, and
    // `pattern` holds the real path afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / (stem + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed for " + pattern);
    path_ = pattern;
}

TempDir::~TempDir()
{
    if (keep_) {
        std::printf("kept for a look: %s\n", path_.c_str());
        return;
    }
    // A destructor must not throw, so the overload with an error code is used and a directory that
    // cannot be removed is left behind.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

// The order matters: the directories come before the server's log, the display number before
// anything that uses environment(), and the resources before the window manager. When a later step
// throws, the destructor does not run, but the Process members made so far are still destroyed.
CustomSession::CustomSession(const std::filesystem::path& dir, const ServerOptions& options) : dir_(dir)
{
    for (const char* sub : {"config", "cache", "data", "runtime"})
        std::filesystem::create_directories(dir_ / sub);
    // The XDG rules ask for a runtime directory that its owner alone can enter, while
    // create_directories leaves the mode to the umask.
    std::filesystem::permissions(dir_ / "runtime", std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);

    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("pipe2: ") + std::strerror(errno));
    const std::filesystem::path xvfbLog = dir_ / "xvfb.log";
    try {
        // -noreset: else the first short-lived client to leave resets the server.
        xvfb_ = std::make_unique<Process>(
            std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(ends[1]), "-screen", "0",
                                     options.screen, "-dpi", std::to_string(options.dpi), "-nolisten", "tcp",
                                     "-noreset"},
            Process::Options{{}, xvfbLog.string(), ends[1]});
        // Our copy of the write end must go before reading: while it is open, a server that dies
        // would not bring the pipe to its end. The -1 keeps the handler below from closing the
        // descriptor twice.
        close(ends[1]);
        ends[1] = -1;
        display_ = ":" + readDisplayNumber(ends[0], *xvfb_, xvfbLog);
        close(ends[0]);
    } catch (...) {
        for (int fd : ends)
            if (fd >= 0)
                close(fd);
        throw;
    }

    const Desk desk(environment());
    if (options.dpi != 96) {
        // Qt takes the logical resolution from Xft.dpi, as desktops set it.
        const std::filesystem::path resources = dir_ / "Xresources";
        // The temporary stream closes at the end of this statement, so the file is complete when
        // xrdb reads it. The resources live on the root window and would be lost if the server
        // reset after xrdb left.
        std::ofstream(resources) << "Xft.dpi: " << options.dpi << "\n";
        desk.must({"xrdb", "-merge", resources.string()});
    }
    if (options.windowManager)
        startWindowManager();
}

// May be called again after an openbox has ended. The counter gives each start its own ready file,
// so the file of an earlier start cannot pass for the new one's.
void CustomSession::startWindowManager()
{
    const Desk desk(environment());
    // openbox marks the root window early in its start-up, but a window mapped
    // before the start-up ends can stay unmanaged; --startup runs once it has.
    const std::filesystem::path ready = dir_ / ("openbox-ready-" + std::to_string(++windowManagers_));
    // The path goes between single quotes in the start-up command, and a quote in it would end
    // that word too early.
    if (ready.string().find('\'') != std::string::npos)
        throw std::runtime_error("no quote allowed in " + ready.string());
    const std::filesystem::path openboxLog = dir_ / "openbox.log";
    openbox_ = std::make_unique<Process>(
        std::vector<std::string>{"openbox", "--startup", "touch '" + ready.string() + "'"},
        Process::Options{environment(), openboxLog.string()});
    const bool managing = eventually(
        [&] {
            // An openbox that has ended also stops the wait, rather than using up the 30 seconds;
            // the check after the wait tells the two cases apart.
            if (!openbox_->running())
                return true;
            if (!std::filesystem::exists(ready))
                return false;
            // One that was killed leaves its mark behind, naming a window gone.
            const std::string mark = desk.run({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).out;
            const std::size_t at = mark.find("window id # ");
            // "window id # " has 12 characters, so the substring starts at the window's number.
            // run() is used and not must(), because a failure here just means waiting on.
            return at != std::string::npos && desk.run({"xwininfo", "-id", mark.substr(at + 12)}).exitCode == 0;
        },
        30s);
    if (!managing || !openbox_->running())
        throw std::runtime_error("openbox did not take over " + display_ + "; its log:\n" + readAll(openboxLog));
}

CustomSession::~CustomSession()
{
    // openbox is a client of the server, so it ends while its display is still there.
    openbox_.reset();
    xvfb_.reset();
}

Environment CustomSession::environment() const
{
    // All directories lie under dir_, which keeps a program's settings and cache apart from the
    // user's own. DISPLAY has its value once the server has named its display, so the constructor
    // calls this after that.
    return {{"DISPLAY", display_},
            {"XDG_CONFIG_HOME", (dir_ / "config").string()},
            {"XDG_CACHE_HOME", (dir_ / "cache").string()},
            {"XDG_DATA_HOME", (dir_ / "data").string()},
            {"XDG_RUNTIME_DIR", (dir_ / "runtime").string()}};
}

// Takes screen coordinates, not ones within the picture. With an area at (10, 20) that is 100
// wide, the point (12, 21) is in row 1, column 2, and its bytes start at (1 * 100 + 2) * 3 = 306.
Rgb Picture::at(Point absolute) const
{
    if (!area.contains(absolute))
        throw std::out_of_range("pixel outside the picture");
    const std::size_t i = (static_cast<std::size_t>(absolute.y - area.y) * static_cast<std::size_t>(area.width) +
                           static_cast<std::size_t>(absolute.x - area.x)) * 3;
    // char may be signed, and a byte of 255 would then read as -1 without the step through
    // unsigned char.
    auto byte = [&](std::size_t k) { return static_cast<int>(static_cast<unsigned char>(rgb[i + k])); };
    return {byte(0), byte(1), byte(2)};
}

// In grey all three channels are equal, so red is enough. An empty rectangle gives 255, and one
// that reaches outside the picture throws through at().
int Picture::darkest(Rect r) const
{
    int darkest = 255;
    for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x)
            darkest = std::min(darkest, at({x, y}).red);
    return darkest;
}

CommandResult Desk::run(const std::vector<std::string>& argv) const { return e2e::runCommand(argv, env_); }

std::string Desk::must(const std::vector<std::string>& argv) const
{
    CommandResult r = run(argv);
    if (r.exitCode != 0)
        throw std::runtime_error(joined(argv) + "exited with " + std::to_string(r.exitCode) + ": " + r.err);
    // A member of a local variable is not moved by a plain return, so the move is spelled out to
    // save a copy.
    return std::move(r.out);
}

WindowGeometry Desk::geometry(const std::string& window) const
{
    // The absolute position is that of the window itself, without a window manager's frame. A
    // window that is gone makes xwininfo fail, so this throws.
    const std::string info = must({"xwininfo", "-id", window});
    return {intAfter(info, "Absolute upper-left X:"), intAfter(info, "Absolute upper-left Y:"),
            intAfter(info, "Width:"), intAfter(info, "Height:"),
            info.find("Override Redirect State: yes") != std::string::npos};
}

Point Desk::screenSize() const
{
    const std::string info = must({"xwininfo", "-root"});
    return {intAfter(info, "Width:"), intAfter(info, "Height:")};
}

Picture Desk::grab(Rect area) const
{
    const Point screen = screenSize();
    // Only the part on the screen can be read.
    const int left = std::max(area.x, 0), top = std::max(area.y, 0);
    // An area at (-5, 10) of 20 by 20 becomes left 0 and right 15, so the picture is 15 wide. Its
    // `area` records what was really read, so at() still takes screen coordinates and throws for
    // the part cut off.
    const int right = std::min(area.x + area.width, screen.x), bottom = std::min(area.y + area.height, screen.y);
    if (right <= left || bottom <= top)
        throw std::runtime_error("nothing of the area is on the screen");
    Picture picture{{left, top, right - left, bottom - top}, {}};
    picture.rgb = must({"import", "-window", "root", "-crop",
                        std::to_string(picture.area.width) + "x" + std::to_string(picture.area.height) + "+" +
                            std::to_string(left) + "+" + std::to_string(top),
                        "-depth", "8", "rgb:-"});
    // Three bytes a pixel: 15 by 20 pixels must give 900 bytes. Picture::at() checks a point
    // against the area alone and relies on this size.
    if (picture.rgb.size() != static_cast<std::size_t>(picture.area.width * picture.area.height) * 3)
        throw std::runtime_error("import gave " + std::to_string(picture.rgb.size()) + " bytes");
    return picture;
}

std::vector<std::string> Desk::visibleWindows(pid_t pid) const
{
    // xdotool exits with 1 when nothing matches.
    return e2e::lines(run({"xdotool", "search", "--all", "--onlyvisible", "--pid", std::to_string(pid)}).out);
}

// Gives an empty string when xdotool fails, as it does without a window manager that names an
// active window. focusWindow() asks the server and needs none.
std::string Desk::activeWindow() const
{
    const CommandResult r = run({"xdotool", "getactivewindow"});
    const std::vector<std::string> found = e2e::lines(r.out);
    return r.exitCode == 0 && found.size() == 1 ? found[0] : std::string();
}

std::string Desk::focusWindow() const
{
    const CommandResult r = run({"xdotool", "getwindowfocus"});
    const std::vector<std::string> found = e2e::lines(r.out);
    return r.exitCode == 0 && found.size() == 1 ? found[0] : std::string();
}

// Empty when xclip fails, as it does when no one owns the selection. The text is returned as it
// came, with no line end trimmed.
std::optional<std::string> Desk::clipboard() const
{
    CommandResult r = run({"xclip", "-selection", "clipboard", "-o"});
    if (r.exitCode != 0)
        return std::nullopt;
    return std::move(r.out);
}

std::optional<std::string> Desk::primary() const
{
    CommandResult r = run({"xclip", "-selection", "primary", "-o"});
    if (r.exitCode != 0)
        return std::nullopt;
    return std::move(r.out);
}

// XTEST keeps motion and button events in order, so no --sync (which, in
// Debian 12's xdotool, stalls when the pointer is already there).
void Desk::click(Point p) const
{
    must({"xdotool", "mousemove", std::to_string(p.x), std::to_string(p.y), "click", "1"});
}

// No window is named, so the keys go to whichever has the focus; the caller must see to that
// first. All names go into one command and are pressed in the order given.
void Desk::keys(std::vector<std::string> names) const
{
    names.insert(names.begin(), {"xdotool", "key"});
    must(names);
}

App::App(const Desk& desk, const std::filesystem::path& log, const std::filesystem::path& scratch)
    : desk_(desk), log_(log), scratch_(scratch)
{
    Environment env = desk.environment();
    env.emplace_back("QT_QPA_PLATFORM", "xcb");
    // Only the sanitizer build reads this: leaks proven to be the libraries' own.
    env.emplace_back("LSAN_OPTIONS", "suppressions=" TINTWELL_LSAN_SUPPRESSIONS);
    process_ = std::make_unique<Process>(std::vector<std::string>{TINTWELL_EXECUTABLE},
                                         Process::Options{env, log_.string()});
    // Qt's hidden leader window carries the title too, so only a visible one counts.
    eventually(
        [&] {
            const std::vector<std::string> found = e2e::lines(
                desk_.run({"xdotool", "search", "--all", "--onlyvisible", "--pid", std::to_string(pid()), "--name",
                           "^Tintwell$"})
                    .out);
            if (found.size() == 1)
                window_ = found[0];
            // The wait also ends when the program has exited; window_ is then still empty and the
            // constructor throws with the program's output.
            return found.size() == 1 || !process_->running();
        },
        60s);
    if (window_.empty())
        throw std::runtime_error("no Tintwell window; its output:\n" + this->log());
    start_ = desk_.geometry(window_);
    // Measured from the width, which the menu bar does not change: a window 834 pixels wide gives
    // 834 / 417 = 2.
    scale_ = start_.width / static_cast<double>(layout::clientWidth);
}

App::~App() { process_->end(); }

Point App::at(Point inClient) const
{
    // The menu bar's height is not known, so the client area is measured up from the window's
    // bottom. A window at y = 100 that is 471 high, at scale 1, has its client area at 100 + 471 -
    // 449 = 122. The result rests on start_, so a window that has moved needs remeasure() first.
    const int clientTop = start_.y + start_.height - static_cast<int>(std::lround(layout::clientHeight * scale_));
    return {start_.x + static_cast<int>(std::lround(inClient.x * scale_)),
            clientTop + static_cast<int>(std::lround(inClient.y * scale_))};
}

std::string App::log() const { return readAll(log_); }

namespace {

// Gives `selection` to a stand-in, runs `act`, then waits until someone else
// serves it. The stand-in keeps an earlier content from passing for a new one.
std::optional<std::string> afterStandIn(const Desk& desk, const std::filesystem::path& scratch,
                                        const std::string& selection, const std::function<void()>& act)
{
    const std::string standIn = selection + " before the test's keys";
    const std::filesystem::path file = scratch / ("stand-in-" + selection + ".txt");
    std::ofstream(file, std::ios::binary) << standIn;
    // -quiet keeps xclip in the foreground, so `owner` is the process that serves the selection
    // and not a parent that has already left.
    Process owner({"xclip", "-quiet", "-selection", selection, "-i", file.string()},
                  {desk.environment(), (scratch / "xclip.log").string()});
    auto read = [&] { return selection == "primary" ? desk.primary() : desk.clipboard(); };
    if (!eventually([&] { return read() == standIn; }))
        throw std::runtime_error("xclip did not take " + selection);
    act();
    std::optional<std::string> text;
    if (!eventually([&] {
            text = read();
            // A read that fails while the selection changes hands does not count as an answer, so
            // the polling goes on.
            return text && *text != standIn;
        }))
        return std::nullopt;
    return text;
}

} // namespace

std::optional<std::string> App::copy() const
{
    return afterStandIn(desk_, scratch_, "clipboard", [&] { desk_.keys({"ctrl+c"}); });
}

std::optional<std::string> App::fieldText() const
{
    return afterStandIn(desk_, scratch_, "primary", [&] {
        const Point field = at(layout::htmlCode);
        // The click gives the field the focus that ctrl+a needs, and one command keeps the two in
        // order.
        desk_.must({"xdotool", "mousemove", std::to_string(field.x), std::to_string(field.y), "click", "1", "key",
                    "ctrl+a"});
    });
}

std::optional<std::string> App::aboutWindow() const
{
    for (const std::string& w : desk_.visibleWindows(pid()))
        if (w != window_ && !desk_.geometry(w).overrideRedirect)
            return w;
    return std::nullopt;
}

std::optional<std::string> App::openAbout() const
{
    desk_.keys({"alt+h"});
    // The open menu is a window of its own, so a second visible window means that it can take the
    // next key. A menu that does not open throws, while an About window that does not appear gives
    // an empty result.
    if (!eventually([&] { return desk_.visibleWindows(pid()).size() > 1; }))
        throw std::runtime_error("the Help menu did not open");
    desk_.keys({"a"});
    std::optional<std::string> about;
    eventually([&] { return (about = aboutWindow()).has_value(); });
    return about;
}

bool App::closeAbout(const std::string& about) const
{
    // The button's place is counted from the About window's own corner, with no menu bar to allow
    // for, and uses the main window's scale. At scale 2 the point (138, 246) becomes (276, 492).
    const WindowGeometry g = desk_.geometry(about);
    desk_.click({g.x + static_cast<int>(std::lround(layout::gotIt.x * scale_)),
                 g.y + static_cast<int>(std::lround(layout::gotIt.y * scale_))});
    return eventually([&] { return !aboutWindow(); });
}

std::optional<ParsedTag> parseTag(const std::string& tag, std::string* why)
{
    auto refuse = [&](const std::string& reason) {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    // The words and signs take 56 characters and the five colours 30. The form below has the same
    // length, so this check serves to give a clearer reason.
    if (tag.size() != 86)
        return refuse(std::to_string(tag.size()) + " characters");
    static const std::regex form(
        R"re(^<(body|BODY) (bgcolor|BGCOLOR)="#([0-9A-Fa-f]{6})" (text|TEXT)="#([0-9A-Fa-f]{6})" )re"
        R"re((link|LINK)="#([0-9A-Fa-f]{6})" (vlink|VLINK)="#([0-9A-Fa-f]{6})" )re"
        R"re((alink|ALINK)="#([0-9A-Fa-f]{6})">$)re");
    std::smatch m;
    if (!std::regex_match(tag, m, form))
        return refuse("not of the tag's form");
    ParsedTag parsed;
    parsed.upperWords = m[1] == "BODY";
    bool lowerHex = false, upperHex = false;
    for (std::size_t i = 0; i < 5; ++i) {
        // Group 1 is BODY, then each attribute has a word and its digits: groups 2 and 3 for the
        // first, 10 and 11 for the fifth.
        const std::string word = m[2 + 2 * i], digits = m[3 + 2 * i];
        // The first letter is enough, because the form lets a word be all lower or all upper case.
        if ((word[0] >= 'A' && word[0] <= 'Z') != parsed.upperWords)
            return refuse("words in mixed case");
        for (char c : digits) {
            // Collected over all five colours, so one in lower case and another in upper case are
            // refused together after the loop.
            lowerHex |= c >= 'a' && c <= 'f';
            upperHex |= c >= 'A' && c <= 'F';
        }
        // For "FF8000", channel 1 is "80", which gives 128.
        auto channel = [&](std::size_t k) { return std::stoi(digits.substr(2 * k, 2), nullptr, 16); };
        parsed.colours[i] = {channel(0), channel(1), channel(2)};
    }
    if (lowerHex && upperHex)
        return refuse("hex letters in mixed case");
    // Digits alone, as in "123456", tell nothing of the case, so upperHex then stays empty.
    if (lowerHex || upperHex)
        parsed.upperHex = upperHex;
    return parsed;
}

std::string hex(Rgb c)
{
    // Room for six digits and the closing NUL, which holds for channels from 0 to 255. The letters
    // are upper case, so {255, 128, 0} gives "FF8000".
    char six[8];
    std::snprintf(six, sizeof six, "%02X%02X%02X", c.red, c.green, c.blue);
    return six;
}

bool shows(Rgb seen, Rgb colour)
{
    // The allowance goes one way: 192 passes where 195 is wanted, but 195 does not pass where 192
    // is wanted.
    return seen == colour || (colour == Rgb{195, 195, 195} && seen == Rgb{192, 192, 192});
}

} // namespace tintwell::reliability
