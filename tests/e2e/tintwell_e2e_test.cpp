// The real program on a real X server: Xvfb, openbox, the X clipboard, and
// input through XTEST. Each test suite gets its own X session; each test
// starts a fresh Tintwell and ends it.

#include "support/tintwell_test.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <regex>
#include <stdexcept>
#include <thread>

namespace tintwell::e2e {
namespace {

using namespace std::chrono_literals;
using namespace testsupport;
using namespace testsupport::layout;

// `tag` with the six hex digits of `attribute` replaced.
std::string withColour(std::string tag, const std::string& attribute, const std::string& hex)
{
    const std::string key = " " + attribute + "=\"#";
    const std::size_t at = tag.find(key);
    if (at == std::string::npos || hex.size() != 6)
        throw std::invalid_argument("no " + attribute + " in " + tag);
    return tag.replace(at + key.size(), 6, hex);
}

// The 0..255 value of one channel of `attribute` in a tag, or -1.
int channelOf(const std::string& tag, const std::string& attribute, int channel)
{
    const std::regex colour(" " + attribute + "=\"#([0-9A-Fa-f]{6})\"");
    std::smatch m;
    if (!std::regex_search(tag, m, colour))
        return -1;
    return std::stoi(m[1].str().substr(static_cast<std::size_t>(channel) * 2, 2), nullptr, 16);
}

// The text colour's option button.
constexpr Point textColourOption = option(1);
// Inside the tag's field, left of its middle.
constexpr Point htmlCodeField{htmlCodeRect.x + 50, htmlCode.y};

class TintwellE2E : public RunningTintwell {
protected:
    // Waits until the pixels at `points` equal `expected`, or the bound runs
    // out; returns what was seen last.
    std::vector<Rgb> pixelsOnceEqual(const std::vector<Point>& points, const std::vector<Rgb>& expected) const
    {
        std::vector<Rgb> seen;
        eventually([&] {
            const Image shot = x().screenshot();
            seen.clear();
            for (Point p : points)
                seen.push_back(shot.at(p));
            return seen == expected;
        });
        return seen;
    }

    std::optional<std::string> aboutWindow() const { return app_->aboutWindow(); }
    std::optional<std::string> openAbout() const { return app_->openAbout(); }

    // Clicks "Got It!" and waits until the About window is gone and the main
    // window is active again.
    ::testing::AssertionResult closeAboutWithGotIt(const std::string& about) const
    {
        const WindowGeometry g = x().geometry(about);
        x().click({g.x + gotIt.x, g.y + gotIt.y});
        if (!eventually([&] { return !aboutWindow(); }))
            return ::testing::AssertionFailure() << "the About window is still shown after Got It!";
        if (!eventually([&] { return x().activeWindow() == window(); }))
            return ::testing::AssertionFailure()
                   << "the active window is " << x().activeWindow() << ", not the main window " << window();
        return ::testing::AssertionSuccess();
    }
};

TEST_F(TintwellE2E, CtrlCPutsTheStartUpTagOnTheClipboardAsText)
{
    const std::string copied = copyWith("ctrl+c");
    EXPECT_EQ(copied, startTag);

    const std::vector<std::string> targets = lines(x().selection("clipboard", "TARGETS").value_or(""));
    auto offers = [&](const std::string& t) { return std::find(targets.begin(), targets.end(), t) != targets.end(); };
    EXPECT_TRUE(offers("UTF8_STRING") || offers("text/plain") || offers("STRING"))
        << "no text target among " << testing::PrintToString(targets);
}

std::pair<int, int> pngSize(const std::filesystem::path& path)
{
    const std::string png = readAll(path);
    if (png.size() < 24 || png.compare(1, 3, "PNG") != 0)
        throw std::runtime_error(path.string() + " is no PNG");
    auto be32 = [&](std::size_t i) {
        int v = 0;
        for (std::size_t k = 0; k < 4; ++k)
            v = v * 256 + static_cast<unsigned char>(png[i + k]);
        return v;
    };
    return {be32(16), be32(20)};
}

// The README's screenshot comes from here, checked by its size and by the
// colours of two known controls in it.
TEST_F(TintwellE2E, FixedSizeWindowAtItsLayoutPositionAndItsScreenshot)
{
    const WindowGeometry g = x().geometry(window());
    // The client area's height is taken as given; the pixels of known controls
    // at their client positions, checked below, confirm it.
    EXPECT_EQ(g.width, clientWidth);
    EXPECT_GT(g.height, clientHeight) << "no room for a menu bar";
    EXPECT_EQ(client().x, clientLeft);
    EXPECT_EQ(client().y, clientTop);

    const std::string hints = x().property(window(), "WM_NORMAL_HINTS");
    std::smatch min, max;
    ASSERT_TRUE(std::regex_search(hints, min, std::regex("minimum size: (\\d+) by (\\d+)"))) << hints;
    ASSERT_TRUE(std::regex_search(hints, max, std::regex("maximum size: (\\d+) by (\\d+)"))) << hints;
    EXPECT_EQ(min[1], max[1]) << hints;
    EXPECT_EQ(min[2], max[2]) << hints;
    EXPECT_EQ(std::stoi(min[1]), g.width);
    EXPECT_EQ(std::stoi(min[2]), g.height);

    const std::string actions = x().property(window(), "_NET_WM_ALLOWED_ACTIONS");
    EXPECT_NE(actions.find("_NET_WM_ACTION_CLOSE"), std::string::npos) << actions;
    EXPECT_EQ(actions.find("_NET_WM_ACTION_MAXIMIZE"), std::string::npos) << actions;
    EXPECT_EQ(actions.find("_NET_WM_ACTION_RESIZE"), std::string::npos) << actions;

    // Nothing announces a refused resize, so give openbox and Qt a moment to act on it.
    x().must({"xdotool", "windowsize", window(), "600", "600"});
    std::this_thread::sleep_for(500ms);
    const WindowGeometry after = x().geometry(window());
    EXPECT_EQ(after.width, g.width);
    EXPECT_EQ(after.height, g.height);

    const std::string extents = x().property(window(), "_NET_FRAME_EXTENTS");
    std::smatch e;
    ASSERT_TRUE(std::regex_search(extents, e, std::regex("= (\\d+), (\\d+), (\\d+), (\\d+)"))) << extents;
    const int left = std::stoi(e[1]), right = std::stoi(e[2]), top = std::stoi(e[3]), bottom = std::stoi(e[4]);
    const int frameWidth = g.width + left + right, frameHeight = g.height + top + bottom;
    const std::string crop = std::to_string(frameWidth) + "x" + std::to_string(frameHeight) + "+" +
                             std::to_string(g.x - left) + "+" + std::to_string(g.y - top);
    const std::filesystem::path png = TINTWELL_SCREENSHOT;
    std::filesystem::remove(png);
    x().must({"import", "-window", "root", "-crop", crop, "+repage", png.string()});
    EXPECT_EQ(pngSize(png), std::make_pair(frameWidth, frameHeight));

    auto pngPixel = [&](Point inClient) {
        const Point p{left + inClient.x, top + (client().y - g.y) + inClient.y};
        const std::string rgb = x().must({"convert", png.string(), "-crop",
                                          "1x1+" + std::to_string(p.x) + "+" + std::to_string(p.y), "-depth",
                                          "8", "rgb:-"});
        if (rgb.size() != 3)
            throw std::runtime_error("convert gave no pixel");
        return Rgb{static_cast<unsigned char>(rgb[0]), static_cast<unsigned char>(rgb[1]),
                   static_cast<unsigned char>(rgb[2])};
    };
    EXPECT_EQ(pngPixel(preview), (Rgb{128, 0, 0}));
    EXPECT_EQ(pngPixel(swatch(13)), (Rgb{255, 0, 0}));
}

struct SwatchCase {
    const char* name;
    bool textColourFirst; // choose "Text Color" before the swatch
    int swatch;          // PictureN
    Rgb preview;
    Rgb sampleBackground;
    const char* attribute;
    const char* hex;
};

// Rows print as their names, which keeps ctest's test names short and stable.
void PrintTo(const SwatchCase& c, std::ostream* out) { *out << c.name; }

class SwatchPick : public TintwellE2E, public ::testing::WithParamInterface<SwatchCase> {};

TEST_P(SwatchPick, ShowsInThePixelsAndInTheTag)
{
    const SwatchCase& c = GetParam();
    if (c.textColourFirst) {
        x().click(at(textColourOption));
        ASSERT_EQ(pixelsOnceEqual({at(preview)}, {{0, 128, 128}}), (std::vector<Rgb>{{0, 128, 128}}))
            << "the preview does not show the text colour";
    }
    x().click(at(swatch(c.swatch)));
    const std::vector<Rgb> seen =
        pixelsOnceEqual({at(preview), at(sampleBackground)}, {c.preview, c.sampleBackground});
    EXPECT_EQ(seen[0], c.preview) << "preview";
    EXPECT_EQ(seen[1], c.sampleBackground) << "sample background";
    EXPECT_EQ(copyWith("ctrl+c"), withColour(startTag, c.attribute, c.hex));
}

const SwatchCase swatchCases[] = {
    {"LightRed", false, 13, {255, 0, 0}, {255, 0, 0}, "bgcolor", "FF0000"},
    // The bars and the tag take the basic colour; the screen shows the nearest of its own.
    {"LightGrey", false, 8, {192, 192, 192}, {192, 192, 192}, "bgcolor", "C3C3C3"},
    {"DarkRedAsAtStartUp", false, 5, {128, 0, 0}, {128, 0, 0}, "bgcolor", "800000"},
    {"LightRedForTheText", true, 13, {255, 0, 0}, {128, 0, 0}, "text", "FF0000"},
};
INSTANTIATE_TEST_SUITE_P(Swatches, SwatchPick, ::testing::ValuesIn(swatchCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(TintwellE2E, DraggingTheGreenThumbShowsInThePreviewBeforeTheButtonIsReleased)
{
    const Point thumb = at(greenThumbAtZero);
    x().must({"xdotool", "mousemove", std::to_string(thumb.x), std::to_string(thumb.y), "mousedown", "1"});
    for (int dx = 8; dx <= 64; dx += 8)
        x().must({"xdotool", "mousemove", std::to_string(thumb.x + dx), std::to_string(thumb.y)});
    Rgb during;
    const bool followed = eventually([&] { return (during = x().screenshot().at(at(preview))).green > 0; });
    x().must({"xdotool", "mouseup", "1"}); // before asserting, so no button stays down
    ASSERT_TRUE(followed) << "the preview stayed " << during << " while the thumb was held";
    EXPECT_EQ(during.red, 128);
    EXPECT_EQ(during.blue, 0);

    const std::string tag = copyWith("ctrl+c");
    const int value = channelOf(tag, "bgcolor", 1);
    ASSERT_GT(value, 0) << tag;
    ASSERT_LT(value, 255) << tag; // room for one step more
    const auto green = static_cast<std::uint8_t>(value);
    EXPECT_EQ(tag, withColour(startTag, "bgcolor", hex({128, green, 0})));
    EXPECT_EQ(pixelsOnceEqual({at(preview)}, {{128, green, 0}}), (std::vector<Rgb>{{128, green, 0}}));

    // The dragged bar has the focus; one step from its value must give the tag's value plus one.
    x().keys({"Right"});
    EXPECT_EQ(copyWith("ctrl+c"), withColour(startTag, "bgcolor", hex({128, static_cast<std::uint8_t>(green + 1), 0})));
}

struct StepCase {
    const char* name;
    const char* key; // when null, a click at `where`
    Point where;
    const char* bgcolor;
};

void PrintTo(const StepCase& c, std::ostream* out) { *out << c.name; }

class SingleStep : public TintwellE2E, public ::testing::WithParamInterface<StepCase> {};

// Focus starts on the red bar; the green bar starts at 0.
TEST_P(SingleStep, MovesTheBarByExactlyOne)
{
    const StepCase& c = GetParam();
    if (c.key != nullptr)
        x().keys({c.key});
    else
        x().click(at(c.where));
    EXPECT_EQ(copyWith("ctrl+c"), withColour(startTag, "bgcolor", c.bgcolor));
}

const StepCase stepCases[] = {
    {"GreenArrowClick", nullptr, greenRightArrow, "800100"},
    {"GreenTrackClick", nullptr, greenTrackRightOfThumb, "800100"},
    {"RightKeyOnRed", "Right", {}, "810000"},
    {"LeftKeyOnRed", "Left", {}, "7F0000"},
};
INSTANTIATE_TEST_SUITE_P(Bars, SingleStep, ::testing::ValuesIn(stepCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(TintwellE2E, CtrlCInTheHtmlCodeFieldWithPartOfItSelectedCopiesTheWholeTag)
{
    x().click(at(htmlCodeField));
    x().keys({"Home", "shift+Right", "shift+Right", "shift+Right"});
    // The field's own selection lands on PRIMARY; it must not be what Ctrl+C copies.
    ASSERT_TRUE(eventually([&] { return x().selection("primary") == "<bo"; }))
        << "PRIMARY holds " << x().selection("primary").value_or("nothing");
    EXPECT_EQ(copyWith("ctrl+c"), startTag);
}

TEST_F(TintwellE2E, CopyReplacesEveryFormatTheClipboardHeld)
{
    const std::filesystem::path image = dir() / "picture.png";
    x().must({"convert", "-size", "8x8", "xc:blue", image.string()});
    Process owner({"xclip", "-quiet", "-selection", "clipboard", "-t", "image/png", "-i", image.string()},
                  {x().environment(), (dir() / "xclip-image.log").string()});
    auto targets = [&] { return lines(x().selection("clipboard", "TARGETS").value_or("")); };
    auto hasImage = [&](const std::vector<std::string>& t) {
        return std::find(t.begin(), t.end(), "image/png") != t.end();
    };
    ASSERT_TRUE(eventually([&] { return hasImage(targets()); })) << "xclip did not offer the picture";

    x().keys({"ctrl+c"});
    std::optional<std::string> text;
    EXPECT_TRUE(eventually([&] { return (text = x().selection("clipboard")).has_value(); }))
        << "no text on the clipboard after Ctrl+C";
    EXPECT_EQ(text.value_or(""), startTag);
    const std::vector<std::string> after = targets();
    EXPECT_FALSE(hasImage(after)) << testing::PrintToString(after);
    EXPECT_TRUE(owner.waitForExit(10s).has_value()) << "xclip still owns a selection";
}

TEST_F(TintwellE2E, AboutWindowIsCentredModalAndClosedOnlyByGotIt)
{
    const std::optional<std::string> about = openAbout();
    ASSERT_TRUE(about) << "no About window";
    const WindowGeometry g = x().geometry(*about);
    const Point screen = x().screenSize();
    ASSERT_EQ(screen.x, 1024);
    ASSERT_EQ(screen.y, 768);
    EXPECT_EQ(g.width, aboutWidth);
    EXPECT_EQ(g.height, aboutHeight);
    EXPECT_EQ(g.x, aboutOnSmallScreen.x);
    EXPECT_EQ(g.y, aboutOnSmallScreen.y);

    x().keys({"Escape"});
    x().click(at(swatch(13))); // the main window takes no input meanwhile
    // Neither has a visible effect to wait for; give them time to have one.
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(aboutWindow(), about) << "Esc or a click on the main window closed the About window";

    ASSERT_TRUE(closeAboutWithGotIt(*about));
    EXPECT_EQ(copyWith("ctrl+c"), startTag);
}

enum class Ending { FileExitKeys, WindowManagerClose, AltF4 };

struct ExitCase {
    const char* name;
    Ending ending;
    bool aboutFirst;
};

void PrintTo(const ExitCase& c, std::ostream* out) { *out << c.name; }

class Exit : public TintwellE2E, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(Exit, EndsTheProcessWithStatusZero)
{
    const ExitCase& c = GetParam();
    if (c.aboutFirst) {
        const std::optional<std::string> about = openAbout();
        ASSERT_TRUE(about) << "no About window";
        ASSERT_TRUE(closeAboutWithGotIt(*about));
    }
    switch (c.ending) {
    case Ending::FileExitKeys:
        x().keys({"alt+f"});
        ASSERT_TRUE(eventually([&] { return x().visibleWindows(app_->pid()).size() > 1; }))
            << "the File menu did not open";
        x().keys({"e"});
        break;
    case Ending::WindowManagerClose: // openbox sends WM_DELETE_WINDOW
        x().must({"wmctrl", "-i", "-c", window()});
        break;
    case Ending::AltF4: // openbox's own binding
        x().keys({"alt+F4"});
        break;
    }
    const std::optional<int> status = app_->program().waitForExit(30s);
    ASSERT_TRUE(status) << "Tintwell is still running";
    EXPECT_EQ(*status, 0);
    EXPECT_TRUE(eventually([&] { return app_->process().groupGone(); }, 5s)) << "a process of Tintwell's group remains";
    EXPECT_TRUE(x().visibleWindows(app_->pid()).empty());
}

const ExitCase exitCases[] = {
    {"FileExit", Ending::FileExitKeys, false},
    {"WindowManagerClose", Ending::WindowManagerClose, false},
    {"AltF4", Ending::AltF4, false},
    {"FileExitAfterAbout", Ending::FileExitKeys, true},
    {"WindowManagerCloseAfterAbout", Ending::WindowManagerClose, true},
    {"AltF4AfterAbout", Ending::AltF4, true},
};
INSTANTIATE_TEST_SUITE_P(Endings, Exit, ::testing::ValuesIn(exitCases),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace tintwell::e2e
