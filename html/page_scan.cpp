/*
 * Reads an HTML text from front to back and collects what bears on the page's colours and, when a
 * layout is asked for, style sheet links and tag positions too. Scanner::scan jumps from one '<'
 * to the next, markup() tells what starts there, tag() reads the name and attributes, and
 * afterStartTag() carries the cursor over raw text. They share the cursor at_, and a false or
 * empty result ends the scan. The results hold offsets and string_views into the html given, so
 * that text must outlive them.
 */
#include "html/page_scan.h"

#include "html/utf8.h"

#include <array>
#include <cstring>

namespace tintwell {
namespace {

constexpr bool isAsciiAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool isAsciiAlnum(char c) { return isAsciiAlpha(c) || (c >= '0' && c <= '9'); }

struct NamedReference {
    std::string_view name;
    char32_t character;
    bool withoutSemicolon; // one of the old names that also work without ';'
};
// The references a colour attribute may plausibly hold; any other is read as
// the characters it is written with.
constexpr NamedReference namedReferences[] = {
    {"amp", '&', true}, {"lt", '<', true}, {"gt", '>', true}, {"quot", '"', true}, {"apos", '\'', false},
    {"nbsp", 0xA0, true},
};

// A character reference at value[at] == '&' in an attribute value: appends
// what it stands for and returns the offset after it.
std::size_t characterReference(std::string_view value, std::size_t at, std::string& out)
{
    std::size_t p = at + 1;
    if (p < value.size() && value[p] == '#') {
        ++p;
        const bool hex = p < value.size() && (value[p] == 'x' || value[p] == 'X');
        if (hex)
            ++p;
        const std::size_t digitsBegin = p;
        char32_t code = 0;
        while (p < value.size() && (hex ? isHexDigit(static_cast<unsigned char>(value[p]))
                                        : (value[p] >= '0' && value[p] <= '9'))) {
            // Past 0x10FFFF the code stops growing while the digits are still consumed, so a long
            // run cannot wrap round to a valid character. The largest value multiplied is
            // 0x10FFFF, and 0x10FFFF * 16 + 15 = 0x10FFFFF fits char32_t.
            if (code <= 0x10FFFF)
                code = code * (hex ? 16 : 10) + static_cast<char32_t>(hexValue(static_cast<unsigned char>(value[p])));
            ++p;
        }
        // Without digits nothing is decoded: "&#;" puts out "&#" and goes on at the ';', and
        // "&#xg" puts out "&#x" and goes on at the 'g'.
        if (p == digitsBegin) {
            out += value.substr(at, p - at);
            return p;
        }
        if (p < value.size() && value[p] == ';')
            ++p;
        // Zero, surrogates and numbers beyond Unicode become U+FFFD here because appendUtf8
        // encodes whatever it is given.
        if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            code = 0xFFFD;
        else if (code >= 0x80 && code <= 0x9F)
            code = 0x20AC; // windows-1252's characters there: all one BMP character that is no hex digit
        appendUtf8(out, code);
        return p;
    }
    for (const NamedReference& ref : namedReferences) {
        if (value.substr(p, ref.name.size()) != ref.name)
            continue;
        const std::size_t after = p + ref.name.size();
        if (after < value.size() && value[after] == ';') {
            appendUtf8(out, ref.character);
            return after + 1;
        }
        // In an attribute, an old name without ';' before '=' or a letter or digit stays as written.
        if (ref.withoutSemicolon && !(after < value.size() && (value[after] == '=' || isAsciiAlnum(value[after])))) {
            // So "a&ltb" keeps its "&lt" while "a&lt b" becomes "a< b". The end of the value
            // counts as neither '=' nor letter, so a final "&lt" is decoded too.
            appendUtf8(out, ref.character);
            return after;
        }
    }
    // Only the '&' is consumed, so what follows is decoded on its own: "&&lt;" gives "&<".
    out += '&';
    return at + 1;
}

// An attribute value as the tokenizer gives it: references decoded, CR LF
// and lone CR as LF, NUL as U+FFFD.
std::string decodeValue(std::string_view raw)
{
    std::string out;
    out.reserve(raw.size());
    for (std::size_t at = 0; at < raw.size();) {
        const char c = raw[at];
        if (c == '&') {
            at = characterReference(raw, at, out);
        } else if (c == '\r') {
            out += '\n';
            // The whole && condition picks the step, so CR LF gives one LF: "a\r\nb" becomes
            // "a\nb", and "\r\r\n" becomes two LFs.
            at += at + 1 < raw.size() && raw[at + 1] == '\n' ? 2u : 1u;
        } else if (c == '\0') {
            appendUtf8(out, 0xFFFD);
            ++at;
        } else {
            out += c;
            ++at;
        }
    }
    return out;
}

struct Attribute {
    std::string_view name; // as written; compared ignoring ASCII case
    std::string_view rawValue;
    char quote = 0;
    bool valueless = false;
};

bool hasUpperCase(std::string_view name)
{
    for (char c : name)
        if (c >= 'A' && c <= 'Z')
            return true;
    return false;
}

// A space-separated token list (rel) holds a word, ignoring ASCII case.
bool tokenListHolds(std::string_view list, std::string_view lowerWord)
{
    std::size_t at = 0;
    while (at < list.size()) {
        while (at < list.size() && isAsciiWhitespace(list[at]))
            ++at;
        std::size_t end = at;
        while (end < list.size() && !isAsciiWhitespace(list[end]))
            ++end;
        // After trailing blanks the token is empty and end == at. Tokens match whole:
        // "stylesheets" does not hold "stylesheet".
        if (end > at && equalsIgnoringAsciiCase(list.substr(at, end - at), lowerWord))
            return true;
        at = end;
    }
    return false;
}

// No media, or a blank one, means every medium. Otherwise the whole value must be one of the two
// words, so a list such as "screen, print" gives false.
bool mediaForScreen(const std::optional<std::string>& media)
{
    if (!media)
        return true;
    const std::string_view trimmed = trimAsciiWhitespace(*media);
    return trimmed.empty() || equalsIgnoringAsciiCase(trimmed, "all") || equalsIgnoringAsciiCase(trimmed, "screen");
}

bool typeIsCss(const std::optional<std::string>& type)
{
    return !type || trimAsciiWhitespace(*type).empty() ||
           equalsIgnoringAsciiCase(trimAsciiWhitespace(*type), "text/css");
}

// A tag's name, lowercased, in a fixed buffer: the names asked about are
// short, so a longer one keeps only enough of itself to differ from them.
struct TagName {
    // tag() cuts names at twelve characters. The longest name compared is "plaintext" with nine,
    // so a cut name equals none of them; a name of twelve or more letters could not be asked about
    // without a larger buffer.
    std::array<char, 12> chars{};
    std::size_t size = 0;
    std::string_view view() const { return {chars.data(), size}; }
    bool is(std::string_view lowerName) const { return view() == lowerName; }
};

// Elements whose text holds no tags for the tokenizer.
bool holdsRawText(const TagName& name)
{
    switch (name.size) {
    case 3: return name.is("xmp");
    case 5: return name.is("style") || name.is("title");
    case 6: return name.is("script") || name.is("iframe");
    case 7: return name.is("noembed");
    case 8: return name.is("noframes") || name.is("noscript") || name.is("textarea");
    default: return false;
    }
}

class Scanner {
public:
    // A layout turns the block reader off: with a reader, scan() stops once no BODY or STYLE tag
    // is ahead, and a link tag after the last of them would be missed.
    Scanner(std::string_view html, std::optional<BlockReader> reader, PageLayout* layout = nullptr)
        : html_(html), reader_(layout ? std::nullopt : reader), layout_(layout)
    {
    }

    PageParts scan()
    {
        std::size_t tagByTagUntil = 0;
        std::size_t lookAgainFrom = 0; // just past where a BODY or STYLE tag may start
        while (at_ < html_.size()) {
            if (reader_ && at_ >= lookAgainFrom) {
                // Outside markup, with no BODY or STYLE tag ahead, nothing
                // further can add to the parts: comments, raw text and
                // unfinished tags only ever hide such tags.
                const std::size_t bodyOrStyleTag = findBodyOrStyleTag(*reader_, html_, at_);
                if (bodyOrStyleTag == std::string_view::npos)
                    break;
                // The search runs again only once the cursor has passed this candidate, so one
                // search serves all the markup before it. A candidate inside a comment is merely
                // passed over, and the next search starts behind it.
                lookAgainFrom = bodyOrStyleTag + 1;
            }
            if (reader_ && at_ >= tagByTagUntil) {
                const MarkupSkip skip = skipPlainMarkup(*reader_, html_, at_);
                at_ = skip.resumeAt;
                tagByTagUntil = skip.scanUntil;
            }
            // at_ must not exceed html_.size() here, or the length would wrap. At exactly the size
            // the length is 0 and the loop ends.
            const void* found = std::memchr(html_.data() + at_, '<', html_.size() - at_);
            if (found == nullptr)
                break;
            at_ = static_cast<std::size_t>(static_cast<const char*>(found) - html_.data()) + 1;
            if (!markup())
                break;
        }
        return std::move(parts_);
    }

private:
    // Past the end this gives '\0', which a NUL in the page gives as well, so loops that run until
    // some character ask more() first.
    char peek(std::size_t offset = 0) const { return at_ + offset < html_.size() ? html_[at_ + offset] : '\0'; }
    bool more(std::size_t offset = 0) const { return at_ + offset < html_.size(); }

    void skipTo(char c)
    {
        const std::size_t found = html_.find(c, at_);
        at_ = found == std::string_view::npos ? html_.size() : found + 1;
    }

    // After '<'. False once the text has ended inside markup.
    bool markup()
    {
        if (!more())
            return false;
        const char c = peek();
        if (c == '!') {
            if (html_.substr(at_, 3) == "!--")
                return comment();
            const bool doctype = equalsIgnoringAsciiCase(html_.substr(at_, 8), "!doctype");
            skipTo('>'); // a doctype or other markup declaration
            // skipTo() also stops at the text's end when there is no '>', so the character before
            // at_ is checked: only a finished doctype is recorded, and only the first.
            if (layout_ && doctype && !layout_->doctypeEnd && at_ > 0 && html_[at_ - 1] == '>')
                layout_->doctypeEnd = at_;
            return at_ <= html_.size();
        }
        if (c == '?') {
            skipTo('>');
            return true;
        }
        if (c == '/') {
            const std::size_t tagBegin = at_ - 1;
            ++at_;
            if (isAsciiAlpha(peek())) {
                const auto name = tag(false);
                if (name && layout_ && name->is("head") && !layout_->headEndTag)
                    layout_->headEndTag = tagBegin;
                return name.has_value();
            }
            if (peek() == '>') {
                ++at_;
                return true;
            }
            // "</" before anything but a letter or '>' is a comment to a browser, ending at the
            // next '>' whatever quotes it holds.
            skipTo('>');
            return true;
        }
        if (isAsciiAlpha(c)) {
            const std::size_t tagBegin = at_ - 1;
            // Stored for every start tag, since linkFinished() runs inside tag(), which does not
            // get the tag's start.
            pendingLinkBegin_ = tagBegin;
            const auto name = tag(true);
            if (!name)
                return false;
            // Has to follow tag(), which leaves at_ just past the '>', the offset that layoutTag()
            // records for head and html.
            if (layout_)
                layoutTag(*name, tagBegin);
            // Nothing ends a plaintext element, so all that follows is text and the scan is over.
            return !name->is("plaintext") && afterStartTag(*name);
        }
        return true; // a '<' that starts no markup is text
    }

    bool comment()
    {
        at_ += 3;
        if (peek() == '>') { // <!-->
            ++at_;
            return true;
        }
        if (peek() == '-' && peek(1) == '>') { // <!--->
            at_ += 2;
            return true;
        }
        for (;;) {
            const std::size_t dashes = html_.find("--", at_);
            if (dashes == std::string_view::npos) {
                at_ = html_.size();
                return false;
            }
            at_ = dashes + 2;
            if (peek() == '>') {
                ++at_;
                return true;
            }
            if (peek() == '!' && peek(1) == '>') {
                at_ += 2;
                return true;
            }
            // Steps one dash on, not two, so that dashes may overlap: in "a--->" the first pair at
            // 1 is followed by '-', and the second pair at 2 by the '>' that closes the comment.
            at_ = dashes + 1;
        }
    }

    // A tag from its name on. Returns its name, or nothing when the text
    // ends inside it.
    std::optional<TagName> tag(bool start)
    {
        TagName name;
        while (more() && !isAsciiWhitespace(peek()) && peek() != '/' && peek() != '>') {
            if (name.size < name.chars.size())
                name.chars[name.size++] = asciiLower(peek());
            ++at_;
        }
        const bool body = start && name.is("body");
        const bool style = start && name.is("style");
        const bool link = start && layout_ && name.is("link");
        // Cleared when a tag begins rather than when it ends, because afterStartTag() still reads
        // the type and media after tag() has returned. Without this a style element would take
        // over the type of an earlier one.
        styleType_ = styleMedia_ = std::nullopt;
        linkRel_ = std::nullopt;
        linkHref_ = std::nullopt;
        bodyAttributes_.clear();
        for (;;) {
            // Before an attribute name.
            while (more() && (isAsciiWhitespace(peek()) || peek() == '/'))
                ++at_;
            if (!more())
                return std::nullopt;
            if (peek() == '>') {
                // Only a finished tag counts: one the text ends inside is none.
                if (body && !parts_.bodyTag) {
                    // bodyTag is set only further down, so this block runs for the first finished
                    // BODY tag alone. It has to come before the ++at_ to record the '>' itself.
                    parts_.firstBodyTagClose = at_;
                    for (const Attribute& attribute : bodyAttributes_)
                        if (hasUpperCase(attribute.name)) {
                            parts_.bodyNamesUpperCase = true;
                            break;
                        }
                }
                ++at_;
                for (const Attribute& attribute : bodyAttributes_)
                    bodyAttribute(attribute);
                if (body)
                    parts_.bodyTag = true;
                if (link)
                    linkFinished();
                return name;
            }
            const std::size_t nameBegin = at_;
            ++at_; // the first character may be '='
            while (more() && !isAsciiWhitespace(peek()) && peek() != '/' && peek() != '>' && peek() != '=')
                ++at_;
            // The value starts as an empty view at the end of the name, not as a default one,
            // because spanOf() needs a pointer into html_ even for an attribute without a value.
            Attribute attribute{html_.substr(nameBegin, at_ - nameBegin), html_.substr(at_, 0)};
            attribute.valueless = true;
            while (more() && isAsciiWhitespace(peek()))
                ++at_;
            if (peek() == '=') {
                attribute.valueless = false;
                ++at_;
                while (more() && isAsciiWhitespace(peek()))
                    ++at_;
                const char quote = peek();
                if (quote == '"' || quote == '\'') {
                    // A quoted value runs to the matching quote, so a '>' or a line break in it
                    // does not end the tag.
                    const std::size_t close = html_.find(quote, at_ + 1);
                    if (close == std::string_view::npos)
                        return std::nullopt;
                    attribute.rawValue = html_.substr(at_ + 1, close - at_ - 1);
                    attribute.quote = quote;
                    at_ = close + 1;
                } else {
                    // Unquoted, a '/' belongs to the value: "text=red/>" gives "red/". Directly
                    // before '>' the value is empty, but the attribute is not valueless.
                    const std::size_t valueBegin = at_;
                    while (more() && !isAsciiWhitespace(peek()) && peek() != '>')
                        ++at_;
                    attribute.rawValue = html_.substr(valueBegin, at_ - valueBegin);
                }
            }
            // BODY attributes wait in a list because the text may still end inside the tag, and
            // then none may reach parts_. Those of style and link go to scratch fields that the
            // next tag clears.
            if (body)
                bodyAttributes_.push_back(attribute);
            else if (style || link)
                styleAttribute(attribute);
        }
    }

    AttributeSpan spanOf(const Attribute& attribute) const
    {
        // The difference of the two pointers is the offset in the page. In <body text="red"> the
        // value red starts at 12 and ends at 15, with the quotes outside the span.
        const auto begin = static_cast<std::size_t>(attribute.rawValue.data() - html_.data());
        return {begin, begin + attribute.rawValue.size(), attribute.quote, attribute.valueless};
    }

    void layoutTag(const TagName& name, std::size_t tagBegin)
    {
        if (name.is("head") && !layout_->headStartTagEnd)
            layout_->headStartTagEnd = at_;
        else if (name.is("html") && !layout_->htmlStartTagEnd)
            layout_->htmlStartTagEnd = at_;
        else if (name.is("body") && !layout_->firstBodyTag)
            layout_->firstBodyTag = tagBegin;
    }

    // A <link> is a style sheet of the page when its rel holds "stylesheet"
    // and not "alternate", and it has an address.
    void linkFinished()
    {
        // layout_ is not null here, as tag() calls this only when a layout was given.
        if (!linkRel_ || !linkHref_ || !typeIsCss(styleType_))
            return;
        const std::string rel = decodeValue(*linkRel_);
        if (!tokenListHolds(rel, "stylesheet") || tokenListHolds(rel, "alternate"))
            return;
        // The trimmed view points into the temporary that decodeValue() returns, so it is copied
        // into a string within the same statement; kept as a view it would dangle.
        const std::string url(trimAsciiWhitespace(decodeValue(linkHref_->rawValue)));
        if (url.empty())
            return;
        // The size before the push is the index the new link is about to get, so this line must
        // stay ahead of the next.
        layout_->pieces.push_back({true, layout_->styleSheetLinks.size()});
        layout_->styleSheetLinks.push_back({0, spanOf(*linkHref_), url, mediaForScreen(styleMedia_)});
        layout_->styleSheetLinks.back().tagBegin = pendingLinkBegin_;
    }

    // As a browser does, a later BODY tag only adds attributes the body lacks.
    void bodyAttribute(const Attribute& attribute)
    {
        // The position in this list is the index into colourAttributes and colourAttributeSpans,
        // so the order must match the one the header gives.
        static constexpr std::string_view names[] = {"bgcolor", "text", "link", "vlink", "alink"};
        for (std::size_t n = 0; n < 5; ++n)
            if (equalsIgnoringAsciiCase(attribute.name, names[n])) {
                // The first one wins within a tag as well: "text=red text=blue" keeps red. An
                // empty or valueless attribute also takes the place, so a later BODY tag cannot
                // fill it.
                if (!parts_.colourAttributes[n]) {
                    parts_.colourAttributes[n] = decodeValue(attribute.rawValue);
                    parts_.colourAttributeSpans[n] = spanOf(attribute);
                }
                return;
            }
        if (equalsIgnoringAsciiCase(attribute.name, "style") && !parts_.styleAttribute) {
            parts_.styleAttribute = decodeValue(attribute.rawValue);
            parts_.styleAttributeSpan = spanOf(attribute);
        }
    }

    // Serves both style and link tags, and the first of repeated attributes wins. rel and href
    // stay raw until linkFinished() decodes them; for a style tag nothing reads them.
    void styleAttribute(const Attribute& attribute)
    {
        if (equalsIgnoringAsciiCase(attribute.name, "rel") && !linkRel_)
            linkRel_ = attribute.rawValue;
        else if (equalsIgnoringAsciiCase(attribute.name, "href") && !linkHref_)
            linkHref_ = attribute;
        else if (equalsIgnoringAsciiCase(attribute.name, "type") && !styleType_)
            styleType_ = decodeValue(attribute.rawValue);
        else if (equalsIgnoringAsciiCase(attribute.name, "media") && !styleMedia_)
            styleMedia_ = decodeValue(attribute.rawValue);
    }

    // A style sheet of another type, or for other media than the screen, is
    // no style sheet of the page on the screen.
    bool styleApplies() const
    {
        // The same rules as typeIsCss() and mediaForScreen(), which links go through; a change to
        // one has to be made in the other, or links and style elements would be judged
        // differently.
        if (styleType_ && !trimAsciiWhitespace(*styleType_).empty() &&
            !equalsIgnoringAsciiCase(trimAsciiWhitespace(*styleType_), "text/css"))
            return false;
        if (!styleMedia_)
            return true;
        const std::string_view media = trimAsciiWhitespace(*styleMedia_);
        return media.empty() || equalsIgnoringAsciiCase(media, "all") || equalsIgnoringAsciiCase(media, "screen");
    }

    bool afterStartTag(const TagName& name)
    {
        if (!holdsRawText(name))
            return true;
        const bool style = name.is("style");
        const bool applies = style && styleApplies();
        const std::size_t textBegin = at_;
        const std::size_t textEnd = endTagOf(name.view());
        if (style) {
            parts_.styleElement = true;
            if (applies)
                parts_.styleSheets.push_back(html_.substr(textBegin, textEnd - textBegin));
            // styleElements also takes CSS for other media, so its indexes differ from those of
            // styleSheets: a print sheet followed by a screen sheet makes two elements but one
            // sheet. The piece is pushed first, while the size still equals the new index.
            if (typeIsCss(styleType_)) {
                if (layout_)
                    layout_->pieces.push_back({false, parts_.styleElements.size()});
                parts_.styleElements.push_back({textBegin, textEnd, applies});
            }
        }
        if (textEnd == html_.size())
            return false;
        // Jumps over "</" and the name, so tag() reads an empty name and then goes on to the '>'.
        // This works because no raw text name is long enough to be cut, so name.size is its full
        // length.
        at_ = textEnd + 2 + name.size;
        return tag(false).has_value();
    }

    // Where the end tag of a raw text element starts, or the text's end.
    std::size_t endTagOf(std::string_view name)
    {
        std::size_t from = at_;
        for (;;) {
            const std::size_t open = html_.find("</", from);
            if (open == std::string_view::npos)
                return html_.size();
            const std::size_t after = open + 2 + name.size();
            // The name must be followed by a blank, '/', '>' or the text's end, so "</styles>"
            // does not close a style element.
            if (after <= html_.size() && equalsIgnoringAsciiCase(html_.substr(open + 2, name.size()), name) &&
                (after == html_.size() || isAsciiWhitespace(html_[after]) || html_[after] == '/' || html_[after] == '>'))
                return open;
            from = open + 1;
        }
    }

    std::string_view html_;
    std::optional<BlockReader> reader_;
    std::size_t at_ = 0;
    PageParts parts_;
    PageLayout* layout_ = nullptr;
    std::optional<std::string> styleType_, styleMedia_;
    std::optional<std::string_view> linkRel_;
    std::optional<Attribute> linkHref_;
    std::size_t pendingLinkBegin_ = 0;
    std::vector<Attribute> bodyAttributes_; // of the BODY tag being read
};

} // namespace

PageParts scanPage(std::string_view html) { return Scanner(html, widestBlockReader()).scan(); }

PageParts scanPageWith(std::optional<BlockReader> reader, std::string_view html) { return Scanner(html, reader).scan(); }

ScannedPage scanPageLayout(std::string_view html)
{
    ScannedPage page;
    // The scanner fills page.layout through the pointer as it goes, and its pieces index the
    // styleElements of the parts returned here.
    page.parts = Scanner(html, std::nullopt, &page.layout).scan();
    return page;
}

} // namespace tintwell
