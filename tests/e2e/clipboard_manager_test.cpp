// A copied tag outlives Tintwell where a clipboard manager runs: Qt hands the
// clipboard over to it (the X11 SAVE_TARGETS protocol) when the program ends.

#include "selection_owner.h"
#include "support/process.h"
#include "support/program.h"
#include "support/temp_dir.h"
#include "support/x_session.h"
#include "support/x_tools.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace tintwell::e2e {
namespace {

using namespace std::chrono_literals;
using namespace testsupport;

class ClipboardManager : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = std::make_unique<TempDir>("tintwell-clipman");
        session_ = std::make_unique<XSession>(dir_->path());
    }
    void TearDown() override
    {
        session_.reset();
        dir_.reset();
    }

    std::unique_ptr<TempDir> dir_;
    std::unique_ptr<XSession> session_;
};

TEST_F(ClipboardManager, KeepsTheCopiedTagAfterTintwellHasEnded)
{
    const XTools x(session_->environment());
    const std::filesystem::path& dir = dir_->path();
    Process manager({"xfce4-clipman"}, {x.environment(), (dir / "clipman.log").string()});
    ASSERT_TRUE(eventually([&] { return selectionOwned(session_->display(), "CLIPBOARD_MANAGER"); }, 20s))
        << "xfce4-clipman did not take the CLIPBOARD_MANAGER selection";

    const std::unique_ptr<Process> app =
        startTintwell(x.environment(), "xcb", TINTWELL_LSAN_SUPPRESSIONS, dir / "tintwell.log");
    const std::string window = waitForMainWindow(x, *app, 30s);
    ASSERT_FALSE(window.empty()) << "no Tintwell window";
    ASSERT_TRUE(eventually([&] { return x.activeWindow() == window; })) << "no active Tintwell window";

    x.keys({"ctrl+c"});
    ASSERT_TRUE(eventually([&] { return x.selection("clipboard") == startTag; })) << "Ctrl+C copied nothing";
    x.keys({"alt+f"});
    ASSERT_TRUE(eventually([&] { return x.visibleWindows(app->pid()).size() > 1; })) << "no File menu";
    x.keys({"e"});
    const std::optional<int> status = app->waitForExit(30s);
    ASSERT_TRUE(status) << "Tintwell did not end";
    EXPECT_EQ(*status, 0);

    // Tintwell is gone; whoever answers now is the manager.
    std::optional<std::string> text;
    EXPECT_TRUE(eventually([&] { return (text = x.selection("clipboard")) == startTag; }))
        << "the clipboard holds " << text.value_or("nothing") << " after Tintwell ended";
    EXPECT_TRUE(manager.running());
}

} // namespace
} // namespace tintwell::e2e
