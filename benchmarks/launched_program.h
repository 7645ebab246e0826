#pragma once

#include "support/x_session.h"

#include <filesystem>
#include <memory>

#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace tintwell::bench {

// The first number on the line of /proc/<pid>/<file> that starts with `key`, in KiB.
double procKiB(pid_t pid, const char* file, std::string_view key);

// The harness's own environment, in the private session: on X, with its
// bus and XDG folders, as in a desktop session; nothing of the desktop the
// harness may have been started from.
std::vector<std::string> childEnvironment(const testsupport::XSession& session);

// A private desktop-like session (Xvfb with `screen`, WIDTHxHEIGHTxDEPTH,
// openbox, a session bus) whose servers run on the session's own core.
std::unique_ptr<testsupport::XSession> startSession(const std::filesystem::path& dir, const std::string& screen);

// Starts `path` with `env` on the measured programs' core, its output
// discarded and its end tied to ours; `input`, when not -1, becomes its
// standard input.
pid_t start(const std::string& path, const std::vector<std::string>& env, int input = -1);

// Asks the program to quit as a session would, and makes sure it has.
void stop(pid_t pid, int pidFd);

double median(std::vector<double> values);

// The value of --name=VALUE among the arguments, or `fallback`.
std::string option(int argc, char** argv, std::string_view name, std::string fallback);

} // namespace tintwell::bench
