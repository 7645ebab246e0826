#include "ui/widgets/sample_label.h"

#include <QMouseEvent>

namespace tintwell {

SampleLabel::SampleLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setAutoFillBackground(true);
}

void SampleLabel::setColours(QColor back, QColor fore)
{
    QPalette colours = palette();
    if (colours.color(QPalette::Window) == back && colours.color(QPalette::WindowText) == fore)
        return;
    colours.setColor(QPalette::Window, back);
    colours.setColor(QPalette::WindowText, fore);
    setPalette(colours);
}

void SampleLabel::mousePressEvent(QMouseEvent* event)
{
    click_.press(event);
    QLabel::mousePressEvent(event);
}

void SampleLabel::mouseReleaseEvent(QMouseEvent* event)
{
    if (click_.release(event, rect()))
        emit clicked();
    QLabel::mouseReleaseEvent(event);
}

} // namespace tintwell
