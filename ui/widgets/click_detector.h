#pragma once

#include <QMouseEvent>
#include <QRect>

namespace tintwell {

// A left press followed by a left release inside the widget is a click, as on a button.
class ClickDetector {
public:
    void press(const QMouseEvent* event) { pressed_ = event->button() == Qt::LeftButton; }

    bool release(const QMouseEvent* event, const QRect& area)
    {
        const bool click = pressed_ && event->button() == Qt::LeftButton &&
                           area.contains(event->position().toPoint());
        pressed_ = false;
        return click;
    }

private:
    bool pressed_ = false;
};

} // namespace tintwell
