// Page > Show in Browser the whole way a user's key goes: Ctrl+B in the real
// program started with a page, Qt's xdg-open with no desktop named and the
// test's own $BROWSER, which fetches the address it is given and opens it in
// headless Chromium. The note is
// read as a screen reader meets it, through AT-SPI on the session's own bus.

#include "support/tintwell_test.h"

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

namespace tintwell::e2e {
namespace {

using namespace std::chrono_literals;
using namespace testsupport;

// The browser xdg-open starts: records the address, fetches it from
// loopback (where alone it may go), opens it in Chromium and records what
// came back.
constexpr const char* browserScript = R"py(#!/usr/bin/python3
import os, re, sys, tempfile, time, urllib.request
url = sys.argv[1]
with open(sys.argv[0] + ".url", "w") as f:
    f.write(url)
status, script, followed = "refused", "no", "no"
if re.fullmatch(r"http://127\.0\.0\.1:[0-9]+/.*", url):
    with urllib.request.urlopen(url, timeout=20) as answer:
        status = str(answer.status)
        body = answer.read().decode("utf-8", "replace")
        token = url.split("/")[3]
        script = "yes" if '<script src="/' + token + '/.tintwell/live.js"></script>' in body else "no"
    # Then in headless Chromium, kept to loopback: once its live script has
    # the state, the page's root carries the colours as custom properties.
    sys.path.insert(0, "@BROWSER_HELPERS@")
    from compare_pages import DevTools, devtools_address, start_chromium
    from probing import LOOPBACK_ONLY
    with tempfile.TemporaryDirectory() as profile:
        chromium = start_chromium(profile, LOOPBACK_ONLY)
        try:
            tools = DevTools(devtools_address(chromium, profile))
            tools.call("Page.enable")
            tools.call("Page.setLifecycleEventsEnabled", enabled=True)
            tools.navigate(url)
            deadline = time.monotonic() + 20
            while time.monotonic() < deadline and followed == "no":
                value = tools.call("Runtime.evaluate", returnByValue=True, expression=
                    "getComputedStyle(document.documentElement).getPropertyValue('--tintwell-bg').trim()")
                followed = "yes" if value["result"].get("value") == "#FAFAFA" else "no"
                time.sleep(0.1)
        finally:
            os.killpg(chromium.pid, 15)
            chromium.wait(30)
with open(sys.argv[0] + ".fetched", "w") as f:
    f.write(status + " " + script + " " + followed)
)py";

std::string contentsOf(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The addresses that process `pid` listens on for TCP, as ss shows them.
std::set<std::string> listening(const XTools& x, pid_t pid)
{
    const std::string table = x.must({"ss", "-Hltnp"});
    std::set<std::string> addresses;
    const std::string owner = "pid=" + std::to_string(pid) + ",";
    for (const std::string& line : lines(table)) {
        if (line.find(owner) == std::string::npos)
            continue;
        std::istringstream fields(line);
        std::string state, receiving, sending, local;
        fields >> state >> receiving >> sending >> local;
        addresses.insert(local);
    }
    return addresses;
}

class ShowInBrowser : public TintwellTest {
protected:
    static void SetUpTestSuite()
    {
        shareSession("tintwell-show");
        XSession* session = sharedSession();
        if (!session)
            return;
        try {
            // Accessibility on, as a screen reader turns it on, before the program starts.
            for (const char* property : {"IsEnabled", "ScreenReaderEnabled"})
                mustRun({"dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                         "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status",
                         std::string("string:") + property, "variant:boolean:true"},
                        session->environment());
            const std::string reply = mustRun({"dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                                               "/org/a11y/bus", "org.a11y.Bus.GetAddress"},
                                              session->environment());
            const std::size_t open = reply.find('"');
            const std::size_t close = reply.rfind('"');
            if (open == std::string::npos || close == open)
                throw std::runtime_error("no accessibility bus: " + reply);
            a11yBus_ = reply.substr(open + 1, close - open - 1);
        } catch (const std::exception& e) {
            sharedSessionFailed(e.what());
        }
    }
    static void TearDownTestSuite() { endSharedSession(); }

    // The notes the window shows now, as AT-SPI names them.
    std::string notes() const
    {
        Environment env = session().environment();
        env.emplace_back("AT_SPI_BUS_ADDRESS", a11yBus_);
        return runCommand({TINTWELL_PYTHON, TINTWELL_NOTES_SHOWN, std::to_string(app().pid())}, env, 20s).out;
    }

    static std::string a11yBus_;
};

std::string ShowInBrowser::a11yBus_;

TEST_F(ShowInBrowser, CtrlBOpensTheServedPageInTheUsersBrowser)
{
    if (accessibilityLauncher().empty())
        GTEST_SKIP() << "at-spi2-core's bus launcher is not installed";
    const std::filesystem::path site = dir() / "site";
    std::filesystem::create_directories(site);
    std::ofstream(site / "page.html") << R"(<!DOCTYPE html><html><head><title>Page</title></head>)"
                                         R"(<body bgcolor="#FAFAFA" text="#222222"><p>Text</p></body></html>)";
    const std::filesystem::path browser = dir() / "browser.py";
    // The Chromium helpers of tests/browser, beside this test's own helper.
    std::string script = browserScript;
    const std::string helpers =
        (std::filesystem::path(TINTWELL_NOTES_SHOWN).parent_path().parent_path() / "browser").string();
    script.replace(script.find("@BROWSER_HELPERS@"), std::string_view("@BROWSER_HELPERS@").size(), helpers);
    std::ofstream(browser) << script;
    std::filesystem::permissions(browser, std::filesystem::perms::owner_all);
    // No desktop named, and no desktop file that xdg-open would prefer to $BROWSER.
    std::filesystem::create_directories(dir() / "no-data");
    std::filesystem::create_directories(dir() / "no-config");
    App::Options options;
    options.arguments = {(site / "page.html").string()};
    options.env = {{"BROWSER", browser.string()},
                   {"XDG_DATA_DIRS", (dir() / "no-data").string()},
                   {"XDG_CONFIG_DIRS", (dir() / "no-config").string()}};
    ASSERT_NO_FATAL_FAILURE(startTintwell(options));
    EXPECT_EQ(listening(x(), app().pid()), std::set<std::string>{}) << "the server started before it was asked for";

    x().keys({"ctrl+b"});
    ASSERT_TRUE(eventually([&] { return std::filesystem::exists(dir() / "browser.py.fetched"); }, 60s))
        << "the browser was never started; it got: " << contentsOf(dir() / "browser.py.url");
    const std::string url = contentsOf(dir() / "browser.py.url");
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(url, parts, std::regex(R"(http://127\.0\.0\.1:([0-9]+)/([0-9a-f]{32,})/page\.html)")))
        << url;
    EXPECT_EQ(contentsOf(dir() / "browser.py.fetched"), "200 yes yes")
        << "status, live script, and the state applied in Chromium, of " << url;
    EXPECT_EQ(listening(x(), app().pid()), std::set<std::string>{"127.0.0.1:" + parts[1].str()});

    const std::string note = "Showing page.html in your browser: " + url;
    std::string shown;
    EXPECT_TRUE(eventually([&] { return (shown = notes()).find(note) != std::string::npos; }, 10s))
        << "the notes shown: " << shown;
}

} // namespace
} // namespace tintwell::e2e
