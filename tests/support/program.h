#pragma once

// Tintwell, the program under test, started by a test.

#include "process.h"
#include "x_tools.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

namespace tintwell::testsupport {

// The tag Tintwell shows, and copies, when it starts.
inline const std::string startTag =
    R"(<body bgcolor="#800000" text="#008080" link="#00FFFF" vlink="#FFFF00" alink="#FF00FF">)";

// Starts Tintwell in `env` (the display's) with Qt's `platform` plugin, its
// output going to `log`. Only the sanitizer build reads `lsanSuppressions`:
// the leaks each suite has proven to be the libraries' own.
std::unique_ptr<Process> startTintwell(Environment env, const std::string& platform,
                                       const std::string& lsanSuppressions, const std::filesystem::path& log);

// The main window of `app` once it is shown, or empty when `app` ends or the
// bound runs out first.
std::string waitForMainWindow(const XTools& x, Process& app, std::chrono::milliseconds bound);

} // namespace tintwell::testsupport
