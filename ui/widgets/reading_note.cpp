#include "ui/widgets/reading_note.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QTimer>

#include <algorithm>

namespace tintwell {
namespace {

QAccessibleInterface* accessibleNote(const QString& className, QObject* object)
{
    if (className == QLatin1String(ReadingNote::staticMetaObject.className()) && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Notification);
    return nullptr;
}

} // namespace

ReadingNote::ReadingNote(QWidget* parent) : QLabel(parent), hideTimer_(new QTimer(this))
{
    static const bool factoryInstalled = (QAccessible::installFactory(accessibleNote), true);
    (void)factoryInstalled;
    setObjectName(QStringLiteral("ReadingNote"));
    setWordWrap(true);
    setTextFormat(Qt::PlainText);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setMargin(3);
    setAutoFillBackground(true);
    setForegroundRole(QPalette::ToolTipText);
    setBackgroundRole(QPalette::ToolTipBase);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hideTimer_->setSingleShot(true);
    connect(hideTimer_, &QTimer::timeout, this, &QWidget::hide);
    hide();
}

void ReadingNote::showNote(const QString& text, const QRect& area)
{
    hide(); // so that showing it again is announced again
    setText(text);
    setAccessibleName(text);
    const int width = area.width();
    const int height = std::min(heightForWidth(width), area.height());
    setGeometry(area.left(), area.top(), width, height);
    raise();
    show();
    if (QAccessible::isActive()) {
        QAccessibleEvent alert(this, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
    }
    // Long enough to read: a few seconds, and more for a longer text.
    hideTimer_->start(std::clamp(4000 + 60 * static_cast<int>(text.size()), 6000, 20000));
}

void ReadingNote::showEvent(QShowEvent* event)
{
    // Only while it shows: the rest of the time no event pays for the note.
    qApp->installEventFilter(this);
    QLabel::showEvent(event);
}

void ReadingNote::hideEvent(QHideEvent* event)
{
    qApp->removeEventFilter(this);
    QLabel::hideEvent(event);
}

bool ReadingNote::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        if (auto* widget = qobject_cast<QWidget*>(watched); widget && widget->window() == window())
            hide(); // and the event goes on to the control it was meant for
        break;
    default:
        break;
    }
    return false;
}

} // namespace tintwell
