#pragma once

// The fixture of every test that runs the real program on a private X
// session: the session (one a test, or one a suite), Tintwell started on it,
// and the test's end: the program must live through the test unless the test
// ends it, and must quit cleanly; on failure the screen as the failure left
// it and the program's output are kept.

#include "app.h"
#include "layout.h"
#include "program.h"
#include "temp_dir.h"
#include "text.h"
#include "x_session.h"
#include "x_tools.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#ifndef TINTWELL_LSAN_SUPPRESSIONS
#error "each suite names the leaks it has proven to be the libraries' own in TINTWELL_LSAN_SUPPRESSIONS"
#endif

namespace tintwell::testsupport {

// The end of a test that ran `app`: on failure the screen goes into `dir`
// (through `screenshot`) before the program ends, the folder is kept and the
// program's output printed. For the Wayland suites as for the X ones.
void endTintwellTest(Tintwell* app, TempDir& dir, const std::function<void(const std::filesystem::path&)>& screenshot);

class TintwellTest : public ::testing::Test {
protected:
    TintwellTest();
    ~TintwellTest() override;

    // A session for the whole suite, from SetUpTestSuite; a failure to start
    // fails each test with its reason.
    static void shareSession(const std::string& stem, const XSession::Options& options = {});
    // From TearDownTestSuite.
    static void endSharedSession();
    // Fails each test of the suite with `why`.
    static void sharedSessionFailed(const std::string& why);
    static XSession* sharedSession();

    // A session for this test alone.
    void startSession(const std::string& stem, const XSession::Options& options = {});
    // Tintwell on the session, its window shown; a fatal failure when it is not.
    void startTintwell(App::Options options = {});
    void TearDown() override;

    XSession& session() const;
    const XTools& x() const;
    const std::filesystem::path& dir() const;
    App& app() const { return *app_; }
    Point at(Point inClient) const { return app_->at(inClient); }
    // `keys` in the main window, then what the CLIPBOARD holds as text.
    std::string copyWith(const std::string& keys) const
    {
        return app_->copyWith(keys).value_or("(nothing on the clipboard)");
    }
    std::string tag() const { return copyWith("ctrl+c"); }

    std::unique_ptr<App> app_;

private:
    struct Desktop;
    Desktop& desktop() const;

    std::string lsanSuppressions_;
    std::unique_ptr<Desktop> own_;
    static std::unique_ptr<Desktop> shared_;
    static std::string sharedError_;
};

// The suites whose tests share one session, each test with a fresh Tintwell,
// its main window active.
class RunningTintwell : public TintwellTest {
protected:
    static void SetUpTestSuite() { shareSession("tintwell-e2e"); }
    static void TearDownTestSuite() { endSharedSession(); }
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(startTintwell()); }

    const std::string& window() const { return app_->window(); }
    // The client area's corner on the screen.
    Point client() const { return at({0, 0}); }
};

} // namespace tintwell::testsupport
