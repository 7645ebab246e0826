// Builds the main window's controls where the layout puts them, in twips.
#include "ui/platform/pointer_buttons.h"
#include "ui/widgets/caption_frame.h"
#include "ui/widgets/channel_scroll_bar.h"
#include "ui/widgets/colour_box.h"
#include "ui/widgets/decoration.h"
#include "ui/widgets/fonts.h"
#include "ui/windows/main_window.h"
#include "ui/widgets/sample_label.h"
#include "ui/widgets/twips.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>

namespace tintwell {
namespace {

// Returns the same pointer with its concrete type kept, so a caller can create, name, place and
// store a widget in one expression. The rectangle goes to setGeometry unchanged and is relative to
// the widget's parent; callers here build it with twipsRect.
template <typename Widget>
Widget* placed(Widget* widget, const char* name, QRect twips)
{
    // fromLatin1 copies the characters, so the name buffer only has to live until this call
    // returns.
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(twips);
    return widget;
}

// The Qt parent owns the box. Controls created inside it are placed relative to the box, not to
// the window.
QGroupBox* frame(QWidget* parent, const char* name, const QString& caption, QRect at)
{
    auto* box = placed(new CaptionFrame(caption, parent), name, at);
    box->setFont(captionFont());
    return box;
}

// Callers pass only the horizontal alignment; vertical centring is added here.
QLabel* captionLabel(QWidget* parent, const char* name, const QString& caption, QRect at,
                     Qt::Alignment alignment)
{
    auto* label = placed(new QLabel(caption, parent), name, at);
    label->setFont(captionFont());
    label->setAlignment(alignment | Qt::AlignVCenter);
    return label;
}

} // namespace

// Creation order matters: Qt stacks later siblings on top and by default tabs through widgets in
// the order they were made. editor_ must be ready before this runs, because the scroll bar limits
// are read from it. No signals are connected and no channel values are shown here.
void MainWindow::createControls()
{
    client_ = new QWidget(this);
    client_->setObjectName(QStringLiteral("client"));
    // The frames below leave a 120 twip margin inside this size: Frame5 ends at 120 + 6015 = 6135
    // across and 5040 + 1575 = 6615 down.
    client_->setFixedSize(twipsToPixels(6255), twipsToPixels(6735));
    setCentralWidget(client_);

    // Frame6: a rule under the menu bar.
    ruleUnderMenu_ = placed(new QFrame(client_), "Frame6", twipsRect(0, 0, 6255, 15));
    ruleUnderMenu_->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    markDecoration(ruleUnderMenu_, Decoration::Rule);

    QGroupBox* sampleFrame = frame(client_, "Frame5", tr("Sample Window"), twipsRect(120, 5040, 6015, 1575));
    sampleFrame_ = sampleFrame;
    samples_[0] = placed(new SampleLabel(QString(), sampleFrame), "txt0", twipsRect(120, 240, 5775, 1215));
    samples_[0]->setFrameStyle(QFrame::Box | QFrame::Plain);
    // Rows start 240 twips apart but are 255 tall, so each overlaps the next by 15.
    const struct {
        const char* name;
        QString caption;
        QRect at;
    } lines[] = {
        {"txt1", tr("Normal Text"), twipsRect(2160, 360, 1575, 255)},
        {"txt2", tr("Links to other pages"), twipsRect(1920, 600, 2175, 255)},
        {"txt3", tr("Links that you already have visited"), twipsRect(1080, 840, 3735, 255)},
        {"txt4", tr("Link color when you hold the mouse button down"), twipsRect(480, 1080, 5055, 255)},
    };
    for (std::size_t i = 0; i < 4; ++i) {
        // Created after txt0, so they lie on top of it.
        auto* line = placed(new SampleLabel(lines[i].caption, sampleFrame), lines[i].name, lines[i].at);
        line->setFont(sampleFont());
        line->setAlignment(Qt::AlignCenter);
        // Slot 0 holds txt0, so the index is shifted by one and samples_[n] is the label named
        // txtn.
        samples_[i + 1] = line;
    }

    QGroupBox* typeFrame = frame(client_, "Frame4", tr("Type"), twipsRect(3720, 120, 2415, 2055));
    // Filled on each call rather than held static, so tr() uses the translators installed at that
    // moment.
    const struct {
        const char* name;
        QString caption;
        int top;
    } options[] = {
        {"optBGColor", tr("Background Color"), 240},  {"optTXTColor", tr("Text Color"), 600},
        {"optNewLink", tr("New Link Color"), 960},    {"optVisited", tr("Visited Link Color"), 1320},
        {"optActive", tr("Active Link Color"), 1680},
    };
    for (std::size_t i = 0; i < 5; ++i) {
        // Sharing typeFrame as parent makes the buttons mutually exclusive, since Qt groups radio
        // buttons by parent. None is checked here.
        options_[i] = placed(new QRadioButton(options[i].caption, typeFrame), options[i].name,
                             twipsRect(240, options[i].top, 1935, 255));
        options_[i]->setFont(captionFont());
    }

    QGroupBox* codeFrame = frame(client_, "Frame2", tr("HTML Code"), twipsRect(120, 3960, 6015, 975));
    caseBoxes_[0] = placed(new QCheckBox(tr("HTML Code in Uppercase"), codeFrame), "Check1",
                        twipsRect(240, 240, 2655, 255));
    caseBoxes_[1] = placed(new QCheckBox(tr("HEX Numbers in Uppercase"), codeFrame), "Check2",
                        twipsRect(3120, 240, 2775, 255));
    // Visits the whole array, so both boxes must be created before this loop.
    for (QCheckBox* check : caseBoxes_)
        check->setFont(captionFont());
    htmlCode_ = placed(new QLineEdit(codeFrame), "txtHTMLCode", twipsRect(120, 600, 5775, 285));
    // Read-only still lets the user select and copy the text.
    htmlCode_->setReadOnly(true);

    QGroupBox* chooseFrame = frame(client_, "Frame1", tr("Choose Color"), twipsRect(120, 2280, 6015, 1575));
    preview_ = placed(new ColourBox(ColourBox::Kind::Preview, chooseFrame), "Picture17", twipsRect(240, 360, 1095, 975));
    // Each caption's left edge plus width is 2055 (1560 + 495, 1440 + 615), so the right-aligned
    // captions end on one line, 105 twips before the bars at 2160.
    const struct {
        const char* scroll;
        const char* caption;
        const char* value;
        QString text;
        int captionLeft;
        int captionWidth;
        int top;
    } channels[] = {
        {"RedScroll", "Label1", "RedValue", tr("Red"), 1560, 495, 360},
        {"GreenScroll", "Label2", "GreenValue", tr("Green"), 1440, 615, 720},
        {"BlueScroll", "Label3", "BlueValue", tr("Blue"), 1560, 495, 1080},
    };
    for (std::size_t i = 0; i < 3; ++i) {
        // Index i ties this row to the editor's scroll model, scrolls_ and valueLabels_, so
        // reordering the table would pair a caption with another channel's bar limits.
        const auto& c = channels[i];
        auto* bar = placed(new ChannelScrollBar(chooseFrame), c.scroll, twipsRect(2160, c.top, 3135, 255));
        // Passes the address, not a call's result, so the bar can ask for the held buttons later.
        bar->setButtonsHeld(&pointerButtonsNow);
        const ScrollBarModel& model = editor_.controls().scrolls[i];
        bar->setRange(model.min, model.max);
        bar->setSingleStep(model.smallChange);
        bar->setPageStep(model.largeChange);
        scrolls_[i] = bar;
        // The caption labels its bar, so a screen reader reads it with the bar, not as a line of its own.
        captionLabel(chooseFrame, c.caption, c.text, twipsRect(c.captionLeft, c.top, c.captionWidth, 255),
                     Qt::AlignRight)
            ->setBuddy(bar);
        // Starts empty; the text is not set in this method.
        valueLabels_[i] = captionLabel(chooseFrame, c.value, QString(), twipsRect(5400, c.top, 375, 255),
                                       Qt::AlignLeft);
    }

    QGroupBox* basicFrame = frame(client_, "Frame3", tr("Basic Colors"), twipsRect(120, 120, 3495, 1695));
    for (int n = 0; n < 16; ++n) {
        // Seven swatches to a row, so 16 fill two rows and leave two in a third. For n = 15, row
        // is 2 and column is 1, which puts Picture16 at left 120 + 480 = 600 and top 240 + 960 =
        // 1200.
        const int row = n / 7;
        const int column = n % 7;
        const QByteArray name = "Picture" + QByteArray::number(n + 1);
        swatches_[static_cast<std::size_t>(n)] =
            placed(new ColourBox(ColourBox::Kind::Swatch, basicFrame), name.constData(),
                   twipsRect(120 + 480 * column, 240 + 480 * row, 375, 375));
    }
}

} // namespace tintwell
