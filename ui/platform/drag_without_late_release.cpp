#include "ui/platform/drag_without_late_release.h"

#include <QApplication>
#include <QDrag>
#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace tintwell {
namespace {

// While a menu is open, the menu takes the releases meant for it; one that
// comes to the window instead belongs to a press made before the menu opened.
class LateDragRelease : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        return event->type() == QEvent::MouseButtonRelease && QApplication::activePopupWidget();
    }
};

} // namespace

Qt::DropAction dragWithoutLateRelease(QDrag* drag, QWidget* window, Qt::DropActions actions)
{
    auto* lateRelease = new LateDragRelease(window);
    window->windowHandle()->installEventFilter(lateRelease);
    const Qt::DropAction done = drag->exec(actions);
    lateRelease->deleteLater();
    return done;
}

} // namespace tintwell
