// The floor for the screen picker through shared memory: the least a program
// can do to show a captured screen when the server offers MIT-SHM, as it does
// to the picker. Plain Xlib: XShmGetImage of the root window into a segment
// made for the pick, one override-redirect window over all of it, and
// XShmPutImage from the same segment on its first Expose. Like the picker, it
// keeps no pixels between picks. Driven by the picker benchmark through
// standard input: 'p' captures and shows, 'c' closes again, end of input ends
// the program.
#include "floor_window.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

namespace {

struct Capture {
    XImage* image = nullptr;
    XShmSegmentInfo segment{};
};

bool capture(Display* display, Window root, unsigned width, unsigned height, Capture& into)
{
    const int screen = DefaultScreen(display);
    into.image = XShmCreateImage(display, DefaultVisual(display, screen),
                                 static_cast<unsigned>(DefaultDepth(display, screen)), ZPixmap, nullptr,
                                 &into.segment, width, height);
    if (into.image == nullptr)
        return false;
    into.segment.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(into.image->bytes_per_line) * height, IPC_CREAT | 0600);
    into.segment.shmaddr = into.image->data = static_cast<char*>(shmat(into.segment.shmid, nullptr, 0));
    into.segment.readOnly = False;
    XShmAttach(display, &into.segment);
    const bool read = XShmGetImage(display, root, into.image, 0, 0, AllPlanes) != 0;
    shmctl(into.segment.shmid, IPC_RMID, nullptr); // gone with the last of us and the server
    return read;
}

void release(Display* display, Capture& capture)
{
    if (capture.image == nullptr)
        return;
    XShmDetach(display, &capture.segment);
    XSync(display, False);
    shmdt(capture.segment.shmaddr);
    capture.image->data = nullptr;
    XDestroyImage(capture.image);
    capture = Capture{};
}

} // namespace

int main()
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr || !XShmQueryExtension(display))
        return 1;
    const int screen = DefaultScreen(display);
    const Window root = RootWindow(display, screen);
    const unsigned width = static_cast<unsigned>(DisplayWidth(display, screen));
    const unsigned height = static_cast<unsigned>(DisplayHeight(display, screen));
    Capture captured;
    Window shown = None;
    GC gc = nullptr;
    bool painted = false;
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == Expose && event.xexpose.window == shown && !painted && captured.image != nullptr) {
                XShmPutImage(display, shown, gc, captured.image, 0, 0, 0, 0, width, height, False);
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
            if (!capture(display, root, width, height, captured))
                return 1;
            painted = false;
            const FloorWindow window = showFloorWindow(display, root, width, height);
            shown = window.window;
            gc = window.gc;
        } else if (command == 'c' && shown != None) {
            FloorWindow window{shown, gc};
            closeFloorWindow(display, window);
            shown = None;
            release(display, captured);
        }
    }
    release(display, captured);
    XCloseDisplay(display);
    return 0;
}
