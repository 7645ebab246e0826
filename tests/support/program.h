#pragma once

// Tintwell, the program under test, started by a test and ended at its end.

#include "process.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tintwell::testsupport {

// The tag Tintwell shows, and copies, when it starts.
inline const std::string startTag =
    R"(<body bgcolor="#800000" text="#008080" link="#00FFFF" vlink="#FFFF00" alink="#FF00FF">)";

// The program under test, for a test that runs it to its end.
std::string tintwellExecutable();

class Tintwell {
public:
    struct Options {
        Environment env;              // the display's, and whatever the test adds
        std::string platform = "xcb"; // Qt's platform plugin
        // Only the sanitizer build reads it: the leaks each suite has proven to
        // be the libraries' own.
        std::string lsanSuppressions;
        std::filesystem::path log;            // its output
        std::filesystem::path workingDir = {}; // the test's own when empty
        std::vector<std::string> arguments = {}; // after the program's name
    };

    // Throws std::runtime_error when it cannot be started.
    explicit Tintwell(Options options);
    ~Tintwell();

    Process& process() { return *process_; }
    pid_t pid() const { return process_->pid(); }
    bool running() { return process_->running(); }
    std::string log() const;

    // Waits for an end the test brought about, which end() then takes as meant.
    std::optional<int> waitForExit(std::chrono::milliseconds bound);
    // Ends it as a session does, with SIGTERM. It must have lived until then,
    // unless the test waited for its end, and must quit with status 0, where
    // the sanitizer build's checks at exit show too. Returns what went wrong.
    std::optional<std::string> end();

private:
    std::filesystem::path log_;
    std::unique_ptr<Process> process_;
    bool endAwaited_ = false;
    bool ended_ = false;
};

} // namespace tintwell::testsupport
