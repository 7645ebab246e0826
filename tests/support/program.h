#pragma once

// Tintwell, the program under test, started by a test.

#include "process.h"
#include "x_tools.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace tintwell::testsupport {

// The tag Tintwell shows, and copies, when it starts.
inline const std::string startTag =
    R"(<body bgcolor="#800000" text="#008080" link="#00FFFF" vlink="#FFFF00" alink="#FF00FF">)";

// Starts Tintwell in `env` (the display's) with Qt's `platform` plugin, its
// output going to `log`. Only the sanitizer build reads `lsanSuppressions`:
// the leaks each suite has proven to be the libraries' own.
// It runs in `workingDir`, when one is given.
std::unique_ptr<Process> startTintwell(Environment env, const std::string& platform,
                                       const std::string& lsanSuppressions, const std::filesystem::path& log,
                                       const std::filesystem::path& workingDir = {});

// The program under test, for a test that runs it to its end.
std::string tintwellExecutable();

// The main window of `app` once it is shown, or empty when `app` ends or the
// bound runs out first.
std::string waitForMainWindow(const XTools& x, Process& app, std::chrono::milliseconds bound);

// The visible About window of `app`: its one window besides `mainWindow` that
// a window manager may frame (menus are override-redirect), if any.
std::optional<std::string> findAboutWindow(const XTools& x, pid_t app, const std::string& mainWindow);
// Help > About by its keys (Alt+H, and A once the menu is shown); the About
// window, or nothing when none shows within the bound. Throws when the Help
// menu does not open.
std::optional<std::string> openAboutWindow(const XTools& x, pid_t app, const std::string& mainWindow);

} // namespace tintwell::testsupport
