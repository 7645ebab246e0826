#pragma once

#include "colour/rgb.h"
#include "ui/platform/colour_pick_service.h"

#include <QObject>
#include <QPoint>
#include <memory>
#include <optional>

class QWidget;

namespace tintwell {

class PickerOverlay;
class X11ScreenCapture;

// Picks one pixel of the screen where the window system lets a program read
// it (X11): the root window, every screen of it, is captured once, and one
// window over all of it shows the capture with a magnifier under the pointer.
// Left click, Enter or Space picks; Esc or a right click cancels. Works in the
// screen's device pixels throughout, whatever Qt's scale. Exists only from the
// first pick on, and holds no pixels between picks. `window` gets the
// keyboard back once the pick has ended.
class ScreenPicker : public ColourPickService {
    Q_OBJECT

public:
    explicit ScreenPicker(QWidget* window);
    ~ScreenPicker() override;

    void probe() override {} // an X11 screen can always be read
    void pick() override;
    bool active() const { return overlay_ != nullptr; }

private:
    friend class PickerOverlay;
    std::optional<Rgb> colourAt(QPoint device) const;
    QPoint pointer() const { return pointer_; }
    void pointerMoved(QPoint device);
    void stepPointer(QPoint by);
    void pickAt(QPoint device);
    void cancel();
    void close();
    void giveBackKeyboard();
    void start();
    void grabInput(int triesLeft);
    bool eventFilter(QObject* watched, QEvent* event) override;

    std::unique_ptr<X11ScreenCapture> capture_;
    PickerOverlay* overlay_ = nullptr; // while a pick is up; spare_ once it has closed
    // The last pick's window, unmapped, for the next pick over the same
    // screen: making one costs more than a small screen's capture.
    PickerOverlay* spare_ = nullptr;
    QWidget* window_;
    QPoint pointer_; // device pixels of the root window
    // A menu has closed since our windows were last repainted for a pick.
    bool repaintOwed_ = true;
};

} // namespace tintwell
