#pragma once

// A page as the author keeps it: an HTML file (or a lone style sheet) and the
// sheets it links and imports. Reading it tells, for each of the five
// colours, which place in which file decides it; writing changes exactly
// those places and nothing else.
//
// The files themselves are found and read by the core (core/page_files.h);
// this room sees only their bytes.

#include "colour/rgb.h"
#include "html/colour_reading.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tintwell {

enum class TextKind : std::uint8_t { Html, Css };

// One file of the page, as read. The bytes are not owned.
struct PageText {
    std::string name; // for notes: the path relative to the site folder
    TextKind kind = TextKind::Html;
    std::string_view bytes;
};

// Where a page's style comes from, in document order.
struct SheetPiece {
    enum class Kind : std::uint8_t {
        StyleElement, // a <style> element: [begin, end) is its CSS text
        LinkedSheet,  // <link rel="stylesheet" href>: [begin, end) is the href value as written
        Import,       // @import at the top of a sheet: [begin, end) is the URL as written
    };
    Kind kind = Kind::StyleElement;
    std::size_t begin = 0;
    std::size_t end = 0;
    std::string url;       // LinkedSheet and Import: character references or escapes decoded
    bool forScreen = true; // its media applies to the screen: none, "all" or "screen"
    std::size_t line = 1;  // where it starts in its text, from 1
};

// The <style> elements and the style sheet links of an HTML page.
std::vector<SheetPiece> htmlSheetPieces(std::string_view html);
// The @import rules at the top of a style sheet (or of a <style> element's text).
std::vector<SheetPiece> cssImports(std::string_view css);

// One style sheet in the cascade: a range of one text.
struct CascadeEntry {
    std::size_t text = 0;
    std::size_t begin = 0;
    std::size_t end = 0;
};

// Where a page colour is decided, and so where writing it goes.
struct ColourPlace {
    enum class Kind : std::uint8_t {
        BrowserDefault, // nothing on the page decides it
        TagAttribute,   // a BODY tag attribute's value
        Declaration,    // a declaration's value (or the colour in a background shorthand)
        CustomProperty, // the value of the custom property the deciding declaration uses
    };
    // How the colour is written there.
    enum class Write : std::uint8_t {
        Replace,          // [begin, end) becomes the colour
        AddToShorthand,   // a background shorthand without a colour: " #RRGGBB" goes in at begin == end
        DeclarationAfter, // a background shorthand whose colour comes through var() among other
                          // parts: "; background-color: #RRGGBB" goes in at begin == end, after it
    };
    Kind kind = Kind::BrowserDefault;
    Write write = Write::Replace;
    std::size_t text = 0;
    std::size_t begin = 0; // the value as written: inside an attribute's quotes; a declaration's
    std::size_t end = 0;   // without blanks around it and without !important, which stays
    std::size_t line = 1;
    char quote = 0;        // TagAttribute: '"', '\'' or none
    bool valueless = false; // TagAttribute: a name without '=': the value goes in after it
    bool inUnquotedAttribute = false; // a style attribute's value without quotes: no blanks may go in
    std::string variable;  // CustomProperty: its name, as "--name"

    // The declaration that wins the cascade for the colour (Declaration and
    // CustomProperty): a rule written just after its rule, with the same
    // !important and at least its specificity, wins over it.
    bool important = false;
    bool inlineStyle = false;  // the BODY tag's style attribute
    std::size_t ruleText = 0;
    std::size_t declarationBegin = 0;
    std::size_t declarationEnd = 0;  // just past the value and any !important
    std::size_t valueBegin = 0;      // the deciding declaration's own value
    std::size_t valueEnd = 0;
    std::size_t ruleEnd = 0;         // just past the rule's closing brace, or its sheet's end
    bool ruleClosed = true;

    bool samePlace(const ColourPlace& other) const
    {
        return kind == other.kind && kind != Kind::BrowserDefault && text == other.text && begin == other.begin &&
               end == other.end && write == other.write;
    }
};

// Something the model leaves alone that the author should know of.
struct PageNote {
    enum class Kind : std::uint8_t {
        OtherSelector,  // a rule for other elements (.nav a, a:hover, html) sets a colour
        AtRule,         // an @media or other at-rule block sets colours
        NestedRule,     // a rule nested in one Tintwell reads sets colours
        SharedVariable, // a custom property that decides a colour is used by other declarations too
    };
    Kind kind = Kind::OtherSelector;
    std::size_t text = 0;
    std::size_t line = 1;
    std::string what;    // the selectors, the at-rule's prelude or the variable, printable and short
    std::size_t uses = 0; // SharedVariable: how many other declarations use it
    std::string written;  // the selectors or the prelude whole, as written (not SharedVariable)
};

struct PageModel {
    ColourReading reading;
    std::array<ColourPlace, 5> places{}; // in page colour order
    std::vector<PageNote> notes;
    bool colouredByBodyTag = false;      // attributes on the BODY tag, no rule deciding any colour
    std::size_t declarationsRead = 0;    // for the five colours, valid or not
    // Some place could not be told: a style attribute with character references.
    bool unplaceable = false;
};

// The model of a page: texts[0] is the page (an HTML page, or a style sheet
// on its own); the entries are its style sheets in cascade order.
PageModel buildPageModel(std::span<const PageText> texts, std::span<const CascadeEntry> entries);
// A page of one text, its <style> elements its only sheets (or the text a
// style sheet): what readColourText reads a page as.
PageModel buildPageModel(std::string_view text, TextKind kind);

// How a colour is written where CSS takes it, when not as "#RRGGBB".
using CssColourValue = std::string (*)(std::size_t slot, Rgb colour);

enum class EditsFor : std::uint8_t {
    Writing,  // Write Colors into Page: only what changes
    LiveView, // the page as the live view serves it
};

// One change to one text: [begin, end) becomes the replacement.
struct TextEdit {
    std::size_t text = 0;
    std::size_t begin = 0;
    std::size_t end = 0;
    std::string replacement;
    friend bool operator==(const TextEdit&, const TextEdit&) = default;
};

struct PageEdits {
    enum class Outcome : std::uint8_t {
        Written,      // the edits write the five colours
        Unchanged,    // the page already has them
        NotWritable,  // a text would be damaged (UTF-16, NUL bytes) or a place is unknown: no edits
    };
    Outcome outcome = Outcome::Written;
    std::vector<TextEdit> edits; // sorted by text, then offset; none overlap
    std::string why;             // NotWritable: for the user
};

// The edits that write `colours` into the places of `model`, adding what no
// place decides and rules where one place decides colours now chosen apart.
// The page is read back with the edits made (the entries moved with them)
// before they are given: edits that would not read back as `colours` are
// none (NotWritable).
//
// The live view serves the page with its places written through
// `cssValue` (a custom property with the colour as its fallback) rather
// than as "#RRGGBB", every place written and each colour its own, so that
// each can follow the next change; BODY tag attributes stay "#RRGGBB".
PageEdits pageEdits(const PageModel& model, std::span<const PageText> texts, std::span<const CascadeEntry> entries,
                    const PageColours& colours, CssColourValue cssValue = nullptr,
                    EditsFor purpose = EditsFor::Writing);

// A text's bytes with its edits (those for `text`) made.
std::string applyEdits(std::string_view bytes, std::span<const TextEdit> edits, std::size_t text);

} // namespace tintwell
