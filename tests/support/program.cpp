#include "program.h"

#include <stdexcept>
#include <vector>

#ifndef TINTWELL_EXECUTABLE
#error "TINTWELL_EXECUTABLE must name the program under test"
#endif

namespace tintwell::testsupport {

std::string tintwellExecutable() { return TINTWELL_EXECUTABLE; }

std::unique_ptr<Process> startTintwell(Environment env, const std::string& platform,
                                       const std::string& lsanSuppressions, const std::filesystem::path& log,
                                       const std::filesystem::path& workingDir)
{
    env.emplace_back("QT_QPA_PLATFORM", platform);
    env.emplace_back("LSAN_OPTIONS", "suppressions=" + lsanSuppressions);
    return std::make_unique<Process>(std::vector<std::string>{TINTWELL_EXECUTABLE},
                                     Process::Options{std::move(env), log.string(), -1, workingDir.string()});
}

std::string waitForMainWindow(const XTools& x, Process& app, std::chrono::milliseconds bound)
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

std::optional<std::string> findAboutWindow(const XTools& x, pid_t app, const std::string& mainWindow)
{
    for (const std::string& w : x.visibleWindows(app))
        if (w != mainWindow && !x.geometry(w).overrideRedirect)
            return w;
    return std::nullopt;
}

std::optional<std::string> openAboutWindow(const XTools& x, pid_t app, const std::string& mainWindow)
{
    x.keys({"alt+h"});
    if (!eventually([&] { return x.visibleWindows(app).size() > 1; }))
        throw std::runtime_error("the Help menu did not open");
    x.keys({"a"});
    std::optional<std::string> about;
    eventually([&] { return (about = findAboutWindow(x, app, mainWindow)).has_value(); });
    return about;
}

} // namespace tintwell::testsupport
