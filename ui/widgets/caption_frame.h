#pragma once

#include <QGroupBox>

namespace tintwell {

// A frame whose caption sits in its top border line, as the layout's controls
// expect: they are placed from the frame's outer corner, where many styles
// would put the caption above the border instead.
class CaptionFrame : public QGroupBox {
    Q_OBJECT

public:
    CaptionFrame(const QString& caption, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tintwell
