// The floor for the screen picker: the least a program can do to show a
// captured screen. Plain Xlib: XGetImage of the root window, one
// override-redirect window over all of it, and XPutImage on its first Expose.
// Driven by the picker benchmark through standard input: 'p' captures and
// shows, 'c' closes again, end of input ends the program.
#include "floor_window.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <unistd.h>

int main()
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return 1;
    const int screen = DefaultScreen(display);
    const Window root = RootWindow(display, screen);
    const unsigned width = static_cast<unsigned>(DisplayWidth(display, screen));
    const unsigned height = static_cast<unsigned>(DisplayHeight(display, screen));
    XImage* image = nullptr;
    Window shown = None;
    GC gc = nullptr;
    bool painted = false;
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == Expose && event.xexpose.window == shown && !painted && image != nullptr) {
                XPutImage(display, shown, gc, image, 0, 0, 0, 0, width, height);
                XFlush(display);
                painted = true;
            }
        }
        pollfd watched[2] = {{0, POLLIN, 0}, {ConnectionNumber(display), POLLIN, 0}};
        if (poll(watched, 2, -1) <= 0)
            continue;
        if ((watched[0].revents & (POLLIN | POLLHUP)) == 0)
            continue;
        char command = 0;
        if (read(0, &command, 1) != 1)
            break;
        if (command == 'p' && shown == None) {
            image = XGetImage(display, root, 0, 0, width, height, AllPlanes, ZPixmap);
            painted = false;
            const FloorWindow window = showFloorWindow(display, root, width, height);
            shown = window.window;
            gc = window.gc;
        } else if (command == 'c' && shown != None) {
            FloorWindow window{shown, gc};
            closeFloorWindow(display, window);
            shown = None;
            if (image != nullptr)
                XDestroyImage(image);
            image = nullptr;
        }
    }
    XCloseDisplay(display);
    return 0;
}
