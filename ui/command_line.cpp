/*
 * Turns the program's arguments into a CommandLine by plain scanning, with no help from Qt.
 * earlyRequest looks for a help or version request and nothing else; parseCommandLine runs that
 * scan first, so such a request anywhere before "--" wins over an unknown option or a second file.
 */
#include "ui/command_line.h"

#include <string_view>

namespace tintwell {

CommandLine::Kind earlyRequest(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--")
            break;
        if (argument == "--help" || argument == "-h")
            return CommandLine::Kind::Help;
        if (argument == "--version" || argument == "-V")
            return CommandLine::Kind::Version;
    }
    return CommandLine::Kind::Run;
}

CommandLine parseCommandLine(int argc, char** argv)
{
    CommandLine line;
    line.kind = earlyRequest(argc, argv);
    if (line.kind != CommandLine::Kind::Run)
        return line;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (options && argument == "--") {
            options = false;
            continue;
        }
        // A lone "-" is one character long and so counts as a file name. After "--" nothing is an
        // option: "-- -a.html" gives the file "-a.html".
        if (options && argument.size() > 1 && argument.front() == '-') {
            line.kind = CommandLine::Kind::Wrong;
            line.wrong = "unknown option " + std::string(argument);
            return line;
        }
        // An empty argument leaves file empty, so it does not count as the one file.
        if (!line.file.empty()) {
            line.kind = CommandLine::Kind::Wrong;
            line.wrong = "one file at most, not also " + std::string(argument);
            return line;
        }
        line.file = argument;
    }
    return line;
}

std::string helpText()
{
    return "Usage: tintwell [FILE]\n"
           "Set the five colours of an HTML body tag and copy the tag or the CSS.\n"
           "\n"
           "  FILE           start with the page colours that FILE (HTML or CSS) sets\n"
           "  -h, --help     show this help and exit\n"
           "  -V, --version  show the version and exit\n";
}

std::string versionText() { return "tintwell " TINTWELL_VERSION "\n"; }

} // namespace tintwell
