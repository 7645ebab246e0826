/*
 * Runs the program under test as a child process with its output in a log, and judges how it
 * ended. The constructor turns the options into environment and arguments; waitForExit() notes
 * that the test wants an exit, and end() reads that note to tell a wanted exit from a crash.
 */
#include "program.h"

#include "text.h"

#include <vector>

#ifndef TINTWELL_EXECUTABLE
#error "TINTWELL_EXECUTABLE must name the program under test"
#endif

namespace tintwell::testsupport {

using namespace std::chrono_literals;

std::string tintwellExecutable() { return TINTWELL_EXECUTABLE; }

Tintwell::Tintwell(Options options) : log_(options.log)
{
    options.env.emplace_back("QT_QPA_PLATFORM", options.platform);
    options.env.emplace_back("LSAN_OPTIONS", "suppressions=" + options.lsanSuppressions);
    std::vector<std::string> argv{TINTWELL_EXECUTABLE};
    argv.insert(argv.end(), options.arguments.begin(), options.arguments.end());
    process_ = std::make_unique<Process>(
        std::move(argv),
        Process::Options{std::move(options.env), log_.string(), -1, options.workingDir.string()});
}

Tintwell::~Tintwell() { process_->end(); }

std::string Tintwell::log() const { return readAll(log_); }

std::optional<int> Tintwell::waitForExit(std::chrono::milliseconds bound)
{
    // Set before the wait, so it counts even when the bound runs out.
    endAwaited_ = true;
    return process_->waitForExit(bound);
}

std::optional<std::string> Tintwell::end()
{
    if (ended_)
        return std::nullopt;
    // A second call reports nothing, so one bad exit gives one message.
    ended_ = true;
    if (!process_->running()) {
        if (endAwaited_)
            return std::nullopt;
        return "Tintwell ended during the test with status " + std::to_string(process_->waitForExit(0ms).value_or(-1));
    }
    process_->end();
    const std::optional<int> status = process_->waitForExit(0ms);
    // An empty status also differs from 0, and is shown as -1.
    if (status != 0)
        return "Tintwell's exit status after SIGTERM is " + std::to_string(status.value_or(-1)) + ", not 0";
    return std::nullopt;
}

} // namespace tintwell::testsupport
