#pragma once

// What the reliability tests share, on top of the end-to-end harness: X
// displays the standard session cannot make (another screen size or
// resolution, no window manager, a server the test kills), a driver for any
// display, and Tintwell started on one.

#include "process.h"
#include "x_session.h"

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tintwell::reliability {

using e2e::CommandResult;
using e2e::Environment;
using e2e::eventually;
using e2e::Point;
using e2e::Process;
using e2e::Rgb;
using e2e::WindowGeometry;

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool contains(Point p) const { return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height; }
};

// A fresh temporary directory, removed with everything in it unless kept.
class TempDir {
public:
    explicit TempDir(const std::string& stem);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    void keep() { keep_ = true; }

private:
    std::filesystem::path path_;
    bool keep_ = false;
};

struct ServerOptions {
    std::string screen = "1024x768x24";
    int dpi = 96;          // Xvfb's resolution, and Xft.dpi when it is not 96
    bool windowManager = true;
};

// Xvfb on a display it picks itself, and openbox unless told otherwise.
class CustomSession {
public:
    CustomSession(const std::filesystem::path& dir, const ServerOptions& options);
    ~CustomSession();

    Environment environment() const;
    Process& server() { return *xvfb_; }
    // Starts openbox and waits until it manages the screen.
    void startWindowManager();
    Process* windowManager() { return openbox_.get(); }

private:
    std::filesystem::path dir_;
    std::string display_;
    std::unique_ptr<Process> xvfb_;
    std::unique_ptr<Process> openbox_;
    int windowManagers_ = 0;
};

// Part of the screen, 3 bytes a pixel.
struct Picture {
    Rect area;
    std::string rgb;
    Rgb at(Point absolute) const;
    // The darkest red value in `r`, for indicators drawn in grey.
    int darkest(Rect r) const;
};

// The X tools, run against one display.
class Desk {
public:
    explicit Desk(Environment env) : env_(std::move(env)) {}

    const Environment& environment() const { return env_; }
    CommandResult run(const std::vector<std::string>& argv) const;
    // Like run, but throws unless the command exits with status 0.
    std::string must(const std::vector<std::string>& argv) const;

    WindowGeometry geometry(const std::string& window) const;
    Point screenSize() const;
    Picture grab(Rect area) const;
    std::vector<std::string> visibleWindows(pid_t pid) const;
    std::string activeWindow() const; // as the window manager says
    std::string focusWindow() const;  // as the X server says
    std::optional<std::string> clipboard() const;
    std::optional<std::string> primary() const;

    void click(Point p) const;
    void keys(std::vector<std::string> names) const;

private:
    Environment env_;
};

// Tintwell started on a display, with its output going to `log`.
class App {
public:
    // Waits until the main window is shown; throws when it is not.
    App(const Desk& desk, const std::filesystem::path& log, const std::filesystem::path& scratch);
    ~App();

    Process& process() { return *process_; }
    pid_t pid() const { return process_->pid(); }
    const std::string& window() const { return window_; }
    // The main window as first shown, its menu bar included.
    const WindowGeometry& startGeometry() const { return start_; }
    // Takes the window's place anew, for at(), after a window manager moved it.
    void remeasure() { start_ = desk_.geometry(window_); }
    // The screen's pixels per layout pixel: what Qt scales the window by.
    double scale() const { return scale_; }
    // A point given in layout pixels of the client area, on the screen.
    Point at(Point inClient) const;
    std::string log() const;

    // Ctrl+C, then the CLIPBOARD's text, or nothing when Tintwell did not
    // take the clipboard within the bound. A stand-in owner comes first, so
    // that a copy that does not happen cannot pass for one.
    std::optional<std::string> copy() const;
    // The whole text of the tag's field, as selecting all of it puts it on
    // PRIMARY, or nothing when that does not happen within the bound.
    std::optional<std::string> fieldText() const;
    // The visible About window, if any.
    std::optional<std::string> aboutWindow() const;
    // Opens the About window with Alt+H, A.
    std::optional<std::string> openAbout() const;
    // Clicks "Got It!" and waits until the About window is gone.
    bool closeAbout(const std::string& about) const;

private:
    const Desk& desk_;
    std::filesystem::path log_;
    std::filesystem::path scratch_;
    std::unique_ptr<Process> process_;
    std::string window_;
    WindowGeometry start_;
    double scale_ = 1.0;
};

// The layout, in pixels of the client area below the menu bar.
namespace layout {
constexpr int clientWidth = 417;
constexpr int clientHeight = 449;
constexpr Point preview{60, 208};           // Picture17's middle
constexpr Point sampleBackground{24, 366};  // txt0, left of every sample line
constexpr Point htmlCode{100, 313};         // txtHTMLCode
// PictureN, N = 1..16, seven to a row.
constexpr Point swatch(int n) { return {8 + 8 + 32 * ((n - 1) % 7) + 12, 8 + 16 + 32 * ((n - 1) / 7) + 12}; }
// The middle of the five option buttons' indicators, background first.
constexpr Point option(int slot) { return {270, 32 + 24 * slot}; }
// Inside the boxes of "HTML Code in Uppercase" and "HEX Numbers in Uppercase".
constexpr Rect checkBoxInside[2] = {{26, 283, 10, 10}, {218, 283, 10, 10}};
// "Got It!" relative to the About window's corner: a 2 px border, a frame at
// (8, 0), the button at (88, 232, 81, 25) in the frame.
constexpr Point gotIt{2 + 8 + 88 + 40, 2 + 232 + 12};
constexpr int aboutWidth = 269;
constexpr int aboutHeight = 275;
} // namespace layout

// The five colours and the case of a well-formed tag.
struct ParsedTag {
    std::array<Rgb, 5> colours; // bgcolor, text, link, vlink, alink
    bool upperWords = false;
    std::optional<bool> upperHex; // nothing when no hex digit is a letter
};
// The tag's colours, or the reason it is not a well-formed 86-character tag.
std::optional<ParsedTag> parseTag(const std::string& tag, std::string* why = nullptr);
std::string hex(Rgb c);
// Whether `seen` on the screen shows `colour`: light grey from a pick is 195
// on the bars and in the tag, but 192 on the screen.
bool shows(Rgb seen, Rgb colour);

std::string readAll(const std::filesystem::path& path);

} // namespace tintwell::reliability
