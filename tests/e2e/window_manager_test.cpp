// The real program under each window manager the common desktops bring:
// openbox, xfwm4 (Xfce's) and metacity. Every row starts a session of its
// own with that manager, and Tintwell in it; what it checks is what a window
// manager has a hand in: the focus, the About window, closing, the
// clipboard, and full-screen and maximise requests on the fixed window.

#include "support/tintwell_test.h"

#include <cstdio>
#include <string>
#include <tuple>

namespace tintwell::testsupport {
void PrintTo(WindowManager manager, std::ostream* out) { *out << nameOf(manager); }
} // namespace tintwell::testsupport

namespace tintwell::e2e {
namespace {

using namespace std::chrono_literals;
using namespace testsupport;

enum class Act { StartUp, AboutThreeTimes, CloseByTheManager, AltF4, FileExit, FullScreen, Maximise };

struct ActCase {
    const char* name;
    Act act;
};

const ActCase acts[] = {
    {"StartUp", Act::StartUp},
    {"AboutThreeTimes", Act::AboutThreeTimes},
    {"CloseByTheManager", Act::CloseByTheManager},
    {"AltF4", Act::AltF4},
    {"FileExit", Act::FileExit},
    {"FullScreen", Act::FullScreen},
    {"Maximise", Act::Maximise},
};

void PrintTo(const ActCase& c, std::ostream* out) { *out << c.name; }

const WindowManager managers[] = {WindowManager::Openbox, WindowManager::Xfwm4, WindowManager::Metacity};

// The start-up tag with the background's red at `red`.
std::string tagWithRed(int red)
{
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", red);
    std::string tag = startTag;
    return tag.replace(tag.find("#80") + 1, 2, hex);
}

class UnderWindowManager : public TintwellTest,
                           public ::testing::WithParamInterface<std::tuple<WindowManager, ActCase>> {
protected:
    void SetUp() override
    {
        ASSERT_NO_THROW(startSession(std::string("tintwell-") + nameOf(manager()),
                                     XSession::Options{.screen = "1280x1024x24", .manager = manager()}));
        ASSERT_NO_FATAL_FAILURE(startTintwell());
    }

    WindowManager manager() const { return std::get<0>(GetParam()); }

    // What the window manager and X say has the focus, and where the keys go:
    // Right on the red bar, which has the focus, then Ctrl+C.
    void expectTheKeysReachTheMainWindow(int redAfterRight) const
    {
        EXPECT_TRUE(eventually([&] { return x().activeWindow() == app().window(); }))
            << "the active window is " << x().activeWindow() << ", not the main window " << app().window();
        EXPECT_EQ(x().focusWindow(), app().window()) << "X has the focus elsewhere";
        x().keys({"Right"});
        EXPECT_EQ(app().copy(), tagWithRed(redAfterRight)) << "the keys do not reach the main window";
    }

    void expectAnEndWithStatusZero()
    {
        const std::optional<int> status = app().program().waitForExit(30s);
        ASSERT_TRUE(status) << "Tintwell is still running";
        EXPECT_EQ(*status, 0);
        EXPECT_TRUE(eventually([&] { return app().process().groupGone(); }, 5s));
    }

    // Asks the window manager to put the main window in `states`, then waits
    // until it has taken the request up (it handles requests in turn, and the
    // "above" after them shows) and the window is back at its laid-out place
    // and size.
    void expectTheRequestToLeaveTheLayout(const std::string& states) const
    {
        const WindowGeometry before = app().startGeometry();
        x().must({"wmctrl", "-i", "-r", app().window(), "-b", "add," + states});
        x().must({"wmctrl", "-i", "-r", app().window(), "-b", "add,above"});
        auto state = [&] { return x().property(app().window(), "_NET_WM_STATE"); };
        ASSERT_TRUE(eventually([&] { return state().find("_NET_WM_STATE_ABOVE") != std::string::npos; }))
            << nameOf(manager()) << " took no request: " << state();
        WindowGeometry after;
        const bool laidOut = eventually([&] {
            after = x().geometry(app().window());
            const std::string now = state();
            return now.find("FULLSCREEN") == std::string::npos && now.find("MAXIMIZED") == std::string::npos &&
                   after.width == before.width && after.height == before.height;
        });
        EXPECT_TRUE(laidOut) << "the window is " << after.width << "x" << after.height << " at " << after.x << ","
                             << after.y << " with " << state();
        EXPECT_EQ(app().copy(), startTag);
    }
};

TEST_P(UnderWindowManager, DoesWhatTheUserAsks)
{
    switch (std::get<1>(GetParam()).act) {
    case Act::StartUp:
        expectTheKeysReachTheMainWindow(0x81);
        break;
    case Act::AboutThreeTimes:
        // xfwm4 lost the focus after it in two runs of three.
        for (int round = 1; round <= 3; ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            const std::optional<std::string> about = app().openAbout();
            ASSERT_TRUE(about) << "no About window";
            ASSERT_TRUE(app().closeAbout(*about)) << "Got It! did not close the About window";
            expectTheKeysReachTheMainWindow(0x80 + round);
        }
        break;
    case Act::CloseByTheManager: // WM_DELETE_WINDOW
        x().must({"wmctrl", "-i", "-c", app().window()});
        expectAnEndWithStatusZero();
        break;
    case Act::AltF4: // the manager's own binding
        x().keys({"alt+F4"});
        expectAnEndWithStatusZero();
        break;
    case Act::FileExit:
        x().keys({"alt+f"});
        ASSERT_TRUE(eventually([&] { return x().visibleWindows(app().pid()).size() > 1; }))
            << "the File menu did not open";
        x().keys({"e"});
        expectAnEndWithStatusZero();
        break;
    case Act::FullScreen:
        expectTheRequestToLeaveTheLayout("fullscreen");
        break;
    case Act::Maximise:
        expectTheRequestToLeaveTheLayout("maximized_vert,maximized_horz");
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Managers, UnderWindowManager,
                         ::testing::Combine(::testing::ValuesIn(managers), ::testing::ValuesIn(acts)),
                         [](const auto& row) {
                             return std::string(nameOf(std::get<0>(row.param))) + "_" +
                                    std::get<1>(row.param).name;
                         });

} // namespace
} // namespace tintwell::e2e
