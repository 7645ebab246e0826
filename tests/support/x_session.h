#pragma once

// A private X session: Xvfb on a display number it picks itself, so that
// sessions run side by side, a session bus of its own, and a window manager
// (openbox unless told otherwise) managing it.

#include "dbus_session.h"
#include "process.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tintwell::testsupport {

// The window managers of the desktops the program meets.
enum class WindowManager { Openbox, Xfwm4, Metacity };
const char* nameOf(WindowManager manager);

class XSession {
public:
    struct Options {
        std::string screen = "1024x768x24";
        int dpi = 96;
        // Qt scales by Xft.dpi, which desktops set to match a high-resolution screen.
        std::optional<int> xftDpi = std::nullopt;
        bool windowManager = true;
        WindowManager manager = WindowManager::Openbox;
        std::vector<std::string> serverArguments = {}; // more for Xvfb, such as -audit
        // The screen split into this many RandR monitors of equal width, side
        // by side, as two screens of a desktop are: Qt sees a screen for each.
        int monitorsSideBySide = 1;
        // QT_SCALE_FACTOR for the programs started in the session.
        std::optional<double> qtScaleFactor = std::nullopt;
    };

    // Logs and settings go below `dir`. Throws std::runtime_error when the
    // server or the window manager does not come up.
    explicit XSession(const std::filesystem::path& dir);
    XSession(const std::filesystem::path& dir, const Options& options);
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    const std::string& display() const { return display_; }
    // DISPLAY, the session bus and private XDG directories, for every child we start.
    Environment environment() const;

    Process& server() { return *xvfb_; }
    DBusSession& bus() { return *bus_; }
    // Starts the window manager, again after one ended, and waits until it
    // manages the screen.
    void startWindowManager();
    Process* windowManager() { return windowManager_.get(); }

private:
    void takeTheKeyboardForXTest() const;
    void setXftDpi(int dpi) const;
    void splitIntoMonitors(int count) const;
    std::string windowManagerTitle() const;
    bool managesANewWindow() const;

    std::filesystem::path dir_;
    std::string display_;
    std::unique_ptr<DBusSession> bus_;
    std::unique_ptr<Process> xvfb_;
    WindowManager manager_;
    std::unique_ptr<Process> windowManager_;
    int windowManagersStarted_ = 0;
    std::optional<double> qtScaleFactor_;
};

} // namespace tintwell::testsupport
