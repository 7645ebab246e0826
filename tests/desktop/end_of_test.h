#pragma once

// How a desktop test ends Tintwell: it must have lived through the test and
// quit cleanly on SIGTERM, where the sanitizer build's checks at exit show too.

#include "support/process.h"
#include "support/text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>

namespace tintwell::desktop {

inline void endTintwell(std::unique_ptr<testsupport::Process>& app, const std::filesystem::path& log)
{
    using namespace std::chrono_literals;
    if (app && !app->running()) {
        ADD_FAILURE() << "Tintwell ended during the test with status " << app->waitForExit(0ms).value_or(-1);
    } else if (app) {
        app->end();
        EXPECT_EQ(app->waitForExit(0ms), 0) << "Tintwell's exit status after SIGTERM";
    }
    app.reset();
    if (::testing::Test::HasFailure())
        std::printf("--- Tintwell's output:\n%s---\n", testsupport::readAll(log).c_str());
}

} // namespace tintwell::desktop
