#pragma once

#include "ui/widgets/click_detector.h"

#include <QColor>
#include <QLabel>

namespace tintwell {

// A line of the sample page: an opaque label in the page's colours that
// chooses its colour for editing when clicked.
class SampleLabel : public QLabel {
    Q_OBJECT

public:
    SampleLabel(const QString& text, QWidget* parent);

    void setColours(QColor back, QColor fore);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    ClickDetector click_;
};

} // namespace tintwell
