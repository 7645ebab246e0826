#pragma once

// sway on its headless backend, drawing in software, with its display, runtime
// directory and log below a directory the test owns, so that it runs beside
// every other test. sway will not run as root, so under root it runs as an
// unprivileged user in a runtime directory of that user's; its clients keep a
// private runtime directory of their own and reach it through the socket's
// full path.

#include "support/dbus_session.h"
#include "support/image.h"
#include "support/process.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tintwell::desktop {

using testsupport::CommandResult;
using testsupport::Environment;
using testsupport::Image;
using testsupport::Process;
using testsupport::Rect;
using testsupport::TempDir;

class Sway {
public:
    Sway(const std::filesystem::path& dir, int outputScale);
    ~Sway();

    Environment clientEnvironment() const;
    CommandResult run(const std::vector<std::string>& argv) const;
    std::string must(const std::vector<std::string>& argv) const;

    struct Window {
        std::string shell; // "xdg_shell" for a native client
        std::string title;
        bool visible = false;
        bool focused = false;
        Rect content; // the client's surface in the output's logical pixels
    };
    // The window of `pid`, once sway has mapped one.
    std::optional<Window> window(pid_t pid) const;
    // How many windows of clients sway has mapped.
    int clientWindows() const;
    // The whole output in device pixels.
    Image screenshot() const;

private:
    std::filesystem::path dir_;
    // The clients' session bus; sway itself needs none.
    std::unique_ptr<testsupport::DBusSession> bus_;
    std::unique_ptr<TempDir> compositorRuntime_;
    std::filesystem::path socket_;
    std::filesystem::path ipcSocket_;
    std::unique_ptr<Process> sway_;
};

} // namespace tintwell::desktop
