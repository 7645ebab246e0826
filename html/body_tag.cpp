#include "html/body_tag.h"

#include <algorithm>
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
    if (at != bodyTagLength)
        throw "the tag pieces do not add up to the tag's length"; // stops compilation
    return result;
}

constexpr TagTemplate lowerTemplate = makeTemplate(lowerWords);
constexpr TagTemplate upperTemplate = makeTemplate(upperWords);
static_assert(lowerTemplate.digitOffsets == upperTemplate.digitOffsets);

constexpr char toLowerHexDigit(char c) { return c >= 'A' ? static_cast<char>(c - 'A' + 'a') : c; }

} // namespace

BodyTag buildBodyTag(const PageColours& colours, LetterCase words, LetterCase digits)
{
    const TagTemplate& base = words == LetterCase::Upper ? upperTemplate : lowerTemplate;
    BodyTag tag;
    std::memcpy(tag.chars_.data(), base.chars.data(), bodyTagLength);

    const HexCodes codes = computeHexCodes(colours);
    for (std::size_t slot = 0; slot < codes.size(); ++slot) {
        const HexCode& code = codes[slot];
        const std::array<char, 6> six{code.redHex[0],   code.redHex[1],  code.greenHex[0],
                                      code.greenHex[1], code.blueHex[0], code.blueHex[1]};
        char* out = tag.chars_.data() + base.digitOffsets[slot];
        if (digits == LetterCase::Upper)
            std::copy(six.begin(), six.end(), out);
        else
            std::transform(six.begin(), six.end(), out, toLowerHexDigit);
    }
    return tag;
}

} // namespace tintwell
