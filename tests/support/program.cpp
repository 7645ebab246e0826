#include "program.h"

#include <vector>

#ifndef TINTWELL_EXECUTABLE
#error "TINTWELL_EXECUTABLE must name the program under test"
#endif

namespace tintwell::testsupport {

std::unique_ptr<Process> startTintwell(Environment env, const std::string& platform,
                                       const std::string& lsanSuppressions, const std::filesystem::path& log)
{
    env.emplace_back("QT_QPA_PLATFORM", platform);
    env.emplace_back("LSAN_OPTIONS", "suppressions=" + lsanSuppressions);
    return std::make_unique<Process>(std::vector<std::string>{TINTWELL_EXECUTABLE},
                                     Process::Options{std::move(env), log.string()});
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

} // namespace tintwell::testsupport
