/*
 * Builds a window that looks like the main window but only takes values, to give the cheapest
 * repaint a real step can be compared with. The constructor lays out the widgets, keeps pointers
 * to the ones a step changes, then has makeState work out two complete states, for red 128 and
 * 129. setState copies one of them onto the widgets, and alternating between the two makes each
 * call a real change. Working out colours, palettes and strings beforehand keeps that cost out of
 * the step.
 */
#include "paint_floor.h"

#include "tag_floor.h"

#include <QActionGroup>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QRadioButton>
#include <QScrollBar>
#include <qdrawutil.h>

namespace tintwell::bench {

// A bordered box that paints one colour, the least a colour box can be.
class FloorColourBox : public QFrame {
public:
    explicit FloorColourBox(QWidget* parent) : QFrame(parent)
    {
        setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
        setAttribute(Qt::WA_OpaquePaintEvent); // the frame and the fill cover every pixel
    }

    // Schedules a repaint even for an unchanged colour; the painting itself comes later, or at
    // once through repaint().
    void setColour(QColor colour)
    {
        colour_ = colour;
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        {
            // The inner block ends this painter before QFrame opens its own to draw the border,
            // because a widget can have one active painter at a time.
            QPainter painter(this);
            painter.fillRect(contentsRect(), colour_);
        }
        QFrame::paintEvent(event);
    }

private:
    QColor colour_;
};

// A captioned frame painted with the least work: an etched line and the
// caption on it. A style's own group box frame costs several times as much.
class FloorFrame : public QGroupBox {
public:
    FloorFrame(const char* caption, QWidget* parent) : QGroupBox(QString::fromLatin1(caption), parent) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QFontMetrics metrics(font());
        // The line's top edge runs through the middle of the caption, 7 pixels down for a font 14
        // high. The order matters: the caption's background then wipes out the line behind the
        // text, and the text goes on last.
        qDrawShadeRect(&painter, rect().adjusted(0, metrics.height() / 2, 0, 0), palette(), true, 1, 0);
        // One average character wider than the text, which centring splits into half a character
        // of clear space on each side.
        const QRect captionArea(metrics.averageCharWidth(), 0,
                                metrics.horizontalAdvance(title()) + metrics.averageCharWidth(), metrics.height());
        painter.fillRect(captionArea, palette().window());
        painter.drawText(captionArea, Qt::AlignCenter | Qt::TextSingleLine, title());
    }
};

namespace {

// The main window's layout is drawn in twips, 15 to a pixel at 96 dpi.
constexpr int px(int twips) { return (twips + 7) / 15; }
// Rounds each value by itself to the nearest pixel: adding 7 takes 8 twips to 1 pixel and 7 twips
// to 0. This holds for values of zero and up, since integer division rounds negative ones toward
// zero.
QRect at(int left, int top, int width, int height) { return {px(left), px(top), px(width), px(height)}; }

QFont face(qreal points)
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSizeF(points);
    font.setWeight(QFont::Bold);
    return font;
}

// Hands the widget back with its own type, so that calls such as setChecked can follow in the same
// expression. Without a font the widget keeps the one it inherits.
template <typename Widget>
Widget* placed(Widget* widget, QRect where, const QFont* font = nullptr)
{
    widget->setGeometry(where);
    if (font != nullptr)
        widget->setFont(*font);
    return widget;
}

constexpr PageColours startUpColours{{{128, 0, 0}, {0, 128, 128}, {0, 255, 255}, {255, 255, 0}, {255, 0, 255}}};

QColor qColor(Rgb c) { return {c.red, c.green, c.blue}; }

} // namespace

PaintFloor::PaintFloor()
{
    const QFont caption = face(8.25);
    const QFont sample = face(9.75);

    // The main window's menus and entries, with nothing behind them.
    QMenuBar* menus = menuBar();
    QMenu* file = menus->addMenu(QStringLiteral("&File"));
    file->addAction(QStringLiteral("&Load Background Pic"))->setEnabled(false);
    file->addSeparator();
    file->addAction(QStringLiteral("&Exit"));
    QMenu* edit = menus->addMenu(QStringLiteral("&Edit"));
    edit->addAction(QStringLiteral("&Copy HTML Code"))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    edit->addAction(QStringLiteral("Copy C&SS"))->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    edit->addSeparator();
    edit->addAction(QStringLiteral("&Nearest Readable Color (AA)"));
    edit->addAction(QStringLiteral("Nearest &Readable Color (AAA)"));
    edit->addSeparator();
    edit->addAction(QStringLiteral("&Pick Color from Screen"))->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
    QMenu* view = menus->addMenu(QStringLiteral("&View"));
    auto* visions = new QActionGroup(view);
    for (const char* entry : {"&Normal Vision", "&Protanopia", "&Deuteranopia", "&Tritanopia", "A&chromatopsia"}) {
        QAction* action = visions->addAction(QString::fromLatin1(entry));
        action->setCheckable(true);
        view->addAction(action);
    }
    visions->actions().constFirst()->setChecked(true);
    menus->addMenu(QStringLiteral("&Help"))->addAction(QStringLiteral("&About"));

    auto* client = new QWidget(this);
    client->setFixedSize(px(6255), px(6735));
    setCentralWidget(client);
    // Ties the window to its layout's size hint, the fixed 417 by 449 pixel client plus the menu
    // bar, so that it cannot be resized.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    placed(new QFrame(client), at(0, 0, 6255, 15))->setFrameStyle(QFrame::HLine | QFrame::Sunken);

    auto* sampleFrame = placed(new FloorFrame("Sample Window", client), at(120, 5040, 6015, 1575), &caption);
    // Created first so that the four text samples, its later siblings, stack above it; it is the
    // background they lie on.
    samples_[0] = placed(new QLabel(sampleFrame), at(120, 240, 5775, 1215));
    samples_[0]->setFrameStyle(QFrame::Box | QFrame::Plain);
    const struct {
        const char* text;
        QRect where;
    } lines[] = {
        {"Normal Text", at(2160, 360, 1575, 255)},
        {"Links to other pages", at(1920, 600, 2175, 255)},
        {"Links that you already have visited", at(1080, 840, 3735, 255)},
        {"Link color when you hold the mouse button down", at(480, 1080, 5055, 255)},
    };
    for (std::size_t i = 0; i < 4; ++i) {
        samples_[i + 1] = placed(new QLabel(QString::fromLatin1(lines[i].text), sampleFrame), lines[i].where, &sample);
        samples_[i + 1]->setAlignment(Qt::AlignCenter);
    }
    for (QLabel* label : samples_)
        label->setAutoFillBackground(true);

    auto* typeFrame = placed(new FloorFrame("Type", client), at(3720, 120, 2415, 2055), &caption);
    const char* options[] = {"Background Color", "Text Color", "New Link Color", "Visited Link Color",
                             "Active Link Color"};
    // Radio buttons with the same parent exclude each other, so no button group is needed.
    for (int i = 0; i < 5; ++i)
        placed(new QRadioButton(QString::fromLatin1(options[i]), typeFrame), at(240, 240 + 360 * i, 1935, 255), &caption)
            ->setChecked(i == 0);

    auto* codeFrame = placed(new FloorFrame("HTML Code", client), at(120, 3960, 6015, 975), &caption);
    placed(new QCheckBox(QStringLiteral("HTML Code in Uppercase"), codeFrame), at(240, 240, 2655, 255), &caption);
    placed(new QCheckBox(QStringLiteral("HEX Numbers in Uppercase"), codeFrame), at(3120, 240, 2775, 255), &caption)
        ->setChecked(true);
    tag_ = placed(new QLineEdit(codeFrame), at(120, 600, 5775, 285));
    tag_->setReadOnly(true);

    auto* chooseFrame = placed(new FloorFrame("Choose Color", client), at(120, 2280, 6015, 1575), &caption);
    preview_ = placed(new FloorColourBox(chooseFrame), at(240, 360, 1095, 975));
    const struct {
        const char* text;
        int left;
        int width;
    } channels[] = {{"Red", 1560, 495}, {"Green", 1440, 615}, {"Blue", 1560, 495}};
    for (std::size_t i = 0; i < 3; ++i) {
        const int top = 360 + 360 * static_cast<int>(i);
        auto* bar = placed(new QScrollBar(Qt::Horizontal, chooseFrame), at(2160, top, 3135, 255));
        bar->setRange(0, 255);
        bar->setFocusPolicy(Qt::StrongFocus);
        if (i == 0)
            redScroll_ = bar;
        placed(new QLabel(QString::fromLatin1(channels[i].text), chooseFrame), at(channels[i].left, top, channels[i].width, 255), &caption)
            ->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        values_[i] = placed(new QLabel(chooseFrame), at(5400, top, 375, 255), &caption);
        values_[i]->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }

    auto* basicFrame = placed(new FloorFrame("Basic Colors", client), at(120, 120, 3495, 1695), &caption);
    // Seven boxes to a row, so 16 fill two rows and put two in a third; box 15 is in column 1, row
    // 2, at 600, 1200 twips. The greys rise by 15 a channel to 225 for the last, 0xE1E1E1, so no
    // channel carries into the next.
    for (int n = 0; n < 16; ++n)
        placed(new FloorColourBox(basicFrame), at(120 + 480 * (n % 7), 240 + 480 * (n / 7), 375, 375))
            ->setColour(QColor::fromRgb(static_cast<QRgb>(0xFF000000u | static_cast<unsigned>(n) * 0x0F0F0Fu)));

    // Needs the sample labels to exist, as makeState starts from their palettes. The first
    // setState has to cover all three captions, since a step with redCaptionOnly leaves green and
    // blue untouched.
    states_ = {makeState(128), makeState(129)};
    setState(false);
    redScroll_->setFocus();
}

PaintFloor::State PaintFloor::makeState(int red) const
{
    State state;
    state.red = red;
    PageColours colours = startUpColours;
    colours[0].red = static_cast<std::uint8_t>(red);
    for (std::size_t i = 0; i < 5; ++i) {
        // A copy of the label's palette with just two roles replaced. Index 0 gets the same colour
        // for both, as it is the bare background.
        QPalette palette = samples_[i]->palette();
        palette.setColor(QPalette::Window, qColor(colours[0]));
        palette.setColor(QPalette::WindowText, qColor(colours[i]));
        state.samples[i] = palette;
    }
    // All three captions change, so that the floor covers a step of any bar.
    const int others = red & 1;
    state.values = {QString::number(red), QString::number(others), QString::number(others)};
    state.preview = qColor(colours[0]);
    const TagChars tag = floorTag(colours);
    state.tag = QString::fromLatin1(tag.data(), static_cast<qsizetype>(tag.size()));
    return state;
}

void PaintFloor::setState(bool second, FloorStep how)
{
    const State& state = states_[second ? 1 : 0];
    // repaint() paints before it returns, so each widget is painted by itself; without it Qt
    // merges the pending updates into a later pass of the event loop.
    auto done = [how](QWidget* widget) {
        if (how.repaintEach)
            widget->repaint();
    };
    redScroll_->setValue(state.red);
    done(redScroll_);
    for (std::size_t i = 0; i < 5; ++i) {
        samples_[i]->setPalette(state.samples[i]);
        done(samples_[i]);
    }
    for (std::size_t i = 0; i < (how.redCaptionOnly ? 1 : 3); ++i) {
        values_[i]->setText(state.values[i]);
        done(values_[i]);
    }
    preview_->setColour(state.preview);
    done(preview_);
    tag_->setText(state.tag);
    tag_->setCursorPosition(0); // the tag's start in view, as in the main window
    done(tag_);
}

} // namespace tintwell::bench
