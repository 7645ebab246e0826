#pragma once

// Tintwell started on a display, and what the tests do with it: points of its layout at whatever scale Qt drew it, copies that
// cannot pass for earlier ones, and the About window.

#include "geometry.h"
#include "process.h"
#include "x_tools.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace tintwell::testsupport {

// Its output goes to `log`; the stand-in clipboard owners keep theirs in
// `scratch`. Only the sanitizer build reads `lsanSuppressions`.
class App {
public:
    struct Options {
        std::filesystem::path log;
        std::filesystem::path scratch;
        std::string lsanSuppressions;
        std::filesystem::path workingDir = {}; // the test's own when empty
    };

    // Waits until the main window is shown; throws when it is not.
    App(const XTools& x, const Options& options);
    ~App();

    Process& process() { return *process_; }
    pid_t pid() const { return process_->pid(); }
    const std::string& window() const { return window_; }
    // The main window as first shown, its menu bar included.
    const WindowGeometry& startGeometry() const { return start_; }
    // Takes the window's place anew, for at(), after a window manager moved it.
    void remeasure() { start_ = x_.geometry(window_); }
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
    const XTools& x_;
    std::filesystem::path log_;
    std::filesystem::path scratch_;
    std::unique_ptr<Process> process_;
    std::string window_;
    WindowGeometry start_;
    double scale_ = 1.0;
};

} // namespace tintwell::testsupport
