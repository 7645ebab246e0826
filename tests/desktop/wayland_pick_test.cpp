// Pick Color from Screen as a native Wayland client of headless sway: the
// program asks the desktop portal, here a stand-in started on the session's
// private bus, and the keys come from a virtual keyboard (wtype).

#include "support/process.h"
#include "support/text.h"
#include "sway_test.h"

#include <gtest/gtest.h>

#include <thread>

namespace tintwell::desktop {
namespace {

using namespace std::chrono_literals;
using namespace testsupport;

class WaylandPick : public SwayTest {
protected:
    void SetUp() override { startSway("tintwell-wayland-pick", 1); }

    void TearDown() override
    {
        endTintwell();
        if (portal_)
            portal_->end();
        if (HasFailure() && portal_)
            std::printf("--- the stand-in portal's output:\n%s---\n", portalLog().c_str());
        SwayTest::TearDown();
    }

    void startPortal(const std::vector<std::string>& answers)
    {
        std::vector<std::string> argv{TINTWELL_PYTHON, TINTWELL_STAND_IN_PORTAL};
        argv.insert(argv.end(), answers.begin(), answers.end());
        portal_ = std::make_unique<Process>(
            argv, Process::Options{sway_->clientEnvironment(), (dir_->path() / "portal.log").string()});
        ASSERT_TRUE(eventually([&] { return portalLog().find("ready") != std::string::npos; }))
            << "the stand-in portal did not start: " << portalLog();
    }
    std::string portalLog() const { return readAll(dir_->path() / "portal.log"); }
    std::size_t picksAsked() const
    {
        std::size_t n = 0;
        for (const std::string& line : lines(portalLog()))
            if (line.rfind("PickColor ", 0) == 0)
                ++n;
        return n;
    }

    void startFocusedTintwell()
    {
        startTintwell();
        std::optional<Sway::Window> window;
        ASSERT_TRUE(eventually(
            [&] {
                window = sway_->window(app_->pid());
                return (window && window->focused) || !app_->running();
            },
            30s) && window && window->focused)
            << "sway shows no focused window of Tintwell";
    }

    // Each wtype brings a new virtual keyboard, which Qt binds some time after
    // it appears; keys sent before then reach no one. So wtype waits before it
    // types, and the first Ctrl+C is repeated, waiting longer each time, until
    // it copies; later keys wait as long as that one did.
    ::testing::AssertionResult keyboardReaches(const std::string& tag)
    {
        for (wait_ = 200; wait_ <= 6400; wait_ *= 2) {
            type({"-M", "ctrl", "c", "-m", "ctrl"});
            if (eventually([&] { return clipboard() == tag; }, 1s))
                return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "Ctrl+C copied " << clipboard().value_or("nothing");
    }

    void type(std::vector<std::string> keys)
    {
        keys.insert(keys.begin(), {"wtype", "-s", std::to_string(wait_)});
        sway_->must(keys);
    }

    std::string copiedTag()
    {
        sway_->must({"wl-copy", "--clear"});
        type({"-M", "ctrl", "c", "-m", "ctrl"});
        std::optional<std::string> copied;
        eventually([&] { return (copied = clipboard()).has_value(); }, 5s);
        return copied.value_or("(nothing on the clipboard)");
    }

    void pressCtrlShiftP() { type({"-M", "ctrl", "-M", "shift", "p", "-m", "shift", "-m", "ctrl"}); }

    std::unique_ptr<Process> portal_;
    int wait_ = 200; // ms
};

const std::string pickedTag =
    R"(<body bgcolor="#336699" text="#008080" link="#00FFFF" vlink="#FFFF00" alink="#FF00FF">)";

TEST_F(WaylandPick, ThePortalsColourGoesOntoTheBarsAndACancelChangesNothing)
{
    startPortal({"colour:0.2,0.4,0.6", "cancel", "colour:nan,1,1"});
    ASSERT_NO_FATAL_FAILURE(startFocusedTintwell());
    ASSERT_TRUE(keyboardReaches(startTag));

    pressCtrlShiftP();
    ASSERT_TRUE(eventually([&] { return picksAsked() == 1; })) << "Tintwell did not ask the portal";
    std::string tag;
    EXPECT_TRUE(eventually([&] { return (tag = copiedTag()) == pickedTag; })) << tag;

    for (std::size_t asked : {2u, 3u}) { // a cancel, then a malformed colour
        pressCtrlShiftP();
        ASSERT_TRUE(eventually([&] { return picksAsked() == asked; })) << "Tintwell did not ask the portal again";
        std::this_thread::sleep_for(500ms); // the answer comes 100 ms after the question
        EXPECT_EQ(copiedTag(), pickedTag);
    }
}

// Where no portal answers, the entry is disabled after the first try: a portal
// that comes up afterwards is not asked. (The Edit menu's first showing asks
// as well; wtype's Alt+E opens no menu under headless sway, so the shortcut
// asks here.)
TEST_F(WaylandPick, WithoutAPortalTheEntryIsDisabled)
{
    ASSERT_NO_FATAL_FAILURE(startFocusedTintwell());
    ASSERT_TRUE(keyboardReaches(startTag));
    pressCtrlShiftP();
    std::this_thread::sleep_for(1s); // the bus answers at once that no one owns the portal's name

    startPortal({"colour:0.2,0.4,0.6"});
    pressCtrlShiftP();
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(picksAsked(), 0u);
    EXPECT_EQ(copiedTag(), startTag);
}

} // namespace
} // namespace tintwell::desktop
