// Random use of the real program on Xvfb with openbox: clicks, double clicks,
// drags, wheel turns and keys anywhere in the main window and its menus, the
// About window opened and closed; everything a person can do except closing
// the window. Every few dozen events the program must still answer, copy a
// well-formed tag, show that tag's colours and keep its window where it was.
//
// TINTWELL_MONKEY_SEED replays a run; TINTWELL_MONKEY_EVENTS sets its length.

#include "parsed_tag.h"
#include "support/tintwell_test.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <sstream>
#include <thread>

namespace tintwell::reliability {
namespace {

using namespace std::chrono_literals;
using namespace testsupport;

constexpr int eventsBetweenChecks = 40;

std::uint64_t seedFromEnvironment()
{
    if (const char* text = std::getenv("TINTWELL_MONKEY_SEED"); text && *text)
        return std::stoull(text);
    return std::random_device{}() * 0x100000000ULL + std::random_device{}();
}

int eventsFromEnvironment()
{
    if (const char* text = std::getenv("TINTWELL_MONKEY_EVENTS"); text && *text)
        return std::stoi(text);
    return 2000;
}

// The menus' drop-down windows, measured once: File, Edit, Page, View, Help.
struct Menus {
    std::vector<Rect> popups;
    // Exit, the lower entry of the File menu, with a margin: a release there
    // while the menu is up would close the window.
    Rect exitEntry;
};

// Writes random events as one chained xdotool command. It cannot see the
// screen, so it keeps a worst case in mind: once anything may have opened a
// menu, the menu bar's keyboard mode or the About window, the File menu may be
// up with Exit highlighted. Until the next check has closed everything, the
// pointer then stays off Exit, and Space, Return and Alt+E only follow two
// Escapes (the first leaves an open menu, the second the menu bar).
// Keys can overtake clicks: the window manager's grab holds each click on
// the window until the manager has seen it, and lets the keys sent after it
// through meanwhile. So once a click may have landed where Exit drops down,
// no key opens a menu until the next check, lest the late click choose Exit.
class EventSource {
public:
    EventSource(std::uint64_t seed, const WindowGeometry& window, int menuBarHeight, const Menus& menus)
        : random_(seed), window_{window.x, window.y, window.width, window.height}, menuBarHeight_(menuBarHeight),
          menus_(menus)
    {
        auto client = [&](Rect r) { targets_.push_back({r.x, r.y + menuBarHeight, r.width, r.height}); };
        for (int n = 1; n <= 16; ++n)
            client(layout::swatchRect(n));
        for (int k = 0; k < 3; ++k)
            client(layout::barRect(k));
        for (int slot = 0; slot < 5; ++slot)
            client(layout::optionRect(slot));
        for (const Rect& box : layout::caseBoxRect)
            client(box);
        client(layout::htmlCodeRect);
        client(layout::previewRect);
        client(layout::sampleRect);
        // Each menu's title stands over the left edge of its drop-down.
        for (const Rect& popup : menus_.popups) {
            targets_.push_back({popup.x - window_.x + 4, 0, 30, menuBarHeight});
            targets_.push_back({popup.x - window_.x, popup.y - window_.y, popup.width, popup.height});
        }
    }

    // Appends `count` events to `argv`.
    void append(std::vector<std::string>& argv, int count)
    {
        for (int sent = 0; sent < count;)
            sent += next(argv);
    }

    // The check has closed every menu and the About window, and every click
    // has been handled.
    void settled() { unknown_ = onExitsPlace_ = false; }

private:
    int uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

    Point point()
    {
        for (;;) {
            Point p;
            if (uniform(0, 9) < 4) {
                const Rect& r = targets_[static_cast<std::size_t>(uniform(0, static_cast<int>(targets_.size()) - 1))];
                p = {window_.x + r.x + uniform(0, r.width - 1), window_.y + r.y + uniform(0, r.height - 1)};
            } else {
                p = {window_.x + uniform(0, window_.width - 1), window_.y + uniform(0, window_.height - 1)};
            }
            if (!window_.contains(p) || (unknown_ && menus_.exitEntry.contains(p)))
                continue;
            if (menus_.exitEntry.contains(p))
                onExitsPlace_ = true;
            if (p.y < window_.y + menuBarHeight_)
                unknown_ = true; // a press or a hover there may open a menu
            return p;
        }
    }

    static void move(std::vector<std::string>& argv, Point p)
    {
        argv.insert(argv.end(), {"mousemove", std::to_string(p.x), std::to_string(p.y)});
    }

    // xdotool's default pauses (100 ms after a click, 12 ms a key) would make
    // a long run last hours; Qt takes the events in order at any pace.
    static void keys(std::vector<std::string>& argv, std::initializer_list<std::string> names)
    {
        argv.insert(argv.end(), {"key", "--delay", "5"});
        argv.insert(argv.end(), names);
    }

    // One user action; returns how many events it took.
    int next(std::vector<std::string>& argv)
    {
        const int roll = uniform(0, 999);
        if (roll >= 980) { // a pause, for hover, tooltips and auto-repeat; no event
            argv.insert(argv.end(), {"sleep", std::to_string(uniform(5, 30) / 100.0)});
            return 0;
        }
        if (roll >= 560)
            return keyEvent(argv, roll - 560);
        pointerEvent(argv, roll);
        return 1;
    }

    void pointerEvent(std::vector<std::string>& argv, int roll)
    {
        move(argv, point());
        if (roll < 300) {
            argv.insert(argv.end(), {"click", "--delay", "0", "1"});
        } else if (roll < 370) {
            argv.insert(argv.end(), {"click", "--repeat", "2", "--delay", "40", "1"});
        } else if (roll < 400) { // right or middle
            argv.insert(argv.end(), {"click", "--delay", "0", uniform(0, 2) == 0 ? "2" : "3"});
        } else if (roll < 440) { // wheel
            argv.insert(argv.end(), {"click", "--repeat", std::to_string(uniform(1, 3)), "--delay", "20",
                                     uniform(0, 1) == 0 ? "4" : "5"});
        } else { // drag
            argv.insert(argv.end(), {"mousedown", "1"});
            for (int steps = uniform(1, 4); steps > 0; --steps)
                move(argv, point());
            argv.insert(argv.end(), {"mouseup", "1"});
        }
    }

    // Returns how many events it took.
    int keyEvent(std::vector<std::string>& argv, int roll)
    {
        static const char* const moves[] = {"Tab",  "shift+Tab", "Left",       "Right",       "Up",
                                            "Down", "Prior",     "Next",       "Home",        "End",
                                            "shift+Left", "shift+Right", "shift+Home", "shift+End"};
        // Never 'e': it is Exit's mnemonic while the File menu is up.
        static const char* const letters[] = {"a", "c", "l", "x", "z", "1", "shift+a", "shift+c"};
        static const char* const menuKeys[] = {"alt+f", "alt+e", "alt+p", "alt+v", "alt+h"};
        auto pick = [&](const auto& list) { return list[uniform(0, static_cast<int>(std::size(list)) - 1)]; };
        if (roll < 240) {
            keys(argv, {pick(moves)});
        } else if (roll < 300) { // Space or Return
            const char* key = uniform(0, 3) == 0 ? "Return" : "space";
            if (!unknown_) {
                keys(argv, {key});
                return 1;
            }
            keys(argv, {"Escape", "Escape", key});
            return 3; // it may have closed the About window: still unknown
        } else if (roll < 335 && onExitsPlace_) {
            return 0; // no menu key: another action instead
        } else if (roll < 330) {
            const char* menu = pick(menuKeys);
            // In an open File menu, Alt+E may choose Exit (its mnemonic) rather than the Edit menu.
            if (unknown_ && std::string(menu) == "alt+e") {
                keys(argv, {"Escape", "Escape", menu});
                return 3;
            }
            keys(argv, {menu});
            unknown_ = true;
        } else if (roll < 335) { // Help > About
            keys(argv, {"alt+h", "a"});
            unknown_ = true;
            return 2;
        } else if (roll < 360) {
            keys(argv, {pick(letters)});
        } else if (roll < 400) {
            keys(argv, {"Escape"});
        } else {
            keys(argv, {uniform(0, 1) == 0 ? "ctrl+c" : "ctrl+a"});
        }
        return 1;
    }

    std::mt19937_64 random_;
    Rect window_;
    int menuBarHeight_;
    Menus menus_;
    std::vector<Rect> targets_; // relative to the window's corner
    bool unknown_ = false;
    bool onExitsPlace_ = false; // a click since the last check may land there late
};

class Monkey : public TintwellTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_THROW(startSession("tintwell-monkey"));
        ASSERT_NO_FATAL_FAILURE(startTintwell());
    }

    std::vector<std::string> others() const
    {
        std::vector<std::string> found;
        for (const std::string& w : x().visibleWindows(app_->pid()))
            if (w != app_->window())
                found.push_back(w);
        return found;
    }

    Menus measureMenus() const
    {
        constexpr int menuCount = 5;
        Menus menus;
        x().keys({"alt+f"});
        for (int i = 0; i < menuCount; ++i) {
            if (i > 0)
                x().keys({"Right"});
            std::vector<std::string> found;
            if (!eventually([&] {
                    found = others();
                    return found.size() == 1 && (menus.popups.empty() ||
                                                 x().geometry(found[0]).x != menus.popups.back().x);
                }))
                throw std::runtime_error("menu " + std::to_string(i + 1) + " did not drop down");
            const WindowGeometry g = x().geometry(found[0]);
            menus.popups.push_back({g.x, g.y, g.width, g.height});
        }
        x().keys({"Escape", "Escape"});
        if (!eventually([&] { return others().empty(); }))
            throw std::runtime_error("the Help menu stayed up after Escape");
        const Rect& file = menus.popups[0];
        menus.exitEntry = {file.x - 3, file.y + file.height / 2 - 3, file.width + 6, file.height - file.height / 2 + 6};
        return menus;
    }

    // Closes the menus and the About window the events left open, like a
    // person who wants to see the result, then checks the program.
    ::testing::AssertionResult check(int& aboutsClosed, std::set<std::string>& tags) const
    {
        if (!app_->process().running())
            return ::testing::AssertionFailure() << "Tintwell ended with status "
                                                 << app_->program().waitForExit(0ms).value_or(-1);
        // Off every control, so that no tooltip or hover changes a pixel we read.
        // X moves the pointer only after the clicks that the window manager
        // may still hold, so --sync keeps them from coming after the check's
        // keys, or after the check itself.
        const Point neutral = app_->at({120, 136});
        x().must({"xdotool", "mousemove", "--sync", std::to_string(neutral.x), std::to_string(neutral.y), "key",
                  "Escape", "Escape"});
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        for (std::vector<std::string> left; !(left = others()).empty();) {
            if (std::chrono::steady_clock::now() > deadline)
                return ::testing::AssertionFailure() << left.size() << " windows besides the main window stay up";
            const std::optional<std::string> about = app_->aboutWindow();
            if (about) {
                if (!app_->closeAbout(*about))
                    return ::testing::AssertionFailure() << "the About window stays up after Got It!";
                ++aboutsClosed;
                x().keys({"Escape", "Escape"}); // the menu bar may be where it was before
            } else {
                x().keys({"Escape"}); // a menu; tooltips leave by themselves
                std::this_thread::sleep_for(100ms);
            }
        }
        // An Escape that closes a menu leaves the menu bar in keyboard mode.
        x().keys({"Escape", "Escape"});
        if (!eventually([&] { return x().activeWindow() == app_->window(); }))
            return ::testing::AssertionFailure() << "the main window is not active: " << x().activeWindow();
        const std::string name = x().must({"xprop", "-id", app_->window(), "WM_NAME"});
        if (name.find("\"Tintwell\"") == std::string::npos)
            return ::testing::AssertionFailure() << "the window's name is " << name;

        // Tintwell may still be working through the batch, whose own Ctrl+C
        // would then pass for this check's and copy a tag that later events
        // of the batch change. Copy CSS, which no batch sends, reaches the
        // clipboard only once the whole batch has been handled.
        auto copiesCss = [&](std::chrono::milliseconds bound) {
            app_->copyWith("ctrl+shift+c");
            return eventually([&] { return x().selection("clipboard").value_or("").rfind("body {", 0) == 0; }, bound);
        };
        if (!copiesCss(30s)) {
            // For the report: what holds the keys, and what a person would try next.
            std::ostringstream why;
            why << "Copy CSS put no rules on the clipboard (focus on " << x().focusWindow() << ", the window "
                << app_->window() << ", " << others().size() << " other windows of Tintwell shown)";
            x().keys({"Escape"});
            if (copiesCss(5s))
                return ::testing::AssertionFailure() << why.str() << "; after Escape it copies CSS";
            x().click(neutral);
            why << "; neither after Escape " << (copiesCss(5s) ? "but after a click on the window it does"
                                                               : "nor after a click on the window");
            return ::testing::AssertionFailure() << why.str();
        }
        const std::optional<std::string> tag = app_->copy();
        if (!tag) {
            // For the report: whether a click on the window brings the keyboard back.
            x().click(neutral);
            return ::testing::AssertionFailure()
                   << "Ctrl+C put nothing on the clipboard (focus on " << x().focusWindow() << ", the window "
                   << app_->window() << "); after a click on the window it "
                   << (app_->copy() ? "copies again" : "still copies nothing");
        }
        std::string why;
        const std::optional<ParsedTag> parsed = parseTag(*tag, &why);
        if (!parsed)
            return ::testing::AssertionFailure() << "the copied tag is not well formed (" << why << "): " << *tag;
        tags.insert(*tag);

        const WindowGeometry now = x().geometry(app_->window());
        const WindowGeometry& was = app_->startGeometry();
        if (now.x != was.x || now.y != was.y || now.width != was.width || now.height != was.height)
            return ::testing::AssertionFailure() << "the window moved or changed size: " << now.width << "x"
                                                 << now.height << "+" << now.x << "+" << now.y;

        std::string seen;
        const bool agrees = eventually([&] { return (seen = disagreement(*parsed)).empty(); });
        if (!agrees)
            return ::testing::AssertionFailure() << seen << "the tag: " << *tag;

        // Last, as it moves the focus to the field.
        const std::optional<std::string> field = app_->fieldText();
        if (field != tag)
            return ::testing::AssertionFailure() << "the field shows " << field.value_or("(nothing on PRIMARY)")
                                                 << ", Ctrl+C copied " << *tag;
        return ::testing::AssertionSuccess();
    }

    // What the pixels show that the tag does not say, or nothing.
    std::string disagreement(const ParsedTag& tag) const
    {
        const Point corner = app_->at({0, 0});
        const Image picture = x().grab({corner.x, corner.y, layout::clientWidth, layout::clientHeight});
        auto inClient = [&](Rect r) { return Rect{corner.x + r.x, corner.y + r.y, r.width, r.height}; };
        std::ostringstream out;

        int edited = -1, selected = 0;
        for (int slot = 0; slot < 5; ++slot) {
            const Point middle = layout::option(slot);
            if (picture.darkest(inClient({middle.x - 1, middle.y - 1, 3, 3})) < 128) {
                edited = slot;
                ++selected;
            }
        }
        if (selected != 1)
            out << selected << " option buttons are on; ";
        static const char* const slots[] = {"the background", "the text", "links", "visited links",
                                            "active links"};
        const Rgb preview = picture.at(app_->at(layout::preview));
        if (edited >= 0 && !shows(preview, tag.colours[static_cast<std::size_t>(edited)]))
            out << "the preview shows " << preview << " for " << slots[edited] << ", the tag has "
                << hex(tag.colours[static_cast<std::size_t>(edited)]) << "; ";
        const Rgb background = picture.at(app_->at(layout::sampleBackground));
        if (!showsToSomeReader(background, tag.colours[0]))
            out << "the sample page is " << background << ", bgcolor " << hex(tag.colours[0]) << "; ";

        const bool upperWordsBox = picture.darkest(inClient(layout::checkBoxInside[0])) < 128;
        const bool upperHexBox = picture.darkest(inClient(layout::checkBoxInside[1])) < 128;
        if (upperWordsBox != tag.upperWords)
            out << "\"HTML Code in Uppercase\" is " << (upperWordsBox ? "on" : "off") << " for the tag's words; ";
        if (tag.upperHex && upperHexBox != *tag.upperHex)
            out << "\"HEX Numbers in Uppercase\" is " << (upperHexBox ? "on" : "off") << " for the tag's digits; ";
        return out.str();
    }

};

TEST_F(Monkey, RandomUseNeverBreaksTheProgramOrItsTag)
{
    const std::uint64_t seed = seedFromEnvironment();
    const int events = eventsFromEnvironment();
    std::printf("monkey: TINTWELL_MONKEY_SEED=%llu, %d events\n", static_cast<unsigned long long>(seed), events);
    std::fflush(stdout);
    RecordProperty("seed", std::to_string(seed));

    const Menus menus = measureMenus();
    const WindowGeometry& window = app_->startGeometry();
    EventSource source(seed, window, window.height - layout::clientHeight, menus);

    const auto started = std::chrono::steady_clock::now();
    int sent = 0, checks = 0, aboutsClosed = 0;
    std::set<std::string> tags;
    std::string lastBatch;
    while (sent < events) {
        const int count = std::min(eventsBetweenChecks, events - sent);
        std::vector<std::string> argv{"xdotool"};
        source.append(argv, count);
        lastBatch.clear();
        for (const std::string& word : argv)
            lastBatch += word + ' ';
        const CommandResult r = x().run(argv);
        sent += count;
        ASSERT_EQ(r.exitCode, 0) << "xdotool: " << r.err;
        const ::testing::AssertionResult ok = check(aboutsClosed, tags);
        ++checks;
        ASSERT_TRUE(ok) << "after " << sent << " events with TINTWELL_MONKEY_SEED=" << seed
                        << "; the last batch:\n" << lastBatch;
        source.settled();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("monkey: seed %llu: %d events, %d checks, %zu different tags, the About window found open and "
                "closed %d times, %.1f s\n",
                static_cast<unsigned long long>(seed), sent, checks, tags.size(), aboutsClosed, seconds);

    // And it still ends as it should.
    x().must({"wmctrl", "-i", "-c", app_->window()});
    const std::optional<int> status = app_->program().waitForExit(30s);
    ASSERT_TRUE(status) << "Tintwell did not end after the window manager closed its window";
    EXPECT_EQ(*status, 0);
    EXPECT_TRUE(eventually([&] { return app_->process().groupGone(); }, 5s)) << "a process of Tintwell's group remains";
}

} // namespace
} // namespace tintwell::reliability
