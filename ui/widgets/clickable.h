#pragma once

#include <QMouseEvent>

namespace tintwell {

// A widget on which a left press followed by a left release inside it is a
// click, as on a button.
template <typename Widget>
class Clickable : public Widget {
protected:
    using Widget::Widget;

    virtual void clickEvent() = 0;
    // The press became something else (a drag): its release is no click.
    void cancelClick() { pressed_ = false; }
    bool clickPending() const { return pressed_; }

    void mousePressEvent(QMouseEvent* event) override
    {
        pressed_ = event->button() == Qt::LeftButton;
        Widget::mousePressEvent(event);
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        const bool click = pressed_ && event->button() == Qt::LeftButton &&
                           this->rect().contains(event->position().toPoint());
        pressed_ = false;
        if (click)
            clickEvent();
        Widget::mouseReleaseEvent(event);
    }

private:
    bool pressed_ = false;
};

} // namespace tintwell
