/*
 * Cuts CSS text into tokens, one for each call of next(), and compares or decodes the names in
 * them. next() looks at the first character, with a little lookahead, and hands over to the reader
 * for a number, name, string or url, which moves pos_ past what it takes. Tokens hold offsets into
 * the text, and names stay as written with their escapes. The functions at the end resolve those
 * escapes, so they must agree with skipEscape on how long an escape is.
 */
#include "html/css_tokenizer.h"

#include "html/utf8.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace tintwell {
namespace {

// These tests take an int so that the -1 which at() gives past the end can be passed straight in;
// it belongs to no class.
constexpr bool isNewline(int c) { return c == '\n' || c == '\r' || c == '\f'; }
// The vertical tab is not whitespace in CSS.
constexpr bool isWhitespace(int c) { return c == ' ' || c == '\t' || isNewline(c); }
constexpr bool isDigit(int c) { return c >= '0' && c <= '9'; }
constexpr bool isLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// Bytes of non-ASCII characters, and NUL (read as U+FFFD), are name characters.
constexpr bool isIdentStart(int c) { return isLetter(c) || c == '_' || c >= 0x80 || c == 0; }
constexpr bool isIdentChar(int c) { return isIdentStart(c) || isDigit(c) || c == '-'; }
constexpr bool isNonPrintable(int c) { return (c >= 0 && c <= 8) || c == 0x0B || (c >= 0x0E && c <= 0x1F) || c == 0x7F; }

} // namespace

// The cast to unsigned char keeps bytes from 0x80 up positive, so none of them can be taken for
// the -1 that marks the end. Lookahead may thus go past the text without a check of its own.
int CssTokenizer::at(std::size_t offset) const
{
    return offset < text_.size() ? static_cast<unsigned char>(text_[offset]) : -1;
}

// A backslash as the very last character passes too, since the end is not a newline; skipEscape
// then moves past the backslash alone.
bool CssTokenizer::validEscape(std::size_t offset) const { return at(offset) == '\\' && !isNewline(at(offset + 1)); }

// Looks at up to three characters and moves nothing. A single hyphen needs a name character or an
// escape after it, while two hyphens are enough by themselves, as in custom property names.
bool CssTokenizer::startsIdent(std::size_t offset) const
{
    const int c = at(offset);
    if (c == '-') {
        const int second = at(offset + 1);
        return isIdentStart(second) || second == '-' || validEscape(offset + 1);
    }
    if (c == '\\')
        return validEscape(offset);
    return c >= 0 && isIdentStart(c);
}

// A sign or a point counts only with a digit behind it: +.5 starts a number, while +a and a lone
// point do not.
bool CssTokenizer::startsNumber(std::size_t offset) const
{
    int c = at(offset);
    if (c == '+' || c == '-')
        c = at(++offset);
    if (isDigit(c))
        return true;
    return c == '.' && isDigit(at(offset + 1));
}

// Needs pos_ on the backslash. One to six hex digits form the escape together with one whitespace
// after them, where CR LF counts as one; otherwise the escape is the single byte that follows.
void CssTokenizer::skipEscape()
{
    ++pos_; // the backslash
    if (pos_ >= text_.size())
        return;
    if (isHexDigit(static_cast<unsigned char>(text_[pos_]))) {
        for (int n = 0; n < 6 && pos_ < text_.size() && isHexDigit(static_cast<unsigned char>(text_[pos_])); ++n)
            ++pos_;
        if (at(pos_) == '\r' && at(pos_ + 1) == '\n')
            pos_ += 2;
        else if (isWhitespace(at(pos_)))
            ++pos_;
        return;
    }
    // One byte is enough even for a longer UTF-8 character: its other bytes are 0x80 or above, so
    // they are name characters and skipName takes them next.
    ++pos_;
}

void CssTokenizer::skipName()
{
    for (;;) {
        const int c = at(pos_);
        if (c >= 0 && isIdentChar(c))
            ++pos_;
        else if (validEscape(pos_))
            skipEscape();
        else
            return;
    }
}

// Expects startsNumber to have been true at pos_, so there is at least one digit. It first finds
// where the number ends, then converts that stretch, and last looks for a unit or a percent sign
// directly behind it.
CssToken CssTokenizer::numeric(std::size_t begin)
{
    CssToken token;
    token.begin = begin;
    std::size_t digits = pos_;
    if (at(pos_) == '+' || at(pos_) == '-')
        ++pos_;
    while (isDigit(at(pos_)))
        ++pos_;
    // The point belongs to the number only with a digit after it; in 1.a the number is 1 and the
    // point is left for the next token.
    if (at(pos_) == '.' && isDigit(at(pos_ + 1))) {
        ++pos_;
        while (isDigit(at(pos_)))
            ++pos_;
    }
    // An e is an exponent only if a digit follows, with or without a sign between: 1e3 is the
    // number 1000, but 1em is 1 with the unit em.
    if ((at(pos_) == 'e' || at(pos_) == 'E') &&
        (isDigit(at(pos_ + 1)) || ((at(pos_ + 1) == '+' || at(pos_ + 1) == '-') && isDigit(at(pos_ + 2))))) {
        // Two characters are certain here, the e and either a sign or the first digit; the loop
        // takes the rest.
        pos_ += 2;
        while (isDigit(at(pos_)))
            ++pos_;
    }
    if (text_[digits] == '+')
        ++digits; // from_chars takes no plus sign
    const char* first = text_.data() + digits;
    const char* last = text_.data() + pos_;
    const auto [stop, error] = std::from_chars(first, last, token.number);
    if (error == std::errc::result_out_of_range) {
        // Too large or too small for a double: infinity or zero, with its sign.
        bool tiny = false;
        for (const char* c = first; c < last; ++c)
            if ((*c == 'e' || *c == 'E') && c + 1 < last && c[1] == '-')
                tiny = true;
        const double size = tiny ? 0.0 : std::numeric_limits<double>::infinity();
        token.number = *first == '-' ? -size : size;
    }
    (void)stop;
    if (startsIdent(pos_)) {
        token.type = CssTokenType::Dimension;
        token.nameBegin = pos_;
        skipName();
        token.nameEnd = pos_;
    } else if (at(pos_) == '%') {
        token.type = CssTokenType::Percentage;
        ++pos_;
    } else {
        token.type = CssTokenType::Number;
    }
    token.end = pos_;
    return token;
}

// The callers have made sure that a name follows the sign, so the name is not empty.
CssToken CssTokenizer::named(CssTokenType type, std::size_t begin)
{
    CssToken token;
    token.type = type;
    token.begin = begin;
    token.nameBegin = ++pos_; // after '#' or '@'
    skipName();
    token.nameEnd = token.end = pos_;
    return token;
}

// A parenthesis right after the name makes it a function, and the token then ends behind that
// parenthesis, so the next token is the first one inside.
CssToken CssTokenizer::identLike(std::size_t begin)
{
    CssToken token;
    token.begin = begin;
    token.nameBegin = pos_;
    skipName();
    token.nameEnd = pos_;
    token.type = CssTokenType::Ident;
    if (at(pos_) == '(') {
        ++pos_;
        token.type = CssTokenType::Function;
        // An unquoted url is one token up to its closing parenthesis. With a quote after the
        // blanks it stays an ordinary function, and pos_ has not moved, so the blanks and the
        // string follow as tokens.
        if (cssNameIs(nameOf(token), "url")) {
            std::size_t look = pos_;
            while (isWhitespace(at(look)))
                ++look;
            if (at(look) != '"' && at(look) != '\'') {
                pos_ = look;
                return url(begin);
            }
        }
    }
    token.end = pos_;
    return token;
}

// Starts behind the opening quote. The other kind of quote is plain text, and the end of the text
// closes the string without making it bad.
CssToken CssTokenizer::string(std::size_t begin, char quote)
{
    CssToken token;
    token.begin = begin;
    token.type = CssTokenType::String;
    for (;;) {
        const int c = at(pos_);
        if (c < 0 || c == quote) {
            if (c == quote)
                ++pos_;
            break;
        }
        // The newline is left unread, so the next token begins with it.
        if (isNewline(c)) {
            token.type = CssTokenType::BadString;
            break;
        }
        if (c == '\\') {
            // A backslash before a newline continues the string on the next line. CR LF has to be
            // taken whole, or its LF would be seen as a bare newline and make the string bad.
            if (isNewline(at(pos_ + 1)))
                pos_ += (at(pos_ + 1) == '\r' && at(pos_ + 2) == '\n') ? 3u : 2u;
            else
                skipEscape();
            continue;
        }
        ++pos_;
    }
    token.end = pos_;
    return token;
}

// Starts behind the parenthesis and any blanks. Once something forbidden is found the token is
// bad, but reading goes on to the closing parenthesis so that the remains are not taken for
// tokens.
CssToken CssTokenizer::url(std::size_t begin)
{
    CssToken token;
    token.begin = begin;
    token.type = CssTokenType::Url;
    bool bad = false;
    for (;;) {
        const int c = at(pos_);
        if (c < 0)
            break;
        if (c == ')') {
            ++pos_;
            break;
        }
        if (bad) {
            // An escaped closing parenthesis must not end a bad url either, so escapes are still
            // skipped whole.
            if (validEscape(pos_))
                skipEscape();
            else
                ++pos_;
            continue;
        }
        if (isWhitespace(c)) {
            while (isWhitespace(at(pos_)))
                ++pos_;
            // Blanks are allowed only at the end: the loop deals with the parenthesis or the end
            // on its next turn. Anything else after them, as in url(a b), makes the url bad.
            if (at(pos_) == ')' || at(pos_) < 0)
                continue;
            bad = true;
        } else if (c == '"' || c == '\'' || c == '(' || isNonPrintable(c)) {
            bad = true;
            ++pos_;
        } else if (c == '\\') {
            if (validEscape(pos_))
                skipEscape();
            else {
                bad = true;
                ++pos_;
            }
        } else {
            ++pos_;
        }
    }
    if (bad)
        token.type = CssTokenType::BadUrl;
    token.end = pos_;
    return token;
}

CssToken CssTokenizer::next()
{
    // Comments are no tokens at all.
    while (at(pos_) == '/' && at(pos_ + 1) == '*') {
        // The search starts behind the opening pair, so that its star cannot serve as the closing
        // one too. An unclosed comment runs to the end of the text.
        const std::size_t close = text_.find("*/", pos_ + 2);
        pos_ = close == std::string_view::npos ? text_.size() : close + 2;
    }
    const std::size_t begin = pos_;
    CssToken token;
    token.begin = begin;
    const int c = at(pos_);
    // Asking again at the end gives the same empty token, so nested readers may all meet it in
    // turn.
    if (c < 0) {
        token.begin = token.end = text_.size();
        return token;
    }
    auto single = [&](CssTokenType type) {
        ++pos_;
        token.type = type;
        token.end = pos_;
        token.delim = static_cast<char>(c);
        return token;
    };
    if (isWhitespace(c)) {
        while (isWhitespace(at(pos_)))
            ++pos_;
        token.type = CssTokenType::Whitespace;
        token.end = pos_;
        return token;
    }
    switch (c) {
    case '"':
    case '\'':
        ++pos_;
        return string(begin, static_cast<char>(c));
    case '#':
        // Any name character may follow the number sign, digits included, or colours such as #0f0
        // would not be hashes.
        if ((at(pos_ + 1) >= 0 && isIdentChar(at(pos_ + 1))) || validEscape(pos_ + 1))
            return named(CssTokenType::Hash, begin);
        return single(CssTokenType::Delim);
    case '(': return single(CssTokenType::OpenParen);
    case ')': return single(CssTokenType::CloseParen);
    case '[': return single(CssTokenType::OpenSquare);
    case ']': return single(CssTokenType::CloseSquare);
    case '{': return single(CssTokenType::OpenCurly);
    case '}': return single(CssTokenType::CloseCurly);
    case ',': return single(CssTokenType::Comma);
    case ':': return single(CssTokenType::Colon);
    case ';': return single(CssTokenType::Semicolon);
    case '+':
    case '.':
        if (startsNumber(pos_))
            return numeric(begin);
        return single(CssTokenType::Delim);
    case '-':
        // The order matters: -5px must be tried as a number first, and --> before a name, because
        // its two hyphens would start one.
        if (startsNumber(pos_))
            return numeric(begin);
        if (at(pos_ + 1) == '-' && at(pos_ + 2) == '>') {
            pos_ += 3;
            token.type = CssTokenType::Cdc;
            token.end = pos_;
            return token;
        }
        if (startsIdent(pos_))
            return identLike(begin);
        return single(CssTokenType::Delim);
    case '<':
        if (text_.substr(pos_, 4) == "<!--") {
            pos_ += 4;
            token.type = CssTokenType::Cdo;
            token.end = pos_;
            return token;
        }
        return single(CssTokenType::Delim);
    case '@':
        if (startsIdent(pos_ + 1))
            return named(CssTokenType::AtKeyword, begin);
        return single(CssTokenType::Delim);
    case '\\':
        if (validEscape(pos_))
            return identLike(begin);
        return single(CssTokenType::Delim);
    default:
        break;
    }
    if (isDigit(c))
        return numeric(begin);
    if (isIdentStart(c))
        return identLike(begin);
    return single(CssTokenType::Delim);
}

namespace {

constexpr char32_t noCharacter = 0xFFFFFFFF;

// The character of a CSS name as written that starts at `at`, escape
// decoded (by byte: only ASCII matters to the names looked up); moves past it.
char32_t nameCharacter(std::string_view written, std::size_t& at)
{
    if (written[at] != '\\')
        return static_cast<unsigned char>(written[at++]);
    // A backslash at the end has no character to give, hence noCharacter. Six hex digits reach
    // 0xFFFFFF at most, so no decoded value can be mistaken for it.
    ++at;
    if (at >= written.size())
        return noCharacter;
    if (!isHexDigit(static_cast<unsigned char>(written[at])))
        return static_cast<unsigned char>(written[at++]);
    char32_t c = 0;
    for (int n = 0; n < 6 && at < written.size() && isHexDigit(static_cast<unsigned char>(written[at])); ++n)
        c = c * 16 + static_cast<char32_t>(hexValue(static_cast<unsigned char>(written[at++])));
    if (at + 1 < written.size() && written[at] == '\r' && written[at + 1] == '\n')
        at += 2;
    else if (at < written.size() && isAsciiWhitespace(written[at]))
        ++at;
    return c;
}

} // namespace

// Gives one byte for each character that nameCharacter returns, for looking up ASCII names; the
// case of the letters is kept.
std::string decodeCssName(std::string_view written)
{
    std::string out;
    for (std::size_t at = 0; at < written.size();) {
        const char32_t c = nameCharacter(written, at);
        if (c != noCharacter)
            out += c > 0 && c < 0x80 ? static_cast<char>(c) : '\x01'; // \x01: in no name looked up
    }
    return out;
}

// Custom property names are matched exactly, so non-ASCII text and case have to survive here. The
// spelling --\62 g becomes --bg, the same key as the plain spelling.
std::string decodeCustomName(std::string_view written)
{
    if (written.find('\\') == std::string_view::npos)
        return std::string(written);
    std::string out;
    for (std::size_t at = 0; at < written.size();) {
        if (written[at] != '\\') {
            out += written[at++];
            continue;
        }
        const char32_t decoded = nameCharacter(written, at);
        char32_t c = decoded == noCharacter ? 0xFFFD : decoded;
        // Zero, surrogates and values above 0x10FFFF are no characters that may stand in UTF-8, so
        // U+FFFD takes their place.
        if (c == 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = 0xFFFD;
        appendUtf8(out, c);
    }
    return out;
}

// Compares while decoding, without building a string, and folds A to Z in the written name,
// escaped letters included: \52 ED matches red.
bool cssNameIs(std::string_view written, std::string_view lowerWord)
{
    std::size_t at = 0;
    for (char want : lowerWord) {
        if (at >= written.size())
            return false;
        char32_t c = nameCharacter(written, at);
        if (c >= 'A' && c <= 'Z')
            c += 32;
        if (c != static_cast<unsigned char>(want))
            return false;
    }
    // Both must end together, or rgba would match rgb.
    return at == written.size();
}

} // namespace tintwell
