#pragma once

#include "colour/rgb.h"
#include "ui/platform/colour_pick_service.h"

#include <QImage>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <optional>
#include <vector>

class QWidget;

namespace tintwell {

class PickerOverlay;

// Picks one pixel of the screen where the window system lets a program read
// it (X11): the screens are captured once, and a full-screen window on each
// shows its capture with a magnifier under the pointer. Left click, Enter or
// Space picks; Esc or a right click cancels. Exists only from the first pick on.
// `window` gets the keyboard back once the pick has ended.
class ScreenPicker : public ColourPickService {
    Q_OBJECT

public:
    explicit ScreenPicker(QWidget* window);
    ~ScreenPicker() override;

    void probe() override {} // an X11 screen can always be read
    void pick() override;
    bool active() const { return !overlays_.empty(); }

    // The captured colour at a point in the virtual desktop's logical pixels.
    std::optional<Rgb> colourAt(QPoint global) const;
    QPoint pointer() const { return pointer_; }

private:
    friend class PickerOverlay;
    void pointerMoved(QPoint global);
    void stepPointer(QPoint by);
    void pickAt(QPoint global);
    void cancel();
    void close();
    void giveBackKeyboard();
    void closeMenusThenStart(int roundsLeft);
    void start();
    void grabInput(int triesLeft);
    bool eventFilter(QObject* watched, QEvent* event) override;
    PickerOverlay* overlayUnderPointer() const;

    struct Capture {
        QRect geometry; // logical pixels
        QImage image;   // device pixels
    };
    std::vector<Capture> captures_;
    std::vector<QPointer<PickerOverlay>> overlays_;
    QWidget* window_;
    QPoint pointer_;
    bool waiting_ = false; // for menus to leave the screen
};

} // namespace tintwell
