#pragma once

#include <QScrollBar>

#include <functional>

namespace tintwell {

// A colour channel's bar: takes the keyboard focus, steps up on Right, and
// shows that it has the focus, which Qt's own bars do not. A held arrow or
// track steps only while a button is really down.
class ChannelScrollBar : public QScrollBar {
    Q_OBJECT

public:
    explicit ChannelScrollBar(QWidget* parent);

    // Where the bar learns which buttons are down while it steps on a held
    // arrow or track; Qt's own record unless set.
    void setButtonsHeld(std::function<Qt::MouseButtons()> buttonsHeld);

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    std::function<Qt::MouseButtons()> buttonsHeld_;
};

} // namespace tintwell
