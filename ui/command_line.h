#pragma once

#include <string>

namespace tintwell {

// What the command line asks for. --help and --version are answered before
// any window system is reached, so they work without a display.
struct CommandLine {
    enum class Kind { Run, Help, Version, Wrong };
    Kind kind = Kind::Run;
    std::string file;  // for Run: the page to start with, or empty
    std::string wrong; // for Wrong: what is wrong, for one line on stderr
};

// The arguments Qt leaves once it has taken its own (-platform and the like);
// "--" ends the options, so a file may start with '-'.
CommandLine parseCommandLine(int argc, char** argv);

// Whether the arguments ask for --help or --version, before Qt has seen them.
CommandLine::Kind earlyRequest(int argc, char** argv);

std::string helpText();
std::string versionText();

} // namespace tintwell
