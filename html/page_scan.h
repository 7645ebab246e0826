#pragma once

#include "html/markup_skip.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tintwell {

// Where an attribute's value stands in the page: inside its quotes, if any.
struct AttributeSpan {
    std::size_t begin = 0;
    std::size_t end = 0;
    char quote = 0; // '"', '\'' or none
    bool valueless = false; // a name alone: begin == end, just after it
    bool operator==(const AttributeSpan&) const = default;
};

// A <style> element: its text, and whether it is a style sheet for the screen.
struct StyleElementSpan {
    std::size_t begin = 0;
    std::size_t end = 0;
    bool forScreen = true;
    bool operator==(const StyleElementSpan&) const = default;
};

// What an HTML page holds for its colours, found as a browser's tokenizer
// finds it: comments, and the text of script, title and the like, hide what
// looks like tags in them; a tag that the text ends inside is no tag.
struct PageParts {
    bool bodyTag = false;
    bool styleElement = false;
    // bgcolor, text, link, vlink, alink, character references decoded; as a
    // browser does, a later BODY tag adds only attributes the body lacks.
    std::array<std::optional<std::string>, 5> colourAttributes;
    std::optional<std::string> styleAttribute;
    // The text of each <style> element for the screen, in document order.
    std::vector<std::string_view> styleSheets;
    // Where the colour attributes and the style attribute taken stand.
    std::array<std::optional<AttributeSpan>, 5> colourAttributeSpans;
    std::optional<AttributeSpan> styleAttributeSpan;
    // Every <style> element of CSS, for the screen or not.
    std::vector<StyleElementSpan> styleElements;
    // The '>' of the first BODY tag; whether its attribute names are upper case.
    std::size_t firstBodyTagClose = 0;
    bool bodyNamesUpperCase = false;

    bool operator==(const PageParts&) const = default;
};

// What else a page holds: its style sheet links, and where a new <style>
// element would go.
struct PageLink {
    std::size_t tagBegin = 0;
    AttributeSpan href;
    std::string url; // character references decoded, blanks around it trimmed
    bool forScreen = true;
};
struct PageLayout {
    std::vector<PageLink> styleSheetLinks; // rel="stylesheet", not alternate, of CSS
    // Pieces in document order: a <style> element (index into PageParts::styleElements) or a link.
    struct Piece {
        bool link = false;
        std::size_t index = 0;
    };
    std::vector<Piece> pieces;
    std::optional<std::size_t> headEndTag;    // where </head> starts
    std::optional<std::size_t> headStartTagEnd; // just past <head ...>
    std::optional<std::size_t> htmlStartTagEnd; // just past <html ...>
    std::optional<std::size_t> doctypeEnd;      // just past <!DOCTYPE ...>
    std::optional<std::size_t> firstBodyTag;    // where the first BODY tag starts
};

struct ScannedPage {
    PageParts parts;
    PageLayout layout;
};

PageParts scanPage(std::string_view html);
// Tag by tag, with the page's layout.
ScannedPage scanPageLayout(std::string_view html);
// With a chosen block reader, or tag by tag throughout: what the tests hold
// the block readers to.
PageParts scanPageWith(std::optional<BlockReader> reader, std::string_view html);

} // namespace tintwell
