// The real program on the common desktops, in two tables. Under each window
// manager they bring (openbox, xfwm4, metacity): what a window manager has a
// hand in, the focus, the About window, closing, the clipboard, and
// full-screen and maximise requests on the fixed window. With each of a
// desktop's settings as the desktop sets them (a platform theme with a dark
// palette, an input method running, a German locale, the desktop's name):
// the layout, the sample's colours and the tag stay exact, keys reach the
// bars and Ctrl+C copies. Every row starts a session of its own.

#include "support/tintwell_test.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <tuple>

namespace tintwell::testsupport {
void PrintTo(WindowManager manager, std::ostream* out) { *out << nameOf(manager); }
} // namespace tintwell::testsupport

namespace tintwell::e2e {
namespace {

using namespace std::chrono_literals;
using namespace testsupport;
using namespace testsupport::layout;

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
        EXPECT_TRUE(eventually([&] { return x().focusWindow() == app().window(); }))
            << "X has the focus on " << x().focusWindow() << ", not on the main window";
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

// --- A desktop's settings ----------------------------------------------------

// A settings file the desktop keeps in the user's configuration folder.
struct SettingsFile {
    const char* path; // below XDG_CONFIG_HOME
    const char* text;
};

struct DesktopCase {
    const char* name;
    Environment env;
    std::vector<SettingsFile> files;
    bool inputMethod; // ibus-daemon running on the session
};
void PrintTo(const DesktopCase& c, std::ostream* out) { *out << c.name; }

// qt6ct as its own dialog saves it: Fusion, its darker colour scheme, a larger font.
constexpr const char* qt6ctDark = R"([Appearance]
color_scheme_path=/usr/share/qt6ct/colors/darker.conf
custom_palette=true
style=Fusion

[Fonts]
fixed="DejaVu Sans Mono,12,-1,5,400,0,0,0,0,0,0,0,0,0,0,1"
general="DejaVu Sans,12,-1,5,400,0,0,0,0,0,0,0,0,0,0,1"
)";

// Plasma's Breeze Dark colours and its larger font, as kdeglobals holds them.
constexpr const char* kdeglobalsDark = R"([General]
ColorScheme=BreezeDark
font=DejaVu Sans,12,-1,5,50,0,0,0,0,0
menuFont=DejaVu Sans,12,-1,5,50,0,0,0,0,0

[Colors:Window]
BackgroundNormal=49,54,59
ForegroundNormal=239,240,241

[Colors:View]
BackgroundNormal=35,38,41
ForegroundNormal=239,240,241

[Colors:Selection]
BackgroundNormal=61,174,233
ForegroundNormal=239,240,241
)";

const DesktopCase desktopCases[] = {
    {"Qt6ctDarkPalette", {{"QT_QPA_PLATFORMTHEME", "qt6ct"}}, {{"qt6ct/qt6ct.conf", qt6ctDark}}, false},
    {"GnomeWithDarkGtkTheme",
     {{"XDG_CURRENT_DESKTOP", "GNOME"}, {"XDG_SESSION_DESKTOP", "gnome"}, {"DESKTOP_SESSION", "gnome"},
      {"GTK_THEME", "Adwaita:dark"}},
     {},
     false},
    {"KdeWithBreezeDark",
     {{"XDG_CURRENT_DESKTOP", "KDE"}, {"KDE_FULL_SESSION", "true"}, {"KDE_SESSION_VERSION", "5"},
      {"DESKTOP_SESSION", "plasma"}},
     {{"kdeglobals", kdeglobalsDark}},
     false},
    {"Xfce", {{"XDG_CURRENT_DESKTOP", "XFCE"}, {"DESKTOP_SESSION", "xfce"}}, {}, false},
    {"IBusInputMethod", {{"QT_IM_MODULE", "ibus"}, {"XMODIFIERS", "@im=ibus"}}, {}, true},
    {"GermanLocale", {{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "de_DE:de"}}, {}, false},
};

class WithDesktopSettings : public TintwellTest, public ::testing::WithParamInterface<DesktopCase> {
protected:
    void SetUp() override
    {
        const DesktopCase& c = GetParam();
        ASSERT_NO_THROW(startSession("tintwell-desktop"));
        for (const SettingsFile& file : c.files) {
            const std::filesystem::path path = dir() / "config" / file.path;
            std::filesystem::create_directories(path.parent_path());
            std::ofstream(path) << file.text;
        }
        if (c.inputMethod) {
            ASSERT_NO_FATAL_FAILURE(startInputMethod(c.env));
        }
        App::Options options;
        options.env = c.env;
        ASSERT_NO_FATAL_FAILURE(startTintwell(options));
    }

    // ibus as a desktop starts it, once it has written where its bus is.
    void startInputMethod(const Environment& env)
    {
        Environment all = x().environment();
        all.insert(all.end(), env.begin(), env.end());
        inputMethod_ = std::make_unique<Process>(
            std::vector<std::string>{"ibus-daemon", "--panel=disable", "--xim", "--replace"},
            Process::Options{all, (dir() / "ibus.log").string()});
        const std::filesystem::path addresses = dir() / "config" / "ibus" / "bus";
        ASSERT_TRUE(eventually(
            [&] { return std::filesystem::exists(addresses) && !std::filesystem::is_empty(addresses); }, 30s))
            << "ibus-daemon wrote no address; its log:\n"
            << readAll(dir() / "ibus.log");
        ASSERT_TRUE(eventually([&] { return runCommand({"ibus", "address"}, all).exitCode == 0; }, 30s))
            << "ibus does not answer";
    }

    void TearDown() override
    {
        TintwellTest::TearDown();
        inputMethod_.reset();
    }

    std::unique_ptr<Process> inputMethod_;
};

TEST_P(WithDesktopSettings, TheLayoutColoursTagAndKeysStayExact)
{
    const WindowGeometry g = app().startGeometry();
    EXPECT_EQ(g.width, clientWidth);
    EXPECT_EQ(app().at({0, 0}).x, clientLeft);
    EXPECT_EQ(app().at({0, 0}).y, clientTop);

    // The window can be shown and active before Qt has painted it: all black.
    Image shot;
    eventually([&] { return (shot = x().screenshot()).at(at(preview)) != Rgb{0, 0, 0}; });
    EXPECT_EQ(shot.at(at(preview)), (Rgb{128, 0, 0}));
    EXPECT_EQ(shot.at(at(swatch(13))), (Rgb{255, 0, 0}));
    EXPECT_EQ(shot.at(at(sampleBackground)), (Rgb{128, 0, 0}));
    // Each line of the sample in its exact colour.
    const Image sample = shot.crop({at({sampleRect.x, sampleRect.y}).x, at({sampleRect.x, sampleRect.y}).y,
                                    sampleRect.width, sampleRect.height});
    for (const Rgb line : {Rgb{0, 128, 128}, Rgb{0, 255, 255}, Rgb{255, 255, 0}, Rgb{255, 0, 255}}) {
        int pixels = 0;
        for (int y = 0; y < sample.height; ++y)
            for (int px = 0; px < sample.width; ++px)
                pixels += sample.at(px, y) == line;
        EXPECT_GT(pixels, 20) << "no sample line in " << line;
    }

    EXPECT_EQ(app().copy(), startTag);
    x().keys({"Right"}); // the red bar has the focus
    EXPECT_EQ(app().copy(), tagWithRed(0x81)) << "the keys do not reach the bars";
}

INSTANTIATE_TEST_SUITE_P(Desktops, WithDesktopSettings, ::testing::ValuesIn(desktopCases),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace tintwell::e2e
