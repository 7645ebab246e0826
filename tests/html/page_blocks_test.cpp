// The block readers skip plain markup 64 bytes at a time, and reading ends
// where no BODY or STYLE tag is ahead; a page must read the same through each
// of them as tag by tag, wherever a tricky piece falls against the blocks'
// edges.
#include "html/page_scan.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace tintwell {
namespace {

// The readers stand in the order of their width, narrowest first. Both loops over this list skip a
// reader the processor cannot run, so a new BlockReader value is tested once it is added here.
constexpr BlockReader allReaders[] = {BlockReader::Ssse3, BlockReader::Avx2, BlockReader::Avx512};

const char* readerName(BlockReader reader)
{
    switch (reader) {
    case BlockReader::Ssse3: return "SSSE3";
    case BlockReader::Avx2: return "AVX2";
    case BlockReader::Avx512: return "AVX-512";
    }
    return "?";
}

// Markup the block readers pass over, with quoted values, end tags and text.
std::string plainMarkup(std::size_t bytes)
{
    static const std::string piece = "<p class=\"note\">Some <em>text</em> and <a href=\"/x.html\" title=\"X\">a "
                                     "link</a>.</p>\n<table border=1><tr><td>1</td></tr></table>\n";
    std::string text;
    // Whole pieces are appended, so the text is seldom exactly the length asked for and never
    // stops inside a tag. A piece has 127 characters: 150 and 200 both give two pieces, 254
    // characters. Zero gives an empty text.
    while (text.size() < bytes)
        text += piece;
    return text;
}

// Reading with std::nullopt, tag by tag, is the reference, made once for each page. Every reader
// that runs here must give equal PageParts. A mismatch is an EXPECT, so the remaining readers are
// still compared. Where no reader runs, nothing is compared and the check passes.
void expectSameEverywhere(const std::string& page, const std::string& what)
{
    const PageParts tagByTag = scanPageWith(std::nullopt, page);
    for (BlockReader reader : allReaders) {
        if (!blockReaderRunsHere(reader))
            continue;
        EXPECT_TRUE(scanPageWith(reader, page) == tagByTag) << readerName(reader) << ": " << what;
    }
}

// `html` is a view with its own length, so that a row can hold a NUL character and what follows
// it.
struct TrickyRow {
    const char* name;
    std::string_view html;
    const char* text; // the BODY tag's text attribute as read, or nullptr for no BODY tag
};

class TrickyMarkup : public testing::TestWithParam<TrickyRow> {};

TEST_P(TrickyMarkup, ReadsAsTagByTagAtEveryOffset)
{
    const TrickyRow& row = GetParam();
    const std::string before = plainMarkup(150), after = plainMarkup(200);
    // Text of every length up to two blocks moves the piece across the blocks' edges.
    for (std::size_t shift = 0; shift < 130; ++shift) {
        // `before` is 254 characters long, so unshifted the piece starts at offset 62 of a 64-byte
        // block counted from the page's start. A shift of 2 puts it right on an edge, and 130
        // shifts take it past every offset twice.
        const std::string page = before + std::string(shift, 'x') + std::string(row.html) + after;
        const PageParts tagByTag = scanPageWith(std::nullopt, page);
        const auto& text = tagByTag.colourAttributes[1];
        // The reference itself is checked first, since readers that are all wrong in the same way
        // would still agree with it. A failed ASSERT ends this row at the first bad shift.
        if (row.text == nullptr)
            ASSERT_FALSE(tagByTag.bodyTag) << "shifted by " << shift;
        else
            ASSERT_TRUE(text && *text == row.text) << "shifted by " << shift << ": " << (text ? *text : "none");
        expectSameEverywhere(page, "shifted by " + std::to_string(shift));
    }
}

using namespace std::string_view_literals;

// Many rows turn on where the tag before BODY ends. In `<a x= y=">" <body`, x takes the unquoted
// value y=", so the first > ends the tag and BODY counts. In `<a b"c d=">" <body`, the quote is
// part of a name and d has the quoted value >, so the tag is still open and swallows BODY. The row
// with a NUL needs its sv suffix: without it the view would end at the NUL.
const TrickyRow trickyRows[] = {
    {"GreaterThanInAQuotedValue", "<a title=\"a>b\"><body text=\"#111111\">", "#111111"},
    {"BodyInAQuotedValue", "<a title=\"<body text=#222222>\">", nullptr},
    {"BodyAfterGreaterThanInAQuotedValue", "<a title=\"x><body text=#303030>\">", nullptr},
    {"EqualsOpensANameWhenNoNameIsBefore", "<p =\"x\" y=\">\"><body text=#333333>", "#333333"},
    {"QuoteInsideAnUnquotedValue", "<a b=c=\">\" <body text=#444444>", "#444444"},
    {"QuoteInsideATagName", "<a=\">\" <body text=#555555>", "#555555"},
    {"QuoteInsideATagNameThenAValue", "<a=\" y=\">\" <body text=#282828>", nullptr},
    {"SpaceAfterEqualsMakesTheNextWordAValue", "<a x= y=\">\" <body text=#666666>", "#666666"},
    {"SpaceAfterEqualsThenAQuotedValue", "<a x= y=\" z=\">\" <body text=#292929>", nullptr},
    {"QuoteInAnAttributeName", "<a b\"c d=\">\" <body text=#777777>", nullptr},
    {"SingleQuotedValue", "<a title='>' <body text=#888888>", nullptr},
    {"SingleQuoteInADoubleQuotedValue", "<a title=\"it's\"><body text=#999999>", "#999999"},
    {"Comment", "<!-- <body text=#aaaaaa> -->", nullptr},
    {"GreaterThanInAComment", "<!-- > --><body text=#bbbbbb>", "#bbbbbb"},
    {"ProcessingInstruction", "<? <body text=#cccccc> >", nullptr},
    {"OddEndTag", "</ <body text=#dddddd>", nullptr},
    {"GreaterThanInText", "a > b <body text=#eeeeee>", "#eeeeee"},
    {"Script", "<script>if (a<b) x = '<body text=#121212>';</script>", nullptr},
    {"StrongIsNoStyle", "<strong>x</strong><body text=#131313>", "#131313"},
    {"AttributeRightAfterAQuote", "<a href=\"x\"title=\">\"><body text=#141414>", "#141414"},
    {"UpperCase", "<A TITLE=\">\"><BODY TEXT=#161616>", "#161616"},
    {"TabsAndNewLines", "<a\tb=\"x>y\"\n\f\r><body\ntext=#171717>", "#171717"},
    {"SpaceBetweenEqualsAndQuote", "<a b= \"x>y\"><body text=#181818>", "#181818"},
    {"SpaceBeforeEquals", "<a b =\">\"><body text=#191919>", "#191919"},
    {"SlashBeforeAName", "<a/b=\">\"><body text=#202020>", "#202020"},
    {"SlashBeforeEquals", "<a b/=\">\"><body text=#212121>", "#212121"},
    {"LessThanInAName", "<a b<c=\"x>\"><body text=#222223>", "#222223"},
    {"NulInATag", "<a \0b=\">\"><body text=#232323>"sv, "#232323"},
    {"LongQuotedValue",
     "<a title=\"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
     "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx<body text=#242424>xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
     "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\">",
     nullptr},
    {"LongTag",
     "<a k=\"v\" k=\"v\" k=\"v\" k=\"v\" k=\"v\" k=\"v\" k=\"v\" k=\"v\" k=\"v\" k=\"v\" k=\"v\" k=\"v\" k=\"v\" "
     "k=\"v\" k=\"v\" k=\"v\" k=\"v\" k=\"v\" k=\"v\" k=\"v\" k=\"v\" k=\"v\" k=\"v\" k=\"v\" k=\"v\" k=\"v\" "
     "k=\">\"><body text=#252525>",
     "#252525"},
    {"LessThanLetterInAValue", "<a title=\"<b>\"><body text=#262626>", "#262626"},
    {"StyleElement", "<style>a{}</style><body text=#272727>", "#272727"},
    {"StyleAfterTheBody", "<body text=#313131><p>x</p><STYLE media=screen>a{color:red}</STYLE>", "#313131"},
    {"BodyInMixedCase", "<BoDy TeXt=#323232>", "#323232"},
    {"SecondBodyTagAddsAnAttribute", "<body text=#333334><p>x</p><body link=red text=blue>", "#333334"},
};

INSTANTIATE_TEST_SUITE_P(Pages, TrickyMarkup, testing::ValuesIn(trickyRows),
                         [](const testing::TestParamInfo<TrickyRow>& row) { return std::string(row.param.name); });

// Pages put together at random from plain and tricky pieces, each read
// through every block reader.
TEST(BlockReaders, ReadRandomPagesAsTagByTag)
{
    // Lone quotes, `<b`, `<!--` and `<script>` may open something that a later piece closes, or
    // nothing does. The runs of 70 and 90 letters are longer than a block, so a whole block can
    // fall inside text or a quoted value. The NUL is built by length, as the literal "\0" would
    // make an empty string.
    const std::vector<std::string> pieces = {
        "<p>", "</p>", "text ", "\n", " ", "<a href=\"/x\">", "</a>", "<em>", "<table border=1>", "<td>", "\"", "'",
        "=", "<", ">", "/", "<body text=\"#123456\" link=red>", "<body bgcolor=blue>", "<style>", "</style>",
        "<script>", "</script>", "<!--", "-->", "<!doctype html>", "<?x>", "</ x>", "<a b=c=\">\">", "<a=\"\">",
        "<a x= y=\"\">", "<a b\"c=\"\">", "<strong>", "<title>", "</title>", "<a title='q'>", "<a t=\"it's\">",
        "a=\"b\" ", "<a\tb=\"c\">", "<plaintext>", std::string(1, '\0'), "\xC3\xA9", "<b", "<a x=\"<body>\">",
        std::string(70, 'w'), "<a title=\"" + std::string(90, 'v') + "\">"};
    // The seed is fixed and the numbers are reduced with %, not with a standard distribution,
    // whose results differ between libraries. A failing page number therefore names the same page
    // in the next run.
    std::mt19937 random(20261225);
    for (int page = 0; page < 3000; ++page) {
        std::string html;
        // A page has 20 to 139 pieces.
        const std::size_t length = 20 + random() % 120;
        for (std::size_t n = 0; n < length; ++n)
            html += pieces[random() % pieces.size()];
        expectSameEverywhere(html, "page " + std::to_string(page));
        // The first page that fails is printed whole and ends the test, as the mismatch itself
        // gives just its number.
        if (HasFailure()) {
            ADD_FAILURE() << "the page: " << html;
            return;
        }
    }
}

// The widest reader here is the one pages are read with.
TEST(BlockReaders, PagesAreReadWithTheWidestThatRuns)
{
    // This comes before widestBlockReader() is called, so the test asks for the widest reader
    // where at least SSSE3 runs.
    if (!blockReaderRunsHere(BlockReader::Ssse3))
        GTEST_SKIP() << "no block reader runs on this processor: pages are read tag by tag";
    const BlockReader widest = widestBlockReader();
    EXPECT_TRUE(blockReaderRunsHere(widest));
    for (BlockReader reader : allReaders) {
        if (blockReaderRunsHere(reader)) {
            // The comparison needs the BlockReader values to rise with the width. Where SSSE3 and
            // AVX2 run but AVX-512 does not, this rules out Ssse3 as the answer, and the check
            // above rules out Avx512.
            EXPECT_GE(static_cast<int>(widest), static_cast<int>(reader)) << readerName(reader);
        }
    }
}

} // namespace
} // namespace tintwell
