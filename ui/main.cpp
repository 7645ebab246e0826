#include "ui/command_line.h"
#include "ui/startup.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    // Answered here, so that they need no display.
    switch (tintwell::earlyRequest(argc, argv)) {
    case tintwell::CommandLine::Kind::Help:
        std::fputs(tintwell::helpText().c_str(), stdout);
        return EXIT_SUCCESS;
    case tintwell::CommandLine::Kind::Version:
        std::fputs(tintwell::versionText().c_str(), stdout);
        return EXIT_SUCCESS;
    default:
        break;
    }
    // Without this check Qt aborts with a core dump when there is no display.
    if (!tintwell::displayAvailable()) {
        std::fputs("tintwell: no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)\n",
                   stderr);
        return EXIT_FAILURE;
    }
    return tintwell::runTintwell(argc, argv);
}
