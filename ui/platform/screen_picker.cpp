#include "ui/platform/screen_picker.h"

#include "colour/hex_code.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace tintwell {

namespace {

constexpr int zoomPixels = 11;  // the source square, the pointer's pixel in its middle
constexpr int zoomFactor = 10;
constexpr int zoomSide = zoomPixels * zoomFactor;
constexpr int labelHeight = 22;
constexpr int pointerGap = 24; // between the pointer and the magnifier

// A menu closed just before the pick is still on the screen until the windows
// under it have repainted; about three frames of a 60 Hz display.
constexpr int menuLeavesScreenMs = 50;
// Menus opened again and again while the picker waits start it all the same.
constexpr int menuCloseRounds = 5;

QString hexText(Rgb c)
{
    const HexCode code = hexCode(c, LetterCase::Upper);
    return QString::fromLatin1(code.text().data(), static_cast<qsizetype>(code.text().size()));
}

} // namespace

// One screen's capture, full screen, with the magnifier drawn where the pointer is.
class PickerOverlay : public QWidget {
public:
    PickerOverlay(ScreenPicker* picker, QScreen* screen, QImage capture, QWidget* parent)
        : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                              Qt::BypassWindowManagerHint),
          picker_(picker), capture_(std::move(capture))
    {
        setObjectName(QStringLiteral("ScreenPicker"));
        setWindowTitle(ScreenPicker::tr("Pick a color"));
        setAttribute(Qt::WA_OpaquePaintEvent);
        setMouseTracking(true);
        setCursor(Qt::CrossCursor);
        setFocusPolicy(Qt::StrongFocus);
        setGeometry(screen->geometry());
    }

    void pointerMoved(QPoint oldGlobal, QPoint newGlobal)
    {
        update(magnifierRect(mapFromGlobal(oldGlobal)).adjusted(-2, -2, 2, 2));
        update(magnifierRect(mapFromGlobal(newGlobal)).adjusted(-2, -2, 2, 2));
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        painter.drawImage(event->rect(), capture_, sourceRect(event->rect()));
        const QPoint local = mapFromGlobal(picker_->pointer());
        if (rect().contains(local))
            paintMagnifier(painter, local);
    }

    // Input still queued for an overlay whose pick has ended is not the picker's.
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (picker_->active())
            picker_->pointerMoved(event->globalPosition().toPoint());
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        if (!picker_->active())
            return;
        if (event->button() == Qt::LeftButton)
            picker_->pickAt(event->globalPosition().toPoint());
        else if (event->button() == Qt::RightButton)
            picker_->cancel();
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        if (!picker_->active())
            return;
        const int step = event->modifiers() & Qt::ShiftModifier ? 10 : 1;
        switch (event->key()) {
        case Qt::Key_Left: picker_->stepPointer({-step, 0}); break;
        case Qt::Key_Right: picker_->stepPointer({step, 0}); break;
        case Qt::Key_Up: picker_->stepPointer({0, -step}); break;
        case Qt::Key_Down: picker_->stepPointer({0, step}); break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space: picker_->pickAt(picker_->pointer()); break;
        case Qt::Key_Escape: picker_->cancel(); break;
        default: QWidget::keyPressEvent(event); return;
        }
    }

private:
    QRect sourceRect(QRect logical) const
    {
        const qreal ratio = capture_.devicePixelRatio();
        return QRectF(logical.x() * ratio, logical.y() * ratio, logical.width() * ratio,
                      logical.height() * ratio)
            .toAlignedRect();
    }

    // Below and right of the pointer, flipped to the other side near an edge.
    QRect magnifierRect(QPoint local) const
    {
        QRect box(local + QPoint(pointerGap, pointerGap), QSize(zoomSide, zoomSide + labelHeight));
        if (box.right() > width())
            box.moveRight(local.x() - pointerGap);
        if (box.bottom() > height())
            box.moveBottom(local.y() - pointerGap);
        return box;
    }

    void paintMagnifier(QPainter& painter, QPoint local)
    {
        const QRect box = magnifierRect(local);
        const QRect zoom(box.topLeft(), QSize(zoomSide, zoomSide));
        const qreal ratio = capture_.devicePixelRatio();
        const QPoint centre(static_cast<int>(std::floor(local.x() * ratio)),
                            static_cast<int>(std::floor(local.y() * ratio)));
        painter.fillRect(zoom, Qt::black); // beyond the screen's edge
        for (int dy = -zoomPixels / 2; dy <= zoomPixels / 2; ++dy)
            for (int dx = -zoomPixels / 2; dx <= zoomPixels / 2; ++dx) {
                const QPoint source = centre + QPoint(dx, dy);
                if (!capture_.rect().contains(source))
                    continue;
                painter.fillRect(QRect(zoom.topLeft() + QPoint((dx + zoomPixels / 2) * zoomFactor,
                                                               (dy + zoomPixels / 2) * zoomFactor),
                                       QSize(zoomFactor, zoomFactor)),
                                 capture_.pixelColor(source));
            }
        // The picked pixel, outlined in black and white so it shows on any colour.
        const QRect mark(zoom.topLeft() + QPoint(zoomPixels / 2 * zoomFactor, zoomPixels / 2 * zoomFactor),
                         QSize(zoomFactor, zoomFactor));
        painter.setPen(QPen(Qt::black, 1));
        painter.drawRect(mark.adjusted(-1, -1, 0, 0));
        painter.setPen(QPen(Qt::white, 1));
        painter.drawRect(mark.adjusted(-2, -2, 1, 1));

        const QRect label(zoom.bottomLeft() + QPoint(0, 1), QSize(zoomSide, labelHeight - 1));
        painter.fillRect(label, QColor(32, 32, 32));
        const std::optional<Rgb> colour = picker_->colourAt(picker_->pointer());
        if (colour) {
            painter.fillRect(QRect(label.topLeft() + QPoint(4, 4), QSize(14, 14)),
                             QColor(colour->red, colour->green, colour->blue));
            painter.setPen(Qt::white);
            painter.drawText(label.adjusted(22, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, hexText(*colour));
        }
        painter.setPen(QPen(Qt::white, 1));
        painter.drawRect(QRect(box.topLeft() - QPoint(1, 1), box.size() + QSize(1, 1)));
        painter.setPen(QPen(Qt::black, 1));
        painter.drawRect(QRect(box.topLeft() - QPoint(2, 2), box.size() + QSize(3, 3)));
    }

    ScreenPicker* picker_;
    QImage capture_;
};

ScreenPicker::ScreenPicker(QWidget* window) : ColourPickService(window), window_(window) {}

ScreenPicker::~ScreenPicker() { close(); }

void ScreenPicker::pick()
{
    if (active() || waiting_)
        return;
    waiting_ = true;
    closeMenusThenStart(menuCloseRounds);
}

// A menu left up would be frozen into the capture, and Qt's letting go of the
// keyboard when it closes later would take the picker's grab with it.
void ScreenPicker::closeMenusThenStart(int roundsLeft)
{
    while (QWidget* menu = QApplication::activePopupWidget())
        menu->close();
    QTimer::singleShot(menuLeavesScreenMs, this, [this, roundsLeft] {
        if (QApplication::activePopupWidget() && roundsLeft > 0) {
            closeMenusThenStart(roundsLeft - 1);
            return;
        }
        waiting_ = false;
        start();
    });
}

void ScreenPicker::start()
{
    while (QWidget* menu = QApplication::activePopupWidget())
        menu->close();
    // Every screen first, so that no overlay shows in another's capture.
    for (QScreen* screen : QGuiApplication::screens()) {
        QImage image = screen->grabWindow(0).toImage();
        image.setDevicePixelRatio(screen->devicePixelRatio());
        captures_.push_back({screen->geometry(), std::move(image)});
    }
    auto* parent = static_cast<QWidget*>(this->parent());
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (qsizetype n = 0; n < screens.size(); ++n) {
        auto* overlay = new PickerOverlay(this, screens[n], captures_[static_cast<std::size_t>(n)].image, parent);
        overlays_.emplace_back(overlay);
    }
    pointer_ = QCursor::pos();
    for (const QPointer<PickerOverlay>& overlay : overlays_)
        overlay->show();
    qApp->installEventFilter(this);
    grabInput(40);
}

// While the picker is up, all input is the picker's, whichever of the
// program's windows X or Qt hands it to: Esc must end it even if a grab was
// lost, and nothing under the overlay may act: no shortcut, click, wheel or
// menu of the main window.
bool ScreenPicker::eventFilter(QObject* watched, QEvent* event)
{
    // Qt hands each event to a window first and then on to its widget; only
    // the widget's copy is weighed here.
    if (!watched->isWidgetType())
        return false;
    for (const QPointer<PickerOverlay>& overlay : overlays_)
        if (overlay && watched == overlay)
            return false;
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        event->accept(); // so that no shortcut fires
        return true;
    case QEvent::KeyPress:
        if (PickerOverlay* target = overlayUnderPointer())
            QCoreApplication::sendEvent(target, event);
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        return true; // releases pass: each ends what a press before the picker began
    case QEvent::Show:
        // A menu whose press came in before the overlay: it would stand over
        // the overlay, and its closing would end the picker's grab.
        if (auto* widget = qobject_cast<QWidget*>(watched); widget && widget->windowType() == Qt::Popup)
            QTimer::singleShot(0, this, [this, menu = QPointer<QWidget>(widget)] {
                if (menu)
                    menu->close();
                grabInput(40);
            });
        return false;
    default:
        return false;
    }
}

PickerOverlay* ScreenPicker::overlayUnderPointer() const
{
    PickerOverlay* found = overlays_.empty() ? nullptr : overlays_.front().data();
    for (const QPointer<PickerOverlay>& overlay : overlays_)
        if (overlay && overlay->geometry().contains(pointer_))
            found = overlay;
    return found;
}

// The keyboard and pointer go to the overlay under the pointer; a grab fails
// while another client (a menu just closing, the window manager) still holds
// one, so it is tried again for a moment.
void ScreenPicker::grabInput(int triesLeft)
{
    if (!active())
        return;
    PickerOverlay* target = overlayUnderPointer();
    if (!target)
        return;
    target->activateWindow();
    target->setFocus();
    QWindow* window = target->windowHandle();
    const bool grabbed = window && window->setKeyboardGrabEnabled(true) && window->setMouseGrabEnabled(true);
    if (grabbed)
        return;
    if (triesLeft > 0)
        QTimer::singleShot(25, this, [this, triesLeft] { grabInput(triesLeft - 1); });
    else
        cancel(); // without the keyboard, Esc could not end it: a screen covered for good
}

std::optional<Rgb> ScreenPicker::colourAt(QPoint global) const
{
    for (const Capture& capture : captures_) {
        if (!capture.geometry.contains(global))
            continue;
        const qreal ratio = capture.image.devicePixelRatio();
        const QPoint local = global - capture.geometry.topLeft();
        const QPoint device(static_cast<int>(std::floor(local.x() * ratio)),
                            static_cast<int>(std::floor(local.y() * ratio)));
        if (!capture.image.rect().contains(device))
            return std::nullopt;
        const QRgb pixel = capture.image.pixel(device);
        return Rgb{static_cast<std::uint8_t>(qRed(pixel)), static_cast<std::uint8_t>(qGreen(pixel)),
                   static_cast<std::uint8_t>(qBlue(pixel))};
    }
    return std::nullopt;
}

void ScreenPicker::pointerMoved(QPoint global)
{
    const QPoint old = pointer_;
    pointer_ = global;
    for (const QPointer<PickerOverlay>& overlay : overlays_)
        if (overlay)
            overlay->pointerMoved(old, global);
}

void ScreenPicker::stepPointer(QPoint by)
{
    if (captures_.empty())
        return;
    QRect desktop;
    for (const Capture& capture : captures_)
        desktop |= capture.geometry;
    QPoint to = pointer_ + by;
    to.setX(std::clamp(to.x(), desktop.left(), desktop.right()));
    to.setY(std::clamp(to.y(), desktop.top(), desktop.bottom()));
    // Known at once, so that Enter right after an arrow picks the new pixel
    // even before the warped pointer's motion comes back.
    pointerMoved(to);
    QCursor::setPos(to);
}

void ScreenPicker::pickAt(QPoint global)
{
    const std::optional<Rgb> colour = colourAt(global);
    close();
    if (colour)
        emit picked(*colour);
    else
        emit ended();
    giveBackKeyboard();
}

void ScreenPicker::cancel()
{
    close();
    emit ended();
    giveBackKeyboard();
}

// The picker's windows had the keyboard.
void ScreenPicker::giveBackKeyboard()
{
    if (window_)
        window_->activateWindow();
}

void ScreenPicker::close()
{
    qApp->removeEventFilter(this);
    for (const QPointer<PickerOverlay>& overlay : overlays_) {
        if (!overlay)
            continue;
        if (QWindow* window = overlay->windowHandle()) {
            window->setKeyboardGrabEnabled(false);
            window->setMouseGrabEnabled(false);
        }
        overlay->hide();
        overlay->deleteLater();
    }
    overlays_.clear();
    captures_.clear(); // a whole screen's pixels, not kept between picks
}

} // namespace tintwell
