/*
 * Runs withLiveScript() over a table of pages, with "<S>" as the script, and compares the whole
 * result, so a change anywhere else in the page fails too. The rows fix the order of places:
 * before the closing head tag, else after the opening one, else after a doctype or byte order
 * mark, else at the very start.
 */
#include "live/live_page.h"

#include <gtest/gtest.h>

namespace tintwell {
namespace {

struct PageRow {
    const char* name;
    std::string html;
    std::string served;
    friend void PrintTo(const PageRow& row, std::ostream* out) { *out << row.name; }
};

class LivePageTest : public ::testing::TestWithParam<PageRow> {};

TEST_P(LivePageTest, PutsTheScriptInTheHead)
{
    EXPECT_EQ(withLiveScript(GetParam().html, "<S>"), GetParam().served);
}

// "<header>" begins with "<head" but must not match, and "<head" without its ">" is no tag, so
// both pages get the script at the start.
INSTANTIATE_TEST_SUITE_P(
    Rows, LivePageTest,
    ::testing::Values(
        PageRow{"beforeHeadClose", "<html><head><title>t</title></head><body>", "<html><head><title>t</title><S></head><body>"},
        PageRow{"upperCase", "<HTML><HEAD></HEAD><BODY>", "<HTML><HEAD><S></HEAD><BODY>"},
        PageRow{"spaceInClose", "<head></head  ><body>", "<head><S></head  ><body>"},
        PageRow{"headOpenOnly", "<html><head lang=en><body>", "<html><head lang=en><S><body>"},
        PageRow{"headerIsNotHead", "<body><header>x</header>", "<S><body><header>x</header>"},
        PageRow{"afterDoctype", "<!DOCTYPE html>\n<body>x", "<!DOCTYPE html><S>\n<body>x"},
        PageRow{"afterDoctypeLower", "  <!doctype html><p>x", "  <!doctype html><S><p>x"},
        PageRow{"afterBom", "\xEF\xBB\xBF<p>x", "\xEF\xBB\xBF<S><p>x"},
        PageRow{"bare", "<p>x", "<S><p>x"},
        PageRow{"empty", "", "<S>"},
        PageRow{"unclosedHeadTag", "<head", "<S><head"}),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace tintwell
