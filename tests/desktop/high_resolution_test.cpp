// The real program on X servers of 96, 144 and 192 dpi, with Xft.dpi set as a
// desktop sets it for such a screen: Qt then scales the layout's
// device-independent pixels by dpi / 96. Checked from outside, in device
// pixels: window size and place, a swatch click at its scaled place, the
// copied tag, the scaled preview, the window icon and the About logo.

#include "support/image.h"
#include "support/tintwell_test.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <sstream>

namespace tintwell::desktop {
namespace {

using namespace std::chrono_literals;
using namespace testsupport;
using namespace testsupport::layout;

struct Resolution {
    int dpi;
    // Device pixels a pixel of the layout may be off by: none at whole scales.
    int slack;
};

void PrintTo(const Resolution& r, std::ostream* out) { *out << r.dpi << " dpi"; }

std::string nameOf(const testing::TestParamInfo<Resolution>& info)
{
    return "Dpi" + std::to_string(info.param.dpi);
}

const std::string lightRedTag =
    R"(<body bgcolor="#FF0000" text="#008080" link="#00FFFF" vlink="#FFFF00" alink="#FF00FF">)";

// Pixels whose coverage differs, or whose colour differs where they are not transparent.
::testing::AssertionResult samePixels(const Image& seen, const Image& drawn)
{
    if (seen.width != drawn.width || seen.height != drawn.height)
        return ::testing::AssertionFailure() << seen.width << "x" << seen.height << " instead of " << drawn.width
                                             << "x" << drawn.height;
    int differing = 0;
    std::ostringstream first;
    for (int y = 0; y < seen.height; ++y)
        for (int x = 0; x < seen.width; ++x) {
            // Qt keeps icons with premultiplied alpha, which can move a
            // translucent pixel's colour by one; a scaled picture moves far more.
            const Rgb a = seen.at(x, y);
            const Rgb b = drawn.at(x, y);
            const int slack = drawn.alpha(x, y) == 255 ? 0 : 1;
            const bool close = std::abs(a.red - b.red) <= slack && std::abs(a.green - b.green) <= slack &&
                               std::abs(a.blue - b.blue) <= slack;
            const bool same = seen.alpha(x, y) == drawn.alpha(x, y) && (drawn.alpha(x, y) == 0 || close);
            if (!same && differing++ == 0)
                first << " first at (" << x << "," << y << "): " << seen.at(x, y) << " alpha " << seen.alpha(x, y)
                      << " instead of " << drawn.at(x, y) << " alpha " << drawn.alpha(x, y);
        }
    if (differing == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differing << " of " << seen.width * seen.height << " pixels differ;"
                                         << first.str();
}

class HighResolution : public TintwellTest, public ::testing::WithParamInterface<Resolution> {
protected:
    void SetUp() override
    {
        const int dpi = GetParam().dpi;
        // Room for the window at twice its size.
        ASSERT_NO_THROW(startSession("tintwell-desktop",
                                     XSession::Options{.screen = "2048x1536x24", .dpi = dpi, .xftDpi = dpi}));
        // X only, even under a Wayland desktop.
        ASSERT_NO_FATAL_FAILURE(startTintwell({.env = {{"WAYLAND_DISPLAY", ""}}}));
    }

    double scale() const { return GetParam().dpi / 96.0; }
    int device(double independent) const { return static_cast<int>(std::lround(independent * scale())); }
    Rect device(const Rect& r) const { return {device(r.x), device(r.y), device(r.width), device(r.height)}; }

    // The client area's corner on the screen: the window's bottom less the client area.
    std::pair<int, int> clientCorner() const
    {
        const Rect g = x().geometry(app().window());
        return {g.x, g.y + g.height - device(clientHeight)};
    }

    void expectNear(const Rect& seen, const Rect& expected, const std::string& what) const
    {
        const int slack = GetParam().slack;
        EXPECT_NEAR(seen.x, expected.x, slack) << what << ": " << seen << " instead of " << expected;
        EXPECT_NEAR(seen.y, expected.y, slack) << what << ": " << seen << " instead of " << expected;
        EXPECT_NEAR(seen.width, expected.width, slack) << what << ": " << seen << " instead of " << expected;
        EXPECT_NEAR(seen.height, expected.height, slack) << what << ": " << seen << " instead of " << expected;
    }

    // A picture of the window for people to look at; the build folder keeps it.
    void keepScreenshot(const std::string& window, const std::string& what) const
    {
        const std::string file = std::string(TINTWELL_SCREENSHOT_DIR) + "/tintwell-" + what + "-" +
                                 std::to_string(GetParam().dpi) + "dpi.png";
        x().must({"import", "-window", window, file});
    }

    // The About window, opened by its keys; the logo's place on the screen.
    Rect openAbout()
    {
        about_ = app().openAbout().value_or("");
        if (about_.empty())
            throw std::runtime_error("no About window");
        const Rect g = x().geometry(about_);
        const Rect logo = device(aboutLogo);
        return {g.x + logo.x, g.y + logo.y, logo.width, logo.height};
    }

    std::string about_;
};

TEST_P(HighResolution, WindowScalesAndASwatchClickLandsOnItsSwatch)
{
    // The menu bar above the client area, which starts where the layout puts it.
    expectNear(x().geometry(app().window()),
               device(Rect{clientLeft, clientTop - menuBarHeight, clientWidth, menuBarHeight + clientHeight}),
               "window");
    const auto [left, top] = clientCorner();

    // Nobody owns the clipboard of a new X server, so a tag there came from Tintwell.
    ASSERT_EQ(x().selection("clipboard"), std::nullopt);
    const Rect swatch = device(lightRedSwatch);
    x().click({left + swatch.x + swatch.width / 2, top + swatch.y + swatch.height / 2});
    x().keys({"ctrl+c"});
    std::optional<std::string> copied;
    eventually([&] { return (copied = x().selection("clipboard")) == lightRedTag; });
    EXPECT_EQ(copied.value_or("(nothing on the clipboard)"), lightRedTag);

    const Rect expected = device(previewColour);
    const int cx = left + expected.x + expected.width / 2;
    const int cy = top + expected.y + expected.height / 2;
    Rect red;
    eventually([&] {
        red = runThrough(x().screenshot(), cx, cy, {255, 0, 0});
        return red.width > 0;
    });
    ASSERT_GT(red.width, 0) << "the preview's centre is not 255,0,0";
    // Edge to edge in pure red: the preview is drawn at the screen's
    // resolution, not scaled up from a smaller picture.
    expectNear({red.x - left, red.y - top, red.width, red.height}, expected, "preview colour");
    keepScreenshot(app().window(), "window");
}

// _NET_WM_ICON: width, height and that many ARGB pixels, for each size offered.
std::vector<Image> windowIcons(const XTools& x, const std::string& window)
{
    // xprop cuts long values short unless told how much to read.
    const std::string text = x.must({"xprop", "-id", window, "-len", "100000000", "-notype", "-f",
                                          "_NET_WM_ICON", "32c", "_NET_WM_ICON"});
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos)
        throw std::runtime_error("no window icon: " + text);
    std::vector<unsigned long> values;
    std::istringstream in(text.substr(equals + 1));
    for (std::string number; std::getline(in, number, ',');)
        values.push_back(std::stoul(number));
    std::vector<Image> icons;
    for (std::size_t i = 0; i + 2 <= values.size();) {
        Image icon{static_cast<int>(values[i]), static_cast<int>(values[i + 1]), {}};
        i += 2;
        const std::size_t pixels = static_cast<std::size_t>(icon.width) * static_cast<std::size_t>(icon.height);
        if (i + pixels > values.size())
            throw std::runtime_error("_NET_WM_ICON cut short");
        for (std::size_t k = 0; k < pixels; ++k) {
            const unsigned long argb = values[i + k];
            for (int shift : {16, 8, 0, 24})
                icon.rgba.push_back(static_cast<char>((argb >> shift) & 0xff));
        }
        i += pixels;
        icons.push_back(std::move(icon));
    }
    return icons;
}

// The drawn art comes at 1x and 2x only, so these run at whole scales.
class WholeScale : public HighResolution {};

TEST_P(WholeScale, WindowIconOffersTheDrawnBitmapsAndSizesForTheScreen)
{
    const std::vector<Image> icons = windowIcons(x(), app().window());
    ASSERT_FALSE(icons.empty());
    std::string sizes;
    int largest = 0;
    int drawnOffered = 0;
    for (const Image& icon : icons) {
        sizes += " " + std::to_string(icon.width) + "x" + std::to_string(icon.height);
        largest = std::max(largest, std::min(icon.width, icon.height));
        // Where the art was drawn at this size, the icon must be that drawing, not a scaled one.
        if (icon.width == icon.height && (icon.width == 32 || icon.width == 48 || icon.width == 64 || icon.width == 128)) {
            ++drawnOffered;
            const std::string file = std::string(TINTWELL_RESOURCES) + "/tintwell-" + std::to_string(icon.width) + ".png";
            EXPECT_TRUE(samePixels(icon, loadImage(file))) << "the " << icon.width << "-pixel icon is not " << file;
        }
    }
    EXPECT_GT(drawnOffered, 0) << "no drawn size among" << sizes;
    // A desktop showing the 32-pixel icon at this resolution needs this many
    // pixels; offered by the program, it has nothing to scale up.
    EXPECT_GE(largest, device(32)) << "largest icon offered among" << sizes;
}

TEST_P(WholeScale, AboutLogoIsDrawnForTheScreen)
{
    const Rect logo = openAbout();
    const std::string art = GetParam().dpi == 192 ? "about-logo@2x.png" : "about-logo.bmp";
    const Image drawn = loadImage(std::string(TINTWELL_RESOURCES) + "/" + art);
    ::testing::AssertionResult same = ::testing::AssertionFailure();
    // The window maps before its first paint has reached the screen.
    eventually([&] { return static_cast<bool>(same = samePixels(x().screenshot().crop(logo), drawn)); });
    keepScreenshot(about_, "about");
    EXPECT_TRUE(same) << "the logo on screen is not " << art << " pixel for pixel";
}

// Mean difference of the colour channels, 0 to 255.
double distance(const Image& a, const Image& b)
{
    if (a.width != b.width || a.height != b.height)
        throw std::invalid_argument("pictures of different sizes");
    double sum = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const Rgb p = a.at(x, y);
            const Rgb q = b.at(x, y);
            sum += std::abs(p.red - q.red) + std::abs(p.green - q.green) + std::abs(p.blue - q.blue);
        }
    return sum / (3.0 * a.width * a.height);
}

// Between 1x and 2x no drawing fits exactly. Scaling the larger down keeps
// it sharp; scaling the bitmap up blurs it. The two differ enough that
// ImageMagick's versions of each tell which one Qt drew.
class FractionalScale : public HighResolution {};

TEST_P(FractionalScale, AboutLogoIsTheLargerDrawingScaledDown)
{
    const Rect logo = openAbout();
    const std::string size = std::to_string(logo.width) + "x" + std::to_string(logo.height) + "!";
    auto resized = [&](const std::string& art) {
        const std::filesystem::path file = dir() / ("resized-" + art + ".png");
        x().must({"convert", std::string(TINTWELL_RESOURCES) + "/" + art, "-resize", size, file.string()});
        return loadImage(file);
    };
    const Image down = resized("about-logo@2x.png");
    const Image up = resized("about-logo.bmp");
    double fromDown = 0, fromUp = 0;
    // Both are far from the window's grey until the logo has been painted.
    eventually([&] {
        const Image seen = x().screenshot().crop(logo);
        fromDown = distance(seen, down);
        fromUp = distance(seen, up);
        return std::min(fromDown, fromUp) < 8;
    });
    keepScreenshot(about_, "about");
    ASSERT_LT(std::min(fromDown, fromUp), 8) << "no logo on the screen";
    EXPECT_LT(fromDown, fromUp) << "the logo looks like the 1x bitmap scaled up";
}

// 144 dpi scales by 1.5, so an edge may fall either side of a half pixel.
INSTANTIATE_TEST_SUITE_P(Dpi, HighResolution,
                         ::testing::Values(Resolution{96, 0}, Resolution{144, 1}, Resolution{192, 0}), nameOf);
INSTANTIATE_TEST_SUITE_P(Dpi, WholeScale, ::testing::Values(Resolution{96, 0}, Resolution{192, 0}), nameOf);
INSTANTIATE_TEST_SUITE_P(Dpi, FractionalScale, ::testing::Values(Resolution{144, 1}), nameOf);

} // namespace
} // namespace tintwell::desktop
