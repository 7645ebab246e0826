#pragma once

#include "core/page_file.h"
#include "colour/rgb.h"

#include <QString>

class QMimeData;

namespace tintwell {

// What a paste or a drop offers, read as the readers read text: a local
// .html, .htm or .css file first, then text, then application/x-color. Text
// past mostFileBytes is refused as a file is.
PageFile readMimeData(const QMimeData& mime);

// A colour dragged out: application/x-color (four 16-bit values, as Qt's and
// KDE's colour buttons send) and text/plain "#RRGGBB" in `digits` case.
QMimeData* colourMimeData(Rgb colour, LetterCase digits);

} // namespace tintwell
