/*
 * Keeps its two colours in the palette, where the automatic background fill and the label's text
 * drawing pick them up.
 */
#include "ui/widgets/sample_label.h"

namespace tintwell {

SampleLabel::SampleLabel(const QString& text, QWidget* parent) : Clickable<QLabel>(text, parent)
{
    setAutoFillBackground(true);
}

void SampleLabel::setColours(QColor back, QColor fore)
{
    QPalette colours = palette();
    // Unchanged colours return early, sparing a palette change.
    if (colours.color(QPalette::Window) == back && colours.color(QPalette::WindowText) == fore)
        return;
    colours.setColor(QPalette::Window, back);
    colours.setColor(QPalette::WindowText, fore);
    setPalette(colours);
}


} // namespace tintwell
