#include "ui/windows/about_window.h"

#include "ui/widgets/decoration.h"
#include "ui/widgets/fonts.h"
#include "ui/widgets/twips.h"
#include "ui/platform/keys_after_modal.h"
#include "ui/platform/window_icon.h"

#include <QGuiApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <cmath>

namespace tintwell {
namespace {

// A fixed dialog border, drawn by the window itself since it has no title bar.
constexpr int borderWidth = 2;

QLabel* textLine(QWidget* parent, const char* name, const QString& text, int top, bool underline = false)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(twipsRect(120, top, 3495, 255));
    label->setAlignment(Qt::AlignCenter);
    label->setFont(captionFont(underline));
    return label;
}

// The logo for a screen scaled by `scale`: the bitmap as drawn at 1x; above
// that the drawing at twice the size, scaled down smoothly below 2x, so that
// no screen up to 2x gets a picture scaled up.
QPixmap logoFor(qreal scale)
{
    if (scale <= 1.0)
        return QPixmap(QStringLiteral(":/about-logo.bmp"));
    QPixmap logo(QStringLiteral(":/about-logo@2x.png"));
    if (scale < 2.0)
        logo = logo.scaled(QSize(200, 100) * scale, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    logo.setDevicePixelRatio(std::min(scale, 2.0));
    return logo;
}

} // namespace

AboutWindow::AboutWindow(QWidget* mainWindow)
    : QDialog(mainWindow, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmAbout"));
    setModal(true);
    // It has no title bar, so no title for a screen reader to announce it by.
    setAccessibleName(tr("About Tintwell"));
    const QSize client(twipsToPixels(3975), twipsToPixels(4065));
    setFixedSize(client + QSize(2 * borderWidth, 2 * borderWidth));

    auto* border = new QFrame(this);
    border->setFrameStyle(QFrame::WinPanel | QFrame::Raised);
    border->setLineWidth(borderWidth);
    border->setGeometry(rect());
    markDecoration(border, Decoration::Border);

    auto* inside = new QWidget(this);
    inside->setGeometry(QRect(QPoint(borderWidth, borderWidth), client));

    auto* frame = new QGroupBox(inside);
    frame->setObjectName(QStringLiteral("Frame1"));
    frame->setGeometry(twipsRect(120, 0, 3735, 3975));

    image_ = new QLabel(frame);
    QLabel* image = image_;
    image->setObjectName(QStringLiteral("Image1"));
    image->setGeometry(twipsRect(360, 240, 3060, 1560));
    image->setFrameStyle(QFrame::Box | QFrame::Plain);
    image->setLineWidth(borderWidth);
    image->setAlignment(Qt::AlignCenter);
    image->setAccessibleName(tr("Tintwell logo"));

    textLine(frame, "Label1", tr("Tintwell v1.4"), 1920, true);
    textLine(frame, "Label2", tr("Written by the Tintwell developers"), 2280);
    textLine(frame, "Label3", tr("\u00A9 2026 The Tintwell developers"), 2520);
    textLine(frame, "Label4", tr("E-Mail:"), 2880, true);
    textLine(frame, "Label5", tr("tintwell@example.org"), 3120);

    ok_ = new QPushButton(tr("Got It!"), frame);
    ok_->setObjectName(QStringLiteral("cmdOK"));
    ok_->setGeometry(twipsRect(1320, 3480, 1215, 375));
    ok_->setFont(captionFont());
    ok_->setAutoDefault(false);
    ok_->setDefault(false);
    connect(ok_, &QPushButton::clicked, this, &AboutWindow::close);
}

QPoint AboutWindow::centredPosition(QSize screen, QSize outer)
{
    // Halves are taken before subtracting; a half pixel is dropped.
    const double left = screen.width() / 2.0 - outer.width() / 2.0;
    const double top = screen.height() / 2.0 - outer.height() / 2.0;
    return {static_cast<int>(std::floor(left)), static_cast<int>(std::floor(top))};
}

void AboutWindow::showCentred()
{
    // Decoded on first showing: many runs of the program never show it.
    if (image_->pixmap().isNull())
        image_->setPixmap(logoFor(devicePixelRatioF()));
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Before it has a window of its own, Qt reports an outer size a pixel short.
    create();
    setTintwellIcon(this);
    move(centredPosition(screen->geometry().size(), frameGeometry().size()));
    ok_->setFocus();
    exec();
}

void AboutWindow::close()
{
    hide();
    QWidget* main = parentWidget();
    main->show();
    main->raise();
    main->activateWindow();
}

void AboutWindow::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    // However it closes, "Got It!" or the window manager's Close (Alt+F4).
    giveKeysBackAfterModal(parentWidget());
}

void AboutWindow::keyPressEvent(QKeyEvent* event)
{
    // Only "Got It!" closes the window; Esc is not a cancel key here.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace tintwell
