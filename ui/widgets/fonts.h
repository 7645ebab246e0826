#pragma once

#include <QFont>

namespace tintwell {

// The layout was measured with a narrow bold sans face that Linux does not
// have. Liberation Sans (fonts-liberation2) has the same widths, so every
// caption fits as designed; DejaVu Sans, the usual fallback, clips them. It is
// named directly: a family that fontconfig lacks costs a fallback search for
// each size, a measurable part of start-up.
inline constexpr const char* layoutFace = "Liberation Sans";

inline QFont layoutFont(qreal pointSize, bool underline = false)
{
    QFont font(QString::fromLatin1(layoutFace));
    font.setPointSizeF(pointSize);
    font.setWeight(QFont::Bold);
    font.setUnderline(underline);
    return font;
}

inline QFont captionFont(bool underline = false) { return layoutFont(8.25, underline); }
inline QFont sampleFont() { return layoutFont(9.75); }

} // namespace tintwell
