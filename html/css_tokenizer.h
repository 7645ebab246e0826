#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tintwell {

enum class CssTokenType : std::uint8_t {
    Ident, Function, AtKeyword, Hash, String, BadString, Url, BadUrl, Delim, Number, Percentage,
    Dimension, Whitespace, Cdo, Cdc, Colon, Semicolon, Comma, OpenSquare, CloseSquare, OpenParen,
    CloseParen, OpenCurly, CloseCurly, End
};

// One token of CSS Syntax Level 3, as offsets into the text it came from.
struct CssToken {
    CssTokenType type = CssTokenType::End;
    std::size_t begin = 0;
    std::size_t end = 0;
    // The name of an ident, function, at-keyword or hash, and the unit of a
    // dimension, as written (escapes still in it).
    std::size_t nameBegin = 0;
    std::size_t nameEnd = 0;
    double number = 0;
    char delim = 0;
};

// Tokens one at a time, comments skipped; every call moves on, so reading a
// text takes time in proportion to its length.
class CssTokenizer {
public:
    explicit CssTokenizer(std::string_view text) : text_(text) {}
    CssToken next();
    std::string_view text() const { return text_; }
    // Where the next token starts (or a comment before it).
    std::size_t position() const { return pos_; }
    std::string_view nameOf(const CssToken& token) const
    {
        return text_.substr(token.nameBegin, token.nameEnd - token.nameBegin);
    }

private:
    int at(std::size_t offset) const;
    bool validEscape(std::size_t offset) const;
    bool startsIdent(std::size_t offset) const;
    bool startsNumber(std::size_t offset) const;
    void skipEscape();
    void skipName();
    CssToken numeric(std::size_t begin);
    CssToken named(CssTokenType type, std::size_t begin);
    CssToken identLike(std::size_t begin);
    CssToken string(std::size_t begin, char quote);
    CssToken url(std::size_t begin);

    std::string_view text_;
    std::size_t pos_ = 0;
};

// The next token that is not white space.
inline CssToken nextSolid(CssTokenizer& tokens)
{
    CssToken t = tokens.next();
    while (t.type == CssTokenType::Whitespace)
        t = tokens.next();
    return t;
}

// Reads on to the token that closes the block the reader stands in (a
// function's or var()'s ")"), past any blocks nested in it; End when the
// text ends first.
inline CssToken skipToBlockEnd(CssTokenizer& tokens)
{
    std::size_t depth = 0;
    for (CssToken t = tokens.next();; t = tokens.next()) {
        switch (t.type) {
        case CssTokenType::End: return t;
        case CssTokenType::Function:
        case CssTokenType::OpenParen:
        case CssTokenType::OpenSquare:
        case CssTokenType::OpenCurly: ++depth; break;
        case CssTokenType::CloseParen:
        case CssTokenType::CloseSquare:
        case CssTokenType::CloseCurly:
            if (depth-- == 0)
                return t;
            break;
        default: break;
        }
    }
}

// A CSS name as written with its escapes decoded, as UTF-8.
std::string decodeCssName(std::string_view written);

// A custom property's name as written, escapes decoded to UTF-8: such
// names are compared exactly, case and all.
std::string decodeCustomName(std::string_view written);

// Whether a CSS name as written (escapes and all) is `lowerWord`, ignoring ASCII case.
bool cssNameIs(std::string_view written, std::string_view lowerWord);

} // namespace tintwell
