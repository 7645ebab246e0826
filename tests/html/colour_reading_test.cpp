// Pasted, dropped and opened text: which kind it is read as, which colours
// it sets and which it leaves, and that hostile input changes nothing.
#include "html/colour_reading.h"
#include "reading_rows.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>


namespace tintwell {
namespace {

// The five page colours as "#RRGGBB" or "-", comma-separated, then "; " and the edited colour.
std::string coloursOf(const ColourReading& reading)
{
    // The comma goes in only once text holds something; shown gives "-" for a colour that is not
    // set, so each later entry gets one.
    std::string text;
    for (const auto& colour : reading.page)
        text += (text.empty() ? "" : ",") + shown(colour);
    return text + "; " + shown(reading.edited);
}

// The enumerator's value is the index, so the six names must stand in ReadKind's order, and a new
// kind needs a name here before a test passes it in.
const char* kindName(ReadKind kind)
{
    constexpr const char* names[] = {"nothing", "page", "CSS rules", "one colour", "too large", "unreadable"};
    return names[static_cast<int>(kind)];
}

// One text with what its reading must give. Kind and colours are stated apart because neither
// follows from the other: a body tag without colours is a page and #ff000080 is one colour, yet
// both set nothing.
struct ReadingRow {
    const char* name;
    // A std::string, not a C string, so that a row can hold null characters: NulInsideAValue gives
    // its length, 20, and the null in its value counts as the digit 0.
    std::string text;
    ReadKind kind;
    const char* colours; // as coloursOf writes them
};

class ReadingText : public testing::TestWithParam<ReadingRow> {};

TEST_P(ReadingText, ReadsTheColoursABrowserShows)
{
    const ReadingRow& row = GetParam();
    const ColourReading reading = readColourText(row.text);
    // Compared as names so that a failure prints words, not enumerator numbers.
    EXPECT_STREQ(kindName(reading.kind), kindName(row.kind)) << row.text;
    // The notes from describe go into the failure message, where they help tell why a slot was set
    // or left.
    EXPECT_EQ(coloursOf(reading), row.colours) << row.text << "\n" << describe(reading);
}

constexpr const char* none = "-,-,-,-,-; -";

// Two rows worked through. UnquotedValueRunsToABlank: the value is red/text=blue, whose non-hex
// characters count as 0, giving 0ed00e000b00e; padded to 15 digits it splits into 0ed00, e000b and
// 00e00, and the first two digits of each make #0EE000. SpecificityBeatsOrder: a:link sets link
// and active link to red, and the later rule for a, being less specific, gets only the visited
// link, blue. Where a colour that is not opaque wins, the slot stays unset and does not fall back
// to the losing one.
const ReadingRow readingRows[] = {
    // A BODY tag
    {"StartUpTag", R"(<body bgcolor="#800000" text="#008080" link="#00FFFF" vlink="#FFFF00" alink="#FF00FF">)",
     ReadKind::Page, "#800000,#008080,#00FFFF,#FFFF00,#FF00FF; -"},
    {"TagAnyCaseAndQuotes", "<BODY aLink=red TEXT='chucknorris' BgColor=\"fff\">", ReadKind::Page,
     "#0F0F0F,#C00000,-,-,#FF0000; -"},
    {"TagOnlyNamedColoursChange", "<body link=navy>", ReadKind::Page, "-,-,#000080,-,-; -"},
    {"TagEmptyAndTransparentLeaveAlone", "<body bgcolor=\"\" text=transparent link=\"  \">", ReadKind::Page,
     "-,-,#000000,-,-; -"},
    {"TagFirstAttributeOfANameWins", "<body text=red text=blue>", ReadKind::Page, "-,#FF0000,-,-,-; -"},
    {"TagOtherAttributesIgnored", "<body class=x bgcolor=lime onload=\"text=red\">", ReadKind::Page,
     "#00FF00,-,-,-,-; -"},
    {"TagSlashesSeparate", "<body/bgcolor=\"red\"/text=blue>", ReadKind::Page, "#FF0000,#0000FF,-,-,-; -"},
    {"UnquotedValueRunsToABlank", "<body bgcolor=red/text=blue>", ReadKind::Page, "#0EE000,-,-,-,-; -"},
    {"TagCharacterReferences", "<body bgcolor=\"&#x66;f&#102;\" text=\"ff&amp;ff\">", ReadKind::Page,
     "#0F0F0F,#FF0FF0,-,-,-; -"},
    {"TagInACommentIsNoTag", "<!-- <body bgcolor=red> --><body text=blue>", ReadKind::Page,
     "-,#0000FF,-,-,-; -"},
    {"TagInATitleIsNoTag", "<title><body bgcolor=red></title><body text=lime>", ReadKind::Page,
     "-,#00FF00,-,-,-; -"},
    {"TagInAScriptIsNoTag", "<script>x='<body bgcolor=red>'</script>", ReadKind::Nothing, none},
    {"UnterminatedTagIsNoTag", "<body bgcolor=red", ReadKind::Nothing, none},
    {"UnterminatedValueIsNoTag", "<body bgcolor=\"red>", ReadKind::Nothing, none},
    {"LaterTagAddsWhatTheBodyLacks", "<p>x<body bgcolor=red><body bgcolor=blue text=lime>", ReadKind::Page,
     "#FF0000,#00FF00,-,-,-; -"},
    {"TagWithoutColours", "<body>", ReadKind::Page, none},
    // A page: CSS over the tag's attributes
    {"StyleWinsOverAttributes",
     "<style>body { color: red } a:visited { color: #ff000080 }</style><body text=blue vlink=lime link=navy>",
     ReadKind::Page, "-,#FF0000,#000080,-,-; -"},
    {"StyleAttributeWinsOverRules",
     "<style>body { background: blue !important; color: red }</style><body style=\"color: green; background: red\">",
     ReadKind::Page, "#0000FF,#008000,-,-,-; -"},
    {"StyleForPrintIsLeftOut", "<style media=print>body{color:red}</style><body text=lime>", ReadKind::Page,
     "-,#00FF00,-,-,-; -"},
    {"StyleSheetsInOrder", "<style>a{color:red}</style><style>a{color:lime}</style>", ReadKind::Page,
     "-,-,#00FF00,#00FF00,#00FF00; -"},
    {"UnterminatedStyleRunsToTheEnd", "<style>a:link{color:red", ReadKind::Page, "-,-,#FF0000,-,#FF0000; -"},
    // CSS rules
    {"CopiedRulesRoundTrip",
     "body { background-color: #800000; color: #008080; }\na:link { color: #00FFFF; }\n"
     "a:visited { color: #FFFF00; }\na:active { color: #FF00FF; }\n",
     ReadKind::CssRules, "#800000,#008080,#00FFFF,#FFFF00,#FF00FF; -"},
    {"ActiveLinkIsAnUnvisitedLink", "a:link { color: red }", ReadKind::CssRules, "-,-,#FF0000,-,#FF0000; -"},
    {"ActiveRuleLaterWins", "a:link { color: red } a:active { color: lime }", ReadKind::CssRules,
     "-,-,#FF0000,-,#00FF00; -"},
    {"ActiveRuleEarlierLoses", "a:active { color: lime } a:link { color: red }", ReadKind::CssRules,
     "-,-,#FF0000,-,#FF0000; -"},
    {"SpecificityBeatsOrder", "a:link { color: red } a { color: blue }", ReadKind::CssRules,
     "-,-,#FF0000,#0000FF,#FF0000; -"},
    {"ImportantBeatsSpecificity", "a { color: blue !important } a:link { color: red }", ReadKind::CssRules,
     "-,-,#0000FF,#0000FF,#0000FF; -"},
    {"InvalidValueDropsOut", "body { color: red; color: nonsense }", ReadKind::CssRules, "-,#FF0000,-,-,-; -"},
    {"NotOpaqueWinsAndLeavesAlone", "body { color: red; color: #ff000080 }", ReadKind::CssRules, none},
    {"CommentsSkipped", "/* body { color: red } */ body { color: /* x */ lime }", ReadKind::CssRules,
     "-,#00FF00,-,-,-; -"},
    {"BackgroundShorthandColour", "body { background: url(\"a;b.png\") #123 no-repeat }", ReadKind::CssRules,
     "#112233,-,-,-,-; -"},
    {"BackgroundShorthandWithoutColour", "body { background-color: red; background: url(x.png) }",
     ReadKind::CssRules, none},
    {"SelectorListsAndCase", "P, BODY, A:Visited { COLOR: Navy }", ReadKind::CssRules, "-,#000080,-,#000080,-; -"},
    {"EmptySelectorVoidsTheRule", "body, { color: red }", ReadKind::Nothing, none},
    {"OtherSelectorsLeftOut", "body a, a:hover, * { color: red }", ReadKind::Nothing, none},
    {"AtRulesLeftOut", "@media screen { body { color: red } } body { color: lime }", ReadKind::CssRules,
     "-,#00FF00,-,-,-; -"},
    {"NestedRulesSkipped", "body { color: red; a { color: blue } background-color: lime }", ReadKind::CssRules,
     "#00FF00,#FF0000,-,-,-; -"},
    {"UnterminatedBlockClosesAtTheEnd", "body { color: red", ReadKind::CssRules, "-,#FF0000,-,-,-; -"},
    {"UnterminatedCommentEndsIt", "body { color: red } /* a { color: blue }", ReadKind::CssRules,
     "-,#FF0000,-,-,-; -"},
    // One colour
    {"BareHexCode", "FF8000", ReadKind::OneColour, "-,-,-,-,-; #FF8000"},
    {"BareShortHexCode", " fff\n", ReadKind::OneColour, "-,-,-,-,-; #FFFFFF"},
    {"Name", "RebeccaPurple", ReadKind::OneColour, "-,-,-,-,-; #663399"},
    {"RgbFunction", "rgb(255 128 0)", ReadKind::OneColour, "-,-,-,-,-; #FF8000"},
    {"NotOpaqueColourLeavesAlone", "#ff000080", ReadKind::OneColour, none},
    {"FourDigitsAreNoBareCode", "FF80", ReadKind::Nothing, none},
    // No colour
    {"PlainText", "Hello, world", ReadKind::Nothing, none},
    {"Empty", "", ReadKind::Nothing, none},
    {"Binary", std::string("\x00\xFF\xFE<\x01{\x00}", 8), ReadKind::Nothing, none},
    {"NulInsideAValue", std::string("<body bgcolor=\"f\0" "f\">", 20), ReadKind::Page, "#0F000F,-,-,-,-; -"},
    {"InvalidUtf8InAValue", "<body bgcolor=\"f\xC3\xC3" "f\">", ReadKind::Page, "#F00F00,-,-,-,-; -"},
};

// The row names become part of the test names, so each must be unique and made of letters, digits
// and underscores only.
INSTANTIATE_TEST_SUITE_P(Texts, ReadingText, testing::ValuesIn(readingRows),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(ReadingNotes, SayWhatWasReadAndWhatWasLeftAndWhy)
{
    EXPECT_EQ(describe(readColourText("<body bgcolor=fff>")),
              "background #0F0F0F, read from `fff` as a browser reads it\n");
    EXPECT_EQ(describe(readColourText("a:visited { color: #ff000080 }")),
              "visited link left as it is: `color: #ff000080` is not opaque\n");
    EXPECT_EQ(describe(readColourText("body { color: var(--x) }")),
              "text left as it is: `color: var(--x)` is not known until a browser shows the page\n");
    EXPECT_EQ(describe(readColourText("no colour here")), "no colour found; nothing changes");
    const std::string longValue = "<body text=\"" + std::string(500, 'a') + "\x01\">";
    // The reading is a temporary that is gone after this statement, so the note is copied out of
    // it; at(0) throws if there is no note, which fails the test.
    const ReadNote note = readColourText(longValue).notes.at(0);
    // Sixty letters and then the three UTF-8 bytes of an ellipsis, 63 bytes in all; the control
    // character at the end of the value is cut off with the rest.
    EXPECT_EQ(note.source, std::string(60, 'a') + "\xE2\x80\xA6");
}

TEST(ReadingApplied, OverTheColoursNowAndIntoTheEditedOne)
{
    const PageColours now{{{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}, {5, 5, 5}}};
    // Text becomes red and the empty alink leaves its slot alone. The 4 is the edited slot, and it
    // stays at {5, 5, 5} because this tag gives no edited colour.
    const PageColours tag = readColourText("<body text=red alink=\"\">").appliedTo(now, 4);
    EXPECT_EQ(tag, (PageColours{{{1, 1, 1}, {255, 0, 0}, {3, 3, 3}, {4, 4, 4}, {5, 5, 5}}}));
    // Slots count from 0, so 3 is the visited link; a single colour goes there and nowhere else.
    const PageColours one = readColourText("lime").appliedTo(now, 3);
    EXPECT_EQ(one, (PageColours{{{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {0, 255, 0}, {5, 5, 5}}}));
}

// Four native-endian 16-bit values, as Qt and GTK put them.
std::string xColor(std::uint16_t red, std::uint16_t green, std::uint16_t blue, std::uint16_t alpha)
{
    const std::uint16_t values[4] = {red, green, blue, alpha};
    std::string bytes(8, '\0');
    // Copies the values in the machine's own byte order, with no swapping, so readXColor has to
    // take them in that order too.
    std::memcpy(bytes.data(), values, 8);
    return bytes;
}

TEST(ReadingXColor, EightBytesAreOneColour)
{
    // Each 16-bit value is a byte written twice, which is 257 times that byte, so 0x8080 comes
    // back as exactly 80.
    EXPECT_EQ(coloursOf(readXColor(xColor(0xFFFF, 0x8080, 0x0000, 0xFFFF))), "-,-,-,-,-; #FF8000");
    EXPECT_EQ(coloursOf(readXColor(xColor(0x0101, 0xFEFE, 0x7F7F, 0xFFFF))), "-,-,-,-,-; #01FE7F");
    // Alpha 0x8000 falls short of 0xFFFF: eight bytes still make the reading one colour, but a
    // colour that is not opaque changes nothing.
    const ColourReading translucent = readXColor(xColor(0xFFFF, 0, 0, 0x8000));
    EXPECT_EQ(translucent.kind, ReadKind::OneColour);
    EXPECT_FALSE(translucent.changesAnything());
    // Lengths on both sides of eight, and twice eight, so that neither a short text nor the first
    // half of a longer one passes as a colour.
    for (std::size_t length : {0u, 1u, 7u, 9u, 16u})
        EXPECT_EQ(readXColor(std::string(length, '\xFF')).kind, ReadKind::Nothing) << length << " bytes";
}

// Hostile clipboards: each is read to its end in time in proportion to its
// length (scripts/bench measures it), and sets nothing or the one colour named.
// The texts are made in the test, so that no other test's process holds them.
struct HostileRow {
    const char* name;
    std::string_view head;   // once, first
    std::string_view piece;  // then over and over
    std::size_t bytes;       // up to this length
    std::string_view tail;   // then once
    const char* colours;
};

// googletest finds this by argument-dependent lookup and prints a row by its name; otherwise it
// would fall back to the struct's raw bytes.
void PrintTo(const HostileRow& row, std::ostream* out) { *out << row.name; }

class ReadingHostile : public testing::TestWithParam<HostileRow> {};

TEST_P(ReadingHostile, ChangesNothingButWhatItNames)
{
    const HostileRow& row = GetParam();
    std::string text(row.head);
    // The loop stops less than one piece past row.bytes, so this one allocation holds the whole
    // text.
    text.reserve(row.bytes + row.piece.size() + row.tail.size());
    // The piece must not be empty, or the loop would never end. In TenMegabytesOfRgb it is added
    // 2,500,000 times and the text stops at exactly ten million bytes.
    while (text.size() < row.bytes)
        text += row.piece;
    text += row.tail;
    EXPECT_EQ(coloursOf(readColourText(text)), row.colours);
}

constexpr std::size_t tenMB = 10'000'000;

// The rows with a valid start check that it survives what follows: DeepBlocks reads red and then
// nearly five million nested blocks that set nothing. ManyBodyTags repeats one tag of 28 bytes, so
// the first gives both colours and the rest add nothing. LongAttributeValue puts about ten million
// blanks before fff, and they must not count as digits, or the result would not be #0F0F0F. Binary
// needs its length of 10 spelt out, since its piece starts with a null character.
const HostileRow hostileRows[] = {
    {"HundredMegabytesOfText", "", "The quick brown fox jumps over the lazy dog. ", 100'000'000, "", none},
    {"TenMegabytesOfLessThan", "", "<", tenMB, "", none},
    {"TenMegabytesOfRgb", "", "rgb(", tenMB, "", none},
    {"TenMegabytesOfRgbInARule", "body{color:", "rgb(", tenMB, "", none},
    {"UnterminatedComment", "body{color:red}/*", "a{color:blue}", tenMB, "", "-,#FF0000,-,-,-; -"},
    {"UnterminatedHtmlComment", "<body text=red><!--", "<body bgcolor=blue>", tenMB, "", "-,#FF0000,-,-,-; -"},
    {"UnterminatedString", "body{color:red}a{color:\"", "x", tenMB, "", "-,#FF0000,-,-,-; -"},
    {"UnterminatedTag", "<body text=red><body bgcolor=\"", "f", tenMB, "", "-,#FF0000,-,-,-; -"},
    {"DeepBlocks", "body{color:red}", "a{", tenMB, "", "-,#FF0000,-,-,-; -"},
    {"ManyBodyTags", "", "<body text=red bgcolor=blue>", tenMB, "", "#0000FF,#FF0000,-,-,-; -"},
    {"LongAttributeValue", "<body bgcolor=\"", " ", tenMB, "fff\">", "#0F0F0F,-,-,-,-; -"},
    {"Binary", "", std::string_view("\x00\xFF\x80<!{(\"'\\", 10), tenMB, "", none},
};

INSTANTIATE_TEST_SUITE_P(Inputs, ReadingHostile, testing::ValuesIn(hostileRows),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace tintwell
