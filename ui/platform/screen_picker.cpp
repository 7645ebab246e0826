#include "ui/platform/screen_picker.h"

#include "ui/platform/x11_connection.h"
#include "ui/platform/x11_screen_capture.h"
#include "ui/widgets/qt_colour.h"

#include <QApplication>
#include <QFontInfo>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <malloc.h>
#include <utility>
#include <xcb/xcb.h>

namespace tintwell {

namespace {

// In the layout's pixels; the magnifier is drawn in device pixels, scaled.
constexpr int zoomPixels = 11; // the source square, the pointer's pixel in its middle
constexpr int zoomFactor = 10;
constexpr int labelHeight = 22;
constexpr int pointerGap = 24; // between the pointer and the magnifier

// Once the server has answered, everything it did before, and every event
// it sent us for that, has been done and is in our queue.
void roundTrip(xcb_connection_t* connection)
{
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

QPoint pointerOnRoot(xcb_connection_t* connection, xcb_query_pointer_cookie_t asked)
{
    const std::unique_ptr<xcb_query_pointer_reply_t, decltype(&std::free)> reply(
        xcb_query_pointer_reply(connection, asked, nullptr), &std::free);
    return reply ? QPoint(reply->root_x, reply->root_y) : QPoint();
}

// A ring `width` wide around the outside of `inner`.
void ring(QPainter& painter, QRect inner, int width, const QColor& colour)
{
    const QRect outer = inner.adjusted(-width, -width, width, width);
    painter.fillRect(QRect(outer.left(), outer.top(), outer.width(), width), colour);
    painter.fillRect(QRect(outer.left(), inner.bottom() + 1, outer.width(), width), colour);
    painter.fillRect(QRect(outer.left(), inner.top(), width, inner.height()), colour);
    painter.fillRect(QRect(inner.right() + 1, inner.top(), width, inner.height()), colour);
}

// The monitor the pointer is on, in device pixels: Qt keeps each screen's
// origin where X has it and scales its size.
QRect monitorAt(QPoint device, QRect whole)
{
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect g = screen->geometry();
        const QRect native(g.topLeft(), (QSizeF(g.size()) * screen->devicePixelRatio()).toSize());
        if (native.contains(device))
            return native & whole;
    }
    return whole;
}

} // namespace

// The capture over the whole root window, painted straight from the capture's
// own memory into the window in device pixels, with no buffer of the window's
// size: only the magnifier is drawn by Qt, in a picture of its own size.
class PickerOverlay : public QWindow {
public:
    PickerOverlay(ScreenPicker* picker, const X11ScreenCapture& capture, xcb_connection_t* connection)
        : picker_(picker), capture_(&capture), connection_(connection), rect_(capture.rect()),
          depth_(capture.depth())
    {
        setObjectName(QStringLiteral("ScreenPicker"));
        setTitle(ScreenPicker::tr("Pick a color"));
        setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::BypassWindowManagerHint);
        setSurfaceType(QSurface::RasterSurface);
        setCursor(Qt::CrossCursor);
        QScreen* primary = QGuiApplication::primaryScreen();
        setScreen(primary);
        const qreal ratio = primary->devicePixelRatio();
        setGeometry(QRect(QPoint(0, 0), (QSizeF(capture.rect().size()) / ratio).toSize()));
        create();
        window_ = static_cast<xcb_window_t>(winId());
        // Exactly the root window, whatever Qt's scale would round it to.
        const std::uint32_t geometry[] = {0, 0, static_cast<std::uint32_t>(capture.rect().width()),
                                          static_cast<std::uint32_t>(capture.rect().height())};
        xcb_configure_window(connection_, window_,
                             XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                                 XCB_CONFIG_WINDOW_HEIGHT,
                             geometry);
        gc_ = xcb_generate_id(connection_);
        xcb_create_gc(connection_, gc_, window_, 0, nullptr);

        scale_ = ratio;
        cell_ = std::max(1, qRound(zoomFactor * scale_));
        line_ = std::max(1, qRound(scale_));
        font_ = QGuiApplication::font();
        font_.setPixelSize(std::max(1, qRound(QFontInfo(font_).pixelSize() * scale_)));
    }

    ~PickerOverlay() override
    {
        xcb_free_gc(connection_, gc_);
        destroy();
    }

    // Whether this window, made for an earlier capture, lies exactly over this one.
    bool fits(const X11ScreenCapture& capture) const
    {
        QScreen* primary = QGuiApplication::primaryScreen();
        return handle() && primary && screen() == primary && primary->devicePixelRatio() == scale_ &&
               capture.rect() == rect_ && capture.depth() == depth_;
    }

    void show(const X11ScreenCapture& capture)
    {
        capture_ = &capture;
        QWindow::show();
    }

    // Unmapped, and holding no capture: one that the picker has let go.
    void hide()
    {
        capture_ = nullptr;
        QWindow::hide();
    }

    // All of it at once, without waiting for the exposures of its mapping:
    // the server has mapped it by the time it reads these requests.
    void paintShown()
    {
        paintedFrom_ = static_cast<std::uint16_t>(xcb_no_operation(connection_).sequence); // as events carry it
        paint(QRegion(rect_));
    }

    void pointerMoved(QPoint before)
    {
        paint(QRegion(magnifierFrame(before)).united(magnifierFrame(picker_->pointer())));
    }

protected:
    // Qt hands every event of the window here first; the exposed rectangles
    // are taken as X sends them, in device pixels.
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) == XCB_EXPOSE) {
            const auto* expose = reinterpret_cast<const xcb_expose_event_t*>(event);
            // Exposures sent before paintShown's requests were read it has painted over.
            const bool painted = static_cast<std::int16_t>(static_cast<std::uint16_t>(expose->sequence - paintedFrom_)) < 0;
            if (expose->window == window_ && !painted)
                paint(QRegion(expose->x, expose->y, expose->width, expose->height));
        }
        return false;
    }

    // Input still queued for an overlay whose pick has ended is not the picker's.
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (picker_ && picker_->active())
            picker_->pointerMoved(toDevice(event->position()));
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        if (!picker_ || !picker_->active())
            return;
        if (event->button() == Qt::LeftButton)
            picker_->pickAt(toDevice(event->position()));
        else if (event->button() == Qt::RightButton)
            picker_->cancel();
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        if (!picker_ || !picker_->active())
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
        default: QWindow::keyPressEvent(event); return;
        }
    }

private:
    // The window lies at the root's origin, so its pixels are the root's.
    QPoint toDevice(QPointF local) const { return (local * scale_).toPoint(); }

    QSize magnifierSize() const { return {zoomPixels * cell_, zoomPixels * cell_ + qRound(labelHeight * scale_)}; }

    // Below and right of the pointer, flipped to the other side near the
    // edge of the pointer's monitor.
    QRect magnifierBox(QPoint pointer) const
    {
        const int gap = qRound(pointerGap * scale_);
        const QRect monitor = monitorAt(pointer, rect_);
        QRect box(pointer + QPoint(gap, gap), magnifierSize());
        if (box.right() > monitor.right())
            box.moveRight(pointer.x() - gap);
        if (box.bottom() > monitor.bottom())
            box.moveBottom(pointer.y() - gap);
        return box;
    }

    // The box with its two rings, black outside white.
    QRect magnifierFrame(QPoint pointer) const
    {
        return magnifierBox(pointer).adjusted(-2 * line_, -2 * line_, 2 * line_, 2 * line_);
    }

    void paint(const QRegion& region)
    {
        if (!capture_)
            return; // an exposure that came after the pick had ended
        const QRect magnifier = magnifierFrame(picker_->pointer());
        for (const QRect& part : region.subtracted(magnifier))
            capture_->put(window_, gc_, part, part.topLeft());
        const QRect covered = region.intersected(magnifier).boundingRect();
        if (!covered.isEmpty()) {
            // The server copies the screen's pixels while we draw the magnifier.
            xcb_flush(connection_);
            const QImage drawn = magnifierPart(covered);
            putPixels(connection_, window_, gc_, capture_->depth(), drawn.constBits(),
                      static_cast<std::size_t>(drawn.bytesPerLine()), drawn.size(), covered.topLeft());
        }
        xcb_flush(connection_);
    }

    // `area`, inside the magnifier's frame, as it is drawn.
    QImage magnifierPart(QRect area) const
    {
        QImage image(area.size(), QImage::Format_RGB32);
        QPainter painter(&image);
        painter.translate(-area.topLeft());
        const QPoint pointer = picker_->pointer();
        const QRect box = magnifierBox(pointer);
        const QRect zoom(box.topLeft(), QSize(zoomPixels * cell_, zoomPixels * cell_));
        painter.fillRect(box, Qt::black); // beyond the screen's edge
        constexpr int half = zoomPixels / 2;
        for (int dy = -half; dy <= half; ++dy)
            for (int dx = -half; dx <= half; ++dx)
                if (const std::optional<Rgb> c = capture_->at(pointer.x() + dx, pointer.y() + dy))
                    painter.fillRect(QRect(zoom.topLeft() + QPoint((dx + half) * cell_, (dy + half) * cell_),
                                           QSize(cell_, cell_)),
                                     toQColor(*c));
        // The picked pixel, outlined in black and white so it shows on any colour.
        const QRect mark(zoom.topLeft() + QPoint(half * cell_, half * cell_), QSize(cell_, cell_));
        ring(painter, mark, line_, Qt::black);
        ring(painter, mark.adjusted(-line_, -line_, line_, line_), line_, Qt::white);

        const QRect label(zoom.left(), zoom.bottom() + 1 + line_, zoom.width(), box.bottom() - zoom.bottom() - line_);
        painter.fillRect(label, QColor(32, 32, 32));
        if (const std::optional<Rgb> colour = picker_->colourAt(pointer)) {
            const int swatch = qRound(14 * scale_);
            const int inset = (label.height() - swatch) / 2;
            painter.fillRect(QRect(label.topLeft() + QPoint(inset, inset), QSize(swatch, swatch)),
                             toQColor(*colour));
            painter.setPen(Qt::white);
            painter.setFont(font_);
            painter.drawText(label.adjusted(2 * inset + swatch, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                             hexText(*colour, LetterCase::Upper));
        }
        ring(painter, box, line_, Qt::white);
        ring(painter, box.adjusted(-line_, -line_, line_, line_), line_, Qt::black);
        return image;
    }

    QPointer<ScreenPicker> picker_;
    const X11ScreenCapture* capture_; // while shown
    xcb_connection_t* connection_;
    QRect rect_; // of the capture it was made for
    std::uint8_t depth_;
    xcb_window_t window_ = 0;
    xcb_gcontext_t gc_ = 0;
    std::uint16_t paintedFrom_ = 0; // the sequence number of paintShown's first request
    qreal scale_ = 1;
    int cell_ = zoomFactor;
    int line_ = 1;
    QFont font_;
};

// Watching from the start, so that a menu closed before the first pick is
// seen as well as one closed by it.
ScreenPicker::ScreenPicker(QWidget* window) : ColourPickService(window), window_(window)
{
    qApp->installEventFilter(this);
}

ScreenPicker::~ScreenPicker()
{
    close();
    delete spare_;
}

void ScreenPicker::pick()
{
    if (active())
        return;
    xcb_connection_t* connection = x11Connection();
    if (!connection) {
        emit ended();
        return;
    }
    // A menu left up would be frozen into the capture, and Qt's letting go of
    // the keyboard when it closes later would take the picker's grab with it.
    while (QWidget* menu = QApplication::activePopupWidget())
        menu->close();
    // A menu just closed, that one or the one whose entry asked for the pick,
    // stays on the screen until the windows under it have repainted. By the
    // server's answer it has sent them their exposures. With no menu closed
    // since the last pick there are none to wait for.
    if (repaintOwed_)
        roundTrip(connection);
    // Ours repaint as Qt takes them, a change made just before the pick too,
    // and their pixels reach the server before our capture asks.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Under load those exposures may not have reached Qt yet. Our windows are
    // painted now instead, and the server draws that before the capture's
    // request, which comes after it on the same connection. With no menu
    // closed since the last pick, nothing of ours is left to repaint, and the
    // whole repaint would cost more than the capture of a small screen.
    if (repaintOwed_) {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible() && window->windowType() != Qt::Popup)
                window->repaint();
        repaintOwed_ = false;
    }
    if (!active())
        start();
}

void ScreenPicker::start()
{
    xcb_connection_t* connection = x11Connection();
    // Asked before the capture, so that both answers come in one round trip.
    const xcb_query_pointer_cookie_t pointer = xcb_query_pointer(connection, x11RootWindow(connection));
    capture_ = X11ScreenCapture::grab(connection);
    pointer_ = pointerOnRoot(connection, pointer);
    if (!capture_) {
        qWarning("tintwell: the screen cannot be read for a pick");
        emit ended();
        return;
    }
    if (spare_ && spare_->fits(*capture_)) {
        overlay_ = std::exchange(spare_, nullptr);
    } else {
        if (spare_)
            std::exchange(spare_, nullptr)->deleteLater();
        overlay_ = new PickerOverlay(this, *capture_, connection);
    }
    overlay_->show(*capture_);
    overlay_->paintShown();
    grabInput(40);
}

// While the picker is up, all input is the picker's, whichever of the
// program's windows X or Qt hands it to: Esc must end it even if a grab was
// lost, and nothing under the overlay may act: no shortcut, click, wheel or
// menu of the main window.
bool ScreenPicker::eventFilter(QObject* watched, QEvent* event)
{
    // Qt hands each event to a window first and then on to its widget; only
    // the widget's copy is weighed here. The overlay is no widget.
    if (!watched->isWidgetType())
        return false;
    if (event->type() == QEvent::Hide && static_cast<QWidget*>(watched)->windowType() == Qt::Popup)
        repaintOwed_ = true; // its pixels stay until the windows under it repaint
    if (!active())
        return false;
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        event->accept(); // so that no shortcut fires
        return true;
    case QEvent::KeyPress:
        if (overlay_)
            QCoreApplication::sendEvent(overlay_, event);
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

// The keyboard and pointer go to the overlay; a grab fails while another
// client (a menu just closing, the window manager) still holds one, so it is
// tried again for a moment.
void ScreenPicker::grabInput(int triesLeft)
{
    if (!active())
        return;
    overlay_->requestActivate();
    const bool grabbed = overlay_->setKeyboardGrabEnabled(true) && overlay_->setMouseGrabEnabled(true);
    if (grabbed)
        return;
    if (triesLeft > 0)
        QTimer::singleShot(25, this, [this, triesLeft] { grabInput(triesLeft - 1); });
    else
        cancel(); // without the keyboard, Esc could not end it: a screen covered for good
}

std::optional<Rgb> ScreenPicker::colourAt(QPoint device) const
{
    return capture_ ? capture_->at(device.x(), device.y()) : std::nullopt;
}

void ScreenPicker::pointerMoved(QPoint device)
{
    const QPoint before = pointer_;
    pointer_ = device;
    if (overlay_)
        overlay_->pointerMoved(before);
}

void ScreenPicker::stepPointer(QPoint by)
{
    xcb_connection_t* connection = x11Connection();
    if (!capture_ || !connection)
        return;
    const QRect whole = capture_->rect();
    const QPoint to(std::clamp(pointer_.x() + by.x(), whole.left(), whole.right()),
                    std::clamp(pointer_.y() + by.y(), whole.top(), whole.bottom()));
    // Known at once, so that Enter right after an arrow picks the new pixel
    // even before the warped pointer's motion comes back.
    pointerMoved(to);
    xcb_warp_pointer(connection, XCB_NONE, x11RootWindow(connection), 0, 0, 0, 0, static_cast<std::int16_t>(to.x()),
                     static_cast<std::int16_t>(to.y()));
    xcb_flush(connection);
}

void ScreenPicker::pickAt(QPoint device)
{
    const std::optional<Rgb> colour = colourAt(device);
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

// The picker's window had the keyboard.
void ScreenPicker::giveBackKeyboard()
{
    if (window_)
        window_->activateWindow();
}

void ScreenPicker::close()
{
    if (overlay_) {
        overlay_->setKeyboardGrabEnabled(false);
        overlay_->setMouseGrabEnabled(false);
        // Unmapped now; kept for the next pick, whose capture it shows instead.
        overlay_->hide();
        spare_ = std::exchange(overlay_, nullptr);
    }
    capture_.reset(); // a whole screen's pixels, not kept between picks
    // What the pick borrowed from the C library's heap goes back to the system.
    malloc_trim(0);
}

} // namespace tintwell
