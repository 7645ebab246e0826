#include "ui/startup.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    // Without this check Qt aborts with a core dump when there is no display.
    if (!tintwell::displayAvailable()) {
        std::fputs("tintwell: no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)\n",
                   stderr);
        return EXIT_FAILURE;
    }
    return tintwell::runTintwell(argc, argv);
}
