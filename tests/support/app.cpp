#include "app.h"

#include "layout.h"
#include "program.h"
#include "text.h"

#include <cmath>
#include <fstream>
#include <functional>
#include <stdexcept>

namespace tintwell::testsupport {

using namespace std::chrono_literals;

App::App(const XTools& x, const Options& options) : x_(x), log_(options.log), scratch_(options.scratch)
{
    process_ = startTintwell(x_.environment(), "xcb", options.lsanSuppressions, log_, options.workingDir);
    window_ = waitForMainWindow(x_, *process_, 60s);
    if (window_.empty())
        throw std::runtime_error("no Tintwell window; its output:\n" + this->log());
    start_ = x_.geometry(window_);
    scale_ = start_.width / static_cast<double>(layout::clientWidth);
}

App::~App() { process_->end(); }

Point App::at(Point inClient) const
{
    const int clientTop = start_.y + start_.height - static_cast<int>(std::lround(layout::clientHeight * scale_));
    return {start_.x + static_cast<int>(std::lround(inClient.x * scale_)),
            clientTop + static_cast<int>(std::lround(inClient.y * scale_))};
}

std::string App::log() const { return readAll(log_); }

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

std::optional<std::string> App::copy() const
{
    return afterStandIn(x_, scratch_, "clipboard", [&] { x_.keys({"ctrl+c"}); });
}

std::optional<std::string> App::fieldText() const
{
    return afterStandIn(x_, scratch_, "primary", [&] {
        const Point field = at(layout::htmlCode);
        x_.must({"xdotool", "mousemove", std::to_string(field.x), std::to_string(field.y), "click", "1", "key",
                 "ctrl+a"});
    });
}

std::optional<std::string> App::aboutWindow() const { return findAboutWindow(x_, pid(), window_); }

std::optional<std::string> App::openAbout() const { return openAboutWindow(x_, pid(), window_); }

bool App::closeAbout(const std::string& about) const
{
    const WindowGeometry g = x_.geometry(about);
    x_.click({g.x + static_cast<int>(std::lround(layout::gotIt.x * scale_)),
              g.y + static_cast<int>(std::lround(layout::gotIt.y * scale_))});
    return eventually([&] { return !aboutWindow(); });
}

} // namespace tintwell::testsupport
