#pragma once

#include "colour/readable.h"
#include "core/slot.h"
#include "colour/vision.h"
#include "colour/rgb.h"

#include <QString>
#include <optional>

namespace tintwell {

// What a sample line's tooltip and accessible description say about its
// readability: its contrast with the page, and for a link line also with the
// normal text, since a link must stand out from the text around it.
QString contrastDescription(Rgb line, Rgb background, std::optional<Rgb> normalText);

// The same as a reader with that vision sees it, from the simulated colours.
QString seenContrastDescription(Vision vision, Rgb line, Rgb background, std::optional<Rgb> normalText);

// "Deuteranopia", as in the sample window's caption.
QString visionName(Vision vision);

// Why a Nearest Readable Color entry is offered or greyed, and what it would set.
QString readableTip(Slot slot, ReadableGoal goal, const ReadableColour& readable);

} // namespace tintwell
