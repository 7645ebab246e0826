#pragma once

#include "core/offer.h"
#include "colour/rgb.h"

#include <QString>

class QMimeData;

namespace tintwell {

// What a paste or a drop offers, unpacked for the core to read: its local
// files, its text and its application/x-color bytes.
Offer offerFromMime(const QMimeData& mime, Offer::Kind kind);

// A colour dragged out: application/x-color (four 16-bit values, as Qt's and
// KDE's colour buttons send) and text/plain "#RRGGBB" in `digits` case.
QMimeData* colourMimeData(Rgb colour, LetterCase digits);

} // namespace tintwell
