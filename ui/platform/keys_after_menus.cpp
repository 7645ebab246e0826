#include "ui/platform/keys_after_menus.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace tintwell {
namespace {

QWidget* topLevelOf(const QWindow* window)
{
    if (!window)
        return nullptr;
    const QWidgetList tops = QApplication::topLevelWidgets();
    for (QWidget* top : tops)
        if (top->windowHandle() == window)
            return top;
    return nullptr;
}

// Keeps Qt's active window the window that has the keyboard focus.
class ActiveWindowKeeper : public QObject {
public:
    explicit ActiveWindowKeeper(QObject* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void focusWindowChanged();
    void mend();

    QPointer<QWidget> watchedPopup_;
};

ActiveWindowKeeper::ActiveWindowKeeper(QObject* parent) : QObject(parent)
{
    // Queued, so that Qt has made its own choice first.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &ActiveWindowKeeper::focusWindowChanged,
            Qt::QueuedConnection);
}

void ActiveWindowKeeper::focusWindowChanged()
{
    QWidget* popup = QApplication::activePopupWidget();
    if (!popup) {
        mend();
        return;
    }
    // Qt has not taken this change; look again once the menus are closed.
    if (watchedPopup_ != popup) {
        if (watchedPopup_)
            watchedPopup_->removeEventFilter(this);
        watchedPopup_ = popup;
        popup->installEventFilter(this);
    }
}

bool ActiveWindowKeeper::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == watchedPopup_ && event->type() == QEvent::Hide) {
        watchedPopup_->removeEventFilter(this);
        watchedPopup_ = nullptr;
        // After Qt has finished closing it; a menu below it may still be open.
        QTimer::singleShot(0, this, &ActiveWindowKeeper::focusWindowChanged);
    }
    return QObject::eventFilter(watched, event);
}

void ActiveWindowKeeper::mend()
{
    QWidget* focused = topLevelOf(QGuiApplication::focusWindow());
    if (!focused || !focused->isVisible() || focused->windowType() == Qt::Popup ||
        QApplication::activeWindow() == focused)
        return;
    // What Qt does itself for a focus change it takes; Qt 6.5 deprecates the call.
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    QApplication::setActiveWindow(focused);
    QT_WARNING_POP
}

} // namespace

void keepKeysReachingWindowsAfterMenus(QApplication& app)
{
    static QPointer<ActiveWindowKeeper> keeper; // gone with the application it was made for
    if (!keeper)
        keeper = new ActiveWindowKeeper(&app);
}

} // namespace tintwell
