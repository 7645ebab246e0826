#pragma once

#include "colour/rgb.h"

#include <QObject>
#include <QString>

namespace tintwell {

// Picks one colour from the screen, however this platform lets a program do
// it. The window holds one and never asks which platform it is on; the
// loader (colour_pick_loader.h) makes the one for this platform.
class ColourPickService : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Finds out, once, whether picking can work here; says so only through
    // unavailable(). Cheap to call whenever the entry that picks is shown.
    virtual void probe() = 0;
    // Starts a pick; it ends in exactly one of picked() or ended().
    virtual void pick() = 0;

signals:
    void picked(Rgb colour);
    // The pick ended without a colour: cancelled, refused, or no answer.
    void ended();
    void unavailable(const QString& why);
};

} // namespace tintwell
