// Writing five colours into a page's places: each colour where it is
// decided, a rule or attribute for what nothing decides, and a rule of its
// own for a colour whose place it shares with one now chosen apart.
#include "html/page_model.h"

#include "colour/hex_code.h"
#include "html/css_tokenizer.h"
#include "html/page_scan.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <utility>
#include <tuple>

namespace tintwell {
namespace {

constexpr std::string_view slotNames[] = {"background", "text", "link", "visited link", "active link"};
constexpr std::string_view attributeNames[] = {"bgcolor", "text", "link", "vlink", "alink"};
constexpr std::string_view upperAttributeNames[] = {"BGCOLOR", "TEXT", "LINK", "VLINK", "ALINK"};

constexpr bool isAsciiBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

std::string hexOf(Rgb colour) { return std::string(hexCode(colour, LetterCase::Upper).text()); }

// The text's own line break, as its first one is written.
std::string_view lineEndOf(std::string_view text)
{
    const std::size_t lf = text.find('\n');
    if (lf != std::string_view::npos)
        return lf > 0 && text[lf - 1] == '\r' ? "\r\n" : "\n";
    return text.find('\r') != std::string_view::npos ? "\r" : "\n";
}

// ASCII bytes inserted into UTF-16 or UTF-32 text, or text with NUL bytes, would break it.
bool takesAsciiEdits(std::string_view text)
{
    if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF"))
        return false;
    return std::memchr(text.data(), 0, text.size()) == nullptr;
}

// What closes everything a style sheet ends inside (a comment, a string, a
// block, a rule's selectors), so that a rule added at its end stands on its own.
std::string closersAtEnd(std::string_view css)
{
    CssTokenizer tokens(css);
    std::vector<char> open;
    bool pending = false, atRule = false;
    CssToken last{};
    std::size_t lastEnd = 0;
    for (CssToken t = tokens.next(); t.type != CssTokenType::End; t = tokens.next()) {
        last = t;
        lastEnd = t.end;
        using T = CssTokenType;
        switch (t.type) {
        case T::Function:
        case T::OpenParen: open.push_back(')'); break;
        case T::OpenSquare: open.push_back(']'); break;
        case T::OpenCurly: open.push_back('}'); break;
        case T::CloseParen:
        case T::CloseSquare:
        case T::CloseCurly:
            if (!open.empty() && open.back() == css[t.begin]) {
                open.pop_back();
                if (open.empty() && t.type == T::CloseCurly)
                    pending = atRule = false;
            }
            break;
        case T::Semicolon:
            if (open.empty() && atRule)
                pending = atRule = false;
            break;
        default: break;
        }
        if (open.empty() && !pending && t.type != T::Whitespace && t.type != T::Cdo && t.type != T::Cdc &&
            t.type != T::CloseCurly && t.type != T::Semicolon) {
            pending = true;
            atRule = t.type == T::AtKeyword;
        }
        if (!open.empty() && !pending) {
            pending = true;
            atRule = false;
        }
    }
    std::string closers;
    const std::string_view tail = css.substr(lastEnd);
    if (!tail.empty() && !(tail.size() >= 4 && tail.ends_with("*/")))
        closers += "*/";
    else if (last.type == CssTokenType::String && last.end == css.size() &&
             (last.end - last.begin < 2 || css.back() != css[last.begin] || css[css.size() - 2] == '\\'))
        closers += css[last.begin];
    else if (last.type == CssTokenType::Url && last.end == css.size() && css.back() != ')')
        closers += ')';
    if (!closers.empty() && closers.back() == ')' && !open.empty() && open.back() == ')')
        open.pop_back(); // url( is on the stack as a function
    for (auto at = open.rbegin(); at != open.rend(); ++at)
        closers += *at;
    if (pending && open.empty())
        closers += atRule ? ";" : "{}";
    else if (pending && !open.empty() && open.front() != '}')
        closers += atRule ? ";" : "{}";
    return closers;
}

// The rule that gives one page colour, as Tintwell adds it.
std::string ruleFor(std::size_t slot, std::string_view value, bool important)
{
    static constexpr std::string_view selectors[] = {"body", "body", "a:link", "a:visited", "a:active"};
    const std::string_view property = slot == 0 ? "background-color" : "color";
    return std::string(selectors[slot]) + " { " + std::string(property) + ": " + std::string(value) +
           (important ? " !important" : "") + "; }";
}

class Writer {
public:
    Writer(const PageModel& model, std::span<const PageText> texts, const PageColours& colours,
           bool newStyleElement, CssColourValue valueWriter, EditsFor purpose)
        : model_(model), texts_(texts), colours_(colours), newStyleElement_(newStyleElement), cssValue_(valueWriter),
          live_(purpose == EditsFor::LiveView)
    {
    }

    // Where the added <style> element's CSS stands, when one was added.
    std::optional<TextEdit> addedStyleElement() const { return added_; }

    PageEdits write()
    {
        PageEdits result;
        if (model_.unplaceable)
            return notWritable("a style attribute with character references decides a colour");
        std::array<bool, 5> written{};
        std::vector<std::size_t> defaults;
        for (std::size_t slot = 0; slot < 5; ++slot) {
            const ColourPlace& place = model_.places[slot];
            if (place.kind == ColourPlace::Kind::BrowserDefault) {
                defaults.push_back(slot);
                continue;
            }
            if (written[slot])
                continue;
            // Every colour with this place: the first is written there, the others get their own.
            std::vector<std::size_t> sharing;
            for (std::size_t other = slot; other < 5; ++other)
                if (model_.places[other].samePlace(place)) {
                    sharing.push_back(other);
                    written[other] = true;
                }
            // For the live view every place is written, and every colour that
            // shares one gets its own, so that each can follow what comes next.
            if (live_ || model_.reading.page[slot] != colours_[slot])
                writePlace(place, slot);
            for (std::size_t other : sharing)
                if (other != slot && (live_ || colours_[other] != colours_[slot]))
                    ownColour(other);
        }
        if (!defaults.empty())
            addDefaults(defaults);
        if (!problem_.empty())
            return notWritable(problem_);
        std::sort(edits_.begin(), edits_.end(), [](const TextEdit& a, const TextEdit& b) {
            return std::tie(a.text, a.begin, a.end) < std::tie(b.text, b.begin, b.end);
        });
        // Insertions at one offset become one, in the order they were made.
        std::vector<TextEdit> merged;
        for (TextEdit& edit : edits_) {
            if (!merged.empty() && merged.back().text == edit.text && merged.back().begin == edit.begin &&
                merged.back().end == edit.begin && edit.begin == edit.end) {
                merged.back().replacement += edit.replacement;
                continue;
            }
            if (!merged.empty() && merged.back().text == edit.text && edit.begin < merged.back().end)
                return notWritable("two places of the page overlap");
            merged.push_back(std::move(edit));
        }
        for (const TextEdit& edit : merged)
            if (edit.text >= texts_.size() || edit.end > texts_[edit.text].bytes.size())
                return notWritable("a place lies outside its file");
            else if (!takesAsciiEdits(texts_[edit.text].bytes))
                return notWritable(texts_[edit.text].name + " is not in an encoding that takes ASCII edits");
        result.outcome = merged.empty() ? PageEdits::Outcome::Unchanged : PageEdits::Outcome::Written;
        result.edits = std::move(merged);
        return result;
    }

private:
    PageEdits notWritable(std::string why)
    {
        PageEdits result;
        result.outcome = PageEdits::Outcome::NotWritable;
        result.why = std::move(why);
        return result;
    }

    void edit(std::size_t text, std::size_t begin, std::size_t end, std::string replacement)
    {
        edits_.push_back({text, begin, end, std::move(replacement)});
    }

    // A colour as CSS takes it: the live view's value where one is given.
    std::string cssValue(std::size_t slot) const
    {
        return cssValue_ ? cssValue_(slot, colours_[slot]) : hexOf(colours_[slot]);
    }

    void writePlace(const ColourPlace& place, std::size_t slot)
    {
        // An attribute takes no CSS value: the live view's script sets it.
        const std::string hex = place.kind == ColourPlace::Kind::TagAttribute ? hexOf(colours_[slot]) : cssValue(slot);
        const bool tight = place.inUnquotedAttribute;
        switch (place.write) {
        case ColourPlace::Write::Replace:
            if (place.kind == ColourPlace::Kind::TagAttribute && place.valueless)
                edit(place.text, place.begin, place.end, "=\"" + hex + "\"");
            else
                edit(place.text, place.begin, place.end, hex);
            break;
        case ColourPlace::Write::AddToShorthand: edit(place.text, place.begin, place.end, (tight ? "" : " ") + hex); break;
        case ColourPlace::Write::DeclarationAfter:
            edit(place.text, place.begin, place.end,
                 (tight ? ";background-color:" : "; background-color: ") + hex +
                     (place.important ? (tight ? "!important" : " !important") : ""));
            break;
        }
    }

    // A colour that shares its place with one chosen apart: its own rule
    // just after the rule that decides it, which wins over that rule.
    void ownColour(std::size_t slot)
    {
        const ColourPlace& place = model_.places[slot];
        if (place.kind == ColourPlace::Kind::TagAttribute)
            return; // attributes are one colour each
        if (place.inlineStyle) {
            // Nothing after a style attribute wins over it: its own value becomes the colour.
            edit(place.ruleText, place.valueBegin, place.valueEnd, cssValue(slot));
            return;
        }
        const std::string_view eol = lineEndOf(texts_[place.ruleText].bytes);
        // A rule the sheet ends inside is closed once, before the first rule added after it.
        const bool close = !place.ruleClosed && !std::exchange(closed_[place.ruleText][place.ruleEnd], true);
        std::string text(close ? "}" : "");
        text += eol;
        text += ruleFor(slot, cssValue(slot), place.important);
        text += " /* the " + std::string(slotNames[slot]) + "'s own colour: the rule above gives it another's */";
        if (slot == 2 && (live_ || colours_[4] != colours_[2])) // a:link reaches the active link too
            text += std::string(eol) + ruleFor(4, cssValue(4), place.important);
        edit(place.ruleText, place.ruleEnd, place.ruleEnd, text);
    }

    void addDefaults(const std::vector<std::size_t>& slots)
    {
        if (texts_.empty())
            return;
        const std::string_view page = texts_[0].bytes;
        const std::string_view eol = lineEndOf(page);
        if (texts_[0].kind == TextKind::Html && model_.colouredByBodyTag) {
            const PageParts parts = scanPage(page);
            std::string attributes;
            for (std::size_t slot : slots)
                attributes += " " + std::string(parts.bodyNamesUpperCase ? upperAttributeNames[slot] : attributeNames[slot]) +
                              "=\"" + hexOf(colours_[slot]) + "\"";
            // A last attribute with '=' and no value yet would take the first one added as its value.
            std::size_t back = parts.firstBodyTagClose;
            while (back > 0 && isAsciiBlank(page[back - 1]))
                --back;
            if (back > 0 && page[back - 1] == '=')
                attributes = "\"\"" + attributes;
            edit(0, parts.firstBodyTagClose, parts.firstBodyTagClose, attributes);
            return;
        }
        std::string rules;
        bool activeAdded = false;
        for (std::size_t slot : slots)
            activeAdded = activeAdded || slot == 4;
        for (std::size_t slot : slots) {
            rules += ruleFor(slot, cssValue(slot), false);
            rules += eol;
            if (slot == 2 && !activeAdded && (live_ || colours_[4] != colours_[2])) { // a:link reaches the active link too
                rules += ruleFor(4, cssValue(4), false);
                rules += eol;
            }
        }
        if (texts_[0].kind == TextKind::Css) {
            const std::string closers = closersAtEnd(page);
            const bool ended = closers.empty() && (page.empty() || page.back() == '\n' || page.back() == '\r');
            edit(0, page.size(), page.size(), closers + (ended ? "" : std::string(eol)) + rules);
            return;
        }
        const ScannedPage scanned = scanPageLayout(page);
        const PageLayout& layout = scanned.layout;
        const std::size_t headLimit = layout.headEndTag      ? *layout.headEndTag
                                      : layout.firstBodyTag ? *layout.firstBodyTag
                                                            : page.size() + 1;
        const StyleElementSpan* last = nullptr;
        for (const StyleElementSpan& style : scanned.parts.styleElements)
            if (style.forScreen && style.begin < headLimit)
                last = &style;
        if (last && !newStyleElement_) {
            const std::string closers = closersAtEnd(page.substr(last->begin, last->end - last->begin));
            const bool ended = closers.empty() && last->end > last->begin &&
                               (page[last->end - 1] == '\n' || page[last->end - 1] == '\r');
            edit(0, last->end, last->end, closers + (ended ? "" : std::string(eol)) + rules);
            return;
        }
        const std::string element = "<style>" + std::string(eol) + rules + "</style>" + std::string(eol);
        std::size_t at = page.starts_with("\xEF\xBB\xBF") ? 3 : 0;
        std::string before;
        if (layout.headEndTag) {
            at = *layout.headEndTag;
        } else if (layout.headStartTagEnd) {
            at = *layout.headStartTagEnd;
            before = eol;
        } else if (layout.htmlStartTagEnd &&
                   (!layout.firstBodyTag || *layout.htmlStartTagEnd <= *layout.firstBodyTag)) {
            at = *layout.htmlStartTagEnd;
            before = eol;
        } else if (layout.doctypeEnd) {
            at = *layout.doctypeEnd;
            before = eol;
        }
        edit(0, at, at, before + element);
        // Its CSS, for reading the page back: from after "<style>" and the line break to "</style>".
        added_ = TextEdit{0, at, at + before.size() + 7 + eol.size(), std::string(eol) + rules};
    }

    const PageModel& model_;
    std::span<const PageText> texts_;
    const PageColours& colours_;
    bool newStyleElement_ = false;
    CssColourValue cssValue_ = nullptr;
    bool live_ = false;
    std::optional<TextEdit> added_;
    std::vector<TextEdit> edits_;
    std::map<std::size_t, std::map<std::size_t, bool>> closed_;
    std::string problem_;
};

} // namespace

namespace {

// Where an offset of a text moves to once its edits are made; an insertion
// at the offset itself stands before it when `after`.
std::size_t moved(std::size_t offset, std::span<const TextEdit> edits, std::size_t text, bool after)
{
    std::size_t to = offset;
    for (const TextEdit& edit : edits) {
        if (edit.text != text)
            continue;
        if (edit.end < offset || (edit.end == offset && (edit.begin < offset || after)))
            to = to + edit.replacement.size() - (edit.end - edit.begin);
    }
    return to;
}

// The edits read back as the colours chosen: nothing in the page (an open
// comment or block at a sheet's end, say) swallows what went in.
bool readsBack(std::span<const PageText> texts, std::span<const CascadeEntry> entries, const PageEdits& edits,
               const std::optional<TextEdit>& addedStyle, const PageColours& colours)
{
    std::vector<std::string> bytes;
    std::vector<PageText> written;
    for (std::size_t n = 0; n < texts.size(); ++n)
        bytes.push_back(applyEdits(texts[n].bytes, edits.edits, n));
    for (std::size_t n = 0; n < texts.size(); ++n)
        written.push_back({texts[n].name, texts[n].kind, bytes[n]});
    // The page's <style> elements as they now are, each old one where it
    // moved to and an added one in document order among them.
    std::vector<StyleElementSpan> styles;
    if (!texts.empty() && texts[0].kind == TextKind::Html)
        for (const StyleElementSpan& style : scanPage(bytes[0]).styleElements)
            if (style.forScreen)
                styles.push_back(style);
    std::vector<CascadeEntry> after;
    std::size_t next = 0; // the next style element not yet placed
    for (const CascadeEntry& entry : entries) {
        if (entry.text != 0 || texts[0].kind != TextKind::Html) {
            after.push_back({entry.text, moved(entry.begin, edits.edits, entry.text, false),
                             moved(entry.end, edits.edits, entry.text, true)});
            continue;
        }
        const std::size_t begin = moved(entry.begin, edits.edits, 0, false);
        while (next < styles.size() && styles[next].begin < begin) {
            if (!addedStyle)
                return false; // a style element that was none before
            after.push_back({0, styles[next].begin, styles[next].end});
            ++next;
        }
        if (next == styles.size() || styles[next].begin != begin)
            return false; // the edits moved a style element's text, or ended one
        after.push_back({0, styles[next].begin, styles[next].end});
        ++next;
    }
    for (; next < styles.size(); ++next)
        after.push_back({0, styles[next].begin, styles[next].end});
    const PageModel again = buildPageModel(written, after);
    for (std::size_t slot = 0; slot < 5; ++slot)
        if (again.reading.page[slot] != colours[slot])
            return false;
    return true;
}

} // namespace

PageEdits pageEdits(const PageModel& model, std::span<const PageText> texts, std::span<const CascadeEntry> entries,
                    const PageColours& colours, CssColourValue cssValue, EditsFor purpose)
{
    for (bool newStyleElement : {false, true}) {
        Writer writer(model, texts, colours, newStyleElement, cssValue, purpose);
        PageEdits edits = writer.write();
        if (edits.outcome != PageEdits::Outcome::Written)
            return edits;
        if (readsBack(texts, entries, edits, writer.addedStyleElement(), colours))
            return edits;
    }
    PageEdits refused;
    refused.outcome = PageEdits::Outcome::NotWritable;
    refused.why = "the page would not read back as the colours chosen (a sheet ends inside a comment or a rule?)";
    return refused;
}

std::string applyEdits(std::string_view bytes, std::span<const TextEdit> edits, std::size_t text)
{
    std::string out;
    out.reserve(bytes.size() + 256);
    std::size_t at = 0;
    for (const TextEdit& edit : edits) {
        if (edit.text != text || edit.begin < at || edit.end > bytes.size() || edit.end < edit.begin)
            continue;
        out.append(bytes.substr(at, edit.begin - at));
        out += edit.replacement;
        at = edit.end;
    }
    out.append(bytes.substr(at));
    return out;
}

} // namespace tintwell
