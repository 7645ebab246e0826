#pragma once

// A private X session for the end-to-end tests: Xvfb on a display number it
// picks itself, openbox managing it, and the X tools we drive it with.

#include "process.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace tintwell::e2e {

struct Point {
    int x = 0;
    int y = 0;
};

struct Rgb {
    int red = 0;
    int green = 0;
    int blue = 0;
    bool operator==(const Rgb&) const = default;
};
std::ostream& operator<<(std::ostream& out, Rgb c);

struct WindowGeometry {
    int x = 0; // absolute, of the window itself (not of a frame around it)
    int y = 0;
    int width = 0;
    int height = 0;
    bool overrideRedirect = false;
};

struct Screenshot {
    int width = 0;
    int height = 0;
    std::string rgb; // 3 bytes a pixel, rows top to bottom
    Rgb at(Point p) const;
};

class XSession {
public:
    // Starts Xvfb and openbox; logs and settings go below `dir`. Throws
    // std::runtime_error when either does not come up.
    explicit XSession(const std::filesystem::path& dir);
    ~XSession();

    const std::string& display() const { return display_; }
    // DISPLAY and private XDG directories, for every child we start.
    Environment environment() const;

    CommandResult run(const std::vector<std::string>& argv) const;
    // Like run, but throws unless the command exits with status 0.
    std::string must(const std::vector<std::string>& argv) const;

    WindowGeometry geometry(const std::string& window) const;
    Point screenSize() const;
    Screenshot screenshot() const;
    std::vector<std::string> visibleWindows(pid_t pid) const;
    std::string activeWindow() const;
    std::string property(const std::string& window, const std::string& name) const;
    // The selection's content for `target` (xclip's default text target when
    // empty), or nothing when no one serves it.
    std::optional<std::string> selection(const std::string& selection, const std::string& target = {}) const;

private:
    std::filesystem::path dir_;
    std::string display_;
    std::unique_ptr<Process> xvfb_;
    std::unique_ptr<Process> openbox_;
};

std::vector<std::string> lines(const std::string& text);

} // namespace tintwell::e2e
