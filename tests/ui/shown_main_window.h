#pragma once

// The main window as the window tests use it: loaded, shown and active, with
// its controls found by their names.

#include "ui/platform/keys_after_menus.h"
#include "ui/windows/main_window.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QtTest>

class ShownMainWindow {
protected:
    // For a test class's init() and cleanup().
    void openWindow()
    {
        // What start-up installs for every window.
        tintwell::keepKeysReachingWindowsAfterMenus(*qApp);
        window_ = new tintwell::MainWindow;
        window_->load();
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_));
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_));
    }
    void closeWindow()
    {
        delete window_;
        window_ = nullptr;
    }

    template <typename T>
    T* control(const char* name) const
    {
        T* found = window_->findChild<T*>(QString::fromLatin1(name));
        if (!found)
            qFatal("no control named %s", name);
        return found;
    }
    QString tag() const { return control<QLineEdit>("txtHTMLCode")->text(); }

    // Clicks each named control in turn near its left edge, as a user clicks an option's button.
    void clickEach(const QStringList& names) const
    {
        for (const QString& name : names) {
            auto* target = window_->findChild<QWidget*>(name);
            QVERIFY2(target, qPrintable(name));
            QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(4, target->height() / 2));
        }
    }

    // A menu's entry texts, "-" for a separator.
    static QStringList entriesOf(const QMenu* menu)
    {
        QStringList entries;
        for (QAction* entry : menu->actions())
            entries << (entry->isSeparator() ? QStringLiteral("-") : entry->text());
        return entries;
    }
    QStringList entries(const char* menu) const { return entriesOf(control<QMenu>(menu)); }

    tintwell::MainWindow* window_ = nullptr;
};
