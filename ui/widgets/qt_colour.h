#pragma once

// A colour, and the plain text the core writes, as the widgets take them.

#include "colour/hex_code.h"
#include "colour/rgb.h"

#include <QColor>
#include <QString>
#include <cstdint>
#include <string_view>

namespace tintwell {

inline QColor toQColor(Rgb colour) { return QColor(colour.red, colour.green, colour.blue); }

// The colour a widget shows, at 8 bits a channel.
inline Rgb toRgb(const QColor& colour)
{
    return {static_cast<std::uint8_t>(colour.red()), static_cast<std::uint8_t>(colour.green()),
            static_cast<std::uint8_t>(colour.blue())};
}

// The core writes its texts (tags, codes, captions) in ASCII.
inline QString toQString(std::string_view text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// "#RRGGBB", the letters in `digits` case.
inline QString hexText(Rgb colour, LetterCase digits) { return toQString(hexCode(colour, digits).text()); }

} // namespace tintwell
