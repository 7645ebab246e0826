#pragma once

#include "html/markup_skip.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tintwell {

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

    bool operator==(const PageParts&) const = default;
};

PageParts scanPage(std::string_view html);
// With a chosen block reader, or tag by tag throughout: what the tests hold
// the block readers to.
PageParts scanPageWith(std::optional<BlockReader> reader, std::string_view html);

} // namespace tintwell
