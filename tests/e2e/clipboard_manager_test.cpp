// A copied tag outlives Tintwell where a clipboard manager runs: Qt hands the
// clipboard over to it (the X11 SAVE_TARGETS protocol) when the program ends.

#include "process.h"
#include "selection_owner.h"
#include "x_session.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace tintwell::e2e {
namespace {

using namespace std::chrono_literals;

const std::string startTag =
    R"(<body bgcolor="#800000" text="#008080" link="#00FFFF" vlink="#FFFF00" alink="#FF00FF">)";

class ClipboardManager : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tintwell-clipman-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        session_ = std::make_unique<XSession>(dir_);
    }
    void TearDown() override
    {
        session_.reset();
        std::filesystem::remove_all(dir_);
    }

    std::filesystem::path dir_;
    std::unique_ptr<XSession> session_;
};

TEST_F(ClipboardManager, KeepsTheCopiedTagAfterTintwellHasEnded)
{
    const XSession& x = *session_;
    Process manager({"xfce4-clipman"}, {x.environment(), (dir_ / "clipman.log").string()});
    ASSERT_TRUE(eventually([&] { return selectionOwned(x.display(), "CLIPBOARD_MANAGER"); }, 20s))
        << "xfce4-clipman did not take the CLIPBOARD_MANAGER selection";

    Environment env = x.environment();
    env.emplace_back("QT_QPA_PLATFORM", "xcb");
    env.emplace_back("LSAN_OPTIONS", "suppressions=" TINTWELL_LSAN_SUPPRESSIONS);
    Process app({TINTWELL_EXECUTABLE}, {env, (dir_ / "tintwell.log").string()});
    std::string window;
    ASSERT_TRUE(eventually(
        [&] {
            const auto found = lines(x.run({"xdotool", "search", "--onlyvisible", "--pid",
                                            std::to_string(app.pid()), "--name", "^Tintwell$"})
                                         .out);
            if (!found.empty())
                window = found.front();
            return !window.empty() && x.activeWindow() == window;
        },
        30s))
        << "no active Tintwell window";

    x.must({"xdotool", "key", "ctrl+c"});
    ASSERT_TRUE(eventually([&] { return x.selection("clipboard") == startTag; })) << "Ctrl+C copied nothing";
    x.must({"xdotool", "key", "alt+f"});
    ASSERT_TRUE(eventually([&] { return x.visibleWindows(app.pid()).size() > 1; })) << "no File menu";
    x.must({"xdotool", "key", "e"});
    const std::optional<int> status = app.waitForExit(30s);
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
