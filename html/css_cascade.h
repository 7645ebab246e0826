#pragma once

#include "html/css_colour.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tintwell {

// The declaration that wins the cascade for one page colour.
struct CssWinner {
    bool found = false;
    bool important = false;
    bool inlineStyle = false;
    int specificity = 0;
    std::uint64_t order = 0;
    CssColour colour;
    std::string_view declaration; // as written, in the text it came from
};

// The page colours as a browser's cascade gives them from the rules for
// body, a, a:link, a:visited and a:active, on a page with one link in each
// state: the active link is an unvisited link held down. Style sheets go in
// in document order. Only the texts' own bytes are kept, never copied.
class CssCascade {
public:
    void addStyleSheet(std::string_view css);
    // The declarations of the BODY tag's style attribute.
    void addInlineStyle(std::string_view declarations);

    // In page colour order: background, text, link, visited link, active link.
    const std::array<CssWinner, 5>& winners() const { return winners_; }
    // How many declarations for one of the five colours were read, valid or not.
    std::size_t declarationsRead() const { return declarationsRead_; }

private:
    using Specificities = std::array<int, 5>; // -1 where the rule does not reach that colour
    class Reader;

    void declare(const Specificities& reach, std::string_view name, std::string_view value,
                 std::string_view declaration, bool important, bool inlineStyle);

    std::array<CssWinner, 5> winners_{};
    std::uint64_t order_ = 0;
    std::size_t declarationsRead_ = 0;
    std::vector<char> closers_; // the open blocks while one is skipped
};

} // namespace tintwell
