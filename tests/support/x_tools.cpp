/*
 * Drives and inspects an X display through command-line tools, each run with the session's
 * environment. Calls that go through must() throw when the tool fails, while those that go through
 * run() turn a failure into an empty result, for states a test may poll. Screenshots take their
 * expected size from xwininfo first, then check the decoded picture against it.
 */
#include "x_tools.h"

#include "text.h"

#include <algorithm>
#include <stdexcept>

namespace tintwell::testsupport {
namespace {

// Reads the number after the first occurrence of the label. stoi skips leading blanks and stops at
// the first character that is no digit, so "Width: 640" followed by more lines gives 640. Negative
// positions work too.
int intAfter(const std::string& text, const std::string& label)
{
    const std::size_t at = text.find(label);
    if (at == std::string::npos)
        throw std::runtime_error("no \"" + label + "\" in:\n" + text);
    return std::stoi(text.substr(at + label.size()));
}

WindowGeometry fromXwininfo(const std::string& info)
{
    return {{intAfter(info, "Absolute upper-left X:"), intAfter(info, "Absolute upper-left Y:"),
             intAfter(info, "Width:"), intAfter(info, "Height:")},
            info.find("Override Redirect State: yes") != std::string::npos};
}

} // namespace

CommandResult XTools::run(const std::vector<std::string>& argv) const { return runCommand(argv, env_); }

std::string XTools::must(const std::vector<std::string>& argv) const { return mustRun(argv, env_); }

WindowGeometry XTools::geometry(const std::string& window) const
{
    return fromXwininfo(must({"xwininfo", "-id", window}));
}

// Unlike geometry(), takes a failing xwininfo, as for a window already gone, as an answer rather
// than an error.
std::optional<WindowGeometry> XTools::geometryIfShown(const std::string& window) const
{
    const CommandResult r = run({"xwininfo", "-id", window});
    if (r.exitCode != 0)
        return std::nullopt;
    return fromXwininfo(r.out);
}

Point XTools::screenSize() const
{
    const std::string info = must({"xwininfo", "-root"});
    return {intAfter(info, "Width:"), intAfter(info, "Height:")};
}

Image XTools::screenshot() const
{
    const Point size = screenSize();
    return import({0, 0, size.x, size.y}, {});
}

Image XTools::grab(Rect area) const
{
    const Point screen = screenSize();
    // Only the part on the screen can be read.
    const int left = std::max(area.x, 0), top = std::max(area.y, 0);
    // Right and bottom are exclusive edges. On a 1024x768 screen an area at -10,20 of 50x40 gives
    // left 0, top 20, right 40, bottom 60, so the crop is 40x40+0+20.
    const int right = std::min(area.x + area.width, screen.x), bottom = std::min(area.y + area.height, screen.y);
    // Also catches an area of zero width or height.
    if (right <= left || bottom <= top)
        throw std::runtime_error("nothing of the area is on the screen");
    const Rect onScreen{left, top, right - left, bottom - top};
    return import(onScreen, {"-crop", std::to_string(onScreen.width) + "x" + std::to_string(onScreen.height) + "+" +
                                          std::to_string(left) + "+" + std::to_string(top)});
}

// Takes the root window's picture, cropped if asked, as 8-bit PAM on standard output. `area` must
// describe the same rectangle as `crop`, since it serves for the size check and the origin.
Image XTools::import(Rect area, const std::vector<std::string>& crop) const
{
    std::vector<std::string> argv{"import", "-window", "root"};
    argv.insert(argv.end(), crop.begin(), crop.end());
    argv.insert(argv.end(), {"-depth", "8", "pam:-"});
    Image picture = decodeNetpbm(must(argv));
    if (picture.width != area.width || picture.height != area.height)
        throw std::runtime_error("import gave " + std::to_string(picture.width) + "x" +
                                 std::to_string(picture.height) + " pixels for " + std::to_string(area.width) +
                                 "x" + std::to_string(area.height));
    // Records where the picture lay on the screen; after grab() has clipped, this can differ from
    // the corner asked for.
    picture.origin = {area.x, area.y};
    return picture;
}

// Gives the window ids, one per line of output. An empty name leaves that condition out, and a
// failed search looks the same as no match.
std::vector<std::string> XTools::visibleWindows(pid_t pid, const std::string& name) const
{
    // --all: each condition must hold, where xdotool's default takes any one.
    std::vector<std::string> argv{"xdotool", "search", "--all", "--onlyvisible", "--pid", std::to_string(pid)};
    if (!name.empty())
        argv.insert(argv.end(), {"--name", name});
    // xdotool exits with 1 when nothing matches.
    return lines(run(argv).out);
}

std::string XTools::activeWindow() const
{
    const CommandResult r = run({"xdotool", "getactivewindow"});
    const std::vector<std::string> found = lines(r.out);
    // Empty unless xdotool succeeded and printed exactly one id, so callers can poll while no
    // window is active.
    return r.exitCode == 0 && found.size() == 1 ? found[0] : std::string();
}

std::string XTools::focusWindow() const
{
    const CommandResult r = run({"xdotool", "getwindowfocus"});
    const std::vector<std::string> found = lines(r.out);
    return r.exitCode == 0 && found.size() == 1 ? found[0] : std::string();
}

std::string XTools::property(const std::string& window, const std::string& name) const
{
    return must({"xprop", "-id", window, name});
}

// An empty target leaves the choice to xclip. Nothing is returned when xclip fails, whereas a
// successful read of empty content gives an empty string.
std::optional<std::string> XTools::selection(const std::string& selection, const std::string& target) const
{
    std::vector<std::string> argv{"xclip", "-selection", selection, "-o"};
    if (!target.empty())
        argv.insert(argv.end(), {"-t", target});
    CommandResult r = run(argv);
    if (r.exitCode != 0)
        return std::nullopt;
    // A member of a local is not moved implicitly on return, hence the explicit move.
    return std::move(r.out);
}

// XTEST keeps motion and button events in order, so no --sync (which, in
// Debian 12's xdotool, stalls for 15 s when the pointer is already there).
void XTools::click(Point p) const
{
    must({"xdotool", "mousemove", std::to_string(p.x), std::to_string(p.y), "click", "1"});
}

void XTools::keys(std::vector<std::string> names) const
{
    // Taken by value so the command can go in front: {"ctrl+c"} becomes xdotool key ctrl+c, and
    // several names are sent in order by one call.
    names.insert(names.begin(), {"xdotool", "key"});
    must(names);
}

} // namespace tintwell::testsupport
