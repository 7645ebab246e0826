#include "app.h"

#include "layout.h"

#include <cmath>
#include <fstream>
#include <functional>
#include <stdexcept>

namespace tintwell::testsupport {

using namespace std::chrono_literals;

namespace {

Environment withExtra(Environment env, const Environment& extra)
{
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

// The main window of `app` once it is shown, or empty when `app` ends or the
// bound runs out first.
std::string waitForMainWindow(const XTools& x, Tintwell& app, std::chrono::milliseconds bound)
{
    std::string window;
    // Qt's hidden leader window carries the title too, so only a visible one counts.
    eventually(
        [&] {
            const std::vector<std::string> found = x.visibleWindows(app.pid(), "^Tintwell$");
            if (found.size() == 1)
                window = found[0];
            return found.size() == 1 || !app.running();
        },
        bound);
    return window;
}

} // namespace

App::App(const XTools& x, const Options& options)
    : x_(x), scratch_(options.scratch),
      program_({withExtra(x.environment(), options.env), "xcb", options.lsanSuppressions, options.log,
                options.workingDir, options.arguments})
{
    window_ = waitForMainWindow(x_, program_, 60s);
    if (window_.empty())
        throw std::runtime_error(std::string("no visible Tintwell window; Tintwell ") +
                                 (program_.running() ? "is running" : "has ended") + "; its output:\n" + log());
    if (options.waitUntilActive && !eventually([&] { return x_.activeWindow() == window_; }))
        throw std::runtime_error("the main window did not become active");
    start_ = x_.geometry(window_);
    scale_ = start_.width / static_cast<double>(layout::clientWidth);
}

Point App::at(Point inClient) const
{
    const int clientTop = start_.y + start_.height - static_cast<int>(std::lround(layout::clientHeight * scale_));
    return {start_.x + static_cast<int>(std::lround(inClient.x * scale_)),
            clientTop + static_cast<int>(std::lround(inClient.y * scale_))};
}

namespace {

// Gives `selection` to a stand-in, runs `act`, then waits until someone else
// serves it. The stand-in keeps an earlier content from passing for a new one.
std::optional<std::string> afterStandIn(const XTools& x, const std::filesystem::path& scratch,
                                        const std::string& selection, const std::function<void()>& act)
{
    const std::string standIn = selection + " before the test's keys";
    const std::filesystem::path file = scratch / ("stand-in-" + selection + ".txt");
    std::ofstream(file, std::ios::binary) << standIn;
    Process owner({"xclip", "-quiet", "-selection", selection, "-i", file.string()},
                  {x.environment(), (scratch / "xclip.log").string()});
    auto read = [&] { return x.selection(selection); };
    if (!eventually([&] { return read() == standIn; }))
        throw std::runtime_error("xclip did not take " + selection);
    act();
    std::optional<std::string> text;
    if (!eventually([&] {
            text = read();
            return text && *text != standIn;
        }))
        return std::nullopt;
    return text;
}

} // namespace

std::optional<std::string> App::copyWith(const std::string& keys) const
{
    return afterStandIn(x_, scratch_, "clipboard", [&] { x_.keys({keys}); });
}

std::optional<std::string> App::fieldText() const
{
    return afterStandIn(x_, scratch_, "primary", [&] {
        // The window manager may hold the click a moment and let Ctrl+A pass
        // it; X makes the next move only after the click, and --sync waits.
        const Point field = at(layout::htmlCode);
        x_.must({"xdotool", "mousemove", std::to_string(field.x), std::to_string(field.y), "click", "1", "mousemove",
                 "--sync", std::to_string(field.x + 1), std::to_string(field.y), "key", "ctrl+a"});
    });
}

std::optional<std::string> App::aboutWindow() const
{
    for (const std::string& w : x_.visibleWindows(pid())) {
        if (w == window_)
            continue;
        const std::optional<WindowGeometry> g = x_.geometryIfShown(w);
        if (g && !g->overrideRedirect)
            return w;
    }
    return std::nullopt;
}

std::optional<std::string> App::openAbout() const
{
    x_.keys({"alt+h"});
    if (!eventually([&] { return x_.visibleWindows(pid()).size() > 1; }))
        throw std::runtime_error("the Help menu did not open");
    x_.keys({"a"});
    std::optional<std::string> about;
    eventually([&] { return (about = aboutWindow()).has_value(); });
    return about;
}

bool App::closeAbout(const std::string& about) const
{
    const WindowGeometry g = x_.geometry(about);
    x_.click({g.x + static_cast<int>(std::lround(layout::gotIt.x * scale_)),
              g.y + static_cast<int>(std::lround(layout::gotIt.y * scale_))});
    return eventually([&] { return !aboutWindow(); });
}

} // namespace tintwell::testsupport
