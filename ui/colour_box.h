#pragma once

#include "ui/click_detector.h"

#include <QColor>
#include <QFrame>

namespace tintwell {

// A picture box: a bordered rectangle filled with one colour. The swatches
// take the keyboard focus and click on Space as well as on the mouse.
class ColourBox : public QFrame {
    Q_OBJECT

public:
    explicit ColourBox(QWidget* parent);

    void setColour(QColor colour);
    QColor colour() const { return colour_; }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QColor colour_;
    ClickDetector click_;
};

} // namespace tintwell
