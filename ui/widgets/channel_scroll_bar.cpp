#include "ui/widgets/channel_scroll_bar.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>

#include <utility>

namespace tintwell {

ChannelScrollBar::ChannelScrollBar(QWidget* parent)
    : QScrollBar(Qt::Horizontal, parent), buttonsHeld_(&QGuiApplication::mouseButtons)
{
    setFocusPolicy(Qt::StrongFocus);
    setInvertedControls(false);
}

void ChannelScrollBar::paintEvent(QPaintEvent* event)
{
    QScrollBar::paintEvent(event);
    if (!hasFocus())
        return;
    QPainter painter(this);
    painter.setPen(QPen(palette().color(QPalette::Highlight), 1));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void ChannelScrollBar::setButtonsHeld(std::function<Qt::MouseButtons()> buttonsHeld)
{
    buttonsHeld_ = std::move(buttonsHeld);
}

void ChannelScrollBar::timerEvent(QTimerEvent* event)
{
    // The bar's release can go missing: a drag of a colour that starts late,
    // under load, takes the queued clicks after it into its own event loop,
    // and Qt may then never see the release at all and count the button as
    // down. The bar would step on, long after the button went up, until its
    // thumb reached the pointer. The window system knows better.
    if (repeatAction() != SliderNoAction && !(buttonsHeld_() & (Qt::LeftButton | Qt::MiddleButton))) {
        const QPointF nowhere(-1, -1);
        QMouseEvent release(QEvent::MouseButtonRelease, nowhere, mapToGlobal(nowhere), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        mouseReleaseEvent(&release);
        return;
    }
    QScrollBar::timerEvent(event);
}

} // namespace tintwell
