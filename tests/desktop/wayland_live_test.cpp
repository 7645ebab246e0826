// Page > Copy Page Address as a native Wayland client of headless sway: the
// menu opened with its keys from a virtual keyboard, the address read from
// the Wayland clipboard with wl-paste, and the page fetched from it.

#include "support/process.h"
#include "sway_test.h"

#include <gtest/gtest.h>

#include <regex>

namespace tintwell::desktop {
namespace {

using namespace std::chrono_literals;
using namespace testsupport;

class WaylandLive : public SwayTest {};

TEST_F(WaylandLive, CopyPageAddressPutsAServedAddressOnTheClipboard)
{
    startSway("tintwell-wayland-live", 1);
    startTintwell();
    std::optional<Sway::Window> window;
    ASSERT_TRUE(eventually([&] { return ((window = sway_->window(app_->pid())) && window->focused) || !app_->running(); },
                           30s))
        << "Tintwell's window did not get the focus";
    ASSERT_TRUE(app_->running());
    // As in the Ctrl+C test: the seat has wtype's keyboard only while wtype
    // runs, and Qt binds it a while later, so wtype waits longer on each try.
    const std::regex address(R"(http://127\.0\.0\.1:[0-9]+/[0-9a-f]{32,}/sample\.html)");
    std::optional<std::string> copied;
    auto isAddress = [&] { return (copied = clipboard()) && std::regex_match(*copied, address); };
    for (int wait = 200; wait <= 6400 && !isAddress(); wait *= 2) {
        // Alt+P opens the Page menu, A its Copy Page Address.
        sway_->must({"wtype", "-s", std::to_string(wait), "-M", "alt", "p", "-m", "alt", "-s", "300", "a"});
        eventually(isAddress, 1s);
        if (!isAddress())
            sway_->run({"wtype", "-k", "Escape"}); // a menu left open by a key that came too soon
    }
    ASSERT_TRUE(isAddress()) << "the clipboard holds " << copied.value_or("nothing");

    // The page the address names, fetched from loopback as a browser would.
    const CommandResult fetched = runCommand(
        {TINTWELL_PYTHON, "-c",
         "import sys, urllib.request\n"
         "with urllib.request.urlopen(sys.argv[1], timeout=20) as answer:\n"
         "    print(answer.status, 'Tintwell sample page' in answer.read().decode())",
         *copied},
        {}, 30s);
    EXPECT_EQ(fetched.out, "200 True\n") << fetched.err;
}

} // namespace
} // namespace tintwell::desktop
