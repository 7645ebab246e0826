#pragma once

#include "colour/rgb.h"

#include <optional>
#include <string_view>

namespace tintwell {

// The named colours of CSS, rebeccapurple included, in any ASCII case; the
// legacy colour rules of HTML take the same list.
std::optional<Rgb> namedColour(std::string_view name);

} // namespace tintwell
