#pragma once

#include "html/colour.h"

#include <QString>
#include <optional>

namespace tintwell {

// What a sample line's tooltip and accessible description say about its
// readability: its contrast with the page, and for a link line also with the
// normal text, since a link must stand out from the text around it.
QString contrastDescription(Rgb line, Rgb background, std::optional<Rgb> normalText);

} // namespace tintwell
