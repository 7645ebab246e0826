/*
 * Gives each test its own compositor and directory, runs the program on them and takes everything
 * down in reverse. startSway has to come before startTintwell, which needs the compositor's
 * environment and the directory for its log.
 */
#include "sway_test.h"

#include "support/tintwell_test.h"

namespace tintwell::desktop {

void SwayTest::startSway(const std::string& stem, int outputScale)
{
    dir_ = std::make_unique<TempDir>(stem);
    sway_ = std::make_unique<Sway>(dir_->path(), outputScale);
}

void SwayTest::startTintwell()
{
    Environment env = sway_->clientEnvironment();
    // Full stacks, so that the suppressions find Qt's plugin in them
    // (the system's libraries keep no frame pointers to unwind by).
    env.emplace_back("ASAN_OPTIONS", "fast_unwind_on_malloc=0");
    app_ = std::make_unique<testsupport::Tintwell>(testsupport::Tintwell::Options{
        std::move(env), "wayland", TINTWELL_LSAN_WAYLAND_SUPPRESSIONS, dir_->path() / "tintwell.log"});
}

void SwayTest::endTintwell()
{
    // TearDown calls this again after a test that ended the program early, and the flag makes that
    // a no-op. Without a directory, startSway never got going and there is nothing to end.
    if (ended_ || !dir_)
        return;
    ended_ = true;
    testsupport::endTintwellTest(app_.get(), *dir_, [&](const std::filesystem::path& file) {
        if (sway_)
            sway_->run({"grim", file.string()});
    });
}

void SwayTest::TearDown()
{
    endTintwell();
    app_.reset();
    sway_.reset();
    dir_.reset();
}

std::optional<std::string> SwayTest::clipboard() const
{
    CommandResult r = sway_->run({"wl-paste", "--no-newline"});
    if (r.exitCode != 0)
        return std::nullopt;
    return std::move(r.out);
}

} // namespace tintwell::desktop
