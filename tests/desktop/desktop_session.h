#pragma once

// Private desktops for the high-resolution and Wayland tests: an X server at a
// chosen resolution (Xvfb, Xft.dpi, openbox) and a headless Wayland compositor
// (sway), each with its own display, runtime directory and logs below a
// directory the test owns, so that they run beside every other test.

#include "process.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace tintwell::desktop {

using e2e::CommandResult;
using e2e::Environment;
using e2e::eventually;
using e2e::Process;

struct Rgb {
    int red = 0;
    int green = 0;
    int blue = 0;
    bool operator==(const Rgb&) const = default;
};
std::ostream& operator<<(std::ostream& out, Rgb c);

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Rect&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Rect& r);

// 8-bit RGBA, rows top to bottom.
struct Image {
    int width = 0;
    int height = 0;
    std::string rgba;

    Rgb at(int x, int y) const;
    int alpha(int x, int y) const;
    Image crop(const Rect& r) const;
    bool operator==(const Image&) const = default;
};

// Decodes a PPM (P6) or PAM (P7, RGB or RGB_ALPHA) stream.
Image decodeNetpbm(const std::string& bytes);
// Any picture file ImageMagick reads.
Image loadImage(const std::filesystem::path& file);

std::string readText(const std::filesystem::path& file);

// Runs argv; throws with its error output unless it exits with status 0.
std::string mustRun(const std::vector<std::string>& argv, const Environment& env);

// A fresh directory below the system's temporary directory, removed with the object.
class TempDir {
public:
    explicit TempDir(const std::string& prefix);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Xvfb at `dpi` with Xft.dpi set to match, as a desktop does for a
// high-resolution screen, and openbox managing it.
class XScreen {
public:
    XScreen(const std::filesystem::path& dir, int dpi);
    ~XScreen();

    Environment environment() const;
    std::string must(const std::vector<std::string>& argv) const { return mustRun(argv, environment()); }
    CommandResult run(const std::vector<std::string>& argv) const;

    // Visible top-level windows of `pid` whose name matches the regular expression.
    std::vector<std::string> windows(pid_t pid, const std::string& name = {}) const;
    // The window itself, in absolute device pixels (no frame).
    Rect geometry(const std::string& window) const;
    Image screenshot() const;
    // The CLIPBOARD as text, or nothing while no one owns it.
    std::optional<std::string> clipboard() const;

private:
    std::filesystem::path dir_;
    std::string display_;
    std::unique_ptr<Process> xvfb_;
    std::unique_ptr<Process> openbox_;
};

// sway on its headless backend, drawing in software. sway will not run as
// root, so under root it runs as an unprivileged user in a runtime directory
// of that user's; its clients keep a private runtime directory of their own
// and reach it through the socket's full path.
class Sway {
public:
    Sway(const std::filesystem::path& dir, int outputScale);
    ~Sway();

    Environment clientEnvironment() const;
    CommandResult run(const std::vector<std::string>& argv) const;
    std::string must(const std::vector<std::string>& argv) const { return mustRun(argv, clientEnvironment()); }

    struct Window {
        std::string shell; // "xdg_shell" for a native client
        std::string title;
        bool visible = false;
        bool focused = false;
        Rect content; // the client's surface in the output's logical pixels
    };
    // The window of `pid`, once sway has mapped one.
    std::optional<Window> window(pid_t pid) const;
    // The whole output in device pixels.
    Image screenshot() const;

private:
    std::filesystem::path dir_;
    std::unique_ptr<TempDir> compositorRuntime_;
    std::filesystem::path socket_;
    std::filesystem::path ipcSocket_;
    std::unique_ptr<Process> sway_;
};

} // namespace tintwell::desktop
