/*
 * Builds the body tag by copying a template laid out at compile time and overwriting the six
 * digits of each colour in place. The case of the words picks the template and the case of the
 * digits is applied while writing, so the two choices stay independent.
 */
#include "html/body_tag.h"

#include "colour/hex_code.h"

#include <cstring>

namespace tintwell {
namespace {

struct TagWords {
    std::string_view opening;
    std::array<std::string_view, 4> attributes; // text, link, visited link, active link
};

constexpr TagWords lowerWords{"<body bgcolor=", {" text=", " link=", " vlink=", " alink="}};
constexpr TagWords upperWords{"<BODY BGCOLOR=", {" TEXT=", " LINK=", " VLINK=", " ALINK="}};

// The tag with every colour at 000000, and where each colour's six digits go.
struct TagTemplate {
    std::array<char, bodyTagLength> chars{};
    std::array<std::size_t, 5> digitOffsets{};
};

constexpr TagTemplate makeTemplate(const TagWords& words)
{
    TagTemplate result;
    std::size_t at = 0;
    auto append = [&](std::string_view piece) {
        for (char c : piece)
            result.chars[at++] = c;
    };
    auto appendValue = [&](std::size_t slot) {
        append("\"#");
        // Noted after the quote and the #, so it points at the first digit: 14 characters of
        // opening plus 2 give 16 for the background.
        result.digitOffsets[slot] = at;
        append("000000");
        append("\"");
    };
    append(words.opening);
    appendValue(0);
    for (std::size_t slot = 1; slot < 5; ++slot) {
        append(words.attributes[slot - 1]);
        appendValue(slot);
    }
    append(">");
    // The sum is 14 for the opening, 26 for the four attribute names, 5 times 9 for the quoted
    // codes and 1 for the closing bracket: 86.
    if (at != bodyTagLength)
        throw "the tag pieces do not add up to the tag's length"; // stops compilation
    return result;
}

constexpr TagTemplate lowerTemplate = makeTemplate(lowerWords);
constexpr TagTemplate upperTemplate = makeTemplate(upperWords);
static_assert(lowerTemplate.digitOffsets == upperTemplate.digitOffsets);

} // namespace

BodyTag buildBodyTag(const PageColours& colours, LetterCase words, LetterCase digits)
{
    const TagTemplate& base = words == LetterCase::Upper ? upperTemplate : lowerTemplate;
    BodyTag tag;
    std::memcpy(tag.chars_.data(), base.chars.data(), bodyTagLength);

    for (std::size_t slot = 0; slot < colours.size(); ++slot)
        writeHexDigits(colours[slot], digits, tag.chars_.data() + base.digitOffsets[slot]);
    return tag;
}

} // namespace tintwell
