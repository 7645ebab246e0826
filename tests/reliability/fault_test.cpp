// Ordinary faults of a desktop session under the real program: its X server
// going away, the signals of a logout or a terminal, no window manager or one
// that crashes and comes back, another client fighting over the clipboard, a
// small screen and a low or high resolution. Every test has an X server of
// its own.

#include "support/tintwell_test.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

namespace tintwell::reliability {
namespace {

using namespace std::chrono_literals;
using namespace testsupport;

constexpr Rgb lightRed{255, 0, 0};

std::string withBackground(const std::string& hexDigits)
{
    std::string tag = startTag;
    return tag.replace(tag.find("bgcolor=\"#") + 10, 6, hexDigits);
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A desktop and Tintwell on it; the X session comes from the test.
class Fault : public TintwellTest {
protected:
    void startSession(const XSession::Options& options = {}) { TintwellTest::startSession("tintwell-fault", options); }

    void startApp(bool waitUntilActive = true) { startTintwell({.waitUntilActive = waitUntilActive}); }

    Rgb pixel(Point absolute) const { return x().grab({absolute.x, absolute.y, 1, 1}).at(absolute); }

    bool previewShows(Rgb colour) const
    {
        return eventually([&] { return pixel(app_->at(layout::preview)) == colour; });
    }

    ::testing::AssertionResult aboutCentred(const std::string& about) const
    {
        const WindowGeometry g = x().geometry(about);
        const Point screen = x().screenSize();
        const double s = app_->scale();
        const int expectedX = static_cast<int>(std::floor(screen.x / 2.0 - g.width / 2.0));
        const int expectedY = static_cast<int>(std::floor(screen.y / 2.0 - g.height / 2.0));
        // Scaled, Qt places the window in its own pixels, which rounds to one of ours.
        const int slack = s == 1.0 ? 0 : 1;
        if (std::abs(g.width - std::lround(layout::aboutWidth * s)) > 1 ||
            std::abs(g.height - std::lround(layout::aboutHeight * s)) > 1 || std::abs(g.x - expectedX) > slack ||
            std::abs(g.y - expectedY) > slack)
            return ::testing::AssertionFailure()
                   << "the About window is " << g.width << "x" << g.height << "+" << g.x << "+" << g.y << " on a "
                   << screen.x << "x" << screen.y << " screen at scale " << s << "; centred it would be at "
                   << expectedX << "," << expectedY;
        return ::testing::AssertionSuccess();
    }

};

// --- The X server goes away -------------------------------------------------

struct ServerDeathCase {
    const char* name;
    int signal; // sent to Xvfb
    bool aboutOpen;
};
void PrintTo(const ServerDeathCase& c, std::ostream* out) { *out << c.name; }

class ServerGoesAway : public Fault, public ::testing::WithParamInterface<ServerDeathCase> {};

TEST_P(ServerGoesAway, EndsWithStatusOneAndNoCoreDump)
{
    const ServerDeathCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(startSession());
    ASSERT_NO_FATAL_FAILURE(startApp());
    if (c.aboutOpen) {
        ASSERT_TRUE(app_->openAbout()) << "no About window";
    }

    ASSERT_EQ(::kill(session().server().pid(), c.signal), 0);
    const auto killed = std::chrono::steady_clock::now();
    const std::optional<int> status = app_->program().waitForExit(10s);
    ASSERT_TRUE(status) << "Tintwell still runs 10 s after its X server went away";
    std::printf("%s: Tintwell exited with status %d %.2f s after the X server got signal %d\n", c.name, *status,
                secondsSince(killed), c.signal);
    // A status of 128 or more is a signal: SIGABRT or SIGSEGV would dump core.
    EXPECT_EQ(*status, 1);
    EXPECT_NE(app_->log().find("The X11 connection broke"), std::string::npos) << app_->log();
    EXPECT_TRUE(eventually([&] { return app_->process().groupGone(); }, 5s)) << "a process of Tintwell's group remains";
}

const ServerDeathCase serverDeathCases[] = {
    {"Killed", SIGKILL, false},
    {"Terminated", SIGTERM, false},
    {"KilledWithAboutOpen", SIGKILL, true},
};
INSTANTIATE_TEST_SUITE_P(XServer, ServerGoesAway, ::testing::ValuesIn(serverDeathCases),
                         [](const auto& row) { return std::string(row.param.name); });

// --- Signals: a logout (SIGHUP to the session's processes), kill, Ctrl+C -----

enum class Busy { Idle, AboutOpen, ContextMenuOpen, DraggingThumb };

struct SignalCase {
    const char* name;
    int signal;
    bool toGroup; // as a logout does, to every process of the group
    Busy busy;
};
void PrintTo(const SignalCase& c, std::ostream* out) { *out << c.name; }

class Signal : public Fault, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(Signal, EndsItWithStatusZeroAndLeavesNoProcess)
{
    const SignalCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(startSession());
    ASSERT_NO_FATAL_FAILURE(startApp());
    bool buttonDown = false;
    switch (c.busy) {
    case Busy::Idle:
        break;
    case Busy::AboutOpen: // a nested event loop
        ASSERT_TRUE(app_->openAbout()) << "no About window";
        break;
    case Busy::ContextMenuOpen: { // the tag field's menu, another nested loop
        const Point field = app_->at({100, 313});
        x().must({"xdotool", "mousemove", std::to_string(field.x), std::to_string(field.y), "click", "3"});
        ASSERT_TRUE(eventually([&] {
            for (const std::string& w : x().visibleWindows(app_->pid()))
                if (const std::optional<WindowGeometry> g = x().geometryIfShown(w); g && g->overrideRedirect)
                    return true;
            return false;
        })) << "no context menu";
        break;
    }
    case Busy::DraggingThumb: {
        const Point thumb = app_->at({152 + 27, 208}); // the green thumb, at 0
        x().must({"xdotool", "mousemove", std::to_string(thumb.x), std::to_string(thumb.y), "mousedown", "1",
                  "mousemove", std::to_string(thumb.x + 30), std::to_string(thumb.y)});
        buttonDown = true;
        ASSERT_TRUE(eventually([&] { return pixel(app_->at(layout::preview)).green > 0; }))
            << "the thumb did not move";
        break;
    }
    }

    const pid_t target = c.toGroup ? -app_->pid() : app_->pid();
    ASSERT_EQ(::kill(target, c.signal), 0);
    const auto sent = std::chrono::steady_clock::now();
    const std::optional<int> status = app_->program().waitForExit(10s);
    if (buttonDown)
        x().run({"xdotool", "mouseup", "1"});
    ASSERT_TRUE(status) << "Tintwell still runs 10 s after signal " << c.signal;
    std::printf("%s: Tintwell exited with status %d %.2f s after signal %d\n", c.name, *status, secondsSince(sent),
                c.signal);
    EXPECT_EQ(*status, 0);
    EXPECT_TRUE(eventually([&] { return app_->process().groupGone(); }, 5s)) << "a process of Tintwell's group remains";
    EXPECT_TRUE(x().visibleWindows(app_->pid()).empty()) << "a window of Tintwell is still shown";
}

const SignalCase signalCases[] = {
    {"TermIdle", SIGTERM, false, Busy::Idle},
    {"IntIdle", SIGINT, false, Busy::Idle},
    {"HupToTheGroupIdle", SIGHUP, true, Busy::Idle},
    {"TermWithAboutOpen", SIGTERM, false, Busy::AboutOpen},
    {"HupToTheGroupWithAboutOpen", SIGHUP, true, Busy::AboutOpen},
    {"IntInTheContextMenu", SIGINT, false, Busy::ContextMenuOpen},
    {"HupInTheContextMenu", SIGHUP, false, Busy::ContextMenuOpen},
    {"TermWhileDraggingAThumb", SIGTERM, false, Busy::DraggingThumb},
};
INSTANTIATE_TEST_SUITE_P(Signals, Signal, ::testing::ValuesIn(signalCases),
                         [](const auto& row) { return std::string(row.param.name); });

// --- No window manager ----------------------------------------------------------

TEST_F(Fault, WithoutAWindowManagerTheWindowWorksAndTheAboutWindowIsCentred)
{
    ASSERT_NO_FATAL_FAILURE(startSession({.windowManager = false}));
    ASSERT_NO_FATAL_FAILURE(startApp(false));
    // Nothing moves it: it is where the program put it.
    const WindowGeometry& g = app_->startGeometry();
    EXPECT_EQ(g.x, 57);
    EXPECT_EQ(g.y + g.height - layout::clientHeight, 70);
    EXPECT_EQ(g.width, layout::clientWidth);

    // No one hands out the focus; a click makes Qt take it.
    x().click(app_->at(layout::swatch(13)));
    ASSERT_TRUE(previewShows(lightRed)) << "the click on light red did not land";
    ASSERT_TRUE(eventually([&] { return x().focusWindow() == app_->window(); })) << "no focus after a click";
    EXPECT_EQ(app_->copy(), withBackground("FF0000"));

    const std::optional<std::string> about = app_->openAbout();
    ASSERT_TRUE(about) << "no About window";
    EXPECT_TRUE(aboutCentred(*about));
    ASSERT_TRUE(app_->closeAbout(*about)) << "the About window stays up after Got It!";
    EXPECT_EQ(app_->copy(), withBackground("FF0000")) << "the keyboard did not come back to the main window";

    x().keys({"alt+f"});
    ASSERT_TRUE(eventually([&] { return x().visibleWindows(app_->pid()).size() > 1; })) << "no File menu";
    x().keys({"e"});
    const std::optional<int> status = app_->program().waitForExit(10s);
    ASSERT_TRUE(status) << "File > Exit did not end Tintwell";
    EXPECT_EQ(*status, 0);
}

// --- The window manager crashes and comes back ------------------------------------

TEST_F(Fault, AWindowManagerCrashAndRestartLeaveTheWindowWorking)
{
    ASSERT_NO_FATAL_FAILURE(startSession());
    ASSERT_NO_FATAL_FAILURE(startApp());
    // The red bar's top edge shows its focus frame; the green bar's, below
    // it, shows what the edge is without one (right of both thumbs).
    auto redBarFramed = [&] { return pixel(app_->at({320, 176})) != pixel(app_->at({320, 200})); };
    ASSERT_TRUE(eventually(redBarFramed)) << "the red bar shows no focus frame";
    ASSERT_EQ(::kill(session().windowManager()->pid(), SIGKILL), 0);
    ASSERT_TRUE(session().windowManager()->waitForExit(10s)) << "openbox did not end";

    // Qt takes the window for inactive only a moment after the window manager
    // is gone, and a click before that does not activate it again (Qt's own
    // focus handling): wait until the red bar has lost its focus frame.
    app_->remeasure(); // the X server hands the window back to the screen
    ASSERT_TRUE(eventually([&] { return !redBarFramed(); })) << "the window stays active";
    x().click(app_->at(layout::swatch(13)));
    ASSERT_TRUE(previewShows(lightRed)) << "the click on light red did not land without a window manager";
    EXPECT_EQ(app_->copy(), withBackground("FF0000"));

    ASSERT_NO_THROW(session().startWindowManager());
    // openbox lists a window once it has taken it over.
    char listed[32];
    std::snprintf(listed, sizeof listed, "0x%lx", std::stoul(app_->window()));
    ASSERT_TRUE(eventually([&] {
        return x().run({"xprop", "-root", "_NET_CLIENT_LIST"}).out.find(listed) != std::string::npos;
    })) << "the new openbox did not take the window";
    x().must({"wmctrl", "-i", "-a", app_->window()});
    ASSERT_TRUE(eventually([&] { return x().activeWindow() == app_->window(); }))
        << "the new openbox could not activate the window";
    EXPECT_EQ(app_->copy(), withBackground("FF0000"));

    x().must({"wmctrl", "-i", "-c", app_->window()});
    const std::optional<int> status = app_->program().waitForExit(10s);
    ASSERT_TRUE(status) << "the new openbox could not close the window";
    EXPECT_EQ(*status, 0);
}

// --- A key right after a click under the About window -----------------------

// A click on the main window under the About window makes openbox hand the
// main window the focus (WM_TAKE_FOCUS); Tintwell takes it and passes it on
// to the About window through openbox. When Space on "Got It!" is read
// together with the hand-over, the About window is gone before openbox moves
// the focus, and X's focus stays on the main window. Stopping the two programs
// in turn gives that order every time.
TEST_F(Fault, SpaceRightAfterAClickUnderTheAboutWindowLeavesTheKeyboardWorking)
{
    ASSERT_NO_FATAL_FAILURE(startSession());
    ASSERT_NO_FATAL_FAILURE(startApp());
    const pid_t openbox = session().windowManager()->pid();
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_TRUE(app_->openAbout()) << "no About window";
        ASSERT_EQ(::kill(app_->pid(), SIGSTOP), 0);
        x().click(app_->at({212, 188})); // the red bar
        std::this_thread::sleep_for(300ms); // for openbox to send WM_TAKE_FOCUS
        x().keys({"space"});
        ASSERT_EQ(::kill(openbox, SIGSTOP), 0);
        ASSERT_EQ(::kill(app_->pid(), SIGCONT), 0);
        const bool closed = eventually([&] { return !app_->aboutWindow(); });
        ASSERT_EQ(::kill(openbox, SIGCONT), 0);
        ASSERT_TRUE(closed) << "Space on Got It! did not close the About window";
        ASSERT_EQ(app_->copy(), startTag) << "the keyboard no longer reaches the main window";
    }
}

// --- Menu clicks queued behind a drag out ------------------------------------

// Qt holds back the release that ends a drag until it has handled the input
// queued behind it. Here that input opens Help, and Right then opens File with
// Exit chosen, right where the drag ended. Stopping Tintwell while the input
// is sent has it read all of it in one go.
TEST_F(Fault, MenuClicksQueuedBehindADragOutChooseNoMenuEntry)
{
    ASSERT_NO_FATAL_FAILURE(startSession());
    ASSERT_NO_FATAL_FAILURE(startApp());
    const Point swatch = app_->at(layout::swatch(7));
    const Point onExit = app_->at({120, 34}); // the lower half of the File menu, once it is down
    const Point help = app_->at({138, -10});
    auto text = [](int v) { return std::to_string(v); };
    for (int round = 1; round <= 5; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_EQ(::kill(app_->pid(), SIGSTOP), 0);
        x().must({"xdotool", "mousemove", text(swatch.x), text(swatch.y), "mousedown", "1", "mousemove",
                  text(swatch.x - 30), text(swatch.y + 10), "mouseup", "1", "mousemove", text(onExit.x),
                  text(onExit.y), "click", "1", "mousemove", text(help.x), text(help.y), "click", "1", "key",
                  "--delay", "5", "Right"});
        std::this_thread::sleep_for(300ms); // for openbox to pass the clicks on
        ASSERT_EQ(::kill(app_->pid(), SIGCONT), 0);
        ASSERT_FALSE(app_->program().waitForExit(2s)) << "a menu entry ended Tintwell";
        x().keys({"Escape", "Escape"});
        ASSERT_TRUE(eventually([&] { return x().visibleWindows(app_->pid()).size() == 1; })) << "a menu stays up";
        ASSERT_TRUE(app_->copy()) << "the keyboard no longer reaches the main window";
    }
}

// --- Another client fights over the clipboard ------------------------------------

struct FightCase {
    const char* name;
    const char* fighter; // a shell loop that keeps taking the CLIPBOARD
};
void PrintTo(const FightCase& c, std::ostream* out) { *out << c.name; }

class ClipboardFight : public Fault, public ::testing::WithParamInterface<FightCase> {};

TEST_P(ClipboardFight, NeverHangsTheProgramNorServesAWrongTag)
{
    const FightCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(startSession());
    ASSERT_NO_FATAL_FAILURE(startApp());

    const std::filesystem::path reads = dir() / "reads.txt";
    auto fighter = std::make_unique<Process>(std::vector<std::string>{"sh", "-c", c.fighter},
                                             Process::Options{x().environment(), (dir() / "fighter.log").string()});
    // Reads the clipboard all along: what Tintwell serves must be a tag it showed.
    auto reader = std::make_unique<Process>(
        std::vector<std::string>{"sh", "-c",
                                 "while :; do xclip -selection clipboard -o 2>/dev/null; echo; echo @@; sleep 0.02; done"},
        Process::Options{x().environment(), reads.string()});
    ASSERT_TRUE(eventually([&] { return x().selection("clipboard") == "other"; }))
        << "the fighter did not take the clipboard";

    struct Pick {
        int swatch;
        Rgb shown;
        const char* hex;
    };
    const Pick picks[] = {{13, {255, 0, 0}, "FF0000"}, {10, {0, 0, 255}, "0000FF"}, {8, {192, 192, 192}, "C3C3C3"},
                          {16, {255, 255, 255}, "FFFFFF"}, {3, {0, 128, 0}, "008000"}, {11, {0, 255, 0}, "00FF00"}};
    std::set<std::string> shownTags{startTag};
    int presses = 0;
    for (int round = 0; round < 2; ++round)
        for (const Pick& p : picks) {
            x().click(app_->at(layout::swatch(p.swatch)));
            shownTags.insert(withBackground(p.hex));
            ASSERT_TRUE(previewShows(p.shown)) << "Tintwell did not show swatch " << p.swatch << " during the fight";
            x().must({"xdotool", "key", "--repeat", "20", "--delay", "20", "ctrl+c"});
            presses += 20;
        }
    fighter.reset();
    reader.reset();

    EXPECT_EQ(app_->copy(), withBackground(picks[std::size(picks) - 1].hex)) << "no copy after the fight";

    // Each read ends with "\n@@\n"; a failed read is empty.
    int tagsRead = 0, othersRead = 0;
    std::istringstream in(readAll(reads));
    std::string line;
    while (std::getline(in, line)) {
        if (line == "@@" || line.empty())
            continue;
        if (line == "other") {
            ++othersRead;
            continue;
        }
        EXPECT_TRUE(shownTags.count(line)) << "read from the clipboard: " << line;
        ++tagsRead;
    }
    std::printf("%s: %d Ctrl+C presses; the reader got Tintwell's tag %d times and the fighter's text %d times\n",
                c.name, presses, tagsRead, othersRead);
}

const FightCase fightCases[] = {
    {"TakesItEvery50ms", "while :; do printf other | xclip -quiet -selection clipboard -i & sleep 0.05; done"},
    // xclip leaves as soon as it loses the selection, so this takes it back at once.
    {"TakesItBackAtOnce", "while :; do printf other | xclip -quiet -selection clipboard -i; done"},
};
INSTANTIATE_TEST_SUITE_P(Fighters, ClipboardFight, ::testing::ValuesIn(fightCases),
                         [](const auto& row) { return std::string(row.param.name); });

// --- Small screens and other resolutions -----------------------------------------

struct ScreenCase {
    const char* name;
    const char* screen;
    int dpi;
};
void PrintTo(const ScreenCase& c, std::ostream* out) { *out << c.name; }

class Screen : public Fault, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(Screen, TheWindowIsUsableAndTheAboutWindowCentred)
{
    const ScreenCase& c = GetParam();
    XSession::Options options{.screen = c.screen, .dpi = c.dpi};
    if (c.dpi != 96)
        options.xftDpi = c.dpi; // as a desktop sets it for a screen it scales for
    ASSERT_NO_FATAL_FAILURE(startSession(options));
    ASSERT_NO_FATAL_FAILURE(startApp());

    // Qt scales the window by the resolution over 96, or leaves it as it is
    // (as it does at 72 dpi rather than shrink it).
    const WindowGeometry& g = app_->startGeometry();
    const double s = app_->scale();
    const long scaledWidth = std::lround(layout::clientWidth * c.dpi / 96.0);
    EXPECT_TRUE(std::abs(g.width - layout::clientWidth) <= 1 || std::abs(g.width - scaledWidth) <= 1)
        << "the window is " << g.width << " wide at " << c.dpi << " dpi";
    const long menuBar = g.height - std::lround(layout::clientHeight * s);
    EXPECT_TRUE(menuBar >= 10 && menuBar <= 40) << "a menu bar of " << menuBar << " px at scale " << s;
    std::printf("%s: window %dx%d+%d+%d, scale %.3f, menu bar %ld px\n", c.name, g.width, g.height, g.x, g.y, s,
                menuBar);

    // Its title bar stays on the screen, so it can be moved.
    const std::string extents = x().must({"xprop", "-id", app_->window(), "_NET_FRAME_EXTENTS"});
    std::smatch e;
    ASSERT_TRUE(std::regex_search(extents, e, std::regex("= (\\d+), (\\d+), (\\d+), (\\d+)"))) << extents;
    EXPECT_GE(g.x - std::stoi(e[1]), 0);
    EXPECT_GE(g.y - std::stoi(e[3]), 0);

    const Point swatch = app_->at(layout::swatch(13));
    const Point screen = x().screenSize();
    ASSERT_TRUE(swatch.x < screen.x && swatch.y < screen.y) << "light red is off the screen";
    x().click(swatch);
    EXPECT_TRUE(previewShows(lightRed)) << "the click on light red did not land";
    EXPECT_EQ(app_->copy(), withBackground("FF0000"));

    const std::optional<std::string> about = app_->openAbout();
    ASSERT_TRUE(about) << "no About window";
    const WindowGeometry a = x().geometry(*about);
    std::printf("%s: About window %dx%d+%d+%d\n", c.name, a.width, a.height, a.x, a.y);
    EXPECT_TRUE(aboutCentred(*about));
    ASSERT_TRUE(app_->closeAbout(*about)) << "the About window stays up after Got It!";
    EXPECT_EQ(app_->copy(), withBackground("FF0000"));
}

const ScreenCase screenCases[] = {
    {"Vga640x480", "640x480x24", 96},
    {"Dpi72", "1024x768x24", 72},
    {"Dpi120", "1024x768x24", 120},
    {"Vga640x480At120Dpi", "640x480x24", 120},
};
INSTANTIATE_TEST_SUITE_P(Screens, Screen, ::testing::ValuesIn(screenCases),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace tintwell::reliability
