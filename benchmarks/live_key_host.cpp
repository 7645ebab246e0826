// The real program for the live view's benchmark: Tintwell in a private
// desktop-like session (Xvfb, openbox, a session bus), showing the sample
// page live. Prints the page's address (taken with Page > Copy Page Address,
// Alt+P A, from the clipboard), then takes one command a line on standard
// input and prints the moment (CLOCK_REALTIME, microseconds) it was sent:
//   key         Right on the red bar, through XTEST
//   drag US     the green bar's thumb held and moved 128 pixels along the
//               bar (and back, the next time) in 256 motions US microseconds
//               apart, then let go; the moment of the last motion
// and ends Tintwell at the end of its input.
//   live_key_host --tintwell=PATH
#include "launched_program.h"
#include "map_watch.h"
#include "support/layout.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace tintwell::bench {
namespace {

using namespace std::chrono_literals;
namespace layout = testsupport::layout;

long long realtimeMicroseconds()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// A command's output, run with the session's environment.
std::string output(const std::vector<std::string>& env, const std::string& command)
{
    std::string line = "env -i";
    for (const std::string& entry : env)
        line += " '" + entry + "'";
    line += " " + command;
    FILE* pipe = popen(line.c_str(), "r");
    if (!pipe)
        return {};
    std::string text;
    char chunk[512];
    while (std::fgets(chunk, sizeof chunk, pipe))
        text += chunk;
    pclose(pipe);
    return text;
}

int fieldValue(const std::string& text, const std::string& name)
{
    const std::size_t at = text.find(name);
    return at == std::string::npos ? 0 : std::stoi(text.substr(at + name.size()));
}

class Pointer {
public:
    explicit Pointer(Display* display) : display_(display) {}
    void move(int x, int y) const
    {
        XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
        XFlush(display_);
    }
    void button(bool down) const
    {
        XTestFakeButtonEvent(display_, 1, down, CurrentTime);
        XFlush(display_);
    }
    void key(KeySym key, bool down) const
    {
        XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, key), down, CurrentTime);
        XFlush(display_);
    }

private:
    Display* display_;
};

int run(const std::string& tintwell)
{
    char dirTemplate[] = "/tmp/tintwell-live-key-bench-XXXXXX";
    const char* dir = mkdtemp(dirTemplate);
    if (dir == nullptr)
        return 1;
    const std::unique_ptr<testsupport::XSession> session = startSession(dir, "1280x1024x24");
    const auto env = childEnvironment(*session);
    Display* display = XOpenDisplay(session->display().c_str());
    MapWatch mapped(session->display().c_str());
    if (!display || !mapped.connected()) {
        std::cerr << "no display\n";
        return 1;
    }
    const Pointer input(display);
    mapped.discardEvents();
    const pid_t pid = start(tintwell, env);
    const int pidFd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (!mapped.waitForMap(pid, pidFd, 20s)) {
        std::cerr << "Tintwell's window was not mapped\n";
        stop(pid, pidFd);
        return 1;
    }
    std::this_thread::sleep_for(1s); // start-up's last work done
    // Where the window is, as xwininfo says (xdotool's position leaves out what the window manager adds).
    const std::string window = output(env, "xdotool search --onlyvisible --pid " + std::to_string(pid) +
                                               " --name '^Tintwell$' | head -n 1");
    const std::string geometry = output(env, "xwininfo -id " + window);
    const int left = fieldValue(geometry, "Absolute upper-left X:");
    const int clientTop =
        fieldValue(geometry, "Absolute upper-left Y:") + fieldValue(geometry, "Height:") - layout::clientHeight;
    // The red bar's thumb (at 128, the middle) clicked: the focus goes there, the value stays.
    const testsupport::Rect red = layout::barRect(0);
    input.move(left + red.x + red.width / 2, clientTop + red.y + red.height / 2);
    input.button(true);
    input.button(false);
    std::this_thread::sleep_for(200ms);
    for (KeySym key : {KeySym{XK_Alt_L}, KeySym{XK_p}})
        input.key(key, true);
    for (KeySym key : {KeySym{XK_p}, KeySym{XK_Alt_L}})
        input.key(key, false);
    std::this_thread::sleep_for(300ms);
    input.key(XK_a, true);
    input.key(XK_a, false);
    std::string address;
    for (int tries = 0; tries < 50 && address.rfind("http://127.0.0.1:", 0) != 0; ++tries) {
        std::this_thread::sleep_for(100ms);
        address = output(env, "xclip -o -selection clipboard 2>/dev/null");
    }
    if (address.rfind("http://127.0.0.1:", 0) != 0) {
        std::cerr << "no address on the clipboard\n";
        stop(pid, pidFd);
        return 1;
    }
    std::cout << address << std::endl;

    bool greenAtZero = true;
    constexpr int dragPixels = 128;
    const int greenY = clientTop + layout::greenScrollCentre.y;
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command == "key") {
            const long long moment = realtimeMicroseconds();
            input.key(XK_Right, true);
            input.key(XK_Right, false);
            std::cout << moment << std::endl;
        } else if (command == "drag") {
            long long gap = 1000;
            words >> gap;
            // From the thumb at 0 half way along the bar and back, in half-pixel
            // steps: each second motion moves the thumb by a pixel, and the last
            // one always does, so that it is the moment of the drag's last colour.
            const int from = left + layout::greenThumbAtZero.x + (greenAtZero ? 0 : dragPixels);
            const int to = left + layout::greenThumbAtZero.x + (greenAtZero ? dragPixels : 0);
            input.move(from, greenY);
            input.button(true);
            std::this_thread::sleep_for(20ms);
            long long moment = 0;
            for (int step = 1; step <= 256; ++step) {
                std::this_thread::sleep_for(std::chrono::microseconds(gap));
                moment = realtimeMicroseconds();
                input.move(from + (to - from) * step / 256, greenY);
            }
            input.button(false);
            greenAtZero = !greenAtZero;
            std::cout << moment << std::endl;
        } else {
            std::cout << "unknown" << std::endl;
        }
    }
    stop(pid, pidFd);
    XCloseDisplay(display);
    std::filesystem::remove_all(dir);
    return 0;
}

} // namespace
} // namespace tintwell::bench

int main(int argc, char** argv)
{
    const std::string tintwell = tintwell::bench::option(argc, argv, "tintwell", "");
    if (tintwell.empty()) {
        std::cerr << "usage: live_key_host --tintwell=PATH\n";
        return 2;
    }
    return tintwell::bench::run(tintwell);
}
