#pragma once

#include <QLabel>

class QTimer;

namespace tintwell {

// What a paste, a drop or an open read, shown for a while over part of the
// window and gone by itself, or at the user's next key or button press in
// the window: no dialog to dismiss, no control moved, and nothing the user
// goes on working with stays hidden under it. Clicks go through it to what
// lies under it. To assistive technologies it is a
// notification whose name is its text, announced as it shows.
class ReadingNote : public QLabel {
    Q_OBJECT

public:
    explicit ReadingNote(QWidget* parent);

    // Shown at the top of `area` (in the parent's coordinates), as tall as its text.
    void showNote(const QString& text, const QRect& area);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTimer* hideTimer_;
};

} // namespace tintwell
