#pragma once

#include <QMainWindow>

#include <array>

class QLabel;
class QLineEdit;
class QScrollBar;

namespace tintwell::bench {

class FloorColourBox;

// How a floor step goes about its changes.
struct FloorStep {
    bool repaintEach = false;    // repaint each widget as soon as it is set
    bool redCaptionOnly = false; // leave the green and blue captions as they are
};

// The paint floor: the main window's kinds and numbers of Qt widgets, in its
// places and faces, with none of its logic. A step sets every value that a
// bar step can change straight to precomputed values and paints nothing; the
// caller decides how the changes get painted.
class PaintFloor : public QMainWindow {
public:
    PaintFloor();

    // Puts one of the two alternating states on the widgets.
    void setState(bool second, FloorStep how = {});

private:
    struct State {
        int red = 0;
        std::array<QPalette, 5> samples;
        std::array<QString, 3> values;
        QColor preview;
        QString tag;
    };
    State makeState(int red) const;

    QScrollBar* redScroll_ = nullptr;
    std::array<QLabel*, 5> samples_{};
    std::array<QLabel*, 3> values_{};
    FloorColourBox* preview_ = nullptr;
    QLineEdit* tag_ = nullptr;
    std::array<State, 2> states_;
};

} // namespace tintwell::bench
