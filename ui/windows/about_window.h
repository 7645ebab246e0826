#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace tintwell {

// Created hidden on first use and kept until the program ends; each About
// command centres it on the screen and shows it modally.
class AboutWindow : public QDialog {
    Q_OBJECT

public:
    explicit AboutWindow(QWidget* mainWindow);

    void showCentred();
    // Where the window goes on a screen of the given size: centred by its outer size.
    static QPoint centredPosition(QSize screen, QSize outer);

protected:
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void close();

    QLabel* image_ = nullptr;
    QPushButton* ok_ = nullptr;
};

} // namespace tintwell
