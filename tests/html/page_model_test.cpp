// The page model: where each colour of a page is decided, and that writing
// five colours there gives a page that reads as exactly those colours while
// every byte outside the edits stays as it was.
#include "html/page_model.h"
#include "reading_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tintwell {
namespace {

using Kind = ColourPlace::Kind;

// Slots run background, text, link, visited link, active link, as the BodyTagOnly row shows:
// bgcolor gets #102030 and alink #D0E0F0. No two of these colours are equal, so a pair written to
// each other's places cannot pass, and a rule or variable that served several slots has to be
// split.
constexpr PageColours apart{{{0x10, 0x20, 0x30}, {0x40, 0x50, 0x60}, {0x70, 0x80, 0x90}, {0xA0, 0xB0, 0xC0},
                             {0xD0, 0xE0, 0xF0}}};
// The three link slots are equal here, so one declaration may go on serving all of them. In
// NestedVariablesToTheDeclaredColour a single a:link line with #224466 is looked for, where the
// colours of `apart` would need three different values.
constexpr PageColours linksAlike{{{0xFF, 0xFF, 0xFF}, {0x11, 0x11, 0x11}, {0x22, 0x44, 0x66}, {0x22, 0x44, 0x66},
                                  {0x22, 0x44, 0x66}}};

// The cascade entries the core would build: <style> elements and linked
// sheets (texts 1.. in link order) for the screen, in document order.
std::vector<CascadeEntry> entriesOf(std::span<const PageText> texts)
{
    // A lone sheet is one entry over its whole text. Its @import rules add no entry, as these
    // tests hand over no text for them.
    if (texts[0].kind == TextKind::Css)
        return {{0, 0, texts[0].bytes.size()}};
    std::vector<CascadeEntry> entries;
    // Text 0 is the page itself, so the first linked sheet is text 1.
    std::size_t linked = 1;
    for (const SheetPiece& piece : htmlSheetPieces(texts[0].bytes)) {
        // Style elements are ranges inside text 0, so their offsets hold only for the bytes they
        // were taken from. An edited page needs its entries built anew.
        if (piece.kind == SheetPiece::Kind::StyleElement && piece.forScreen)
            entries.push_back({0, piece.begin, piece.end});
        // A sheet that is not for the screen gives no entry but still uses up its number: with a
        // print link before a screen link, the screen sheet is text 2. The size check covers pages
        // that link a sheet for which a test gives no text.
        if (piece.kind == SheetPiece::Kind::LinkedSheet) {
            if (piece.forScreen && linked < texts.size())
                entries.push_back({linked, 0, texts[linked].bytes.size()});
            // Counting has to stay outside the inner condition, or the sheets after a skipped link
            // would be matched with the wrong text.
            ++linked;
        }
    }
    return entries;
}

// Gives the five slots as one line in slot order, with "-" for a slot the page leaves alone, such
// as "-,#123456,-,#123456,-". A failed comparison then shows the whole page at once.
std::string coloursOf(const ColourReading& reading)
{
    std::string text;
    for (const auto& colour : reading.page)
        text += (text.empty() ? "" : ",") + shown(colour);
    return text;
}

// Uses the same format as the overload for a reading, so that chosen colours and colours read back
// compare as plain strings. No slot can be "-" here, as each holds a colour.
std::string coloursOf(const PageColours& colours)
{
    std::string text;
    for (const Rgb colour : colours)
        text += (text.empty() ? "" : ",") + shown(colour);
    return text;
}

// Every byte outside the edits is where it was: the new text is the old one
// cut at the edits with only the replacements between.
void expectOnlyEditsChanged(std::string_view before, std::string_view after, const std::vector<TextEdit>& edits,
                            std::size_t text)
{
    // `from` walks the old text and `at` the new one. With "color: red" changed to "color:
    // #405060", the 7 bytes kept bring `at` to 7, the replacement brings it to 14, and `from` goes
    // to 10, just behind "red".
    std::size_t from = 0, at = 0;
    for (const TextEdit& edit : edits) {
        // The list holds the edits of all texts together, and offsets mean something only within
        // their own text.
        if (edit.text != text)
            continue;
        // The edits of one text must be sorted and must not overlap. Otherwise the unsigned
        // subtraction below would wrap to a huge length. A failed ASSERT leaves only this helper;
        // the test that called it runs on.
        ASSERT_LE(from, edit.begin);
        const std::string_view kept = before.substr(from, edit.begin - from);
        ASSERT_EQ(after.substr(at, kept.size()), kept) << "bytes before an edit changed";
        at += kept.size();
        ASSERT_EQ(after.substr(at, edit.replacement.size()), edit.replacement);
        at += edit.replacement.size();
        from = edit.end;
    }
    // With no edit for this text both positions are still 0, so this line then demands that the
    // two texts are equal.
    EXPECT_EQ(after.substr(at), before.substr(from)) << "bytes after the last edit changed";
    // The cast matters where char is signed: a byte such as 0xE9 would be negative there and pass
    // as less than 0x80. Plain ASCII keeps its meaning in Latin-1 and in UTF-8 pages alike. This
    // loop covers the edits of all texts, not just the one being compared.
    for (const TextEdit& edit : edits)
        for (char c : edit.replacement)
            EXPECT_LT(static_cast<unsigned char>(c), 0x80) << "only ASCII goes in";
}

struct RoundTripRow {
    const char* name;
    std::string page;
    std::string sheet; // a linked sheet's text, for pages that link one
    PageColours colours;
    // May be shorter than five: only the slots listed are checked, and an empty list checks none.
    std::vector<Kind> places; // in page colour order, before writing
    // Each part only has to occur somewhere in the result. A part that starts with "|" also pins
    // its text to the very start of the linked sheet, as in the LinkedSheet row.
    std::vector<std::string> written; // what the page holds after writing (texts joined by "|")
};

class PageRoundTrip : public testing::TestWithParam<RoundTripRow> {};

// Builds the model, takes the edits, applies them and builds a second model from the result. The
// colours are judged by that second reading, not by the text of the edits, while the parts in
// `written` check where they went.
TEST_P(PageRoundTrip, WritesTheChosenColoursAndNothingElse)
{
    const RoundTripRow& row = GetParam();
    std::vector<PageText> texts{{"page", row.page.starts_with("/*css*/") ? TextKind::Css : TextKind::Html, row.page}};
    if (!row.sheet.empty())
        texts.push_back({"site.css", TextKind::Css, row.sheet});
    const PageModel model = buildPageModel(texts, entriesOf(texts));
    // The casts to int make a failure print the two kinds as numbers.
    for (std::size_t slot = 0; slot < row.places.size(); ++slot)
        EXPECT_EQ(static_cast<int>(model.places[slot].kind), static_cast<int>(row.places[slot])) << "slot " << slot;

    const PageEdits edits = pageEdits(model, texts, entriesOf(texts), row.colours);
    // A refusal ends the test here, since without edits there is nothing to compare. Pages that
    // must be refused belong in PageEditsRefused.
    ASSERT_NE(edits.outcome, PageEdits::Outcome::NotWritable) << edits.why;
    std::vector<std::string> after;
    std::vector<PageText> written;
    // All results are stored before `written` is built from them in the next loop. Adding to
    // `after` may move its strings, which would leave a view of an earlier one dangling.
    for (std::size_t n = 0; n < texts.size(); ++n)
        after.push_back(applyEdits(texts[n].bytes, edits.edits, n));
    for (std::size_t n = 0; n < texts.size(); ++n) {
        written.push_back({texts[n].name, texts[n].kind, after[n]});
        expectOnlyEditsChanged(texts[n].bytes, after[n], edits.edits, n);
    }
    // The entries are worked out again from the new texts: the edits shift offsets and may add a
    // whole style element, so the old ranges no longer fit.
    const PageModel again = buildPageModel(written, entriesOf(written));
    std::string joined = after[0] + (after.size() > 1 ? "|" + after[1] : "");
    EXPECT_EQ(coloursOf(again.reading), coloursOf(row.colours)) << joined;
    for (const std::string& part : row.written)
        EXPECT_NE(joined.find(part), std::string::npos) << "no `" << part << "` in\n" << joined;
    // Written once, the page has its colours: writing again changes nothing.
    EXPECT_EQ(pageEdits(again, written, entriesOf(written), row.colours).outcome, PageEdits::Outcome::Unchanged) << joined;
}

// Where one declaration serves several slots, the first slot keeps it and the others get rules of
// their own behind it: "a { color: navy }" becomes #708090 for the link, followed by a:visited
// with #A0B0C0 and a:active with #D0E0F0. A new rule must match the importance of the one it
// overrides, hence "!important" in LinkRuleSharedWithActive. In BodyTagEndingInAnEmptyValue the
// "title= " first gets "" as its value, or HTML would read the attribute added next as that value.
const RoundTripRow roundTripRows[] = {
    {"BodyTagOnly", R"(<body bgcolor="#800000" text='#008080' link=#00FFFF vlink="#FFFF00" alink="#FF00FF">)", "",
     apart, {Kind::TagAttribute, Kind::TagAttribute, Kind::TagAttribute, Kind::TagAttribute, Kind::TagAttribute},
     {R"(bgcolor="#102030" text='#405060' link=#708090 vlink="#A0B0C0" alink="#D0E0F0")"}},
    {"BodyTagAddsWhatItLacks", "<HTML><BODY BGCOLOR=white TEXT=\"black\"><P>Hi</BODY>", "", apart,
     {Kind::TagAttribute, Kind::TagAttribute, Kind::BrowserDefault},
     {"<BODY BGCOLOR=#102030 TEXT=\"#405060\" LINK=\"#708090\" VLINK=\"#A0B0C0\" ALINK=\"#D0E0F0\">"}},
    {"BodyTagEndingInAnEmptyValue", "<body text=red title= >", "", apart, {},
     {"<body text=#405060 title= \"\" bgcolor=\"#102030\" link="}},
    {"BodyTagWithoutValue", "<body text bgcolor=red>", "", apart, {Kind::TagAttribute, Kind::TagAttribute},
     {"<body text=\"#405060\" bgcolor=#102030"}},
    {"StyleOnly",
     "<!DOCTYPE html>\n<html><head><style>\nbody { background: #fff; color: black }\na:link { color: blue }\n"
     "a:visited { color: purple } a:active { color: red !important }\n</style></head><body></body></html>\n",
     "", apart, {Kind::Declaration, Kind::Declaration, Kind::Declaration, Kind::Declaration, Kind::Declaration},
     {"background: #102030;", "color: #405060 }", "a:active { color: #D0E0F0 !important }"}},
    {"BackgroundShorthandKeepsItsImage", "<style>body { background: url(\"a;b.png\") #123 no-repeat }</style>", "",
     apart, {Kind::Declaration}, {"url(\"a;b.png\") #102030 no-repeat"}},
    {"BackgroundShorthandWithoutColour", "<style>body { background: url(x.png) !important }</style>", "", apart,
     {Kind::Declaration}, {"url(x.png) #102030 !important"}},
    {"CustomPropertiesOnRoot",
     "<style>:root { --bg: #eee; --fg: #222; --link: blue }\nbody { background-color: var(--bg); color: var(--fg) }\n"
     "a:link { color: var(--link) } a:visited { color: var(--missing, purple) } a:active { color: var(--link) }</style>",
     "", apart,
     {Kind::CustomProperty, Kind::CustomProperty, Kind::CustomProperty, Kind::Declaration, Kind::CustomProperty},
     {"--bg: #102030; --fg: #405060; --link: #708090", "var(--missing, #A0B0C0)", "a:active { color: #D0E0F0; }"}},
    {"NestedVariablesToTheDeclaredColour",
     "<style>html { --base: navy; --link: var(--base) } body { --text: var(--base) } body { color: var(--text) }"
     " a { color: var(--link) }</style>",
     "", linksAlike, {Kind::BrowserDefault, Kind::CustomProperty, Kind::CustomProperty},
     {"--base: #111111", "a:link { color: #224466; }", "background-color: #FFFFFF"}},
    {"VariableOnBodySeenByLinks", "<style>body { --c: red; color: var(--c) } a { color: var(--c) }</style>", "",
     linksAlike, {Kind::BrowserDefault, Kind::CustomProperty, Kind::CustomProperty}, {"--c: #111111"}},
    {"CycleLeavesItAsItIs", "<style>body { --a: var(--b); --b: var(--a); color: var(--a) }</style>", "", apart,
     {Kind::BrowserDefault, Kind::Declaration}, {"color: #405060"}},
    {"SeveralStyleElements",
     "<html><head><style>a { color: red }</style><style>a:visited { color: green }</style>\n</head><body>", "",
     apart, {Kind::BrowserDefault, Kind::BrowserDefault, Kind::Declaration, Kind::Declaration, Kind::Declaration},
     {"<style>a:visited { color: #A0B0C0 }\nbody { background-color: #102030; }\nbody { color: #405060; }\n</style>"}},
    {"ImportantAndTheStyleAttribute",
     "<style>body { background: blue !important; color: red }</style><body style=\"color: green; background: red\">",
     "", apart, {Kind::Declaration, Kind::Declaration},
     {"background: #102030 !important", "style=\"color: #405060; background: red\""}},
    {"UnquotedStyleAttributeWithoutColour", "<body style=background:url(x.png) link=red>", "", apart,
     {Kind::Declaration, Kind::BrowserDefault, Kind::TagAttribute}, {"style=background:url(x.png)#102030 "}},
    {"MediaBlocksLeftAlone",
     "<style>@media (max-width: 600px) { body { color: red } }\nbody { color: black }</style>", "", apart,
     {Kind::BrowserDefault, Kind::Declaration}, {"@media (max-width: 600px) { body { color: red } }"}},
    {"CrLfLines", "<html>\r\n<head>\r\n<title>x</title>\r\n</head>\r\n<body>\r\n", "", apart, {},
     {"<style>\r\nbody { background-color: #102030; }\r\n", "</style>\r\n</head>"}},
    {"Latin1Bytes", "<head><title>Caf\xE9</title><style>/* \xE9t\xE9 */ body { color: #000 }</style></head>\xFF", "",
     apart, {Kind::BrowserDefault, Kind::Declaration}, {"/* \xE9t\xE9 */ body { color: #405060 }"}},
    {"ByteOrderMarkStaysFirst", "\xEF\xBB\xBF<p>No head, no body</p>", "", apart, {},
     {"\xEF\xBB\xBF<style>\nbody { background-color: #102030; }"}},
    {"DoctypeStaysFirst", "<!DOCTYPE html><p>text", "", apart, {}, {"<!DOCTYPE html>\n<style>"}},
    {"UpperCaseTags", "<HTML><HEAD><STYLE>BODY { COLOR: RED }</STYLE></HEAD><BODY>", "", apart,
     {Kind::BrowserDefault, Kind::Declaration}, {"BODY { COLOR: #405060 }"}},
    {"NoColourAtAll", "<html><head><title>t</title></head><body><p>x</p></body></html>", "", apart,
     {Kind::BrowserDefault, Kind::BrowserDefault, Kind::BrowserDefault, Kind::BrowserDefault, Kind::BrowserDefault},
     {"<style>\nbody { background-color: #102030; }\nbody { color: #405060; }\na:link { color: #708090; }\n"
      "a:visited { color: #A0B0C0; }\na:active { color: #D0E0F0; }\n</style>\n</head>"}},
    {"HeadWithoutEndTag", "<html><head><title>t</title><body>", "", apart, {}, {"<head>\n<style>\n"}},
    {"SharedRuleForAllLinks", "<style>a { color: navy }</style>", "", apart,
     {Kind::BrowserDefault, Kind::BrowserDefault, Kind::Declaration, Kind::Declaration, Kind::Declaration},
     {"a { color: #708090 }\na:visited { color: #A0B0C0; }", "\na:active { color: #D0E0F0; }"}},
    {"LinkRuleSharedWithActive", "<style>a:link { color: navy !important }</style>", "", apart,
     {Kind::BrowserDefault, Kind::BrowserDefault, Kind::Declaration, Kind::BrowserDefault, Kind::Declaration},
     {"a:active { color: #D0E0F0 !important; }"}},
    {"SelectorListSharedWithText", "<style>p, body, a:visited { color: navy }", "", apart,
     {Kind::BrowserDefault, Kind::Declaration, Kind::BrowserDefault, Kind::Declaration}, {"}\na:visited"}},
    {"VariableSharedByTextAndLinks",
     "<style>:root { --ink: #333 } body { color: var(--ink) } a { color: var(--ink) } .btn { border-color: var(--ink) }"
     "</style>",
     "", apart, {Kind::BrowserDefault, Kind::CustomProperty, Kind::CustomProperty}, {"--ink: #405060"}},
    {"VariableSharedByTheStyleAttribute",
     "<style>:root { --c: red }</style><body style='background-color: var(--c); color: var(--c)'>", "", apart,
     {Kind::CustomProperty, Kind::CustomProperty}, {"color: #405060'"}},
    {"LinkedSheet", "<link rel=\"stylesheet\" href=\"site.css\"><body text=red>",
     "body { background: white }\na:link { color: blue }\n", apart,
     {Kind::Declaration, Kind::TagAttribute, Kind::Declaration, Kind::BrowserDefault},
     {"text=#405060", "|body { background: #102030 }"}},
    {"LoneStyleSheet", "/*css*/ body { color: red }", "", apart, {Kind::BrowserDefault, Kind::Declaration},
     {"/*css*/ body { color: #405060 }\nbody { background-color: #102030; }\n"}},
    {"LoneStyleSheetWithCrLf", "/*css*/\r\na { color: red }\r\n", "", linksAlike, {},
     {"a { color: #224466 }\r\nbody { background-color: #FFFFFF; }\r\nbody { color: #111111; }\r\n"}},
    {"SheetEndingInACommentHasItClosed", "<head><style>a { color: red } /* open</style></head>", "", apart, {},
     {"/* open*/\nbody { background-color: #102030; }"}},
    {"StyleEndingInAnAtRuleHasItClosed", "<head><style>a { color: red } @media screen { p</style></head>", "",
     linksAlike, {}, {"@media screen { p}\nbody { background-color: #FFFFFF; }"}},
    {"LoneSheetEndingInsideARule", "/*css*/ a { color: red; background: url(x", "", linksAlike, {},
     {"url(x)}\nbody { background-color: #FFFFFF; }"}},
    {"LoneSheetEndingInAComment", "/*css*/ a { color: red } /* to do", "", linksAlike, {}, {"/* to do*/\nbody {"}},
    {"LoneSheetEndingInSelectors", "/*css*/ a { color: red } p.note", "", linksAlike, {}, {"p.note{}\nbody {"}},
    {"UnclosedRuleClosedBeforeTheOwnRule", "<style>a { color: red", "", apart, {},
     {"#708090}\na:visited { color: #A0B0C0; } /* the visited link's own colour: the rule above gives it another's */\n"
      "a:active"}},
};

// The row's name becomes part of the test's name, so it must be unique within the table and made
// of letters and digits.
INSTANTIATE_TEST_SUITE_P(Pages, PageRoundTrip, testing::ValuesIn(roundTripRows),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(PageModelNotes, RulesLeftAloneAndSharedVariablesWithTheirLines)
{
    const std::string page = "<style>\n:root { --ink: #333 }\nbody { color: var(--ink) }\n.nav a { color: red }\n"
                             "@media print { a { color: black } }\n.btn { border: 1px solid var(--ink) }\n"
                             "a:hover { background: yellow }\n</style>";
    const PageModel model = buildPageModel(page, TextKind::Html);
    std::vector<std::string> notes;
    for (const PageNote& note : model.notes)
        notes.push_back(std::to_string(static_cast<int>(note.kind)) + "@" + std::to_string(note.line) + ":" +
                        note.what + (note.uses ? " x" + std::to_string(note.uses) : ""));
    // The note on the shared variable comes last although its line is 6, so the notes are not in
    // line order overall. It names the .btn rule, the use outside the page's colours, and counts
    // that one use; the body's own use is left out.
    EXPECT_EQ(notes, (std::vector<std::string>{"0@4:.nav a", "1@5:@media print", "0@7:a:hover", "3@6:--ink x1"}));
    EXPECT_EQ(model.places[1].line, 2u);
    EXPECT_EQ(model.places[1].variable, "--ink");
}

TEST(PageModelReading, IsWhatReadColourTextReads)
{
    for (const char* text : {"<body text=red><style>a{color:var(--x, lime)}</style>", "a:link { color: red }",
                             "<style>:root{--a:#123}body{background:var(--a)}</style>", "#fff"}) {
        const ColourReading pasted = readColourText(text);
        const ColourReading modelled = buildPageModel(text, TextKind::Html).reading;
        // A text that is one colour by itself, like the last one, is not read as a page, so there
        // is no page reading to compare it with.
        if (pasted.kind == ReadKind::OneColour)
            continue;
        EXPECT_EQ(coloursOf(pasted), coloursOf(modelled)) << text;
        // The descriptions are compared as well, since two readings with equal colours could still
        // be told to the user in different words.
        EXPECT_EQ(describe(pasted), describe(modelled)) << text;
    }
}

// `colours` is the line that coloursOf gives: five slots, with "-" where the sheet sets nothing
// that holds.
struct VariableRow {
    const char* name;
    std::string css;
    const char* colours;
};

class CustomPropertyReading : public testing::TestWithParam<VariableRow> {};

TEST_P(CustomPropertyReading, ResolvesAsABrowserDoes)
{
    // The text goes in without a kind, so readColourText has to find out for itself that it is a
    // style sheet.
    EXPECT_EQ(coloursOf(readColourText(GetParam().css)), GetParam().colours) << GetParam().css;
}

// Two pairs are easy to mix up. "var(x)" is malformed, so its declaration is dropped and the
// earlier red stands; "var(--a)" with 12px is well formed and fails only after substitution, which
// leaves no colour. A cycle makes both properties invalid, so a use with a fallback takes it, and
// red comes out in CycleLeavesItAsItIs. Properties pass from the root to the body and on to links
// but never back up: --c set on a link leaves the body with its fallback, lime.
const VariableRow variableRows[] = {
    {"RootToEverything", ":root { --c: #123456 } body { color: var(--c) } a:visited { color: var(--c) }",
     "-,#123456,-,#123456,-"},
    {"BodyToLinks", "body { --c: red } a { color: var(--c) }", "-,-,#FF0000,#FF0000,#FF0000"},
    {"LinkRuleOnlyForLinks", "a { --c: red } body { color: var(--c) } a { color: var(--c) }",
     "-,-,#FF0000,#FF0000,#FF0000"},
    {"LinkRuleNotForTheBody", "a { --c: red } body { color: var(--c, lime) }", "-,#00FF00,-,-,-"},
    {"LinkStateRulesForThatLink", "a:link { --c: red } a:active { --c: lime } a { color: var(--c) }",
     "-,-,#FF0000,#FF0000,#00FF00"},
    {"VisitedRulesSetNoProperties", "a { --c: red } a:visited { --c: lime; color: var(--c) }", "-,-,-,#FF0000,-"},
    {"Fallback", "body { color: var(--none, #333) }", "-,#333333,-,-,-"},
    {"NestedFallback", "body { color: var(--none, var(--also-none, rgb(1 2 3))) }", "-,#010203,-,-,-"},
    {"Nested", "html { --a: 0 128 0 } body { --b: rgb(var(--a)); color: var(--b) }", "-,#008000,-,-,-"},
    {"MissingLeavesItAsItIs", "body { color: var(--none) }", "-,-,-,-,-"},
    {"CycleLeavesItAsItIs", "body { --a: var(--b); --b: var(--a); color: var(--a, red) }", "-,#FF0000,-,-,-"},
    {"InvalidOnceSubstituted", "body { --a: 12px; color: var(--a) }", "-,-,-,-,-"},
    {"MalformedVarIsDropped", "body { color: red; color: var(x) }", "-,#FF0000,-,-,-"},
    {"CaseCounts", "body { --C: red; --c: lime; color: var(--c) }", "-,#00FF00,-,-,-"},
    {"ImportantWins", ":root { --c: red !important } :root { --c: lime } body { color: var(--c) }",
     "-,#FF0000,-,-,-"},
    {"InheritKeyword", ":root { --c: red } body { --c: inherit; color: var(--c) }", "-,#FF0000,-,-,-"},
    {"InitialKeyword", ":root { --c: red } body { --c: initial; color: var(--c, lime) }", "-,#00FF00,-,-,-"},
    {"BackgroundShorthand", "body { --bg: url(x.png) navy; background: var(--bg) }", "#000080,-,-,-,-"},
};

INSTANTIATE_TEST_SUITE_P(Sheets, CustomPropertyReading, testing::ValuesIn(variableRows),
                         [](const auto& row) { return std::string(row.param.name); });

// Substitution that doubles at every step is cut short, not followed to its end.
TEST(CustomPropertyReading, DoublingValuesStayBounded)
{
    // Each property names the one before it twice, so --v1 stands for 2 words, --v2 for 4 and
    // --v59 for 2 to the power of 59. Followed to its end, the reading would never finish.
    std::string css = ":root { --v0: red;";
    for (int n = 1; n < 60; ++n)
        css += " --v" + std::to_string(n) + ": var(--v" + std::to_string(n - 1) + ") var(--v" +
               std::to_string(n - 1) + ");";
    // The background uses --v0 in the same rule, to show that giving up on one value leaves the
    // others readable: it comes out as #FF0000 while the text colour stays "-".
    css += " } body { color: var(--v59); background-color: var(--v0) }";
    EXPECT_EQ(coloursOf(readColourText(css)), "#FF0000,-,-,-,-");
}

struct PiecesRow {
    const char* name;
    std::string html;
    const char* pieces; // kind (s, l), forScreen (+, -), url or range text, line
};

class SheetPieces : public testing::TestWithParam<PiecesRow> {};

// Writes each piece as kind, screen flag, content and line, with "i" for an import. A sheet that
// is linked or imported shows its decoded address, "=", and the raw bytes of its range:
// "l+b&c.css= b&amp;c.css @3" has the reference resolved and the blanks trimmed on the left only.
std::string piecesOf(std::string_view text, const std::vector<SheetPiece>& pieces)
{
    std::string out;
    for (const SheetPiece& piece : pieces) {
        out += out.empty() ? "" : " ";
        out += piece.kind == SheetPiece::Kind::StyleElement ? "s" : piece.kind == SheetPiece::Kind::LinkedSheet ? "l" : "i";
        out += piece.forScreen ? "+" : "-";
        out += piece.kind == SheetPiece::Kind::StyleElement ? std::string(text.substr(piece.begin, piece.end - piece.begin))
                                                            : piece.url + "=" +
                                                                  std::string(text.substr(piece.begin, piece.end - piece.begin));
        out += "@" + std::to_string(piece.line);
    }
    return out;
}

TEST_P(SheetPieces, InDocumentOrderAsABrowserFindsThem)
{
    EXPECT_EQ(piecesOf(GetParam().html, htmlSheetPieces(GetParam().html)), GetParam().pieces);
}

// A print sheet is still listed, marked "-", while an alternate sheet, one of another type or one
// without an address gives no piece at all. entriesOf counts linked texts by these pieces, so a
// change in what is listed also shifts which text belongs to which link. Attribute names, rel
// words and media are matched without regard to case, and rel may hold several words.
const PiecesRow piecesRows[] = {
    {"StyleAndLinks",
     "<style>a{}</style>\n<link rel=stylesheet href=a.css>\n<LINK REL=\"Icon StyleSheet\" HREF=' b&amp;c.css '>",
     "s+a{}@1 l+a.css=a.css@2 l+b&c.css= b&amp;c.css @3"},
    {"AlternateAndOtherMedia",
     "<link rel=\"alternate stylesheet\" href=x.css><link rel=stylesheet href=p.css media=print>"
     "<style media=print>b{}</style><style media=' Screen '>c{}</style>",
     "l-p.css=p.css@1 s-b{}@1 s+c{}@1"},
    {"HiddenByCommentsAndScripts",
     "<!-- <link rel=stylesheet href=x.css> --><script><style>x</style></script><textarea><link rel=stylesheet "
     "href=y.css></textarea>",
     ""},
    {"NotCssOrNoAddress", "<style type=text/plain>x</style><link rel=stylesheet><link rel=stylesheet href=''>"
                          "<link rel=stylesheet type=text/less href=z.less>",
     ""},
};

INSTANTIATE_TEST_SUITE_P(Pages, SheetPieces, testing::ValuesIn(piecesRows),
                         [](const auto& row) { return std::string(row.param.name); });

// @charset and @layer may stand before the imports without ending them, but the body rule does, so
// late.css is not found.
TEST(CssImports, AtTheTopOnly)
{
    const std::string css = "@charset \"utf-8\";\n@layer base;\n@import url(a.css);\n@import \"b\\2e css\" screen;\n"
                            "@import url( 'c.css' ) print;\n@import url(d.css) layer(x) all;\n"
                            "@import 'e.css' supports(display: grid);\nbody{}\n@import 'late.css';";
    // In the second import the escape \2e is a full stop and the blank after it belongs to the
    // escape, so the address is b.css while the range keeps the raw bytes. An import with a
    // supports() condition is listed as not for the screen.
    EXPECT_EQ(piecesOf(css, cssImports(css)),
              "i+a.css=a.css@3 i+b.css=b\\2e css@4 i-c.css=c.css@5 i+d.css=d.css@6 i-e.css=e.css@7");
    // A single rule in front is enough to rule out the import behind it.
    EXPECT_EQ(piecesOf("a{} @import 'x.css';", cssImports("a{} @import 'x.css';")), "");
}

TEST(PageEditsRefused, WhereATextWouldBeDamaged)
{
    // The length has to be given: the bytes contain NULs, and without it the string would end
    // after the third byte. It is 2 bytes of byte order mark and 6 characters of 2 bytes each, 14
    // in all. Single ASCII bytes put into such a text would break its two-byte units.
    const std::string utf16("\xFF\xFE<\0b\0o\0d\0y\0>\0", 14);
    const PageText texts[] = {{"page.html", TextKind::Html, utf16}};
    const PageModel model = buildPageModel(texts, entriesOf(texts));
    EXPECT_EQ(pageEdits(model, texts, entriesOf(texts), apart).outcome, PageEdits::Outcome::NotWritable);
    // "&#x72;" is the letter r, so the attribute reads as "color:red". Reading copes with that and
    // finds #FF0000, but writing must refuse, since the decoded value and the bytes in the page
    // differ in length.
    const std::string referenced = "<body style=\"color:&#x72;ed\">";
    const PageModel withReference = buildPageModel(referenced, TextKind::Html);
    EXPECT_EQ(coloursOf(withReference.reading), "-,#FF0000,-,-,-");
    const PageText page[] = {{"page.html", TextKind::Html, referenced}};
    EXPECT_EQ(pageEdits(withReference, page, entriesOf(page), apart).outcome, PageEdits::Outcome::NotWritable);
}

} // namespace
} // namespace tintwell
