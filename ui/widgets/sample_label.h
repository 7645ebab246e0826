#pragma once

#include "ui/widgets/clickable.h"

#include <QColor>
#include <QLabel>

namespace tintwell {

// A line of the sample page: an opaque label in the page's colours that
// chooses its colour for editing when clicked.
class SampleLabel : public Clickable<QLabel> {
    Q_OBJECT

public:
    SampleLabel(const QString& text, QWidget* parent);

    void setColours(QColor back, QColor fore);

signals:
    void clicked();

protected:
    void clickEvent() override { emit clicked(); }
};

} // namespace tintwell
