/*
 * Finds the CSS declaration that decides each of the five page colours, and the winning custom
 * properties of each element they depend on. A Reader walks one text: selectors() turns a selector
 * list into a reach, one specificity per target, and declarations() sends each declaration with
 * that reach to declare(), which keeps the highest-ranked per target. Blocks that are not applied
 * are skipped but watched for var() uses and colour declarations. Winners and counters live in the
 * cascade and carry over between texts, so texts must be added in page order for ties to fall
 * right.
 */
#include "html/css_cascade.h"

#include "html/css_tokenizer.h"
#include "html/utf8.h"

#include <tuple>

namespace tintwell {
namespace {

using Type = CssTokenType;

constexpr std::size_t backgroundSlot = 0, textSlot = 1, linkSlot = 2, visitedSlot = 3, activeSlot = 4;
// These continue the numbering of the colour slots, so one Specificities array holds both: 0 to 4
// are colours, 5 to 8 the elements on which custom properties are kept. declare() reaches the
// second part as 5 + e.
constexpr std::size_t rootElement = 5, bodyElement = 6, linkElement = 7, activeElement = 8;

// A bare `--` is not accepted as a name: at least one more character has to follow.
bool isCustomPropertyName(std::string_view name) { return name.size() > 2 && name[0] == '-' && name[1] == '-'; }

// var( NAME ) or var( NAME , fallback ), at every depth: anything else
// voids the declaration as it is read.
bool variablesWellFormed(std::string_view value)
{
    CssTokenizer tokens(value);
    for (CssToken t = tokens.next(); t.type != Type::End; t = tokens.next()) {
        if (t.type != Type::Function || !cssNameIs(tokens.nameOf(t), "var"))
            continue;
        CssToken name = tokens.next();
        while (name.type == Type::Whitespace)
            name = tokens.next();
        if (name.type != Type::Ident || !isCustomPropertyName(tokens.nameOf(name)))
            return false;
        CssToken after = tokens.next();
        while (after.type == Type::Whitespace)
            after = tokens.next();
        // A fallback is not parsed here. The outer loop goes on through it and so finds inner
        // uses: in `var(--a, var(--b))` the comma passes, then the second var( is checked in its
        // turn.
        if (after.type != Type::Comma && after.type != Type::CloseParen)
            return false;
    }
    return true;
}

// The closing character an opening token waits for, or 0 for any other token, so the result also
// serves as a test for "opens a block". A function token counts, as it includes its parenthesis.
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
    Reader(CssCascade& cascade, std::string_view text, SheetOrigin origin)
        : cascade_(cascade), tokens_(text), origin_(origin)
    {
    }

    void styleSheet()
    {
        for (;;) {
            const CssToken t = tokens_.next();
            switch (t.type) {
            case Type::End: return;
            case Type::Whitespace:
            case Type::Cdo:
            case Type::Cdc: continue;
            case Type::AtKeyword: {
                // Cleared before each skip, since watch() only ever sets it; otherwise a colour
                // seen in an earlier block would be blamed on this one.
                sawColour_ = false;
                const std::size_t preludeBegin = t.begin;
                skipAtRule(false);
                if (sawColour_)
                    unread(UnreadColourRule::Kind::AtRule, preludeBegin, atRulePreludeEnd_);
                continue;
            }
            default: break;
            }
            // A style rule: its selectors up to the block, then the block.
            // (Each token is made in place: copying one just returned stalls the loop.)
            std::size_t blockBegin = t.begin;
            if (t.type != Type::OpenCurly) {
                // Brackets and functions in the selector are skipped whole, so a curly brace
                // inside them is not taken for the start of the rule's block.
                skipComponent(t);
                for (;;) {
                    const CssToken u = tokens_.next();
                    if (u.type == Type::End)
                        return; // a rule without a block is none
                    if (u.type == Type::OpenCurly) {
                        blockBegin = u.begin;
                        break;
                    }
                    skipComponent(u);
                }
            }
            const std::string_view prelude = text().substr(t.begin, blockBegin - t.begin);
            bool otherSelector = false;
            const Specificities reach = selectors(prelude, otherSelector);
            // Numbers the rule, so that after its block the loop below can tell which winners came
            // from it. The end of the rule is not known while declare() runs, and is filled in
            // here for those winners alone.
            ++cascade_.rule_;
            ruleSetsColour_ = false;
            declarations(reach, false, true);
            const std::size_t ruleEnd = tokens_.position();
            for (std::size_t c = 0; c < 5; ++c)
                if (cascade_.winnerRule_[c] == cascade_.rule_) {
                    cascade_.winners_[c].ruleEnd = origin_.offset + ruleEnd;
                    cascade_.winners_[c].ruleClosed = closedBlock_;
                }
            // A mixed list such as `body, .dark` is noted as well, though its body part has been
            // applied. The rule has to declare a colour property: `:root { --x: red }` counts as
            // another selector but leaves no note.
            if (otherSelector && ruleSetsColour_)
                unread(UnreadColourRule::Kind::OtherSelector, t.begin, blockBegin);
        }
    }

    void inlineStyle()
    {
        ++cascade_.rule_;
        // Without braces a stray `}` does not end the text; it spoils the declaration it stands
        // in, up to the next semicolon.
        declarations(everyBodyColour(), true, false);
        for (std::size_t c = 0; c < 5; ++c)
            if (cascade_.winnerRule_[c] == cascade_.rule_)
                cascade_.winners_[c].ruleEnd = origin_.offset + text().size();
    }

private:
    std::string_view text() const { return tokens_.text(); }

    // Background, text and the body element are reached, the links and the root are not. declare()
    // ranks the inline flag ahead of specificity, so 1000 does not have to beat any selector's
    // number; what counts is that it is not negative.
    static Specificities everyBodyColour() { return {1000, 1000, -1, -1, -1, -1, 1000, -1, -1}; }

    void unread(UnreadColourRule::Kind kind, std::size_t begin, std::size_t end)
    {
        const std::string_view prelude = trimAsciiWhitespace(text().substr(begin, end - begin));
        cascade_.unread_.push_back({kind, origin_.text, origin_.offset + begin, prelude});
    }

    static bool isColourPropertyName(std::string_view name)
    {
        // Most names are none of them: their first byte tells (an escape may stand for any).
        const char first = name.empty() ? '\0' : name[0];
        if (first != 'c' && first != 'C' && first != 'b' && first != 'B' && first != '\\')
            return false;
        return cssNameIs(name, "color") || cssNameIs(name, "background-color") || cssNameIs(name, "background");
    }

    // What a skipped token says for the notes: a var() it names, or a
    // colour property being declared in a block that is not read.
    void watch(const CssToken& t)
    {
        // While a var( or a colour name waits for what follows it, every token has to go on to
        // watchName, whatever its type. Otherwise the flag would stay set and be matched with a
        // later, unrelated token.
        if (!pendingVar_ && !colourName_) {
            // Only a name that may be color, background(-color) or var matters: its first byte tells.
            if (t.type != Type::Ident && t.type != Type::Function)
                return;
            const char first = text()[t.nameBegin];
            // Setting bit 0x20 turns an ASCII capital into its small letter, so `C` and `c` pass
            // alike.
            const char lower = static_cast<char>(first | 0x20);
            if (lower != 'c' && lower != 'b' && lower != 'v' && first != '\\')
                return;
        }
        watchName(t);
    }

    // A two-token matcher that keeps its state in pendingVar_ and colourName_. In `color :
    // var(--x)` the name sets colourName_, the blank changes nothing, the colon sets sawColour_,
    // var( sets pendingVar_ and `--x` is recorded as a use. The colon is tested before colourName_
    // is overwritten, because the flag speaks of the token before.
    [[gnu::noinline]] void watchName(const CssToken& t)
    {
        if (t.type == Type::Whitespace)
            return;
        if (pendingVar_) {
            pendingVar_ = false;
            if (t.type == Type::Ident)
                cascade_.variableUses_.push_back(
                    {decodeCustomName(tokens_.nameOf(t)), origin_.text, origin_.offset + t.begin});
        }
        if (colourName_ && t.type == Type::Colon)
            sawColour_ = true;
        colourName_ = t.type == Type::Ident && isColourPropertyName(tokens_.nameOf(t));
        if (t.type == Type::Function && cssNameIs(tokens_.nameOf(t), "var"))
            pendingVar_ = true;
    }

    // After an opening token, skips to the token that closes it.
    void skipComponent(const CssToken& opening)
    {
        // Tokens that open nothing are already consumed, so nothing is left to do. They are not
        // watched either; a var( in a declaration that is read is still recorded, as it opens a
        // block and reaches skipBlock.
        if (closerOf(opening.type) != 0)
            skipBlock(opening);
    }

    void skipBlock(const CssToken& opening)
    {
        const char closer = closerOf(opening.type);
        watch(opening);
        // One stack shared through the cascade and cleared at each use, so its room is kept and a
        // block cut off by the end of the text leaves nothing behind. This works because skipBlock
        // does not call itself.
        std::vector<char>& open = cascade_.closers_;
        open.clear();
        open.push_back(closer);
        while (!open.empty()) {
            const CssToken t = tokens_.next();
            if (t.type == Type::End)
                return;
            watch(t);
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
            // Moves along with each top-level token, so on return it marks where the prelude
            // stopped: at the semicolon, the block or the end.
            atRulePreludeEnd_ = t.begin;
            if (t.type == Type::End || t.type == Type::Semicolon)
                return;
            if (t.type == Type::OpenCurly) {
                skipComponent(t);
                return;
            }
            if (nested && t.type == Type::CloseCurly) {
                // The brace just consumed belongs to the surrounding block. Setting closedBlock_
                // ends the loop in declarations(), which would otherwise read on into the next
                // rule.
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
            if (braced && t.type == Type::CloseCurly) {
                closedBlock_ = true;
                return;
            }
            if (t.type == Type::AtKeyword) {
                sawColour_ = false;
                const std::size_t preludeBegin = t.begin;
                skipAtRule(braced);
                if (sawColour_)
                    unread(UnreadColourRule::Kind::AtRule, preludeBegin, atRulePreludeEnd_);
                continue;
            }
            // Kept because t moves on: `first` supplies the property name and marks where the
            // declaration, or a nested rule's selector, begins.
            const CssToken first = t;
            bool named = first.type == Type::Ident;
            std::size_t valueBegin = 0;
            if (named) {
                t = tokens_.next();
                while (t.type == Type::Whitespace)
                    t = tokens_.next();
                // Without a colon this is no declaration, but scanning still goes on from the
                // current token, so that the rest up to the semicolon is dropped with it.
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
                    // The last declaration needs no semicolon: the brace ends its value and the
                    // block at once, and the declaration is still passed on below.
                    closedBlock_ = true;
                    break;
                }
                // `a:hover {` looks like a declaration named `a` until the brace arrives. The
                // block is then skipped, nothing is declared, and reading resumes right after it
                // with no semicolon needed.
                if (t.type == Type::OpenCurly) {
                    sawColour_ = false;
                    skipComponent(t);
                    if (sawColour_)
                        unread(UnreadColourRule::Kind::NestedRule, first.begin, t.begin);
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
        CssToken last{}, beforeLast{};
        for (CssToken t = inValue.next(); t.type != Type::End; t = inValue.next()) {
            if (t.type == Type::Whitespace)
                continue;
            // Remembers the last two tokens that are not blanks, so `red ! important` is
            // recognised like `red !important`; in both the value is cut at the exclamation mark
            // and `red` remains.
            beforeLast = last;
            last = t;
        }
        bool important = false;
        if (last.type == Type::Ident && cssNameIs(inValue.nameOf(last), "important") &&
            beforeLast.type == Type::Delim && beforeLast.delim == '!') {
            important = true;
            value = value.substr(0, beforeLast.begin);
        }
        // Set before the value is judged, so a colour declaration counts here even if declare()
        // drops it.
        if (isColourPropertyName(name))
            ruleSetsColour_ = true;
        cascade_.declare(reach, name, trimAsciiWhitespace(value), trimAsciiWhitespace(whole), important, inlineStyle,
                         text(), origin_);
    }

    // Which of the five colours a selector list reaches, and with what
    // specificity. Selectors other than the five are taken as valid and
    // reaching none of them; an empty one voids the list, as in CSS.
    Specificities selectors(std::string_view prelude, bool& otherSelector)
    {
        // -1 means not reached; 0 or more is a specificity. give() keeps the highest, so for `a,
        // a:link` the link colour gets 11, not 1.
        Specificities reach{-1, -1, -1, -1, -1, -1, -1, -1, -1};
        CssTokenizer tokens(prelude);
        CssToken solid[3];
        std::size_t count = 0;
        bool pendingSpace = false, other = false, any = false, empty = false;
        int depth = 0;
        auto give = [&](std::initializer_list<std::size_t> colours, int specificity) {
            for (std::size_t c : colours)
                reach[c] = std::max(reach[c], specificity);
        };
        // Whether one complex selector is one of the five, reaching what it reaches.
        auto classify = [&]() -> bool {
            if (other)
                return false;
            if (solid[0].type == Type::Colon) {
                if (count == 2 && cssNameIs(tokens.nameOf(solid[1]), "root"))
                    give({rootElement}, 10);
                return false;
            }
            const std::string_view element = tokens.nameOf(solid[0]);
            if (count == 1 && cssNameIs(element, "html"))
                give({rootElement}, 1);
            if (count == 1 && cssNameIs(element, "body")) {
                give({backgroundSlot, textSlot, bodyElement}, 1);
                return true;
            }
            if (!cssNameIs(element, "a"))
                return false;
            if (count == 1) {
                give({linkSlot, visitedSlot, activeSlot, linkElement, activeElement}, 1);
                return true;
            }
            if (count != 3)
                return false;
            const std::string_view state = tokens.nameOf(solid[2]);
            // A link being pressed is also an unvisited link here, so a:link reaches the active
            // colour with the same 11 as a:active. The later rule then wins: a:active after a:link
            // sets the active colour, while a:active before a:link loses it.
            if (cssNameIs(state, "link"))
                give({linkSlot, activeSlot, linkElement, activeElement}, 11);
            else if (cssNameIs(state, "visited"))
                give({visitedSlot}, 11);
            else if (cssNameIs(state, "active"))
                give({activeSlot, activeElement}, 11);
            else
                return false;
            return true;
        };
        auto finish = [&] {
            if (!any) {
                empty = true;
                return;
            }
            if (!classify())
                otherSelector = true;
        };
        for (CssToken t = tokens.next();; t = tokens.next()) {
            // A comma inside brackets belongs to the selector around it, so `:is(a, b)` stays one
            // selector.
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
                // Blanks matter just between two parts. Leading ones find `any` false, and
                // trailing ones set a flag that no further token picks up; in `body a` the second
                // name finds it set and the selector becomes another one.
                pendingSpace = any; // blanks after a selector are nothing
                continue;
            }
            if (pendingSpace)
                other = true; // a combinator or a second compound
            any = true;
            // element, element:state, or :root
            const bool fits = count == 0   ? t.type == Type::Ident || t.type == Type::Colon
                              : count == 1 ? (solid[0].type == Type::Colon ? t.type == Type::Ident
                                                                            : t.type == Type::Colon)
                                           : count == 2 && solid[0].type == Type::Ident && t.type == Type::Ident;
            if (!fits || count == 3)
                other = true;
            else
                solid[count++] = t;
        }
        // `body,` ends in an empty selector, so even its body part must reach nothing. Clearing
        // otherSelector also keeps the void rule out of the notes.
        if (empty) {
            otherSelector = false;
            return {-1, -1, -1, -1, -1, -1, -1, -1, -1};
        }
        return reach;
    }

    CssCascade& cascade_;
    CssTokenizer tokens_;
    SheetOrigin origin_;
    // Set when the current block's brace has been consumed, by declarations() or by skipAtRule().
    // It stays false if the text ends first, and styleSheet() copies it to ruleClosed.
    bool closedBlock_ = false;
    bool ruleSetsColour_ = false;
    bool sawColour_ = false, colourName_ = false, pendingVar_ = false;
    std::size_t atRulePreludeEnd_ = 0;
};

void CssCascade::addStyleSheet(std::string_view css, SheetOrigin origin) { Reader(*this, css, origin).styleSheet(); }

void CssCascade::addInlineStyle(std::string_view declarations, SheetOrigin origin)
{
    Reader(*this, declarations, origin).inlineStyle();
}

void CssCascade::declare(const Specificities& reach, std::string_view name, std::string_view value,
                         std::string_view declaration, bool important, bool inlineStyle, std::string_view text,
                         SheetOrigin origin)
{
    // `part` has to be a view into `text`, since the offset comes from the distance between their
    // pointers; a copied string would give nonsense.
    const auto offsetOf = [&](std::string_view part) {
        return origin.offset + static_cast<std::size_t>(part.data() - text.data());
    };
    if (isCustomPropertyName(name)) {
        bool reaches = false;
        for (std::size_t e = 0; e < cssElementCount; ++e)
            reaches = reaches || reach[5 + e] >= 0;
        // Checked before a winner is touched, so a declaration with a malformed var() leaves the
        // earlier value standing.
        if (!reaches || !variablesWellFormed(value))
            return;
        const std::uint64_t order = ++order_;
        const std::string key = decodeCustomName(name);
        for (std::size_t e = 0; e < cssElementCount; ++e) {
            if (reach[5 + e] < 0)
                continue;
            const auto [at, added] = custom_[e].try_emplace(key);
            CustomDeclaration& winner = at->second;
            // Compared from left to right: importance, inline, specificity, order. An important
            // declaration from `body`, (true, false, 1), beats a plain inline one, (false, true,
            // 1000). Order grows with each accepted declaration, so on a tie the newer one wins.
            const auto rank = std::make_tuple(important, inlineStyle, reach[5 + e], order);
            // A freshly added entry holds no declaration yet and must not be compared.
            if (!added && std::make_tuple(winner.important, winner.inlineStyle, winner.specificity, winner.order) > rank)
                continue;
            winner = {important, inlineStyle, reach[5 + e], order, value, origin.text, offsetOf(value)};
        }
        return;
    }
    const bool isColourProperty = cssNameIs(name, "color");
    const bool isBackgroundColourProperty = cssNameIs(name, "background-color");
    const bool isBackground = cssNameIs(name, "background");
    if (!isColourProperty && !isBackgroundColourProperty && !isBackground)
        return;
    bool reaches = false;
    // Pairs property and slot: `color` goes with every slot but the background, the two background
    // properties with the background alone. So `a { background: red }` stops here and is not
    // counted as read.
    for (std::size_t c = 0; c < 5; ++c)
        reaches = reaches || (reach[c] >= 0 && (c == backgroundSlot) != isColourProperty);
    if (!reaches)
        return;
    ++declarationsRead_;
    CssColour colour = isBackground ? parseBackgroundColour(value) : parseCssColour(value);
    // A value may be unresolved because of var(), but a malformed var() makes it invalid, and an
    // invalid value must not displace an earlier winner.
    if (colour.kind == CssColour::Kind::Unresolved && !variablesWellFormed(value))
        colour.kind = CssColour::Kind::Invalid;
    if (colour.kind == CssColour::Kind::Invalid)
        return; // dropped, as a browser drops it
    const std::uint64_t order = ++order_;
    for (std::size_t c = 0; c < 5; ++c) {
        if (reach[c] < 0 || (c == backgroundSlot) == isColourProperty)
            continue;
        // Transparent, see-through and unresolved colours compete like any other. If one wins, the
        // slot holds it, and an opaque colour further down the ranking does not show through.
        CssWinner& winner = winners_[c];
        const auto rank = std::make_tuple(important, inlineStyle, reach[c], order);
        if (winner.found &&
            std::make_tuple(winner.important, winner.inlineStyle, winner.specificity, winner.order) > rank)
            continue;
        const ColourProperty property = isColourProperty            ? ColourProperty::Color
                                        : isBackgroundColourProperty ? ColourProperty::BackgroundColor
                                                                     : ColourProperty::Background;
        // Filled by position, so the values must follow the field order of CssWinner. The rule end
        // is provisionally the end of the text and the rule unclosed; the Reader corrects this
        // once the block has been read, finding the slot by the number stored in winnerRule_.
        winner = {true,          important, inlineStyle,       reach[c],         order,
                  colour,        declaration, value,           property,         origin.text,
                  offsetOf(declaration), offsetOf(value), origin.offset + text.size(), false};
        winnerRule_[c] = rule_;
    }
}

} // namespace tintwell
