// A copied tag outlives Tintwell where a clipboard manager runs: Qt hands the
// clipboard over to it (the X11 SAVE_TARGETS protocol) when the program ends.

#include "selection_owner.h"
#include "support/tintwell_test.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace tintwell::e2e {
namespace {

using namespace std::chrono_literals;
using namespace testsupport;

class ClipboardManager : public TintwellTest {
protected:
    void SetUp() override { startSession("tintwell-clipman"); }
};

TEST_F(ClipboardManager, KeepsTheCopiedTagAfterTintwellHasEnded)
{
    Process manager({"xfce4-clipman"}, {x().environment(), (dir() / "clipman.log").string()});
    ASSERT_TRUE(eventually([&] { return selectionOwned(session().display(), "CLIPBOARD_MANAGER"); }, 20s))
        << "xfce4-clipman did not take the CLIPBOARD_MANAGER selection";

    ASSERT_NO_FATAL_FAILURE(startTintwell());
    x().keys({"ctrl+c"});
    ASSERT_TRUE(eventually([&] { return x().selection("clipboard") == startTag; })) << "Ctrl+C copied nothing";
    x().keys({"alt+f"});
    ASSERT_TRUE(eventually([&] { return x().visibleWindows(app().pid()).size() > 1; })) << "no File menu";
    x().keys({"e"});
    const std::optional<int> status = app().program().waitForExit(30s);
    ASSERT_TRUE(status) << "Tintwell did not end";
    EXPECT_EQ(*status, 0);

    // Tintwell is gone; whoever answers now is the manager.
    std::optional<std::string> text;
    EXPECT_TRUE(eventually([&] { return (text = x().selection("clipboard")) == startTag; }))
        << "the clipboard holds " << text.value_or("nothing") << " after Tintwell ended";
    EXPECT_TRUE(manager.running());
}

} // namespace
} // namespace tintwell::e2e
