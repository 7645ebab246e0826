/*
 * Works out, for each of the five page colours, which bytes of which text decide it, and builds
 * the colour reading and the notes in the same pass. modelOf feeds the style sheets and the style
 * attribute into one cascade, then takes each slot's winner, or the BODY tag's colour attribute
 * where there is none. PlaceFinder follows a winning var() to the text that holds the colour. All
 * places have to be settled before the notes on shared custom properties, which compare places
 * with one another, and offsets become line numbers last. The entry points at the end differ in
 * where the sheet list comes from and whether lines are counted.
 */
#include "html/page_model.h"

#include "html/line_counter.h"

#include "html/css_cascade.h"
#include "html/css_tokenizer.h"
#include "html/css_variables.h"
#include "html/legacy_colour.h"
#include "html/page_reading.h"
#include "html/page_scan.h"
#include "html/printable_text.h"
#include "html/utf8.h"

#include <algorithm>

namespace tintwell {
namespace {

using Type = CssTokenType;

// A value that is one var() and nothing else: its name and fallback.
struct LoneVariable {
    std::string name;
    bool hasFallback = false;
    // Offsets into the value, from just after the comma to the closing parenthesis: "var(--a,
    // red)" gives [8, 12), blank included, which follow() trims to "red" at 9.
    std::size_t fallbackBegin = 0, fallbackEnd = 0;
};
// Gives nullopt for anything that cannot be followed to one place: no var() at the start, a first
// argument that is no identifier, or anything after the closing parenthesis.
std::optional<LoneVariable> loneVariable(std::string_view value)
{
    CssTokenizer tokens(value);
    const CssToken function = nextSolid(tokens);
    if (function.type != Type::Function || !cssNameIs(tokens.nameOf(function), "var"))
        return std::nullopt;
    const CssToken name = nextSolid(tokens);
    if (name.type != Type::Ident)
        return std::nullopt;
    LoneVariable lone{decodeCustomName(tokens.nameOf(name))};
    CssToken after = nextSolid(tokens);
    if (after.type == Type::Comma) {
        lone.hasFallback = true;
        lone.fallbackBegin = after.end;
        after = skipToBlockEnd(tokens);
        // A var() left open at the end of the value still counts, so its fallback runs to the last
        // byte.
        lone.fallbackEnd = after.type == Type::End ? value.size() : after.begin;
    }
    if (after.type != Type::CloseParen && after.type != Type::End)
        return std::nullopt;
    // "var(--a) url(x)" stops here: with a second part, replacing what --a holds would not settle
    // the whole value.
    if (after.type == Type::CloseParen && nextSolid(tokens).type != Type::End)
        return std::nullopt;
    return lone;
}

// Part of one text that a chain of var()s passed through: the value of a custom property on the
// way to the place.
struct Range {
    std::size_t text, begin, end;
};

// Follows a deciding value to the place its colour is written in: through
// lone var()s to the custom property that holds it, into a background
// shorthand's colour.
class PlaceFinder {
public:
    PlaceFinder(CssVariables& variables, ColourProperty grammar) : variables_(variables), grammar_(grammar) {}

    // Calls itself for each var() on the way. The text, offset and element change with each step,
    // since a var() inside a custom property is looked up on the element that property came from;
    // winner stays the original declaration throughout. Each way out sets the place's write, text,
    // begin and end, while kind and variable change only where a custom property is entered or the
    // shorthand case goes back to the declaration.
    void follow(std::string_view value, std::size_t text, std::size_t valueBegin, CssElement element,
                ColourPlace& place, std::vector<Range>& path, const CssWinner& winner, std::size_t depth = 0)
    {
        const auto replaceAll = [&] {
            place.write = ColourPlace::Write::Replace;
            place.text = text;
            place.begin = valueBegin;
            place.end = valueBegin + value.size();
        };
        // The end of the chain: no var() is left, so the colour stands in this value itself.
        if (!holdsSubstitution(value)) {
            replaceAll();
            if (grammar_ != ColourProperty::Background)
                return;
            const BackgroundColour background = readBackgroundColour(value);
            if (background.component) {
                // The component's offsets count from the value, so the value's own offset is
                // added. With "url(a.png) red" at 40, only [51, 54) is replaced and the image
                // stays.
                place.begin = valueBegin + background.begin;
                place.end = valueBegin + background.end;
            } else if (background.colour.kind == CssColour::Kind::Transparent) {
                place.write = ColourPlace::Write::AddToShorthand;
                // An empty range at the value's end marks an insertion: "url(a.png)" at 40 gives
                // begin == end == 50.
                place.begin = place.end;
            }
            return;
        }
        const auto lone = loneVariable(value);
        // The depth limit ends very long chains; past it the value is handled like one that is no
        // lone var().
        if (!lone || depth > 200) {
            if (grammar_ == ColourProperty::Background) {
                // The colour among other parts: a longhand after the shorthand wins over it.
                place.kind = ColourPlace::Kind::Declaration;
                // Earlier steps may have entered a custom property; the place goes back to the
                // winning declaration, so the kind and name they set have to go too.
                place.variable.clear();
                place.write = ColourPlace::Write::DeclarationAfter;
                place.text = winner.text;
                // Past the whole declaration, any !important included, so that the longhand starts
                // after it.
                place.begin = place.end = winner.declarationBegin + winner.declaration.size();
                return;
            }
            replaceAll();
            return;
        }
        const CssVariables::Source source = variables_.source(element, lone->name);
        if (source.declaration) {
            place.kind = ColourPlace::Kind::CustomProperty;
            place.variable = lone->name;
            const CustomDeclaration& declaration = *source.declaration;
            // Recorded so that uses of the variable inside this value are later known as the
            // colour's own and not counted as shared.
            path.push_back({declaration.text, declaration.valueBegin, declaration.valueBegin + declaration.value.size()});
            follow(declaration.value, declaration.text, declaration.valueBegin, source.element, place, path, winner,
                   depth + 1);
            return;
        }
        if (lone->hasFallback) {
            const std::string_view fallback =
                trimAsciiWhitespace(value.substr(lone->fallbackBegin, lone->fallbackEnd - lone->fallbackBegin));
            // The fallback is a view into value, so the pointer difference is its offset there.
            // Text and element stay as they are, because the fallback is written in the same
            // declaration.
            follow(fallback, text, valueBegin + static_cast<std::size_t>(fallback.data() - value.data()), element,
                   place, path, winner, depth + 1);
            return;
        }
        // Neither a declaration nor a fallback gives a colour, so the var() itself is what gets
        // replaced.
        replaceAll();
    }

private:
    CssVariables& variables_;
    ColourProperty grammar_;
};

CssColour parseAs(ColourProperty property, std::string_view value)
{
    return property == ColourProperty::Background ? parseBackgroundColour(value) : parseCssColour(value);
}

// Marks styles whose offsets fit no text. As the largest size_t it is no index into texts; places
// with it make the model unplaceable, and rules and uses with it get no note.
constexpr std::size_t noText = static_cast<std::size_t>(-1);

// parts is null for a lone style sheet, which has no BODY tag to look at. Until the last step each
// note's line field holds a byte offset.
PageModel modelOf(std::span<const PageText> texts, std::span<const CascadeEntry> entries, const PageParts* parts,
                  bool withLines)
{
    PageModel model;
    CssCascade cascade;
    std::size_t sheetBytes = 0;
    for (const CascadeEntry& entry : entries) {
        if (entry.text >= texts.size())
            continue;
        const std::string_view bytes = texts[entry.text].bytes;
        // Entries are cut to the text: with 100 bytes, [90, 250) becomes [90, 100). Limiting begin
        // first keeps the clamp's lower bound at or below its upper one.
        const std::size_t begin = std::min(entry.begin, bytes.size());
        const std::size_t end = std::clamp(entry.end, begin, bytes.size());
        // Passing begin along lets the cascade report positions in the whole text rather than in
        // this slice.
        cascade.addStyleSheet(bytes.substr(begin, end - begin), {entry.text, begin});
        sheetBytes += end - begin;
    }
    if (parts && parts->styleAttribute) {
        const std::string& decoded = *parts->styleAttribute;
        const AttributeSpan span = *parts->styleAttributeSpan;
        const std::string_view raw = texts[0].bytes.substr(span.begin, span.end - span.begin);
        // Offsets into the page hold only where the tokenizer took the value as written.
        if (raw == decoded)
            cascade.addInlineStyle(raw, {0, span.begin});
        else
            cascade.addInlineStyle(decoded, {noText, 0});
        sheetBytes += decoded.size();
    }
    model.declarationsRead = cascade.declarationsRead();
    CssVariables variables(cascade, sheetBytes);
    std::vector<std::pair<std::size_t, std::vector<Range>>> paths; // for each custom property place
    bool anyWinner = false;
    for (std::size_t slot = 0; slot < 5; ++slot) {
        const CssWinner& winner = cascade.winners()[slot];
        ColourPlace& place = model.places[slot];
        // Any CSS winner, inline or from a sheet, goes before the BODY tag's attribute for the
        // slot. With neither, the place stays BrowserDefault.
        if (winner.found) {
            anyWinner = true;
            CssColour colour = winner.colour;
            // Only a value held back by var() is tried again. If substitution fails the colour
            // stays Unresolved, but its place is still found below.
            if (colour.kind == CssColour::Kind::Unresolved && holdsSubstitution(winner.value)) {
                const CssVariables::Substituted substituted =
                    variables.substitute(winner.value, elementOfColour(slot));
                if (substituted.ok) {
                    colour = parseAs(winner.property, substituted.value);
                    if (colour.kind == CssColour::Kind::Invalid)
                        colour.kind = CssColour::Kind::Unresolved; // invalid once substituted: inherited or initial
                }
            }
            take(model.reading, cssNote(slot, colour, winner.inlineStyle ? ReadFrom::StyleAttribute : ReadFrom::StyleRule,
                                        winner.declaration));
            // Set before follow(), which may turn it into CustomProperty.
            place.kind = ColourPlace::Kind::Declaration;
            place.important = winner.important;
            place.inlineStyle = winner.inlineStyle;
            // Kept apart from place.text, which follow() may set to another sheet where the custom
            // property is declared.
            place.ruleText = winner.text;
            place.declarationBegin = winner.declarationBegin;
            place.declarationEnd = winner.declarationBegin + winner.declaration.size();
            place.ruleEnd = winner.ruleEnd;
            place.ruleClosed = winner.ruleClosed;
            place.valueBegin = winner.valueBegin;
            place.valueEnd = winner.valueBegin + winner.value.size();
            place.inUnquotedAttribute =
                winner.inlineStyle && parts && parts->styleAttributeSpan && parts->styleAttributeSpan->quote == 0;
            std::vector<Range> path;
            PlaceFinder(variables, winner.property)
                .follow(winner.value, winner.text, winner.valueBegin, elementOfColour(slot), place, path, winner);
            if (place.text == noText)
                model.unplaceable = true;
            if (place.kind == ColourPlace::Kind::CustomProperty)
                paths.emplace_back(slot, std::move(path));
        } else if (parts && parts->colourAttributes[slot]) {
            const std::string& value = *parts->colourAttributes[slot];
            const std::optional<Rgb> colour = parseLegacyColour(value);
            LeftBecause left = LeftBecause::Nothing;
            // Legacy colour parsing takes nearly any string as a colour; what it refuses is the
            // empty value and "transparent".
            if (!colour)
                left = value.empty() ? LeftBecause::EmptyValue : LeftBecause::Transparent;
            take(model.reading, {slot, colour, ReadFrom::TagAttribute, left, printable(value)});
            const AttributeSpan span = *parts->colourAttributeSpans[slot];
            place.kind = ColourPlace::Kind::TagAttribute;
            // Attributes stand in the page itself, which is the first text.
            place.text = 0;
            place.begin = span.begin;
            place.end = span.end;
            place.quote = span.quote;
            place.valueless = span.valueless;
        }
    }
    // One CSS winner in any slot makes this false, even if attributes decide the other four.
    model.colouredByBodyTag = parts && !anyWinner &&
                              std::any_of(parts->colourAttributes.begin(), parts->colourAttributes.end(),
                                          [](const auto& value) { return value.has_value(); });

    // Notes: rules left alone, then custom properties that other declarations use too.
    for (const UnreadColourRule& rule : cascade.unreadColourRules()) {
        if (rule.text == noText)
            continue;
        // Indexed by rule.kind, so the order here has to match that enumeration.
        static constexpr PageNote::Kind kinds[] = {PageNote::Kind::OtherSelector, PageNote::Kind::AtRule,
                                                   PageNote::Kind::NestedRule};
        model.notes.push_back({kinds[static_cast<std::size_t>(rule.kind)], rule.text, rule.at,
                               printable(rule.prelude), 0, std::string(rule.prelude)});
    }
    for (std::size_t n = 0; n < paths.size(); ++n) {
        const ColourPlace& place = model.places[paths[n].first];
        // Colours that share a place get one note: if text and links both lead to --ink, only the
        // first of them goes on.
        bool seen = false;
        for (std::size_t m = 0; m < n; ++m)
            seen = seen || model.places[paths[m].first].samePlace(place);
        if (seen)
            continue;
        // Uses inside the declarations that lead here, for any colour with this place, are the colours' own.
        auto own = [&](const VariableUse& use) {
            // A use in the winning declaration itself, such as color: var(--ink), for any slot
            // that ends at this place.
            for (std::size_t slot = 0; slot < 5; ++slot) {
                const ColourPlace& other = model.places[slot];
                if (other.samePlace(place) && use.text == other.ruleText && use.at >= other.declarationBegin &&
                    use.at < other.declarationEnd)
                    return true;
            }
            // A use along the way: with color: var(--ink) and --ink: var(--base), the var(--base)
            // lies in the recorded range of --ink.
            for (const auto& [slot, path] : paths)
                if (model.places[slot].samePlace(place))
                    for (const Range& range : path)
                        if (use.text == range.text && use.at >= range.begin && use.at < range.end)
                            return true;
            return false;
        };
        std::size_t uses = 0;
        std::size_t first = 0, firstText = 0;
        for (const VariableUse& use : cascade.variableUses())
            if (use.name == place.variable && use.text != noText && !own(use)) {
                // The note counts every other use but points to the first one.
                if (uses++ == 0) {
                    first = use.at;
                    firstText = use.text;
                }
            }
        if (uses > 0)
            model.notes.push_back({PageNote::Kind::SharedVariable, firstText, first, printable(place.variable), uses, {}});
    }
    if (withLines) {
        std::vector<LineCounter> lines;
        for (const PageText& text : texts)
            lines.emplace_back(text.bytes);
        auto lineOf = [&](std::size_t text, std::size_t at) { return text < lines.size() ? lines[text].lineOf(at) : 1; };
        for (ColourPlace& place : model.places)
            if (place.kind != ColourPlace::Kind::BrowserDefault)
                place.line = lineOf(place.text, place.begin);
        // Here the offset kept in line becomes a real line number.
        for (PageNote& note : model.notes)
            note.line = lineOf(note.text, note.line);
    } else {
        // Without counting, the offsets still have to go, or they would pass for line numbers.
        for (PageNote& note : model.notes)
            note.line = 1;
    }
    return model;
}

std::vector<CascadeEntry> styleElementEntries(const PageParts& parts)
{
    std::vector<CascadeEntry> entries;
    // Document order is kept, which the cascade relies on; style elements not meant for the screen
    // are left out.
    for (const StyleElementSpan& style : parts.styleElements)
        if (style.forScreen)
            entries.push_back({0, style.begin, style.end});
    return entries;
}

PageModel oneText(std::string_view text, TextKind kind, bool withLines)
{
    const PageText texts[] = {{std::string(), kind, text}};
    if (kind == TextKind::Html) {
        const PageParts parts = scanPage(text);
        if (parts.bodyTag || parts.styleElement) {
            PageModel model = modelOf(texts, styleElementEntries(parts), &parts, withLines);
            model.reading.kind = ReadKind::Page;
            return model;
        }
    }
    // Also reached by Html text with no BODY tag and no style element: "body { color: red }" is
    // then read as bare CSS rules, and text without a declaration for the five colours is Nothing.
    const CascadeEntry whole[] = {{0, 0, text.size()}};
    PageModel model = modelOf(texts, whole, nullptr, withLines);
    model.reading.kind = model.declarationsRead > 0 ? ReadKind::CssRules : ReadKind::Nothing;
    return model;
}

} // namespace

PageModel buildPageModel(std::span<const PageText> texts, std::span<const CascadeEntry> entries)
{
    // Everything below reads texts[0], so an empty list gets a default model.
    if (texts.empty())
        return {};
    if (texts[0].kind == TextKind::Css) {
        PageModel model = modelOf(texts, entries, nullptr, true);
        model.reading.kind = model.declarationsRead > 0 ? ReadKind::CssRules : ReadKind::Nothing;
        return model;
    }
    const PageParts parts = scanPage(texts[0].bytes);
    PageModel model = modelOf(texts, entries, &parts, true);
    // Unlike oneText, an HTML page stays a Page here even without a BODY tag or style element.
    model.reading.kind = ReadKind::Page;
    return model;
}

PageModel buildPageModel(std::string_view text, TextKind kind) { return oneText(text, kind, true); }

// Only the reading is kept, and it holds no positions from the model, so lines are not counted.
ColourReading readPageColours(std::string_view text) { return oneText(text, TextKind::Html, false).reading; }

} // namespace tintwell
