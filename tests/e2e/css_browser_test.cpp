// The CSS rules give the same page as the BODY tag: both texts copied from the
// real program, each page rendered by headless Chromium (with the active link
// held down), the screenshots compared pixel for pixel.

#include "support/tintwell_test.h"

#include <fstream>
#include <regex>

namespace tintwell::e2e {
namespace {

using namespace std::chrono_literals;
using namespace testsupport;
using namespace testsupport::layout;

struct BrowserCase {
    const char* name;
    std::vector<Point> clicks; // in the client area
    const char* tag;
};

void PrintTo(const BrowserCase& c, std::ostream* out) { *out << c.name; }

class CssInBrowser : public RunningTintwell, public ::testing::WithParamInterface<BrowserCase> {};

// The five colours of a tag, as six hex digits each, in tag order.
std::string coloursOf(const std::string& tag)
{
    static const std::regex value("\"#([0-9A-Fa-f]{6})\"");
    std::string colours;
    for (auto it = std::sregex_iterator(tag.begin(), tag.end(), value); it != std::sregex_iterator(); ++it)
        colours += (colours.empty() ? "" : ",") + (*it)[1].str();
    return colours;
}

TEST_P(CssInBrowser, RulesGiveTheSamePageAsTheTag)
{
    const BrowserCase& c = GetParam();
    for (Point p : c.clicks)
        x().click(at(p));
    const std::string tag = copyWith("ctrl+c");
    ASSERT_EQ(tag, c.tag);
    const std::string css = copyWith("ctrl+shift+c");
    ASSERT_EQ(lines(css).size(), 4u) << css;

    const std::filesystem::path out = dir() / c.name;
    std::filesystem::create_directories(out);
    std::ofstream(out / "tag.txt", std::ios::binary) << tag;
    std::ofstream(out / "css.txt", std::ios::binary) << css;
    const CommandResult r = runCommand({TINTWELL_PYTHON, TINTWELL_COMPARE_PAGES, "--tag", (out / "tag.txt").string(),
                                        "--css", (out / "css.txt").string(), "--out", out.string(), "--colours",
                                        coloursOf(tag)},
                                       {}, 120s);
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err << "\nthe tag: " << tag << "\nthe CSS:\n" << css;
}

// Check2, "HEX Numbers in Uppercase", in the middle of its box.
constexpr Point hexCaseBox{checkBoxInside[1].x + checkBoxInside[1].width / 2,
                           checkBoxInside[1].y + checkBoxInside[1].height / 2};

// Each colour its own basic colour: option k, then a swatch.
const std::vector<Point> fiveOthers{option(0), swatch(16), option(1), swatch(1), option(2), swatch(2),
                                    option(3), swatch(5),  option(4), swatch(13)};
std::vector<Point> then(std::vector<Point> clicks, Point last)
{
    clicks.push_back(last);
    return clicks;
}

const BrowserCase browserCases[] = {
    {"StartUp", {}, R"(<body bgcolor="#800000" text="#008080" link="#00FFFF" vlink="#FFFF00" alink="#FF00FF">)"},
    {"StartUpHexLower", {hexCaseBox},
     R"(<body bgcolor="#800000" text="#008080" link="#00ffff" vlink="#ffff00" alink="#ff00ff">)"},
    {"WhitePage", fiveOthers, R"(<body bgcolor="#FFFFFF" text="#000000" link="#000080" vlink="#800000" alink="#FF0000">)"},
    {"WhitePageHexLower", then(fiveOthers, hexCaseBox),
     R"(<body bgcolor="#ffffff" text="#000000" link="#000080" vlink="#800000" alink="#ff0000">)"},
    {"LightGreyLink", {option(2), swatch(8)},
     R"(<body bgcolor="#800000" text="#008080" link="#C3C3C3" vlink="#FFFF00" alink="#FF00FF">)"},
};
INSTANTIATE_TEST_SUITE_P(Colours, CssInBrowser, ::testing::ValuesIn(browserCases),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace tintwell::e2e
