#pragma once

#include <QLabel>

class QTimer;

namespace tintwell {

// What a paste, a drop or an open read, shown for a while over part of the
// window and gone by itself: no dialog to dismiss, no control moved. Clicks
// go through it to what lies under it. To assistive technologies it is a
// notification whose name is its text, announced as it shows.
class ReadingNote : public QLabel {
    Q_OBJECT

public:
    explicit ReadingNote(QWidget* parent);

    // Shown at the top of `area` (in the parent's coordinates), as tall as its text.
    void showNote(const QString& text, const QRect& area);

private:
    QTimer* hideTimer_;
};

} // namespace tintwell
