#pragma once

#include "html/css_colour.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tintwell {

// Which text of a page a sheet's bytes stand in, and where: the cascade
// gives every place it keeps as an offset into that text.
struct SheetOrigin {
    std::size_t text = 0;
    std::size_t offset = 0;
};

enum class ColourProperty : std::uint8_t { Color, BackgroundColor, Background };

// The declaration that wins the cascade for one page colour.
struct CssWinner {
    bool found = false;
    bool important = false;
    bool inlineStyle = false;
    int specificity = 0;
    std::uint64_t order = 0;
    CssColour colour;
    std::string_view declaration; // as written, in the text it came from
    std::string_view value;       // without blanks around it and without !important
    ColourProperty property = ColourProperty::Color;
    std::size_t text = 0;          // of the page
    std::size_t declarationBegin = 0; // the declaration, from its name to its value's end, in that text
    std::size_t valueBegin = 0;    // the value, in that text
    std::size_t ruleEnd = 0;       // just past the rule's closing brace, or the sheet's end
    bool ruleClosed = false;       // whether the rule has its closing brace
};

// The elements whose custom properties the five colours may use: a link's
// come from the rules for a and a:link (a visited link's too: browsers take
// only colours from :visited rules), the active link's also from a:active.
enum class CssElement : std::uint8_t { Root, Body, Link, ActiveLink };
inline constexpr std::size_t cssElementCount = 4;

// The winning declaration of one custom property on one element.
struct CustomDeclaration {
    bool important = false;
    bool inlineStyle = false;
    int specificity = 0;
    std::uint64_t order = 0;
    std::string_view value; // without blanks around it and without !important
    std::size_t text = 0;
    std::size_t valueBegin = 0;
};
using CustomProperties = std::unordered_map<std::string, CustomDeclaration>;

// A var() anywhere in the sheets, in a rule read or not.
struct VariableUse {
    std::string name;
    std::size_t text = 0;
    std::size_t at = 0;
};

// A rule the cascade does not read that sets a colour of some element.
struct UnreadColourRule {
    enum class Kind : std::uint8_t { OtherSelector, AtRule, NestedRule };
    Kind kind = Kind::OtherSelector;
    std::size_t text = 0;
    std::size_t at = 0;
    std::string_view prelude; // the selectors or the at-rule's prelude, as written
};

// The page colours as a browser's cascade gives them from the rules for
// body, a, a:link, a:visited and a:active, on a page with one link in each
// state: the active link is an unvisited link held down. Style sheets go in
// in document order. Only the texts' own bytes are kept, never copied.
class CssCascade {
public:
    void addStyleSheet(std::string_view css, SheetOrigin origin = {});
    // The declarations of the BODY tag's style attribute.
    void addInlineStyle(std::string_view declarations, SheetOrigin origin = {});

    // In page colour order: background, text, link, visited link, active link.
    const std::array<CssWinner, 5>& winners() const { return winners_; }
    // How many declarations for one of the five colours were read, valid or not.
    std::size_t declarationsRead() const { return declarationsRead_; }

    const CustomProperties& customProperties(CssElement element) const
    {
        return custom_[static_cast<std::size_t>(element)];
    }
    const std::vector<VariableUse>& variableUses() const { return variableUses_; }
    const std::vector<UnreadColourRule>& unreadColourRules() const { return unread_; }

private:
    // For the five colours, then the four elements' custom properties; -1
    // where the rule does not reach one.
    using Specificities = std::array<int, 5 + cssElementCount>;
    class Reader;

    void declare(const Specificities& reach, std::string_view name, std::string_view value,
                 std::string_view declaration, bool important, bool inlineStyle, std::string_view text,
                 SheetOrigin origin);

    std::array<CssWinner, 5> winners_{};
    std::array<CustomProperties, cssElementCount> custom_;
    std::vector<VariableUse> variableUses_;
    std::vector<UnreadColourRule> unread_;
    std::uint64_t order_ = 0;
    std::size_t declarationsRead_ = 0;
    std::uint64_t rule_ = 0; // the rule being read, counted from 1
    std::array<std::uint64_t, 5> winnerRule_{};
    std::vector<char> closers_; // the open blocks while one is skipped
};

} // namespace tintwell
