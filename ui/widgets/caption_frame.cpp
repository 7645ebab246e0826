/*
 * Paints the whole group box itself: first an etched border, then the caption on a patch of window
 * colour that interrupts the border's top line.
 */
#include "ui/widgets/caption_frame.h"

#include <QPainter>
#include <qdrawutil.h>

namespace tintwell {

CaptionFrame::CaptionFrame(const QString& caption, QWidget* parent) : QGroupBox(caption, parent) {}

void CaptionFrame::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QFontMetrics metrics(font());

    // An etched line drawn here: styles' group box frames bring their own caption margins.
    const QRect border = rect().adjusted(0, title().isEmpty() ? 0 : metrics.height() / 2, 0, 0);
    // With a text height of 16 the border starts at y = 8, level with the caption's middle.
    qDrawShadeRect(&painter, border, palette(), true, 1, 0);

    if (title().isEmpty())
        return;
    const int inset = metrics.averageCharWidth();
    // One average character wider than the text, so centring leaves half of that clear at each
    // end.
    const QRect captionArea(inset, 0, metrics.horizontalAdvance(title()) + inset, metrics.height());
    painter.fillRect(captionArea, palette().window());
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(captionArea, Qt::AlignCenter | Qt::TextSingleLine, title());
}

} // namespace tintwell
