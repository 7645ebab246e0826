// Edit > Pick Color from Screen on the harness's X server: a window of known
// colours (ImageMagick's display), the picker's full-screen capture over it,
// picked with the mouse and with the keyboard; on one screen and on two, at
// Qt's scale 1 and 2, with MIT-SHM and without; and the memory it gives back.

#include "support/tintwell_test.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <regex>
#include <thread>

namespace tintwell::e2e {
namespace {

using namespace std::chrono_literals;
using namespace testsupport;
using namespace testsupport::layout;

// The picture shown: the top half #123456 left of x = 100 and #ABCDEF from it
// on, the bottom half (y from 50 on) #FEDCBA.
constexpr Rgb leftColour{0x12, 0x34, 0x56};
constexpr Rgb rightColour{0xAB, 0xCD, 0xEF};
constexpr Rgb bottomColour{0xFE, 0xDC, 0xBA};
constexpr int boundaryX = 100;
constexpr int boundaryY = 50;

std::string withColour(std::string tag, const std::string& attribute, Rgb colour)
{
    const std::string key = " " + attribute + "=\"#";
    const std::size_t at = tag.find(key);
    if (at == std::string::npos)
        throw std::invalid_argument("no " + attribute + " in " + tag);
    return tag.replace(at + key.size(), 6, hex(colour));
}

class ScreenPick : public RunningTintwell {
protected:
    void SetUp() override
    {
        RunningTintwell::SetUp();
        if (HasFatalFailure())
            return;
        const std::filesystem::path png = dir() / "known-colours.png";
        if (!std::filesystem::exists(png))
            x().must({"convert", "-size", "100x50", "xc:#123456", "-size", "100x50", "xc:#ABCDEF", "+append",
                      "-size", "200x50", "xc:#FEDCBA", "-append", png.string()});
        shown_ = std::make_unique<Process>(
            std::vector<std::string>{"display", "-geometry", picturePlace_, "-title", "known-colours", png.string()},
            Process::Options{x().environment(), (dir() / "display.log").string()});
        std::optional<WindowGeometry> g;
        // Its window can show before display has given it the picture's size
        // (once 201 wide, in a loaded run).
        ASSERT_TRUE(eventually([&] {
            // display sets no _NET_WM_PID, so it is found by its title alone.
            const std::vector<std::string> found =
                lines(x().run({"xdotool", "search", "--onlyvisible", "--name", "^known-colours$"}).out);
            g = found.size() == 1 ? x().geometryIfShown(found[0]) : std::nullopt;
            return g && g->width == 200 && g->height == 100;
        })) << "display shows no 200x100 window"
            << (g ? ", but one of " + std::to_string(g->width) + "x" + std::to_string(g->height) : std::string());
        picture_ = {g->x, g->y};
        // The new window took the focus; the keys go to Tintwell.
        x().must({"xdotool", "windowactivate", window()});
        ASSERT_TRUE(eventually([&] { return x().activeWindow() == window(); })) << "Tintwell is not active again";
        ASSERT_EQ(x().screenshot().at(inPicture({10, 10})), leftColour) << "the known colours are not on the screen";
    }

    void TearDown() override
    {
        if (shown_)
            shown_->end();
        RunningTintwell::TearDown();
    }

    Point inPicture(Point p) const { return {picture_.x + p.x, picture_.y + p.y}; }

    // The centre of the magnifier's cell (column, row), 0 to 10, with the
    // pointer at `pointer` and `scale` device pixels to a layout pixel.
    static Point magnifierCell(Point pointer, int scale, int column, int row)
    {
        const Point zoom{pointer.x + 24 * scale, pointer.y + 24 * scale};
        return {zoom.x + column * 10 * scale + 5 * scale, zoom.y + row * 10 * scale + 5 * scale};
    }

    // The screen once the magnifier shows the picture's left colour in its
    // middle cell and the right colour in the cell after it.
    Image magnifiedBoundary(const std::function<Point(int, int)>& cell) const
    {
        Image shot;
        const bool shown = eventually([&] {
            shot = x().screenshot();
            return shot.at(cell(5, 5)) == leftColour && shot.at(cell(6, 5)) == rightColour;
        });
        EXPECT_TRUE(shown) << "cells " << shot.at(cell(5, 5)) << " and " << shot.at(cell(6, 5));
        return shot;
    }

    std::optional<std::string> overlay() const
    {
        const Point screen = x().screenSize();
        for (const std::string& w : x().visibleWindows(app_->pid(), "^Pick a color$")) {
            const std::optional<WindowGeometry> g = x().geometryIfShown(w);
            if (g && g->overrideRedirect && g->width == screen.x && g->height == screen.y)
                return w;
        }
        return std::nullopt;
    }

    // Ctrl+Shift+P with the pointer at `pointer`; true once the picker covers the screen.
    ::testing::AssertionResult openPicker(Point pointer) const
    {
        x().must({"xdotool", "mousemove", std::to_string(pointer.x), std::to_string(pointer.y)});
        x().keys({"ctrl+shift+p"});
        if (!eventually([&] { return overlay().has_value(); }))
            return ::testing::AssertionFailure() << "no full-screen picker after Ctrl+Shift+P";
        return ::testing::AssertionSuccess();
    }

    ::testing::AssertionResult pickerClosed() const
    {
        if (!eventually([&] { return !overlay(); }))
            return ::testing::AssertionFailure() << "the picker is still shown";
        if (!eventually([&] { return x().activeWindow() == window(); }))
            return ::testing::AssertionFailure() << "the main window is not active after the picker";
        return ::testing::AssertionSuccess();
    }

    Rgb previewShows(Rgb expected) const
    {
        Rgb seen;
        eventually([&] { return (seen = x().screenshot().at(at(preview))) == expected; });
        return seen;
    }

    // The largest System V shared memory segment Tintwell has mapped, in bytes.
    std::size_t largestSharedSegment() const
    {
        std::ifstream maps("/proc/" + std::to_string(app_->pid()) + "/maps");
        std::size_t largest = 0;
        for (std::string line; std::getline(maps, line);) {
            unsigned long from = 0;
            unsigned long to = 0;
            if (line.find("/SYSV") != std::string::npos && std::sscanf(line.c_str(), "%lx-%lx", &from, &to) == 2)
                largest = std::max<std::size_t>(largest, to - from);
        }
        return largest;
    }

    // A figure of /proc/<Tintwell>/status in KiB, such as "VmRSS:".
    double statusKiB(const std::string& key) const
    {
        std::ifstream status("/proc/" + std::to_string(app_->pid()) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.starts_with(key))
                return std::stod(line.substr(key.size()));
        throw std::runtime_error("no " + key + " in Tintwell's status");
    }

    std::size_t screenBytes() const
    {
        const Point screen = x().screenSize();
        return static_cast<std::size_t>(screen.x) * static_cast<std::size_t>(screen.y) * 4;
    }

    // While the picker is up, a segment of the whole screen's size is shared
    // with the server exactly when the server offers MIT-SHM; it is gone once
    // the picker has closed, and the pick works either way.
    void readsTheScreenThrough(bool sharedMemory)
    {
        EXPECT_EQ(x().must({"xdpyinfo"}).find("MIT-SHM") != std::string::npos, sharedMemory);
        ASSERT_TRUE(openPicker(inPicture({20, 20})));
        if (sharedMemory)
            EXPECT_GE(largestSharedSegment(), screenBytes());
        else
            EXPECT_LT(largestSharedSegment(), screenBytes());
        x().keys({"Return"});
        ASSERT_TRUE(pickerClosed());
        EXPECT_EQ(tag(), withColour(startTag, "bgcolor", leftColour));
        EXPECT_LT(largestSharedSegment(), screenBytes()) << "the capture is still mapped";
    }

    // Eight picks, the magnifier moved about in each, closed in each of the
    // three ways: what they took goes back, and no more than one capture of
    // the screen is added at any moment, with some room for the magnifier.
    void givesItsMemoryBack()
    {
#if defined(__SANITIZE_ADDRESS__)
        GTEST_SKIP() << "the sanitizer's allocator holds freed memory back on purpose";
#endif
        std::this_thread::sleep_for(500ms); // the start-up's last work done
        const double before = statusKiB("VmRSS:");
        // The peak is counted again from here.
        std::ofstream(std::filesystem::path("/proc") / std::to_string(app_->pid()) / "clear_refs") << "5";
        for (int n = 0; n < 8; ++n) {
            ASSERT_TRUE(openPicker(inPicture({20 + n, 20})));
            std::vector<std::string> moves{"xdotool"};
            for (int step = 1; step <= 6; ++step) {
                const Point to = inPicture({20 + 30 * step, 10 + 15 * step});
                moves.insert(moves.end(), {"mousemove", std::to_string(to.x), std::to_string(to.y), "sleep", "0.02"});
            }
            x().must(moves);
            if (n % 3 == 0)
                x().keys({"Escape"});
            else if (n % 3 == 1)
                x().keys({"Return"});
            else
                x().click(inPicture({20, 20}));
            ASSERT_TRUE(pickerClosed()) << "pick " << n + 1;
        }
        std::this_thread::sleep_for(500ms);
        const double after = statusKiB("VmRSS:");
        const double peak = statusKiB("VmHWM:");
        const double captureKiB = static_cast<double>(screenBytes()) / 1024;
        std::printf("VmRSS %.0f KiB before the picks, %.0f KiB after, peak %.0f KiB; a capture is %.0f KiB\n", before,
                    after, peak, captureKiB);
        EXPECT_LE(after - before, 1024) << "VmRSS " << before << " KiB before the picks, " << after << " KiB after";
        EXPECT_LE(peak - before, captureKiB + 8 * 1024)
            << "VmRSS peaked at " << peak << " KiB, from " << before << " KiB, with a capture of " << captureKiB
            << " KiB";
    }

    // For a suite of its own session, from its SetUpTestSuite.
    static void startSession(const XSession::Options& options, std::string picturePlace)
    {
        picturePlace_ = std::move(picturePlace);
        shareSession("tintwell-e2e", options);
    }

    std::unique_ptr<Process> shown_;
    Point picture_;
    static inline std::string picturePlace_ = "+600+200";
};

struct ClickCase {
    const char* name;
    int slot; // the option clicked first, 0 for none
    Point where; // in the picture
    const char* attribute;
    Rgb colour;
};
void PrintTo(const ClickCase& c, std::ostream* out) { *out << c.name; }

class PickByClick : public ScreenPick, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(PickByClick, PutsThePixelOnTheBarsAndTheTag)
{
    const ClickCase& c = GetParam();
    if (c.slot != 0)
        x().click(at(option(c.slot - 1)));
    ASSERT_TRUE(openPicker(at(preview)));
    x().click(inPicture(c.where));
    ASSERT_TRUE(pickerClosed());
    EXPECT_EQ(previewShows(c.colour), c.colour);
    EXPECT_EQ(tag(), withColour(startTag, c.attribute, c.colour));
}

const ClickCase clickCases[] = {
    {"LeftColourForTheBackground", 0, {20, 20}, "bgcolor", leftColour},
    {"RightColourForTheText", 2, {150, 30}, "text", rightColour},
    {"BottomColourForTheActiveLink", 5, {199, 99}, "alink", bottomColour},
};
INSTANTIATE_TEST_SUITE_P(Mouse, PickByClick, ::testing::ValuesIn(clickCases),
                         [](const auto& row) { return std::string(row.param.name); });

struct CancelCase {
    const char* name;
    bool rightClick; // else Esc
};
void PrintTo(const CancelCase& c, std::ostream* out) { *out << c.name; }

class Cancel : public ScreenPick, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(Cancel, LeavesEverythingAsItWasAndThePickerWorksAgain)
{
    ASSERT_TRUE(openPicker(inPicture({20, 20})));
    if (GetParam().rightClick)
        x().must({"xdotool", "click", "3"});
    else
        x().keys({"Escape"});
    ASSERT_TRUE(pickerClosed());
    EXPECT_EQ(tag(), startTag);
    EXPECT_EQ(previewShows({128, 0, 0}), (Rgb{128, 0, 0}));

    ASSERT_TRUE(openPicker(inPicture({20, 20})));
    x().keys({"Return"});
    ASSERT_TRUE(pickerClosed());
    EXPECT_EQ(tag(), withColour(startTag, "bgcolor", leftColour));
}

INSTANTIATE_TEST_SUITE_P(Ways, Cancel, ::testing::Values(CancelCase{"Escape", false}, CancelCase{"RightClick", true}),
                         [](const auto& row) { return std::string(row.param.name); });

// How a menu comes into the way of a pick: the one the pick is chosen from,
// or one opened in the moment before the picker takes the screen.
enum class MenuWay { EditMenuEntry, PreviewContextMenu, EditMenuRightAfterTheShortcut };
struct MenuCase {
    const char* name;
    MenuWay way;
};
void PrintTo(const MenuCase& c, std::ostream* out) { *out << c.name; }

class PickWithAMenu : public ScreenPick, public ::testing::WithParamInterface<MenuCase> {
protected:
    std::vector<std::string> popups() const
    {
        std::vector<std::string> found;
        for (const std::string& w : x().visibleWindows(app_->pid()))
            if (w != window())
                found.push_back(w);
        return found;
    }

    // Where the menu that `open` brings up dropped down.
    WindowGeometry menuAfter(const std::function<void()>& open) const
    {
        open();
        std::vector<std::string> found;
        if (!eventually([&] { return (found = popups()).size() == 1; }))
            throw std::runtime_error("no menu dropped down");
        return x().geometry(found[0]);
    }
};

// The capture is of the screen as the user sees it once the menu is gone,
// and the menu has let go of the keyboard: Esc ends the picker.
TEST_P(PickWithAMenu, TheCaptureShowsNoMenuAndEscEndsThePicker)
{
    WindowGeometry menu;
    const Point editHeader{client().x + 54, client().y - menuBarHeight / 2};
    switch (GetParam().way) {
    case MenuWay::EditMenuEntry:
        menu = menuAfter([&] { x().click(editHeader); });
        // Its last entry.
        x().click({menu.x + 40, menu.y + menu.height - 10});
        break;
    case MenuWay::PreviewContextMenu:
        menu = menuAfter([&] { x().must({"xdotool", "mousemove", std::to_string(at(preview).x),
                                         std::to_string(at(preview).y), "click", "3"}); });
        x().click({menu.x + menu.width / 2, menu.y + menu.height / 2});
        break;
    case MenuWay::EditMenuRightAfterTheShortcut:
        menu = menuAfter([&] { x().keys({"alt+e"}); });
        x().keys({"Escape", "Escape"});
        ASSERT_TRUE(eventually([&] { return popups().empty(); }));
        x().must({"xdotool", "mousemove", std::to_string(inPicture({20, 20}).x),
                  std::to_string(inPicture({20, 20}).y), "key", "--delay", "0", "ctrl+shift+p", "alt+e"});
        break;
    }
    ASSERT_TRUE(eventually([&] { return overlay().has_value(); })) << "no full-screen picker";
    std::this_thread::sleep_for(200ms); // for a menu that would wrongly still come up
    const Image captured = x().screenshot();
    x().keys({"Escape"});
    ASSERT_TRUE(pickerClosed());
    EXPECT_TRUE(popups().empty()) << "a menu is still up";
    EXPECT_EQ(tag(), startTag);

    // The menu's top rows, above the magnifier, against the screen now.
    const Image now = x().screenshot();
    int differing = 0;
    Point first{};
    for (int y = menu.y + 2; y < menu.y + std::min(18, menu.height - 2); ++y)
        for (int x = menu.x + 2; x < menu.x + menu.width - 2; ++x)
            if (captured.at({x, y}) != now.at({x, y}) && differing++ == 0)
                first = {x, y};
    EXPECT_EQ(differing, 0) << "the capture shows the menu: at " << first.x << "," << first.y << " it has "
                            << captured.at(first) << ", the screen " << now.at(first);
}

INSTANTIATE_TEST_SUITE_P(Menus, PickWithAMenu,
                         ::testing::Values(MenuCase{"EditMenuEntry", MenuWay::EditMenuEntry},
                                           MenuCase{"PreviewContextMenu", MenuWay::PreviewContextMenu},
                                           MenuCase{"EditMenuRightAfterTheShortcut",
                                                    MenuWay::EditMenuRightAfterTheShortcut}),
                         [](const auto& row) { return std::string(row.param.name); });

struct KeyCase {
    const char* name;
    Point start; // in the picture
    std::vector<std::string> keys;
    Rgb picked;
};
void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }

// Each row starts next to a boundary between two colours, so that a step of
// one pixel too many or too few picks the other colour.
template <typename Session>
class PickByKeysIn : public Session, public ::testing::WithParamInterface<KeyCase> {
protected:
    void picksTheRowsColour()
    {
        const KeyCase& c = GetParam();
        ASSERT_TRUE(this->openPicker(this->inPicture(c.start)));
        this->x().keys(c.keys);
        ASSERT_TRUE(this->pickerClosed());
        EXPECT_EQ(this->tag(), withColour(startTag, "bgcolor", c.picked));
    }
};

using PickByKeys = PickByKeysIn<ScreenPick>;
TEST_P(PickByKeys, ArrowsMoveByExactlyOnePixelShiftByTen) { picksTheRowsColour(); }

const KeyCase keyCases[] = {
    {"EnterWhereThePointerIs", {boundaryX - 1, 20}, {"Return"}, leftColour},
    {"RightCrossesTheBoundary", {boundaryX - 1, 20}, {"Right", "Return"}, rightColour},
    {"RightFromTwoAwayStaysBefore", {boundaryX - 2, 20}, {"Right", "Return"}, leftColour},
    {"LeftCrossesTheBoundary", {boundaryX, 20}, {"Left", "space"}, leftColour},
    {"RightAndBackLeft", {boundaryX - 1, 20}, {"Right", "Left", "Return"}, leftColour},
    {"DownCrossesTheBoundary", {20, boundaryY - 1}, {"Down", "KP_Enter"}, bottomColour},
    {"UpCrossesTheBoundary", {20, boundaryY}, {"Up", "Return"}, leftColour},
    {"ShiftRightIsTen", {boundaryX - 10, 20}, {"shift+Right", "Return"}, rightColour},
    {"ShiftRightFromElevenAway", {boundaryX - 11, 20}, {"shift+Right", "Return"}, leftColour},
    {"ShiftLeftIsTen", {boundaryX + 9, 20}, {"shift+Left", "Return"}, leftColour},
};
INSTANTIATE_TEST_SUITE_P(Keyboard, PickByKeys, ::testing::ValuesIn(keyCases),
                         [](const auto& row) { return std::string(row.param.name); });

// The magnifier, 11 by 11 pixels ten times enlarged, right and below the
// pointer: its middle cell is the pointer's pixel, the next one to the right
// is across the boundary. The picture of it goes into docs/using.md.
TEST_F(ScreenPick, MagnifierShowsThePixelsAroundThePointer)
{
    const Point pointer = inPicture({boundaryX - 1, 20});
    ASSERT_TRUE(openPicker(pointer));
    auto cell = [&](int column, int row) { return magnifierCell(pointer, 1, column, row); };
    const Image shot = magnifiedBoundary(cell);
    EXPECT_EQ(shot.at(cell(0, 5)), leftColour);
    EXPECT_EQ(shot.at(cell(10, 5)), rightColour);
    EXPECT_EQ(shot.at(cell(5, 10)), leftColour); // y 25: still the top half
    // Around the magnifier, the capture shows the screen as it was.
    EXPECT_EQ(shot.at(inPicture({5, 90})), bottomColour);
    EXPECT_EQ(shot.at(at(preview)), (Rgb{128, 0, 0}));

    const std::filesystem::path png = TINTWELL_MAGNIFIER_SCREENSHOT;
    std::filesystem::remove(png);
    x().must({"import", "-window", "root", "-crop",
              "260x190+" + std::to_string(pointer.x - 70) + "+" + std::to_string(pointer.y - 30), "+repage",
              png.string()});
    EXPECT_TRUE(std::filesystem::exists(png));

    // For docs/using.md: the magnifier over the sample window's first line.
    const Point onText = at({171, 368});
    x().must({"xdotool", "mousemove", std::to_string(onText.x), std::to_string(onText.y)});
    std::this_thread::sleep_for(300ms); // the magnifier follows; nothing tells when it has
    const std::filesystem::path readme = TINTWELL_MAGNIFIER_README_SCREENSHOT;
    std::filesystem::remove(readme);
    x().must({"import", "-window", "root", "-crop",
              "330x250+" + std::to_string(onText.x - 150) + "+" + std::to_string(onText.y - 80), "+repage",
              readme.string()});
    EXPECT_TRUE(std::filesystem::exists(readme));
    x().keys({"Escape"});
    ASSERT_TRUE(pickerClosed());
}

TEST_F(ScreenPick, ReadsTheScreenThroughSharedMemory) { readsTheScreenThrough(true); }

TEST_F(ScreenPick, GivesItsMemoryBackOnceClosed) { givesItsMemoryBack(); }

// The same server without MIT-SHM: the screen is read over the socket.
class WithoutSharedMemory : public ScreenPick {
protected:
    static void SetUpTestSuite() { startSession({.serverArguments = {"-extension", "MIT-SHM"}}, "+600+200"); }
};

TEST_F(WithoutSharedMemory, ReadsTheScreenThroughTheSocket) { readsTheScreenThrough(false); }

TEST_F(WithoutSharedMemory, GivesItsMemoryBackOnceClosed) { givesItsMemoryBack(); }

using PickByKeysWithoutSharedMemory = PickByKeysIn<WithoutSharedMemory>;
TEST_P(PickByKeysWithoutSharedMemory, ArrowsMoveByExactlyOnePixelShiftByTen) { picksTheRowsColour(); }
INSTANTIATE_TEST_SUITE_P(Keyboard, PickByKeysWithoutSharedMemory, ::testing::ValuesIn(keyCases),
                         [](const auto& row) { return std::string(row.param.name); });

// Two monitors side by side on one root window, as a desktop's two screens,
// and the picture across the boundary between them: its colour boundary at
// x = 100 is the monitors' boundary.
constexpr int monitorWidth = 1280;

class TwoScreens : public ScreenPick {
protected:
    static void SetUpTestSuite()
    {
        // openbox frames the picture with a border of one pixel.
        startSession({.screen = "2560x1024x24", .monitorsSideBySide = 2},
                     "+" + std::to_string(monitorWidth - boundaryX - 1) + "+200");
    }

    void SetUp() override
    {
        ScreenPick::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(picture_.x + boundaryX, monitorWidth) << "the picture is not across the monitors' boundary";
    }
};

// The rows that cross the colour boundary cross from one screen to the other.
using PickByKeysOnTwoScreens = PickByKeysIn<TwoScreens>;
TEST_P(PickByKeysOnTwoScreens, ArrowsCrossBetweenTheScreensOnePixelAtATime) { picksTheRowsColour(); }
INSTANTIATE_TEST_SUITE_P(Keyboard, PickByKeysOnTwoScreens, ::testing::ValuesIn(keyCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(TwoScreens, AClickOnTheSecondScreenPicksThatScreensPixel)
{
    const Point onTheSecond = inPicture({150, 30});
    ASSERT_GE(onTheSecond.x, monitorWidth);
    ASSERT_TRUE(openPicker(inPicture({20, 20}))); // opened from the first screen
    x().click(onTheSecond);
    ASSERT_TRUE(pickerClosed());
    EXPECT_EQ(tag(), withColour(startTag, "bgcolor", rightColour));
    ASSERT_TRUE(openPicker(inPicture({199, 99})));
    x().click(inPicture({199, 99}));
    ASSERT_TRUE(pickerClosed());
    EXPECT_EQ(tag(), withColour(startTag, "bgcolor", bottomColour));
}

// Qt's layout twice the size, by QT_SCALE_FACTOR or by Xft.dpi as a desktop
// sets it: the picture (ImageMagick's, not scaled) and the pointer stay in
// device pixels, and so do the pick, the arrow keys and the magnifier.
template <typename Scaled>
class DevicePixels : public ScreenPick {
protected:
    // Right of the main window, twice its size now.
    static void SetUpTestSuite() { startSession(Scaled::options(), "+1400+200"); }

    void clickPicksTheDevicePixel()
    {
        for (const auto& [column, colour] : {std::pair{boundaryX - 1, leftColour}, std::pair{boundaryX, rightColour}}) {
            ASSERT_TRUE(openPicker(inPicture({20, 20})));
            x().click(inPicture({column, 20}));
            ASSERT_TRUE(pickerClosed());
            EXPECT_EQ(tag(), withColour(startTag, "bgcolor", colour)) << "clicked at x " << column;
        }
    }

    // The magnifier's cells, twice as large as at scale 1, are one device
    // pixel each: the middle one and the one to its right straddle the boundary.
    void magnifierShowsDevicePixels()
    {
        constexpr int scale = 2;
        const Point pointer = inPicture({boundaryX - 1, 20});
        ASSERT_TRUE(openPicker(pointer));
        auto cell = [&](int column, int row) { return magnifierCell(pointer, scale, column, row); };
        const Image shot = magnifiedBoundary(cell);
        EXPECT_EQ(shot.at(cell(4, 5)), leftColour);
        EXPECT_EQ(shot.at(cell(7, 5)), rightColour);
        EXPECT_EQ(shot.at(cell(0, 5)), leftColour);
        EXPECT_EQ(shot.at(cell(10, 5)), rightColour);
        x().keys({"Escape"});
        ASSERT_TRUE(pickerClosed());
    }
};

struct QtScaleFactor2 {
    static XSession::Options options() { return {.screen = "2048x1536x24", .qtScaleFactor = 2.0}; }
};
struct XftDpi192 {
    static XSession::Options options() { return {.screen = "2048x1536x24", .dpi = 192, .xftDpi = 192}; }
};

using AtQtScaleFactor2 = DevicePixels<QtScaleFactor2>;
TEST_F(AtQtScaleFactor2, AClickPicksTheDevicePixelUnderThePointer) { clickPicksTheDevicePixel(); }
TEST_F(AtQtScaleFactor2, TheMagnifierShowsDevicePixels) { magnifierShowsDevicePixels(); }
using AtXftDpi192 = DevicePixels<XftDpi192>;
TEST_F(AtXftDpi192, AClickPicksTheDevicePixelUnderThePointer) { clickPicksTheDevicePixel(); }
TEST_F(AtXftDpi192, TheMagnifierShowsDevicePixels) { magnifierShowsDevicePixels(); }

using PickByKeysAtQtScaleFactor2 = PickByKeysIn<AtQtScaleFactor2>;
TEST_P(PickByKeysAtQtScaleFactor2, ArrowsMoveByOneDevicePixel) { picksTheRowsColour(); }
INSTANTIATE_TEST_SUITE_P(Keyboard, PickByKeysAtQtScaleFactor2, ::testing::ValuesIn(keyCases),
                         [](const auto& row) { return std::string(row.param.name); });
using PickByKeysAtXftDpi192 = PickByKeysIn<AtXftDpi192>;
TEST_P(PickByKeysAtXftDpi192, ArrowsMoveByOneDevicePixel) { picksTheRowsColour(); }
INSTANTIATE_TEST_SUITE_P(Keyboard, PickByKeysAtXftDpi192, ::testing::ValuesIn(keyCases),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace tintwell::e2e
