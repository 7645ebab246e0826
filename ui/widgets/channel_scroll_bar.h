#pragma once

#include <QScrollBar>

namespace tintwell {

// A colour channel's bar: takes the keyboard focus, steps up on Right, and
// shows that it has the focus, which Qt's own bars do not.
class ChannelScrollBar : public QScrollBar {
    Q_OBJECT

public:
    explicit ChannelScrollBar(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tintwell
