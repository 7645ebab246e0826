#pragma once

#include "colour/rgb.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace tintwell {

inline constexpr std::size_t bodyTagLength = 86;

// A finished tag always has the same length, so it lives in a fixed buffer
// and building one never touches the heap.
class BodyTag {
public:
    constexpr std::string_view text() const { return {chars_.data(), chars_.size()}; }
    friend constexpr bool operator==(const BodyTag&, const BodyTag&) = default;

private:
    friend BodyTag buildBodyTag(const PageColours&, LetterCase, LetterCase);
    std::array<char, bodyTagLength> chars_{};
};

// The tag for five colours; `words` is the case of the element and attribute
// names, `digits` the case of the letters A to F in the colour codes.
BodyTag buildBodyTag(const PageColours& colours, LetterCase words, LetterCase digits);

} // namespace tintwell
