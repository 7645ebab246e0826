#include "ui/windows/main_window.h"

#include "ui/windows/about_window.h"
#include "ui/widgets/colour_box.h"
#include "ui/widgets/qt_colour.h"
#include "ui/windows/colour_mime.h"
#include "ui/windows/contrast_text.h"
#include "live/live_preview.h"
#include "ui/widgets/reading_note.h"
#include "ui/platform/colour_pick_loader.h"
#include "ui/platform/drag_without_late_release.h"
#include "ui/platform/keys_after_modal.h"
#include "ui/widgets/sample_label.h"
#include "ui/widgets/twips.h"

#include <QAccessible>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cstdio>

namespace tintwell {
namespace {

constexpr std::array<ReadableGoal, 2> goals{ReadableGoal::AA, ReadableGoal::AAA};

// An entry named as the control it stands for, with keys that work wherever
// the focus is in the window, the read-only tag box included.
QAction* windowAction(const QString& text, const char* name, QList<QKeySequence> keys, QObject* parent)
{
    auto* action = new QAction(text, parent);
    action->setObjectName(QString::fromLatin1(name));
    if (!keys.isEmpty()) {
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WindowShortcut);
    }
    return action;
}

} // namespace

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                              Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmTintwell"));
    setWindowTitle(tr("Tintwell"));
    createControls();
    createActions();
    createMenus();
    setTabOrder();
    setAccessibleNames();
    connectControls();
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    // The client area below the menu bar starts 855 by 1050 twips from the screen's corner.
    const int menuHeight = menuBar()->sizeHint().height();
    setGeometry(twipsToPixels(855), twipsToPixels(1050) - menuHeight, client_->width(),
                client_->height() + menuHeight);
    scrolls_[0]->setFocus();
}

MainWindow::~MainWindow() = default;

void MainWindow::createActions()
{
    loadAction_ = new QAction(tr("&Load Background Pic"), this);
    loadAction_->setObjectName(QStringLiteral("mnuLoad"));
    loadAction_->setEnabled(false);

    exitAction_ = windowAction(tr("&Exit"), "mnuExit", {}, this);
    connect(exitAction_, &QAction::triggered, this, &QWidget::close);

    // Not QKeySequence::Copy: it adds Ctrl+Insert, with which the tag box copies its own selection.
    copyAction_ = windowAction(tr("&Copy HTML Code"), "mnuCopy", {QKeySequence(Qt::CTRL | Qt::Key_C)}, this);
    connect(copyAction_, &QAction::triggered, this, &MainWindow::copyHtmlCode);

    copyCssAction_ =
        windowAction(tr("Copy C&SS"), "mnuCopyCss", {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C)}, this);
    connect(copyCssAction_, &QAction::triggered, this, &MainWindow::copyCss);

    // Not QKeySequence::Paste: on X11 it adds Shift+Insert, Ctrl+Shift+Insert and F18, never this entry's keys.
    pasteAction_ = windowAction(tr("P&aste Colors"), "mnuPaste", {QKeySequence(Qt::CTRL | Qt::Key_V)}, this);
    connect(pasteAction_, &QAction::triggered, this, [this] { pasteColours(); });

    linePasteAction_ = windowAction(tr("P&aste Colors"), "mnuLinePaste", {}, this);
    connect(linePasteAction_, &QAction::triggered, this, [this] { pasteColours(lineMenuSlot_); });

    // Qt's own undo actions bring no shortcuts, so the keys are set here: the
    // desktop's Undo (Ctrl+Z, and F14 on keyboards with an Undo key).
    undoAction_ = windowAction(tr("&Undo"), "mnuUndo", QKeySequence::keyBindings(QKeySequence::Undo), this);
    connect(undoAction_, &QAction::triggered, this, &MainWindow::undo);

    // Not QKeySequence::Redo: on X11 it is Ctrl+Shift+Z alone, without Ctrl+Y.
    redoAction_ = windowAction(tr("Re&do"), "mnuRedo",
                               {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)}, this);
    connect(redoAction_, &QAction::triggered, this, &MainWindow::redo);
    mirrorHistory();

    openPageAction_ = windowAction(tr("&Open Page…"), "mnuOpenPage", {QKeySequence(Qt::CTRL | Qt::Key_O)}, this);
    connect(openPageAction_, &QAction::triggered, this, &MainWindow::chooseAndOpenPage);
    showInBrowserAction_ =
        windowAction(tr("Show in &Browser"), "mnuShowInBrowser", {QKeySequence(Qt::CTRL | Qt::Key_B)}, this);
    connect(showInBrowserAction_, &QAction::triggered, this, &MainWindow::showInBrowser);
    copyPageAddressAction_ = windowAction(tr("Copy Page &Address"), "mnuCopyPageAddress", {}, this);
    connect(copyPageAddressAction_, &QAction::triggered, this, &MainWindow::copyPageAddress);
    writePageAction_ =
        windowAction(tr("&Write Colors into Page"), "mnuWritePage", {QKeySequence(Qt::CTRL | Qt::Key_S)}, this);
    connect(writePageAction_, &QAction::triggered, this, &MainWindow::writeColoursIntoPage);
    mirrorOpenedPage();

    pickAction_ = windowAction(tr("&Pick Color from Screen"), "mnuPickColor",
                               {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P)}, this);
    connect(pickAction_, &QAction::triggered, this, &MainWindow::pickColourFromScreen);
    const QString readableTexts[] = {tr("&Nearest Readable Color (AA)"), tr("Nearest &Readable Color (AAA)")};
    const char* readableNames[] = {"mnuReadableAA", "mnuReadableAAA"};
    const char* lineReadableNames[] = {"mnuLineReadableAA", "mnuLineReadableAAA"};
    for (std::size_t i = 0; i < goals.size(); ++i) {
        const ReadableGoal goal = goals[i];
        readableActions_[i] = new QAction(readableTexts[i], this);
        readableActions_[i]->setObjectName(QString::fromLatin1(readableNames[i]));
        connect(readableActions_[i], &QAction::triggered, this,
                [this, goal] { apply(editor_.nearestReadableChosen(goal)); });

        lineReadableActions_[i] = new QAction(readableTexts[i], this);
        lineReadableActions_[i]->setObjectName(QString::fromLatin1(lineReadableNames[i]));
        connect(lineReadableActions_[i], &QAction::triggered, this,
                [this, goal] { apply(editor_.sampleNearestReadableChosen(lineMenuSlot_, goal)); });
    }

    const struct {
        const char* name;
        QString text;
    } visions[] = {
        {"mnuNormalVision", tr("&Normal Vision")}, {"mnuProtanopia", tr("&Protanopia")},
        {"mnuDeuteranopia", tr("&Deuteranopia")},  {"mnuTritanopia", tr("&Tritanopia")},
        {"mnuAchromatopsia", tr("A&chromatopsia")},
    };
    auto* visionGroup = new QActionGroup(this);
    visionGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    for (std::size_t i = 0; i < allVisions.size(); ++i) {
        const Vision vision = allVisions[i];
        QAction* entry = visionGroup->addAction(visions[i].text);
        entry->setObjectName(QString::fromLatin1(visions[i].name));
        entry->setCheckable(true);
        entry->setChecked(editor_.controls().vision == vision);
        connect(entry, &QAction::triggered, this, [this, vision] { apply(editor_.visionChosen(vision)); });
        visionActions_[i] = entry;
    }

    aboutAction_ = windowAction(tr("&About"), "mnuAbout", {}, this);
    connect(aboutAction_, &QAction::triggered, this, &MainWindow::showAbout);
}

void MainWindow::createMenus()
{
    QMenu* file = menuBar()->addMenu(tr("&File"));
    file->setObjectName(QStringLiteral("mnuFile"));
    file->addAction(loadAction_);
    file->addSeparator()->setObjectName(QStringLiteral("streck"));
    file->addAction(exitAction_);

    QMenu* edit = menuBar()->addMenu(tr("&Edit"));
    edit->setObjectName(QStringLiteral("mnuEdit"));
    edit->addAction(copyAction_);
    edit->addAction(copyCssAction_);
    edit->addAction(pasteAction_);
    edit->addSeparator();
    edit->addAction(undoAction_);
    edit->addAction(redoAction_);
    edit->addSeparator();
    edit->addAction(readableActions_[0]);
    edit->addAction(readableActions_[1]);
    edit->addSeparator();
    edit->addAction(pickAction_);
    // The entries' tips say why one is greyed; there is no status bar to show them.
    edit->setToolTipsVisible(true);
    connect(edit, &QMenu::aboutToShow, this, [this] {
        if (const std::optional<Slot> slot = editor_.editSlot())
            describeReadable(readableActions_, *slot);
        describeHistory();
        // Whether picking works is asked only when someone looks for the entry.
        colourPickService()->probe();
    });

    QMenu* page = menuBar()->addMenu(tr("&Page"));
    page->setObjectName(QStringLiteral("mnuPage"));
    page->addAction(openPageAction_);
    page->addAction(showInBrowserAction_);
    page->addAction(copyPageAddressAction_);
    page->addSeparator();
    page->addAction(writePageAction_);
    page->setToolTipsVisible(true);

    QMenu* view = menuBar()->addMenu(tr("&View"));
    view->setObjectName(QStringLiteral("mnuView"));
    view->addActions(visionActions_[0]->actionGroup()->actions());

    QMenu* help = menuBar()->addMenu(tr("&Help"));
    help->setObjectName(QStringLiteral("mnuHelp"));
    help->addAction(aboutAction_);
}

void MainWindow::setTabOrder()
{
    std::vector<QWidget*> chain{scrolls_[0], scrolls_[1], scrolls_[2], htmlCode_};
    chain.insert(chain.end(), options_.begin(), options_.end());
    chain.insert(chain.end(), swatches_.begin(), swatches_.end());
    chain.insert(chain.end(), {preview_, caseBoxes_[0], caseBoxes_[1]});
    for (std::size_t i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}

void MainWindow::setAccessibleNames()
{
    const QString channelNames[] = {tr("Red"), tr("Green"), tr("Blue")};
    for (std::size_t i = 0; i < 3; ++i)
        scrolls_[i]->setAccessibleName(channelNames[i]);
    const QString colourNames[] = {
        tr("Black"),      tr("Blue"),        tr("Green"),      tr("Cyan"),
        tr("Red"),        tr("Magenta"),     tr("Dark yellow"), tr("Light grey"),
        tr("Dark grey"),  tr("Light blue"),  tr("Light green"), tr("Light cyan"),
        tr("Light red"),  tr("Light magenta"), tr("Yellow"),    tr("White"),
    };
    for (std::size_t i = 0; i < 16; ++i) {
        swatches_[i]->setAccessibleName(tr("Basic color %1").arg(colourNames[i]));
        swatches_[i]->setAccessibleDescription(tr("Press Space to use this color"));
    }
    preview_->setAccessibleName(tr("Preview of the color being edited"));
    samples_[0]->setAccessibleName(tr("Sample page background"));
    // Not "HTML code": the frame around it is read with that caption already.
    htmlCode_->setAccessibleName(tr("Body tag"));
}

void MainWindow::connectControls()
{
    for (std::size_t i = 0; i < 3; ++i) {
        QScrollBar* bar = scrolls_[i];
        const Channel channel = allChannels[i];
        connect(bar, &QScrollBar::valueChanged, this,
                [this, channel](int value) { apply(editor_.barChanged(channel, value)); });
        // A drag of the thumb is one undo step; so is a run of key steps, which
        // ends when the focus leaves the bar (see eventFilter).
        connect(bar, &QScrollBar::sliderPressed, this, [this, channel] { editor_.barPressed(channel); });
        connect(bar, &QScrollBar::sliderReleased, this, [this, channel] {
            editor_.barReleased(channel);
            mirrorHistory();
        });
        bar->installEventFilter(this);
    }
    // toggled, not clicked: an assistive technology's Toggle action changes
    // the state without a click. The window's own mirroring blocks these
    // signals. A click on the button already on toggles nothing; a switch to
    // the slot already edited would change nothing visible either.
    for (Slot slot : allSlots) {
        connect(options_[slotIndex(slot)], &QRadioButton::toggled, this, [this, slot](bool on) {
            if (on)
                apply(editor_.optionClicked(slot));
        });
        connect(samples_[slotIndex(slot)], &SampleLabel::clicked, this,
                [this, slot] { apply(editor_.sampleClicked(slot)); });
        SampleLabel* line = samples_[slotIndex(slot)];
        line->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(line, &QWidget::customContextMenuRequested, this,
                [this, slot, line](QPoint at) { showLineMenu(slot, line->mapToGlobal(at)); });
    }
    for (CaseOption option : allCaseOptions)
        connect(caseBoxes_[caseOptionIndex(option)], &QCheckBox::toggled, this,
                [this, option](bool checked) { apply(editor_.caseOptionClicked(option, checked)); });
    for (int n = 0; n < 16; ++n)
        connect(swatches_[static_cast<std::size_t>(n)], &ColourBox::clicked, this,
                [this, n] { apply(editor_.swatchClicked(BasicColourIndex(n))); });
    for (ColourBox* box : swatches_)
        connect(box, &ColourBox::dragStarted, this, [this, box] { dragColourOut(box); });
    connect(preview_, &ColourBox::dragStarted, this, [this] { dragColourOut(preview_); });

    // Every drop comes to the window, which tells a sample line from the rest.
    setAcceptDrops(true);
    htmlCode_->setAcceptDrops(false);

    // A read-only line edit claims Ctrl+C for its selection; the window's
    // command copies the whole tag instead.
    htmlCode_->installEventFilter(this);

    htmlCode_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(htmlCode_, &QWidget::customContextMenuRequested, this, &MainWindow::showHtmlCodeMenu);
    preview_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(preview_, &QWidget::customContextMenuRequested, this, &MainWindow::showPreviewMenu);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == htmlCode_ && event->type() == QEvent::ShortcutOverride) {
        // A read-only line edit claims some of these keys for itself; the
        // window's commands take them instead.
        const QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
        for (const QAction* action :
             {copyAction_, pasteAction_, undoAction_, redoAction_, writePageAction_, showInBrowserAction_})
            if (action->shortcuts().contains(pressed))
                return true; // left unaccepted, so the shortcut runs
    }
    if (event->type() == QEvent::FocusOut &&
        std::find(scrolls_.begin(), scrolls_.end(), watched) != scrolls_.end())
        editor_.barRunEnded();
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::load()
{
    apply(editor_.load());
    mirrorAccessibleTexts();
}

void MainWindow::apply(ChangeSet changes)
{
    // The browser first: its tab has a frame to catch, and the widgets below
    // are painted only when this event is done anyway.
    if (live_)
        live_->coloursChanged(editor_.pageColours());
    const Controls& c = editor_.controls();
    for (Channel channel : allChannels) {
        if (changes.contains(scrollControl(channel)))
            mirrorScroll(channel);
        if (changes.contains(valueControl(channel)))
            valueLabels_[channelIndex(channel)]->setText(toQString(c.valueCaption(channel)));
    }
    if (changes.contains(Control::OptionButtons))
        mirrorOptions();
    for (CaseOption option : allCaseOptions) {
        if (changes.contains(caseControl(option))) {
            QCheckBox* box = caseBoxes_[caseOptionIndex(option)];
            const QSignalBlocker quiet(box);
            box->setChecked(c.checked(option));
        }
    }
    if (changes.contains(Control::Preview))
        preview_->setColour(toQColor(c.preview));
    auto sampleChanged = [&](Slot slot) { return changes.contains(sampleControl(slot)); };
    for (Slot slot : allSlots)
        if (sampleChanged(slot))
            mirrorSample(slot);
    for (Slot slot : {Slot::Text, Slot::Link, Slot::VisitedLink, Slot::ActiveLink})
        if (sampleChanged(slot) || (slot != Slot::Text && sampleChanged(Slot::Text)))
            describeContrast(slot);
    if (changes.contains(Control::Swatches))
        for (std::size_t i = 0; i < 16; ++i)
            swatches_[i]->setColour(toQColor(c.swatches[i]));
    if (changes.contains(Control::ViewMenu) || changes.contains(Control::SampleCaption))
        mirrorVision();
    if (changes.contains(Control::HtmlCode)) {
        htmlCode_->setText(toQString(c.htmlCode));
        htmlCode_->setCursorPosition(0); // show the tag from its start
    }
    if (QAccessible::isActive())
        mirrorAccessibleTexts();
    mirrorHistory();
}

void MainWindow::mirrorHistory()
{
    undoAction_->setEnabled(editor_.canUndo());
    redoAction_->setEnabled(editor_.canRedo());
}

// The entries' tips name the change; written when the menu opens, not on every step.
void MainWindow::describeHistory()
{
    const QString undoTip = editor_.canUndo()
                                ? tr("Undo: %1").arg(QString::fromStdString(editor_.undoDescription()))
                                : tr("Nothing to undo");
    const QString redoTip = editor_.canRedo()
                                ? tr("Redo: %1").arg(QString::fromStdString(editor_.redoDescription()))
                                : tr("Nothing to redo");
    undoAction_->setToolTip(undoTip);
    undoAction_->setStatusTip(undoTip);
    redoAction_->setToolTip(redoTip);
    redoAction_->setStatusTip(redoTip);
}

void MainWindow::undo()
{
    apply(editor_.undo());
    describeHistory();
}

void MainWindow::redo()
{
    apply(editor_.redo());
    describeHistory();
}

void MainWindow::pasteColours(std::optional<Slot> line)
{
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    const Offer offer = mime ? offerFromMime(*mime, Offer::Kind::Paste) : Offer{};
    takeReading(readOffer(offer), line, tr("Pasted:"));
}

void MainWindow::openPage(const QString& path)
{
    Offer offer;
    offer.kind = Offer::Kind::Open;
    offer.files.emplace_back(path.toStdString());
    const OfferReading read = readOffer(offer);
    // A page that cannot be read leaves the one opened before as it was.
    if (read.page) {
        openedPage_ = read.page;
        mirrorOpenedPage();
    }
    // Tabs of the page shown before are told it has gone.
    if (read.page && live_ && live_->running())
        live_->pageOpened(openedPage_, editor_.pageColours());
    const QString name = QFileInfo(path).fileName().isEmpty() ? path : QFileInfo(path).fileName();
    if (read.refused() || !read.reading.changesAnything()) {
        const std::string why = read.refused() ? read.reason : "it sets no page colours";
        std::fprintf(stderr, "tintwell: %s: %s\n", path.toLocal8Bit().constData(), why.c_str());
    }
    takeReading(read, std::nullopt, tr("Opened %1:").arg(name));
}

QString MainWindow::openedPagePath() const
{
    return openedPage_ ? QString::fromStdString(openedPage_->files.files.front().path.string()) : QString();
}

void MainWindow::mirrorOpenedPage()
{
    const bool opened = openedPage_ != nullptr;
    writePageAction_->setEnabled(opened);
    const QString tip = opened ? tr("Write the five colors into %1").arg(openedPageName())
                               : tr("Open a page first: Page > Open Page…");
    writePageAction_->setToolTip(tip);
    writePageAction_->setStatusTip(tip);
}

QString MainWindow::openedPageName() const
{
    return openedPage_ ? QString::fromStdString(openedPage_->files.files.front().name) : QString();
}

void MainWindow::writeColoursIntoPage()
{
    if (!openedPage_)
        return;
    const PageWriting writing = writeColours(*openedPage_, editor_.pageColours());
    QStringList written;
    for (const std::string& name : writing.written)
        written << QString::fromStdString(name);
    const QString why = QString::fromStdString(writing.why);
    switch (writing.outcome) {
    case PageWriting::Outcome::Written:
        showNote(tr("Wrote the colors into %1.").arg(written.join(QStringLiteral(", "))));
        break;
    case PageWriting::Outcome::Unchanged:
        showNote(tr("%1 already has these colors; no file was written.").arg(openedPageName()));
        break;
    case PageWriting::Outcome::Refused:
        std::fprintf(stderr, "tintwell: nothing was written: %s\n", writing.why.c_str());
        showNote(tr("Nothing was written: %1").arg(why));
        break;
    case PageWriting::Outcome::PartlyWritten:
        std::fprintf(stderr, "tintwell: only some files were written: %s\n", writing.why.c_str());
        showNote(tr("Wrote %1, but not the rest: %2").arg(written.join(QStringLiteral(", ")), why));
        break;
    }
    // The files on disk are now the ones a next Write checks against.
    if (writing.outcome == PageWriting::Outcome::Written || writing.outcome == PageWriting::Outcome::PartlyWritten) {
        std::shared_ptr<const OpenedPage> again = readOpenedPage(openedPage_->files.files.front().path);
        if (again->files.problem.empty())
            openedPage_ = std::move(again);
    }
}

// The server starts here, at the first Show in Browser or Copy Page Address.
bool MainWindow::serveLive()
{
    if (!live_)
        live_ = std::make_unique<LivePreview>();
    if (const std::optional<std::string> why = live_->show(openedPage_, editor_.pageColours())) {
        std::fprintf(stderr, "tintwell: the page cannot be shown in a browser: %s\n", why->c_str());
        showNote(tr("The page cannot be shown in a browser: %1").arg(QString::fromStdString(*why)));
        return false;
    }
    return true;
}

QString MainWindow::livePageName() const
{
    return openedPage_ ? openedPageName() : tr("the sample page");
}

void MainWindow::showInBrowser()
{
    if (!serveLive())
        return;
    const QString address = QString::fromStdString(live_->address());
    // xdg-open, and through it $BROWSER or the desktop's choice.
    QDesktopServices::openUrl(QUrl(address));
    QString text = tr("Showing %1 in your browser: %2").arg(livePageName(), address);
    if (!live_->follows())
        text += QLatin1Char('\n') + tr("It will not follow the colors: reload it after each change.");
    showNote(text);
    // A page whose policy refuses Tintwell's script, or a browser without
    // JavaScript, never opens the event stream: say so, once it is clear.
    const std::shared_ptr<const OpenedPage> shown = openedPage_;
    QTimer::singleShot(followWait, this, [this, shown] {
        if (live_ && openedPage_ == shown && live_->follows() && live_->watchers() == 0)
            showNote(tr("%1 is shown, but the browser does not follow the colors: the page's "
                        "Content-Security-Policy or the browser runs no script from Tintwell. "
                        "Reload it to see each change.")
                         .arg(livePageName()));
    });
}

void MainWindow::copyPageAddress()
{
    if (!serveLive())
        return;
    const QString address = QString::fromStdString(live_->address());
    QGuiApplication::clipboard()->setText(address, QClipboard::Clipboard);
    showNote(tr("Copied the address of %1: %2").arg(livePageName(), address));
}

void MainWindow::chooseAndOpenPage()
{
    // Qt's own dialog, the same on every desktop, made anew for each choice.
    auto* dialog = new QFileDialog(this, tr("Open Page"));
    dialog->setObjectName(QStringLiteral("dlgOpenPage"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setNameFilters({tr("Web pages (*.html *.htm *.css)"), tr("All files (*)")});
    const QString opened = openedPagePath();
    dialog->setDirectory(opened.isEmpty() ? QDir::homePath() : QFileInfo(opened).absolutePath());
    connect(dialog, &QFileDialog::fileSelected, this, &MainWindow::openPage);
    // As after the About window: some window managers leave no window active.
    connect(dialog, &QDialog::finished, this, [this] {
        activateWindow();
        giveKeysBackAfterModal(this);
    });
    dialog->open();
}

void MainWindow::takeReading(const OfferReading& read, std::optional<Slot> line, const QString& heading)
{
    apply(line ? editor_.sampleColoursRead(*line, read.reading) : editor_.coloursRead(read.reading));
    describeHistory();
    // A refusal is one line; what was read starts under the heading.
    showNote(heading + (read.refused() ? QLatin1Char(' ') : QLatin1Char('\n')) + QString::fromStdString(describe(read)));
}

void MainWindow::showNote(const QString& text)
{
    if (!note_)
        note_ = new ReadingNote(client_);
    // Over the swatches and the colour choice, growing downwards when it is
    // long, so that the sample window, the bars and the tag show what changed.
    const QRect frame = sampleFrame_->geometry().adjusted(4, 0, -4, -4);
    note_->showNote(text, QRect(QPoint(frame.left(), 8), frame.bottomRight()));
}

std::optional<Slot> MainWindow::sampleLineAt(QPoint windowPosition) const
{
    QWidget* under = childAt(windowPosition);
    for (Slot slot : allSlots)
        if (under == samples_[slotIndex(slot)])
            return slot;
    return std::nullopt;
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    const QMimeData* mime = event->mimeData();
    if (mime->hasText() || mime->hasUrls() || mime->hasFormat(QStringLiteral("application/x-color")))
        event->acceptProposedAction();
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event) { event->acceptProposedAction(); }

void MainWindow::dropEvent(QDropEvent* event)
{
    event->acceptProposedAction();
    takeReading(readOffer(offerFromMime(*event->mimeData(), Offer::Kind::Drop)),
                sampleLineAt(event->position().toPoint()), tr("Dropped:"));
}

void MainWindow::dragColourOut(ColourBox* box)
{
    const QColor shown = box->colour();
    const Rgb colour = toRgb(shown);
    const LetterCase digits =
        editor_.controls().checked(CaseOption::HexNumbersUppercase) ? LetterCase::Upper : LetterCase::Lower;
    auto* drag = new QDrag(box);
    drag->setMimeData(colourMimeData(colour, digits));
    QPixmap chip(24, 24);
    chip.fill(shown);
    drag->setPixmap(chip);
    dragWithoutLateRelease(drag, this, Qt::CopyAction);
}

void MainWindow::mirrorScroll(Channel channel)
{
    QScrollBar* bar = scrolls_[channelIndex(channel)];
    const QSignalBlocker quiet(bar); // the editor has already handled this move
    bar->setValue(editor_.controls().scroll(channel).value);
}

void MainWindow::mirrorOptions()
{
    const std::optional<Slot> selected = editor_.controls().selectedOption;
    for (Slot slot : allSlots) {
        QRadioButton* option = options_[slotIndex(slot)];
        const QSignalBlocker quiet(option);
        option->setChecked(selected == slot);
        // Tab enters the group at the button that is on; the arrows move within it.
        option->setFocusPolicy(selected == slot ? Qt::StrongFocus : Qt::ClickFocus);
    }
}

void MainWindow::mirrorSample(Slot slot)
{
    const SampleLabelModel& model = editor_.controls().shownSample(slot);
    samples_[slotIndex(slot)]->setColours(toQColor(model.back), toQColor(model.fore));
}

void MainWindow::describeContrast(Slot slot)
{
    const Controls& c = editor_.controls();
    auto normalText = [&](const SampleLabelModel& text) {
        return slot == Slot::Text ? std::nullopt : std::optional<Rgb>(text.fore);
    };
    const SampleLabelModel& real = c.sample(slot);
    QString text = contrastDescription(real.fore, real.back, normalText(c.sample(Slot::Text)));
    if (c.vision != Vision::Normal) {
        const SampleLabelModel& seen = c.seenSample(slot);
        text += QLatin1Char('\n') + seenContrastDescription(c.vision, seen.fore, seen.back,
                                                            normalText(c.seenSample(Slot::Text)));
    }
    SampleLabel* label = samples_[slotIndex(slot)];
    label->setToolTip(text);
    label->setAccessibleDescription(text);
}

void MainWindow::mirrorAccessibleTexts()
{
    const Controls& c = editor_.controls();
    const QString channelNames[] = {tr("Red value"), tr("Green value"), tr("Blue value")};
    for (std::size_t i = 0; i < 3; ++i)
        valueLabels_[i]->setAccessibleName(channelNames[i] + QLatin1Char(' ') + toQString(c.valueCaptions[i]));
    preview_->setAccessibleDescription(
        tr("Red %1, green %2, blue %3").arg(c.preview.red).arg(c.preview.green).arg(c.preview.blue));
}

void MainWindow::mirrorVision()
{
    const Vision vision = editor_.controls().vision;
    for (std::size_t i = 0; i < allVisions.size(); ++i)
        visionActions_[i]->setChecked(allVisions[i] == vision);
    sampleFrame_->setTitle(vision == Vision::Normal ? tr("Sample Window")
                                                    : tr("Sample Window (%1)").arg(visionName(vision)));
}

// Worked out when a menu opens rather than on every bar step: the search
// costs far more than a refresh, and only an open menu shows the result.
void MainWindow::describeReadable(const std::array<QAction*, 2>& entries, Slot slot)
{
    for (std::size_t i = 0; i < goals.size(); ++i) {
        const ReadableColour readable = editor_.nearestReadable(slot, goals[i]);
        const QString tip = readableTip(slot, goals[i], readable);
        entries[i]->setEnabled(readable.outcome == Readability::Suggested);
        entries[i]->setStatusTip(tip);
        entries[i]->setToolTip(tip);
    }
}

void MainWindow::showLineMenu(Slot slot, QPoint globalPosition)
{
    // Made on first use, like every window that start-up does not show.
    if (!lineMenu_) {
        lineMenu_ = new QMenu(this);
        lineMenu_->setObjectName(QStringLiteral("mnuSampleLine"));
        lineMenu_->addAction(lineReadableActions_[0]);
        lineMenu_->addAction(lineReadableActions_[1]);
        lineMenu_->addSeparator();
        lineMenu_->addAction(linePasteAction_);
        lineMenu_->setToolTipsVisible(true);
    }
    lineMenuSlot_ = slot;
    describeReadable(lineReadableActions_, slot);
    lineMenu_->popup(globalPosition);
}

void MainWindow::copyHtmlCode()
{
    // setText replaces every format the clipboard held with this plain text.
    QGuiApplication::clipboard()->setText(htmlCode_->text(), QClipboard::Clipboard);
}

AboutWindow& MainWindow::aboutWindow()
{
    if (!about_)
        about_ = new AboutWindow(this);
    return *about_;
}

void MainWindow::copyCss()
{
    QGuiApplication::clipboard()->setText(QString::fromLatin1(editor_.cssRules()), QClipboard::Clipboard);
}

void MainWindow::showHtmlCodeMenu(QPoint at)
{
    // The line edit's own entries stay; ours comes after them.
    QMenu* menu = htmlCode_->createStandardContextMenu();
    connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    menu->setObjectName(QStringLiteral("txtHTMLCodeMenu"));
    menu->addSeparator();
    menu->addAction(copyCssAction_);
    menu->addAction(pasteAction_);
    menu->popup(htmlCode_->mapToGlobal(at));
}

void MainWindow::showPreviewMenu(QPoint at)
{
    if (!previewMenu_) {
        previewMenu_ = new QMenu(this);
        previewMenu_->setObjectName(QStringLiteral("Picture17Menu"));
        previewMenu_->setToolTipsVisible(true);
        previewMenu_->addAction(pickAction_);
    }
    colourPickService()->probe();
    previewMenu_->popup(preview_->mapToGlobal(at));
}

ColourPickService* MainWindow::colourPickService()
{
    if (!colourPickService_) {
        colourPickService_ = createColourPickService(this);
        connect(colourPickService_, &ColourPickService::picked, this, &MainWindow::screenColourPicked);
        connect(colourPickService_, &ColourPickService::unavailable, this, [this](const QString& why) {
            pickAction_->setEnabled(false);
            pickAction_->setStatusTip(why);
            pickAction_->setToolTip(why);
        });
    }
    return colourPickService_;
}

void MainWindow::pickColourFromScreen() { colourPickService()->pick(); }

void MainWindow::screenColourPicked(Rgb colour) { apply(editor_.screenColourPicked(colour)); }

void MainWindow::showAbout()
{
    aboutWindow().showCentred();
    // Some window managers leave no window active after a modal dialog.
    activateWindow();
}

void MainWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // The layout has one size. Size hints keep most window managers from
    // filling the screen with it, but not every one (xfwm4's full screen):
    // whatever state a window manager puts it in, it goes back.
    static constexpr Qt::WindowStates filling = Qt::WindowFullScreen | Qt::WindowMaximized;
    if (event->type() == QEvent::WindowStateChange && (windowState() & filling))
        QMetaObject::invokeMethod(
            this, [this] { setWindowState(windowState() & ~filling); }, Qt::QueuedConnection);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Every way of closing the main window ends the program, About window and all.
    event->accept();
    QCoreApplication::quit();
}

} // namespace tintwell
