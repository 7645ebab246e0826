#pragma once

#include "ui/widgets/clickable.h"

#include <QColor>
#include <QFrame>

namespace tintwell {

// A picture box: a bordered rectangle filled with one colour. The swatches
// take the keyboard focus and click on Space as well as on the mouse; to
// assistive technologies a swatch is a button with a Press action, the
// preview a picture.
class ColourBox : public Clickable<QFrame> {
    Q_OBJECT

public:
    enum class Kind { Swatch, Preview };

    ColourBox(Kind kind, QWidget* parent);

    void setColour(QColor colour);
    QColor colour() const { return colour_; }
    Kind kind() const { return kind_; }

    // What a mouse click does, for the accessibility interface's Press.
    void click();

signals:
    void clicked();
    // The left button was held and the pointer moved off: the window drags the colour out.
    void dragStarted();

protected:
    void paintEvent(QPaintEvent* event) override;
    void clickEvent() override { emit clicked(); }
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    Kind kind_;
    QColor colour_;
    QPoint pressedAt_;
};

} // namespace tintwell
