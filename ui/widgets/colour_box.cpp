/*
 * Paints the box, turns mouse and keyboard input into signals, and describes the box to assistive
 * technologies. A left press arms a click and notes its position; the release then emits clicked,
 * unless the pointer first travels far enough to emit dragStarted instead. Space and the
 * accessible Press action emit clicked without passing through the mouse handlers.
 */
#include "ui/widgets/colour_box.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace tintwell {
namespace {

// Only built when an assistive technology asks for the box.
class AccessibleColourBox : public QAccessibleWidget {
public:
    explicit AccessibleColourBox(ColourBox* box)
        : QAccessibleWidget(box, box->kind() == ColourBox::Kind::Swatch ? QAccessible::Button : QAccessible::Graphic)
    {
    }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (box()->kind() == ColourBox::Kind::Swatch)
            names.prepend(pressAction());
        return names;
    }

    void doAction(const QString& actionName) override
    {
        // Press calls the box directly, not through input events, so the disabled state has to be
        // checked here.
        if (actionName == pressAction() && box()->kind() == ColourBox::Kind::Swatch && box()->isEnabled())
            box()->click();
        else
            QAccessibleWidget::doAction(actionName);
    }

    QStringList keyBindingsForAction(const QString& actionName) const override
    {
        if (actionName == pressAction())
            return {QStringLiteral("Space")};
        return QAccessibleWidget::keyBindingsForAction(actionName);
    }

private:
    ColourBox* box() const { return static_cast<ColourBox*>(widget()); }
};

QAccessibleInterface* accessibleColourBox(const QString& className, QObject* object)
{
    // QAccessible keeps the interface and deletes it with the box.
    if (className == QLatin1String(ColourBox::staticMetaObject.className()) && object->isWidgetType())
        return new AccessibleColourBox(static_cast<ColourBox*>(object));
    // Null lets QAccessible go on to its other factories.
    return nullptr;
}

} // namespace

ColourBox::ColourBox(Kind kind, QWidget* parent) : Clickable<QFrame>(parent), kind_(kind)
{
    // A static is initialised once, so the factory is installed with the first box and not again.
    static const bool factoryInstalled = (QAccessible::installFactory(accessibleColourBox), true);
    (void)factoryInstalled;
    setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    setFocusPolicy(Qt::StrongFocus);
    // Every pixel is painted here, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ColourBox::setColour(QColor colour)
{
    if (colour == colour_)
        return;
    colour_ = colour;
    update();
}

void ColourBox::click()
{
    emit clicked();
}

void ColourBox::paintEvent(QPaintEvent* event)
{
    {
        // The inner block ends this painter before QFrame::paintEvent opens its own on the same
        // widget.
        QPainter painter(this);
        painter.fillRect(rect(), palette().window());
        painter.fillRect(contentsRect(), colour_);
        if (hasFocus()) {
            // A dotted ring in black or white, whichever stands out on this colour.
            const bool light = qGray(colour_.rgb()) > 127;
            // Pure yellow has a grey value of 215 and gets a black ring; pure blue has 39 and gets
            // a white one.
            painter.setPen(QPen(light ? Qt::black : Qt::white, 1, Qt::DotLine));
            // drawRect's outline reaches one pixel past the given size, so -3 leaves the same
            // two-pixel gap as on the left and top.
            painter.drawRect(contentsRect().adjusted(2, 2, -3, -3));
        }
    }
    QFrame::paintEvent(event);
}

void ColourBox::mousePressEvent(QMouseEvent* event)
{
    pressedAt_ = event->position().toPoint();
    Clickable<QFrame>::mousePressEvent(event);
}

void ColourBox::mouseMoveEvent(QMouseEvent* event)
{
    if (clickPending() && (event->buttons() & Qt::LeftButton) &&
        (event->position().toPoint() - pressedAt_).manhattanLength() >= QApplication::startDragDistance()) {
        // Cancelled before the signal, so that the release is no click even if a slot runs a
        // drag's event loop; further moves of this press emit nothing.
        cancelClick();
        emit dragStarted();
        return;
    }
    Clickable<QFrame>::mouseMoveEvent(event);
}

void ColourBox::keyPressEvent(QKeyEvent* event)
{
    // Auto-repeat is left out so that holding Space clicks once.
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        emit clicked();
        return;
    }
    QFrame::keyPressEvent(event);
}

} // namespace tintwell
