#pragma once

// A fixture for the suites that drive the real program on the harness's X
// session: one session a suite, a fresh Tintwell a test, and the places of the
// controls it clicks, from the one layout table.

#include "support/layout.h"
#include "support/process.h"
#include "support/program.h"
#include "support/temp_dir.h"
#include "support/text.h"
#include "support/x_session.h"
#include "support/x_tools.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace tintwell::e2e {

using namespace std::chrono_literals;
using namespace testsupport;

using namespace testsupport::layout;

class RunningTintwell : public ::testing::Test {
protected:
    static void SetUpTestSuite() { startSession({}); }

    // For a suite whose session differs: its own SetUpTestSuite calls this.
    static void startSession(const XSession::Options& options)
    {
        try {
            tempDir_ = std::make_unique<TempDir>("tintwell-e2e");
            dir_ = tempDir_->path();
            session_ = std::make_unique<XSession>(dir_, options);
            x_ = std::make_unique<XTools>(session_->environment());
        } catch (const std::exception& e) {
            startError_ = e.what();
        }
    }

    static void TearDownTestSuite()
    {
        x_.reset();
        session_.reset();
        tempDir_.reset();
    }

    void SetUp() override
    {
        ASSERT_TRUE(x_) << "the X session did not start: " << startError_;
        log_ = dir_ / ("tintwell-" + std::to_string(++started_) + ".log");
        app_ = startTintwell(x().environment(), "xcb", TINTWELL_LSAN_SUPPRESSIONS, log_);
        window_ = waitForMainWindow(x(), *app_, 30s);
        ASSERT_FALSE(window_.empty()) << "no visible Tintwell window; Tintwell "
                                      << (app_->running() ? "is running" : "has ended");
        ASSERT_TRUE(eventually([&] { return x().activeWindow() == window_; }))
            << "the main window did not become active";
        const WindowGeometry g = x().geometry(window_);
        client_ = {g.x, g.y + g.height - clientHeight};
    }

    void TearDown() override
    {
        if (app_ && !exitExpected_ && !app_->running())
            ADD_FAILURE() << "Tintwell ended during the test with status " << app_->waitForExit(0ms).value_or(-1);
        if (HasFailure() && x_) {
            // The screen as the failure left it, before the program ends.
            x_->run({"import", "-window", "root", (dir_ / ("failure-" + std::to_string(started_) + ".png")).string()});
            tempDir_->keep();
        }
        if (app_)
            app_->end();
        if (HasFailure())
            std::printf("--- Tintwell's output:\n%s---\n", readAll(log_).c_str());
    }

    const XTools& x() const { return *x_; }
    Point at(Point inClient) const { return {client_.x + inClient.x, client_.y + inClient.y}; }

    // `keys` in the main window, then what the CLIPBOARD holds as text. A
    // stand-in owner first, so that keys that copy nothing show as the
    // stand-in's text rather than an earlier copy.
    std::string copyWith(const std::string& keys) const
    {
        const std::string standIn = "clipboard before " + keys;
        const std::filesystem::path file = dir_ / "stand-in.txt";
        std::ofstream(file, std::ios::binary) << standIn;
        Process owner({"xclip", "-quiet", "-selection", "clipboard", "-i", file.string()},
                      {x().environment(), (dir_ / "xclip.log").string()});
        if (!eventually([&] { return x().selection("clipboard") == standIn; }))
            throw std::runtime_error("xclip did not take the clipboard");
        x().keys({keys});
        std::optional<std::string> text;
        eventually([&] {
            text = x().selection("clipboard");
            return text && *text != standIn;
        });
        return text.value_or("(nothing on the clipboard)");
    }
    std::string tag() const { return copyWith("ctrl+c"); }

    static inline std::unique_ptr<TempDir> tempDir_;
    static inline std::filesystem::path dir_;
    static inline std::unique_ptr<XSession> session_;
    static inline std::unique_ptr<XTools> x_;
    static inline std::string startError_;
    static inline int started_ = 0;

    std::unique_ptr<Process> app_;
    std::filesystem::path log_;
    std::string window_;
    Point client_;
    bool exitExpected_ = false; // set by a test that ends the program itself
};

} // namespace tintwell::e2e
