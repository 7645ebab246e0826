#pragma once

#include <QFont>

namespace tintwell {

// The face the layout is drawn for; startup maps it to an installed face of like width.
inline constexpr const char* layoutFace = "MS Sans Serif";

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
