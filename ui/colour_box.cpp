#include "ui/colour_box.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace tintwell {

ColourBox::ColourBox(QWidget* parent) : QFrame(parent)
{
    setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    setFocusPolicy(Qt::StrongFocus);
    // Every pixel is painted here, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ColourBox::setColour(QColor colour)
{
    if (colour == colour_)
        return;
    colour_ = colour;
    update();
}

void ColourBox::paintEvent(QPaintEvent* event)
{
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().window());
        painter.fillRect(contentsRect(), colour_);
        if (hasFocus()) {
            // A dotted ring in black or white, whichever stands out on this colour.
            const bool light = qGray(colour_.rgb()) > 127;
            painter.setPen(QPen(light ? Qt::black : Qt::white, 1, Qt::DotLine));
            painter.drawRect(contentsRect().adjusted(2, 2, -3, -3));
        }
    }
    QFrame::paintEvent(event);
}

void ColourBox::mousePressEvent(QMouseEvent* event)
{
    click_.press(event);
    QFrame::mousePressEvent(event);
}

void ColourBox::mouseReleaseEvent(QMouseEvent* event)
{
    if (click_.release(event, rect()))
        emit clicked();
    QFrame::mouseReleaseEvent(event);
}

void ColourBox::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        emit clicked();
        return;
    }
    QFrame::keyPressEvent(event);
}

} // namespace tintwell
