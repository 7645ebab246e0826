#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace tintwell {

// Keeps Qt's active window the window that has the keyboard focus. Qt ignores
// a focus change that arrives while a menu is open. Under a burst of queued
// input a closed menu's activation can come late and the main window's return
// while the next menu is open; Qt's active window then stays the closed menu.
// Shortcuts and the focus widget go by the active window, so no key would do
// anything until the focus left the window and came back.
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

} // namespace tintwell
