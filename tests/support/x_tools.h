#pragma once

// The X tools (xdotool, xwininfo, xprop, xclip, ImageMagick's import) run
// against one display, and what their output says.

#include "geometry.h"
#include "image.h"
#include "process.h"

#include <optional>
#include <string>
#include <vector>

namespace tintwell::testsupport {

class XTools {
public:
    // `env` names the display (DISPLAY) and whatever else the tools should see.
    explicit XTools(Environment env) : env_(std::move(env)) {}

    const Environment& environment() const { return env_; }
    CommandResult run(const std::vector<std::string>& argv) const;
    // Like run, but throws unless the command exits with status 0.
    std::string must(const std::vector<std::string>& argv) const;

    WindowGeometry geometry(const std::string& window) const;
    // Or nothing when the window is gone: one listed a moment ago, a menu
    // that was closing, may be by the time it is asked about.
    std::optional<WindowGeometry> geometryIfShown(const std::string& window) const;
    Point screenSize() const;
    Image screenshot() const;
    // The part of `area` on the screen.
    Image grab(Rect area) const;
    // Visible windows of `pid`, those whose name matches the regular expression when one is given.
    std::vector<std::string> visibleWindows(pid_t pid, const std::string& name = {}) const;
    std::string activeWindow() const; // as the window manager says
    std::string focusWindow() const;  // as the X server says
    std::string property(const std::string& window, const std::string& name) const;
    // The selection's content for `target` (xclip's default text target when
    // empty), or nothing when no one serves it.
    std::optional<std::string> selection(const std::string& selection, const std::string& target = {}) const;

    void click(Point p) const;
    void keys(std::vector<std::string> names) const;

private:
    Image import(Rect area, const std::vector<std::string>& crop) const;

    Environment env_;
};

} // namespace tintwell::testsupport
