/*
 * Reads CSS text token by token and keeps, for each of five page colours, the declaration that
 * wins the cascade. A Reader is made for each text: it cuts a rule into selectors and block, turns
 * the selectors into one specificity per colour, and passes the block's declarations to declare,
 * which drops invalid values and ranks the rest against winners_. The winners and the running
 * order number live in the cascade, not in the Reader, so texts have to be added in document
 * order. Winners hold views into those texts, which must outlive them.
 */
#include "html/css_cascade.h"

#include "html/css_tokenizer.h"
#include "html/utf8.h"

#include <tuple>

namespace tintwell {
namespace {

using Type = CssTokenType;

constexpr std::size_t backgroundSlot = 0, textSlot = 1, linkSlot = 2, visitedSlot = 3, activeSlot = 4;

// A Function token already includes its opening parenthesis, so it waits for a closing one just as
// OpenParen does. The result is 0 for a token that opens nothing.
char closerOf(Type type)
{
    switch (type) {
    case Type::Function:
    case Type::OpenParen: return ')';
    case Type::OpenSquare: return ']';
    case Type::OpenCurly: return '}';
    default: return 0;
    }
}

char closerChar(Type type)
{
    switch (type) {
    case Type::CloseParen: return ')';
    case Type::CloseSquare: return ']';
    case Type::CloseCurly: return '}';
    default: return 0;
    }
}

} // namespace

// Reads one text; holds the tokenizer and the stack of blocks it skips.
class CssCascade::Reader {
public:
    Reader(CssCascade& cascade, std::string_view text) : cascade_(cascade), tokens_(text) {}

    void styleSheet()
    {
        for (;;) {
            const CssToken t = tokens_.next();
            switch (t.type) {
            case Type::End: return;
            case Type::Whitespace:
            case Type::Cdo:
            case Type::Cdc: continue;
            case Type::AtKeyword: skipAtRule(false); continue;
            default: break;
            }
            // A style rule: its selectors up to the block, then the block.
            CssToken u = t;
            // Brackets among the selectors are skipped whole, so a brace inside them does not
            // start the block. The loop stops on the brace itself, whose begin marks the end of
            // the selector text.
            while (u.type != Type::OpenCurly && u.type != Type::End) {
                skipComponent(u);
                u = tokens_.next();
            }
            if (u.type == Type::End)
                return; // a rule without a block is none
            // The block is read even when the selectors reach no colour, since reading it is what
            // moves the tokenizer on to the next rule.
            const Specificities reach = selectors(text().substr(t.begin, u.begin - t.begin));
            declarations(reach, false, true);
        }
    }

    void inlineStyle() { declarations(everyBodyColour(), true, false); }

private:
    std::string_view text() const { return tokens_.text(); }

    // The style attribute reaches background and text but no link. The 1000 only has to be
    // non-negative: declare compares the inlineStyle flag before specificity, so it is never
    // weighed against a style sheet's figure.
    static Specificities everyBodyColour() { return {1000, 1000, -1, -1, -1}; }

    // After an opening token, skips to the token that closes it.
    void skipComponent(const CssToken& opening)
    {
        const char closer = closerOf(opening.type);
        if (closer == 0)
            return;
        // The stack sits in the cascade so that its storage is reused. Each call clears it, so a
        // skip must not start while another is under way.
        std::vector<char>& open = cascade_.closers_;
        open.clear();
        open.push_back(closer);
        while (!open.empty()) {
            const CssToken t = tokens_.next();
            if (t.type == Type::End)
                return;
            // A closer that does not match the innermost open block is ignored: in `([)])` the
            // first `)` finds `]` awaited and is passed over, then `]` and `)` close the two
            // blocks.
            if (const char c = closerOf(t.type))
                open.push_back(c);
            else if (closerChar(t.type) == open.back())
                open.pop_back();
        }
    }

    // An at-rule, skipped: to its semicolon or past its block, or to the end
    // of the block it stands in.
    void skipAtRule(bool nested)
    {
        for (;;) {
            const CssToken t = tokens_.next();
            if (t.type == Type::End || t.type == Type::Semicolon)
                return;
            if (t.type == Type::OpenCurly) {
                skipComponent(t);
                return;
            }
            // The brace that ends the enclosing block also ends an at-rule without a semicolon. It
            // is consumed here, so closedBlock_ has to tell declarations to stop, or that would
            // read on into the next rule.
            if (nested && t.type == Type::CloseCurly) {
                closedBlock_ = true;
                return;
            }
            skipComponent(t);
        }
    }

    // A block's declarations, to its closing brace (or the end). A nested
    // rule is skipped: its selectors are relative to the rule it stands in.
    void declarations(const Specificities& reach, bool inlineStyle, bool braced)
    {
        closedBlock_ = false;
        while (!closedBlock_) {
            CssToken t = tokens_.next();
            if (t.type == Type::End)
                return;
            if (t.type == Type::Whitespace || t.type == Type::Semicolon)
                continue;
            if (braced && t.type == Type::CloseCurly)
                return;
            if (t.type == Type::AtKeyword) {
                skipAtRule(braced);
                continue;
            }
            const CssToken first = t;
            bool named = first.type == Type::Ident;
            std::size_t valueBegin = 0;
            // Without a colon, t stays on the token found in its place, so the loop below still
            // sees it if it is a semicolon or a brace.
            if (named) {
                t = tokens_.next();
                while (t.type == Type::Whitespace)
                    t = tokens_.next();
                named = t.type == Type::Colon;
                valueBegin = t.end;
                if (named)
                    t = tokens_.next();
            }
            bool nestedRule = false;
            std::size_t valueEnd = text().size();
            for (;; t = tokens_.next()) {
                if (t.type == Type::End)
                    break;
                if (t.type == Type::Semicolon) {
                    valueEnd = t.begin;
                    break;
                }
                if (braced && t.type == Type::CloseCurly) {
                    valueEnd = t.begin;
                    closedBlock_ = true;
                    break;
                }
                // `a:hover { ... }` starts just like a declaration named `a`; only the brace tells
                // them apart. After the block the next declaration may follow at once, without a
                // semicolon.
                if (t.type == Type::OpenCurly) {
                    skipComponent(t);
                    nestedRule = true;
                    break;
                }
                skipComponent(t);
            }
            if (named && !nestedRule)
                declaration(reach, tokens_.nameOf(first),
                            text().substr(valueBegin, valueEnd - valueBegin),
                            text().substr(first.begin, valueEnd - first.begin), inlineStyle);
        }
    }

    void declaration(const Specificities& reach, std::string_view name, std::string_view value,
                     std::string_view whole, bool inlineStyle)
    {
        // "!important" is the last two tokens but blanks.
        CssTokenizer inValue(value);
        // Offsets count from the start of value, so beforeLast.begin can cut it directly: `red
        // !important` leaves `red `. Blanks between the mark and the word are allowed, and the
        // stored declaration keeps both as written.
        CssToken last{}, beforeLast{};
        for (CssToken t = inValue.next(); t.type != Type::End; t = inValue.next()) {
            if (t.type == Type::Whitespace)
                continue;
            beforeLast = last;
            last = t;
        }
        bool important = false;
        if (last.type == Type::Ident && cssNameIs(inValue.nameOf(last), "important") &&
            beforeLast.type == Type::Delim && beforeLast.delim == '!') {
            important = true;
            value = value.substr(0, beforeLast.begin);
        }
        cascade_.declare(reach, name, value, trimAsciiWhitespace(whole), important, inlineStyle);
    }

    // Which of the five colours a selector list reaches, and with what
    // specificity. Selectors other than the five are taken as valid and
    // reaching none of them; an empty one voids the list, as in CSS.
    Specificities selectors(std::string_view prelude)
    {
        Specificities reach{-1, -1, -1, -1, -1};
        CssTokenizer tokens(prelude);
        CssToken solid[3];
        std::size_t count = 0;
        bool pendingSpace = false, other = false, any = false, empty = false;
        int depth = 0;
        // Ends one selector of the list. Past the two tests, the selector had tokens and all of
        // them fitted `name`, `name:` or `name:state`, so solid[0] is set.
        auto finish = [&] {
            if (!any) {
                empty = true;
                return;
            }
            if (other)
                return;
            // The highest specificity in a list counts: `a, a:link` gives the link colour 11, not
            // 1.
            auto give = [&](std::initializer_list<std::size_t> colours, int specificity) {
                for (std::size_t c : colours)
                    reach[c] = std::max(reach[c], specificity);
            };
            const std::string_view element = tokens.nameOf(solid[0]);
            if (count == 1 && cssNameIs(element, "body"))
                give({backgroundSlot, textSlot}, 1);
            if (!cssNameIs(element, "a"))
                return;
            if (count == 1)
                give({linkSlot, visitedSlot, activeSlot}, 1);
            // 11 is ten for the pseudo-class and one for the element. `a:link` also reaches the
            // active colour, because that link is unvisited; written after `a:active` it ties at
            // 11 and wins by order.
            if (count == 3) {
                const std::string_view state = tokens.nameOf(solid[2]);
                if (cssNameIs(state, "link"))
                    give({linkSlot, activeSlot}, 11);
                else if (cssNameIs(state, "visited"))
                    give({visitedSlot}, 11);
                else if (cssNameIs(state, "active"))
                    give({activeSlot}, 11);
            }
        };
        for (CssToken t = tokens.next();; t = tokens.next()) {
            // Only a comma outside brackets separates selectors; the one in `:is(b, i)` does not.
            if (t.type == Type::End || (depth == 0 && t.type == Type::Comma)) {
                finish();
                if (t.type == Type::End)
                    break;
                count = 0;
                pendingSpace = other = any = false;
                continue;
            }
            if (closerOf(t.type))
                ++depth;
            else if (closerChar(t.type) && depth > 0)
                --depth;
            if (t.type == Type::Whitespace) {
                pendingSpace = any; // blanks after a selector are nothing
                continue;
            }
            if (pendingSpace)
                other = true; // a combinator or a second compound
            any = true;
            const bool fits = count == 0 ? t.type == Type::Ident
                              : count == 1 ? t.type == Type::Colon
                                           : count == 2 && t.type == Type::Ident;
            if (!fits || count == 3)
                other = true;
            else
                solid[count++] = t;
        }
        // A single empty selector, as in `body,`, discards what the others have gathered.
        if (empty)
            return {-1, -1, -1, -1, -1};
        return reach;
    }

    CssCascade& cascade_;
    CssTokenizer tokens_;
    bool closedBlock_ = false;
};

// The order number carries on from earlier texts, so at equal rank a later sheet beats an earlier
// one.
void CssCascade::addStyleSheet(std::string_view css) { Reader(*this, css).styleSheet(); }

void CssCascade::addInlineStyle(std::string_view declarations) { Reader(*this, declarations).inlineStyle(); }

void CssCascade::declare(const Specificities& reach, std::string_view name, std::string_view value,
                         std::string_view declaration, bool important, bool inlineStyle)
{
    const bool isColourProperty = cssNameIs(name, "color");
    const bool isBackgroundColourProperty = cssNameIs(name, "background-color");
    const bool isBackground = cssNameIs(name, "background");
    if (!isColourProperty && !isBackgroundColourProperty && !isBackground)
        return;
    bool reaches = false;
    // The background slot takes the two background properties and the other four slots take
    // `color`; one comparison covers both. `a { background: red }` reaches link slots but none
    // that takes a background, so it is not even counted.
    for (std::size_t c = 0; c < reach.size(); ++c)
        reaches = reaches || (reach[c] >= 0 && (c == backgroundSlot) != isColourProperty);
    if (!reaches)
        return;
    ++declarationsRead_;
    // Only an invalid value is dropped. A transparent, translucent or unresolved one can still
    // win, and then hides weaker declarations as it would on the page.
    const CssColour colour = isBackground ? parseBackgroundColour(value) : parseCssColour(value);
    if (colour.kind == CssColour::Kind::Invalid)
        return; // dropped, as a browser drops it
    const std::uint64_t order = ++order_;
    for (std::size_t c = 0; c < reach.size(); ++c) {
        if (reach[c] < 0 || (c == backgroundSlot) == isColourProperty)
            continue;
        CssWinner& winner = winners_[c];
        // Compared from left to right: `color: red !important` for body in a sheet, (true, false,
        // 1, 1), beats `color: blue` in the style attribute, (false, true, 1000, 2), on the first
        // member. Order numbers are never reused, so two ranks cannot be equal and the later
        // declaration wins when the rest ties.
        const auto rank = std::make_tuple(important, inlineStyle, reach[c], order);
        if (winner.found &&
            std::make_tuple(winner.important, winner.inlineStyle, winner.specificity, winner.order) > rank)
            continue;
        winner = {true, important, inlineStyle, reach[c], order, colour, declaration};
    }
}

} // namespace tintwell
