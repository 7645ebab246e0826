/*
 * Ties a display session, the program started on it and the verdict at the end of a test together.
 * A session is either shared by the suite or owned by one test; desktop() picks between them for
 * the other methods. startTintwell() fills in missing options from that desktop, and TearDown()
 * ends the program, keeps evidence of a failure and drops what the test owned.
 */
#include "tintwell_test.h"

#include <cstdio>

namespace tintwell::testsupport {

void endTintwellTest(Tintwell* app, TempDir& dir, const std::function<void(const std::filesystem::path&)>& screenshot)
{
    // Static, so the pictures of several failing tests in one shared directory get different
    // names.
    static int failures = 0;
    if (::testing::Test::HasFailure())
        screenshot(dir.path() / ("failure-" + std::to_string(++failures) + ".png"));
    if (app)
        if (const std::optional<std::string> wrong = app->end())
            ADD_FAILURE() << *wrong;
    // Asked again because a bad exit just above may have been the first failure.
    if (!::testing::Test::HasFailure())
        return;
    dir.keep();
    if (app)
        std::printf("--- Tintwell's output:\n%s---\n", app->log().c_str());
}

struct TintwellTest::Desktop {
    Desktop(const std::string& stem, const XSession::Options& options)
        : dir(stem), session(dir.path(), options), x(session.environment())
    {
    }
    // Member order matters: the session needs the directory and x needs the session's environment.
    // Destruction runs in reverse, so the session ends before its directory is removed.
    TempDir dir;
    XSession session;
    XTools x;
    int started = 0;
};

TintwellTest::TintwellTest() : lsanSuppressions_(TINTWELL_LSAN_SUPPRESSIONS) {}
TintwellTest::~TintwellTest() = default;

std::unique_ptr<TintwellTest::Desktop> TintwellTest::shared_;
std::string TintwellTest::sharedError_;

void TintwellTest::shareSession(const std::string& stem, const XSession::Options& options)
{
    try {
        shared_ = std::make_unique<Desktop>(stem, options);
    } catch (const std::exception& e) {
        sharedSessionFailed(e.what());
    }
}

void TintwellTest::endSharedSession() { shared_.reset(); }

void TintwellTest::sharedSessionFailed(const std::string& why)
{
    sharedError_ = why;
    // With no shared desktop left, desktop() throws the stored reason in each test that has no
    // session of its own.
    shared_.reset();
}

XSession* TintwellTest::sharedSession() { return shared_ ? &shared_->session : nullptr; }

void TintwellTest::startSession(const std::string& stem, const XSession::Options& options)
{
    own_ = std::make_unique<Desktop>(stem, options);
}

TintwellTest::Desktop& TintwellTest::desktop() const
{
    if (own_)
        return *own_;
    if (shared_)
        return *shared_;
    throw std::runtime_error("the X session did not start: " + sharedError_);
}

void TintwellTest::startTintwell(App::Options options)
{
    try {
        Desktop& d = desktop();
        // The count lives in the desktop, so tests sharing it write tintwell-1.log, tintwell-2.log
        // and so on.
        if (options.log.empty())
            options.log = d.dir.path() / ("tintwell-" + std::to_string(++d.started) + ".log");
        if (options.scratch.empty())
            options.scratch = d.dir.path();
        if (options.lsanSuppressions.empty())
            options.lsanSuppressions = lsanSuppressions_;
        app_ = std::make_unique<App>(d.x, options);
    } catch (const std::exception& e) {
        FAIL() << e.what();
    }
}

void TintwellTest::TearDown()
{
    if (!own_ && !shared_) // the session never started: the test failed with the reason
        return;
    Desktop& d = desktop();
    endTintwellTest(app_ ? &app_->program() : nullptr, d.dir,
                    [&](const std::filesystem::path& file) { d.x.run({"import", "-window", "root", file.string()}); });
    // The program goes before the desktop it runs on.
    app_.reset();
    own_.reset();
}

XSession& TintwellTest::session() const { return desktop().session; }
const XTools& TintwellTest::x() const { return desktop().x; }
const std::filesystem::path& TintwellTest::dir() const { return desktop().dir.path(); }

} // namespace tintwell::testsupport
