// Where a page's style sheets come from: its <style> elements and style
// sheet links, and the @import rules at the top of a sheet.
#include "html/page_model.h"

#include "html/css_tokenizer.h"
#include "html/line_counter.h"
#include "html/page_scan.h"
#include "html/utf8.h"

namespace tintwell {
namespace {

using Type = CssTokenType;

// A URL as a string or url() token holds it, escapes decoded.
std::string cssUrlText(std::string_view written)
{
    // Goes through the bytes once; outside escapes they are copied as they are. A backslash as the
    // very last byte has nothing to escape and is copied too.
    std::string out;
    for (std::size_t at = 0; at < written.size();) {
        if (written[at] != '\\' || at + 1 >= written.size()) {
            out += written[at++];
            continue;
        }
        ++at;
        if (written[at] == '\n' || written[at] == '\r' || written[at] == '\f') { // an escaped line break: none
            // CR LF is one line break, so both bytes go.
            at += written[at] == '\r' && at + 1 < written.size() && written[at + 1] == '\n' ? 2u : 1u;
            continue;
        }
        if (!isHexDigit(static_cast<unsigned char>(written[at]))) {
            // Before anything but a hex digit or a line break, the backslash just drops out: "\)"
            // gives ")".
            out += written[at++];
            continue;
        }
        std::size_t end = at;
        // At most six hex digits belong to an escape; a seventh is ordinary text.
        while (end < written.size() && end - at < 6 && isHexDigit(static_cast<unsigned char>(written[end])))
            ++end;
        // Starts one byte back to hand over the backslash too. In "a\62 c" this decodes "\62" to
        // "b", and the blank after it is swallowed below, giving "abc".
        out += decodeCustomName(written.substr(at - 1, end - at + 1));
        at = end;
        // One blank after the digits only ends the escape and is no part of the URL.
        if (at < written.size() && isAsciiWhitespace(written[at]))
            at += written[at] == '\r' && at + 1 < written.size() && written[at + 1] == '\n' ? 2u : 1u;
    }
    return out;
}

} // namespace

// The layout's pieces hold links and style elements in one order, each with an index into its own
// list. Pieces not for the screen are listed too, with forScreen false, so callers have to check
// it.
std::vector<SheetPiece> htmlSheetPieces(std::string_view html)
{
    const ScannedPage page = scanPageLayout(html);
    std::vector<SheetPiece> pieces;
    LineCounter lines(html);
    for (const PageLayout::Piece& piece : page.layout.pieces) {
        if (piece.link) {
            const PageLink& link = page.layout.styleSheetLinks[piece.index];
            // A link's line is that of its tag, while a style element's is where its CSS text
            // begins.
            pieces.push_back({SheetPiece::Kind::LinkedSheet, link.href.begin, link.href.end, link.url, link.forScreen,
                              lines.lineOf(link.tagBegin)});
        } else {
            const StyleElementSpan& style = page.parts.styleElements[piece.index];
            pieces.push_back({SheetPiece::Kind::StyleElement, style.begin, style.end, {}, style.forScreen,
                              lines.lineOf(style.begin)});
        }
    }
    return pieces;
}

// Each round reads one at-rule up to its semicolon, so the outer loop finds the next rule at its
// start. The first thing that may not stand before an @import ends the list, and what was found
// until then is returned.
std::vector<SheetPiece> cssImports(std::string_view css)
{
    std::vector<SheetPiece> imports;
    CssTokenizer tokens(css);
    LineCounter lines(css);
    for (CssToken t = tokens.next(); t.type != Type::End; t = tokens.next()) {
        if (t.type == Type::Whitespace || t.type == Type::Cdo || t.type == Type::Cdc)
            continue;
        if (t.type != Type::AtKeyword)
            break; // a rule: no @import after it counts
        const std::string_view keyword = tokens.nameOf(t);
        const bool isImport = cssNameIs(keyword, "import");
        // @charset and @layer statements may stand before imports: they are read past but give no
        // piece.
        if (!isImport && !cssNameIs(keyword, "charset") && !cssNameIs(keyword, "layer"))
            break;
        // The prelude, to its semicolon; a block ends the imports (@layer x { } is a rule).
        SheetPiece piece;
        piece.kind = SheetPiece::Kind::Import;
        bool haveUrl = false, block = false, conditional = false;
        std::size_t mediaBegin = 0, mediaEnd = 0;
        CssToken u = nextSolid(tokens);
        if (isImport) {
            if (u.type == Type::String) {
                piece.begin = u.begin + 1;
                // The closing quote is left out only if it is there: the string in @import "a.css"
                // is the token [8, 15) and gives [9, 14), while one cut off by the end of the
                // sheet keeps its last byte. The length check keeps a lone quote from being taken
                // as its own closing one.
                piece.end = u.end - (u.end > u.begin + 1 && css[u.end - 1] == css[u.begin] ? 1 : 0);
                haveUrl = true;
            } else if (u.type == Type::Url) {
                // An unquoted url(...) is a single token: the four bytes of "url(" and a closing
                // parenthesis, if present, come off, then the blanks inside.
                std::size_t begin = u.begin + 4, end = u.end - (css[u.end - 1] == ')' ? 1 : 0);
                while (begin < end && isAsciiWhitespace(css[begin]))
                    ++begin;
                while (end > begin && isAsciiWhitespace(css[end - 1]))
                    --end;
                piece.begin = begin;
                piece.end = end;
                haveUrl = true;
            } else if (u.type == Type::Function && cssNameIs(tokens.nameOf(u), "url")) {
                // With a quoted URL, url( comes as a function token, followed by the string and
                // the parenthesis as tokens of their own.
                const CssToken inside = nextSolid(tokens);
                if (inside.type == Type::String) {
                    piece.begin = inside.begin + 1;
                    piece.end = inside.end - (inside.end > inside.begin + 1 ? 1 : 0);
                    haveUrl = true;
                }
                CssToken close = nextSolid(tokens);
                // Anything between the string and the parenthesis makes the URL unusable.
                haveUrl = haveUrl && close.type == Type::CloseParen;
            }
            u = nextSolid(tokens);
            // The media text starts after the URL; a layer that follows moves the start on, so
            // that it is not read as media.
            mediaBegin = u.begin;
        }
        if (isImport && u.type == Type::Ident && cssNameIs(tokens.nameOf(u), "layer")) {
            u = nextSolid(tokens);
            mediaBegin = u.begin;
        } else if (isImport && u.type == Type::Function && cssNameIs(tokens.nameOf(u), "layer")) {
            // The function token has already opened one parenthesis; the loop ends when that one
            // closes or the sheet ends.
            std::size_t open = 1;
            while (open > 0 && u.type != Type::End) {
                u = tokens.next();
                if (u.type == Type::Function || u.type == Type::OpenParen)
                    ++open;
                else if (u.type == Type::CloseParen)
                    --open;
            }
            u = nextSolid(tokens);
            mediaBegin = u.begin;
        }
        // Counts open brackets, so a semicolon or brace inside them does not end the rule.
        std::size_t depth = 0;
        for (; u.type != Type::End; u = tokens.next()) {
            if (depth == 0 && u.type == Type::Semicolon)
                break;
            if (depth == 0 && u.type == Type::OpenCurly) {
                block = true;
                break;
            }
            if (u.type == Type::Function || u.type == Type::OpenParen || u.type == Type::OpenSquare ||
                u.type == Type::OpenCurly) {
                // Whether a supports() condition holds is not worked out: the import is listed,
                // but as not for the screen.
                if (depth == 0 && u.type == Type::Function && cssNameIs(tokens.nameOf(u), "supports"))
                    conditional = true;
                ++depth;
            } else if ((u.type == Type::CloseParen || u.type == Type::CloseSquare || u.type == Type::CloseCurly) &&
                       depth > 0) {
                // A closing bracket without a partner is passed over, which keeps the unsigned
                // depth from wrapping below zero.
                --depth;
            }
            if (u.type != Type::Whitespace)
                mediaEnd = u.end;
        }
        if (block)
            break;
        if (!isImport)
            continue;
        if (!haveUrl)
            break; // an invalid @import: dropped, and no later one counts either
        piece.url = cssUrlText(css.substr(piece.begin, piece.end - piece.begin));
        // For a plain @import "a.css"; the semicolon comes at once, mediaEnd stays 0 and the media
        // is empty.
        const std::string_view media =
            mediaEnd > mediaBegin ? trimAsciiWhitespace(css.substr(mediaBegin, mediaEnd - mediaBegin)) : "";
        // Only these exact media count: "screen and (min-width: 600px)" or "screen, print" gives
        // false.
        piece.forScreen = !conditional && (media.empty() || equalsIgnoringAsciiCase(media, "all") ||
                                           equalsIgnoringAsciiCase(media, "screen"));
        // The line of the @import keyword, even if the URL stands further down.
        piece.line = lines.lineOf(t.begin);
        imports.push_back(std::move(piece));
    }
    return imports;
}

} // namespace tintwell
