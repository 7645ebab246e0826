// The real program as a native Wayland client of a real compositor: sway,
// headless, with the key press coming from a virtual keyboard (wtype) the way
// an on-screen keyboard sends one, and the clipboard read with wl-paste.

#include "support/layout.h"
#include "support/process.h"
#include "sway_test.h"

#include <gtest/gtest.h>

namespace tintwell::desktop {
namespace {

using namespace std::chrono_literals;
using namespace testsupport;
using namespace testsupport::layout;

class Wayland : public SwayTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        startSway("tintwell-wayland", GetParam());
        startTintwell();
        eventually(
            [&] {
                window_ = sway_->window(app_->pid());
                return (window_ && window_->visible) || !app_->running();
            },
            30s);
        ASSERT_TRUE(window_ && window_->visible) << "sway shows no window of Tintwell";
    }

    std::optional<Sway::Window> window_;
};

TEST_P(Wayland, NativeWindowMapsAndCtrlCReachesTheWaylandClipboard)
{
    // Drawn at the output's scale: the start-up preview, edge to edge, in
    // device pixels. Read together with the window's place, which sway may
    // still change after mapping it (adding its title bar, for one).
    const int scale = GetParam();
    Rect expected, preview;
    eventually([&] {
        if (!(window_ = sway_->window(app_->pid())))
            return false;
        const int left = window_->content.x;
        const int top = window_->content.y + window_->content.height - clientHeight;
        expected = {(left + previewColour.x) * scale, (top + previewColour.y) * scale, previewColour.width * scale,
                    previewColour.height * scale};
        preview = runThrough(sway_->screenshot(), expected.x + expected.width / 2, expected.y + expected.height / 2,
                             {128, 0, 0});
        return preview == expected;
    });
    ASSERT_TRUE(window_) << "Tintwell's window is gone";
    EXPECT_EQ(preview, expected) << "the preview in 128,0,0";
    // The compositor places the window; its size is the layout's, in logical pixels.
    EXPECT_EQ(window_->shell, "xdg_shell") << "not a native Wayland window";
    EXPECT_EQ(window_->title, "Tintwell");
    EXPECT_EQ(window_->content.width, clientWidth);
    EXPECT_EQ(window_->content.height, clientHeight + menuBarHeight);

    ASSERT_EQ(clipboard(), std::nullopt) << "a new compositor's clipboard holds something";
    ASSERT_TRUE(eventually([&] { return (window_ = sway_->window(app_->pid())) && window_->focused; }))
        << "Tintwell did not get the focus";
    // The seat gains wtype's keyboard only while wtype runs, and Qt binds it
    // some time after that; a Ctrl+C sent before then reaches no one. So
    // wtype waits before pressing, longer on each try.
    std::optional<std::string> copied;
    for (int wait = 200; wait <= 6400 && copied != startTag; wait *= 2) {
        sway_->must({"wtype", "-s", std::to_string(wait), "-M", "ctrl", "c", "-m", "ctrl"});
        eventually([&] { return (copied = clipboard()) == startTag; }, 1s);
    }
    EXPECT_EQ(copied.value_or("(nothing on the clipboard)"), startTag);
}

std::string nameOf(const testing::TestParamInfo<int>& scale) { return "Scale" + std::to_string(scale.param); }

INSTANTIATE_TEST_SUITE_P(OutputScale, Wayland, ::testing::Values(1, 2), nameOf);

} // namespace
} // namespace tintwell::desktop
