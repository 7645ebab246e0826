#pragma once

// Tintwell started on an X display, and what the tests do with it: points of
// its layout at whatever scale Qt drew it, copies that cannot pass for earlier
// ones, and the About window.

#include "geometry.h"
#include "program.h"
#include "x_tools.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tintwell::testsupport {

// Its output goes to `log`; the stand-in clipboard owners keep theirs in
// `scratch`. Only the sanitizer build reads `lsanSuppressions`.
class App {
public:
    struct Options {
        std::filesystem::path log = {};
        std::filesystem::path scratch = {};
        std::string lsanSuppressions = {};
        std::filesystem::path workingDir = {}; // the test's own when empty
        Environment env = {};                  // on top of the display's
        std::vector<std::string> arguments = {}; // the program's command line
        // Without a window manager nothing makes a window active.
        bool waitUntilActive = true;
    };

    // Waits until the main window is shown (and active, unless told
    // otherwise); throws when it is not.
    App(const XTools& x, const Options& options);

    Tintwell& program() { return program_; }
    Process& process() { return program_.process(); }
    pid_t pid() const { return program_.pid(); }
    const std::string& window() const { return window_; }
    // The main window as first shown, its menu bar included.
    const WindowGeometry& startGeometry() const { return start_; }
    // Takes the window's place anew, for at(), after a window manager moved it.
    void remeasure() { start_ = x_.geometry(window_); }
    // The screen's pixels per layout pixel: what Qt scales the window by.
    double scale() const { return scale_; }
    // A point given in layout pixels of the client area, on the screen.
    Point at(Point inClient) const;
    std::string log() const { return program_.log(); }

    // `keys`, then the CLIPBOARD's text, or nothing when Tintwell did not take
    // the clipboard within the bound. A stand-in owner comes first, so that
    // keys that copy nothing cannot pass for an earlier copy.
    std::optional<std::string> copyWith(const std::string& keys) const;
    std::optional<std::string> copy() const { return copyWith("ctrl+c"); }
    // The whole text of the tag's field, as selecting all of it puts it on
    // PRIMARY, or nothing when that does not happen within the bound.
    std::optional<std::string> fieldText() const;
    // The visible About window, if any: its one window besides the main
    // window that a window manager may frame (menus are override-redirect).
    std::optional<std::string> aboutWindow() const;
    // Opens the About window with Alt+H, A; nothing when none shows within
    // the bound. Throws when the Help menu does not open.
    std::optional<std::string> openAbout() const;
    // Clicks "Got It!" and waits until the About window is gone.
    bool closeAbout(const std::string& about) const;

private:
    const XTools& x_;
    std::filesystem::path scratch_;
    Tintwell program_;
    std::string window_;
    WindowGeometry start_;
    double scale_ = 1.0;
};

} // namespace tintwell::testsupport
