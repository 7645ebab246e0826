#pragma once

#include <QScrollBar>

namespace tintwell {

// A colour channel's bar: takes the keyboard focus, steps up on Right, and
// shows that it has the focus, which Qt's own bars do not. A held arrow or
// track steps only while a button is really down.
class ChannelScrollBar : public QScrollBar {
    Q_OBJECT

public:
    explicit ChannelScrollBar(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
};

} // namespace tintwell
