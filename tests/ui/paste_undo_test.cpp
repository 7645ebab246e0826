// Paste, drop, open and undo in the real window (offscreen): what reaches the
// editor through the menus, the keys and drops, and what the window shows.
#include "shown_main_window.h"
#include "ui/widgets/colour_box.h"
#include "ui/widgets/reading_note.h"
#include "ui/windows/colour_mime.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QRadioButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>

using namespace tintwell;

// Drives one live window per test through menu entries, keys, mouse events, drops and the
// clipboard, then judges the result by the text of the tag box, the state of the controls,
// whole-window pictures and the editor's count of undo steps. The tests share the window pointer
// from the base class, and two private helpers take comparable pictures and deliver drops.
// Clipboard contents outlive a window, so a test that pastes puts its own text there first.
// Several tests depend on the window's start-up colours and on an empty undo history.
class PasteUndoTest : public QObject, protected ShownMainWindow {
    Q_OBJECT

private slots:
    // Qt Test runs init and cleanup around each test and around each data row, so undo steps and
    // chosen options never carry over from one row to the next.
    void init() { openWindow(); }
    void cleanup() { closeWindow(); }

    void theEditMenuKeepsItsOrderAndUniqueAccessKeys();
    // Qt Test pairs a test with its rows by name: the slot with the _data suffix fills the table,
    // then the test runs once per row. Renaming one of the two without the other breaks the pair.
    void pasteUndoAndRedoKeysWorkInTheTagBoxToo_data();
    void pasteUndoAndRedoKeysWorkInTheTagBoxToo();
    void undoBringsBackEveryControlPixelForPixel();
    void aDragOfABarFromPressToReleaseIsOneStep();
    void theEntriesAreGreyedAndNameTheChange();
    void theNoteSaysWhatWasReadAndMovesNoControl();
    void theNoteGoesAtTheNextPressWhichStillReachesItsControl_data();
    void theNoteGoesAtTheNextPressWhichStillReachesItsControl();
    void dropsSetTheLineOrTheEditedColour_data();
    void dropsSetTheLineOrTheEditedColour();
    void aLinesMenuPastesOntoThatLine();
    void aColourDraggedOutIsXColorAndHexText_data();
    void aColourDraggedOutIsXColorAndHexText();
    void aPageThatCannotBeOpenedSaysWhyAndChangesNothing();

private:
    // Pictures of two moments are equal only if nothing but colours and options can differ, so the
    // note is hidden and the focus put on one fixed bar before the grab. This moves the real
    // focus, which the caller must allow for.
    QImage grabWithoutNote()
    {
        if (auto* note = window_->findChild<ReadingNote*>())
            note->hide();
        // The focus ring stays where the user put it; it is not part of a step.
        control<QScrollBar>("RedScroll")->setFocus();
        // Comparing two QImages also compares their formats, so each picture is brought to the
        // same one.
        return window_->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    // Takes over the mime data and deletes it at the end: pass one made with new and don't touch
    // it afterwards.
    void drop(QMimeData* mime, QWidget* on)
    {
        // As the window system delivers a drop: entered first, which makes the window its target.
        const QPoint at = on->mapTo(window_, on->rect().center());
        // Both events go to the window and not to the widget aimed at, so the position is the
        // widget's centre in window coordinates.
        QDragEnterEvent enter(at, Qt::CopyAction, mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(window_, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent event(at, Qt::CopyAction, mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(window_, &event);
        delete mime;
    }
    QAction* action(const char* name) const { return window_->findChild<QAction*>(QString::fromLatin1(name)); }
};

void PasteUndoTest::theEditMenuKeepsItsOrderAndUniqueAccessKeys()
{
    const QStringList edit = entries("mnuEdit");
    QCOMPARE(edit, (QStringList{"&Copy HTML Code", "Copy C&SS", "P&aste Colors", "-", "&Undo", "Re&do", "-",
                                "&Nearest Readable Color (AA)", "Nearest &Readable Color (AAA)", "-",
                                "&Pick Color from Screen"}));
    QSet<QChar> keys;
    for (const QString& entry : edit) {
        if (entry == "-")
            continue;
        // The letter after the ampersand, in lower case because access keys ignore case: "Copy
        // C&SS" gives s and "Re&do" gives d. Without an ampersand indexOf gives -1, and the
        // entry's first letter is taken.
        const QChar key = entry.at(entry.indexOf('&') + 1).toLower();
        QVERIFY2(!keys.contains(key), qPrintable(entry));
        keys.insert(key);
    }
    QCOMPARE(action("mnuPaste")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_V));
    QCOMPARE(action("mnuUndo")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    // The order counts: QAction treats the first shortcut in the list as the primary one, which
    // menus display.
    QCOMPARE(action("mnuRedo")->shortcuts(),
             (QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)}));
}

void PasteUndoTest::pasteUndoAndRedoKeysWorkInTheTagBoxToo_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("redoKey");
    QTest::addColumn<int>("redoModifiers");
    // A line edit has paste, undo and redo keys of its own, so the tag box rows show that the
    // window's actions win there. The bar and swatch rows cover focus on controls that edit no
    // text.
    QTest::newRow("tag box, Ctrl+Shift+Z") << "txtHTMLCode" << int(Qt::Key_Z) << int(Qt::ControlModifier | Qt::ShiftModifier);
    QTest::newRow("tag box, Ctrl+Y") << "txtHTMLCode" << int(Qt::Key_Y) << int(Qt::ControlModifier);
    QTest::newRow("bar, Ctrl+Y") << "RedScroll" << int(Qt::Key_Y) << int(Qt::ControlModifier);
    QTest::newRow("swatch, Ctrl+Shift+Z") << "Picture3" << int(Qt::Key_Z) << int(Qt::ControlModifier | Qt::ShiftModifier);
}

void PasteUndoTest::pasteUndoAndRedoKeysWorkInTheTagBoxToo()
{
    QFETCH(QString, focus);
    QFETCH(int, redoKey);
    QFETCH(int, redoModifiers);
    const QString startUp = tag();
    QGuiApplication::clipboard()->setText(QStringLiteral("body { background: white; color: #123 }"));
    QWidget* focused = window_->findChild<QWidget*>(focus);
    focused->setFocus();
    QTest::keyClick(focused, Qt::Key_V, Qt::ControlModifier);
    const QString pasted = tag();
    // Had the line edit handled the key, the clipboard's CSS would stand in the box. Instead the
    // tag is rebuilt from it, with the short #123 doubled digit by digit to #112233.
    QVERIFY2(pasted.startsWith(R"(<body bgcolor="#FFFFFF" text="#112233")"), qPrintable(pasted));
    QTest::keyClick(focused, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(tag(), startUp);
    QTest::keyClick(focused, Qt::Key(redoKey), Qt::KeyboardModifiers(redoModifiers));
    QCOMPARE(tag(), pasted);
}

// Takes a picture after each change, then walks back and forth through the history and expects the
// same pictures again. Undo must therefore restore bars, swatches, sample lines and the chosen
// option together.
void PasteUndoTest::undoBringsBackEveryControlPixelForPixel()
{
    const QImage startUp = grabWithoutNote();
    control<QRadioButton>("optTXTColor")->click();
    const QImage textChosen = grabWithoutNote();
    QTest::mouseClick(control<ColourBox>("Picture8"), Qt::LeftButton); // light grey: 192 shown, 195 on the bars
    const QImage lightGrey = grabWithoutNote();
    QCOMPARE(control<QScrollBar>("RedScroll")->value(), 195);
    QGuiApplication::clipboard()->setText(QStringLiteral("<body bgcolor=fff link=red>"));
    window_->pasteColours();
    const QImage pasted = grabWithoutNote();
    // If the paste changed nothing visible, the comparisons below would pass without proving
    // anything.
    QVERIFY(pasted != lightGrey);

    window_->undo();
    QCOMPARE(grabWithoutNote(), lightGrey);
    window_->undo();
    QCOMPARE(grabWithoutNote(), textChosen);
    // Two undos have used up the history: one for the paste, one for the swatch. The picture
    // reached is the one with the text option chosen, not the start-up one.
    QVERIFY2(!action("mnuUndo")->isEnabled(), "choosing the text colour was no step");
    window_->redo();
    QCOMPARE(grabWithoutNote(), lightGrey);
    window_->redo();
    QCOMPARE(grabWithoutNote(), pasted);
    // Moves the choice away from the text colour before undoing, so the match with the earlier
    // picture shows that undo brings the chosen option back too.
    control<QRadioButton>("optBGColor")->click();
    window_->undo();
    window_->undo();
    QCOMPARE(grabWithoutNote(), textChosen);
    QVERIFY(startUp != textChosen);
}

void PasteUndoTest::aDragOfABarFromPressToReleaseIsOneStep()
{
    auto* bar = control<QScrollBar>("GreenScroll");
    // The thumb sits at the left for 0; drag it to the right in several moves.
    const QPoint thumb(bar->height() + 6, bar->height() / 2);
    QTest::mousePress(bar, Qt::LeftButton, {}, thumb);
    // The offsets count from the point of the press, so the bar passes through several values
    // before the release; all of them must fall into one step.
    for (int dx : {20, 60, 120})
        QTest::mouseMove(bar, thumb + QPoint(dx, 0));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, thumb + QPoint(120, 0));
    QVERIFY(bar->value() > 0);
    QCOMPARE(window_->editor().undoSteps(), std::size_t{1});
    window_->undo();
    QCOMPARE(bar->value(), 0);

    // Key steps on one bar are one step until the focus leaves it.
    bar->setFocus();
    QTest::keyClick(bar, Qt::Key_Right);
    QTest::keyClick(bar, Qt::Key_Right);
    control<QScrollBar>("BlueScroll")->setFocus();
    bar->setFocus();
    QTest::keyClick(bar, Qt::Key_Right);
    // The undo above emptied the history. The first two key presses make one step and the third,
    // after the focus has left and come back, makes another: 0 + 1 + 1 = 2. Without joining it
    // would be 3, and without the break at the focus change 1.
    QCOMPARE(window_->editor().undoSteps(), std::size_t{2});
}

void PasteUndoTest::theEntriesAreGreyedAndNameTheChange()
{
    QAction* undo = action("mnuUndo");
    QAction* redo = action("mnuRedo");
    QVERIFY(!undo->isEnabled() && !redo->isEnabled());
    control<QRadioButton>("optTXTColor")->click();
    action("mnuReadableAA")->trigger();
    QVERIFY(undo->isEnabled() && !redo->isEnabled());
    // Emitting the signal by hand runs what is connected to the menu's opening without showing a
    // popup that would grab the input.
    emit control<QMenu>("mnuEdit")->aboutToShow();
    QCOMPARE(undo->toolTip(), QStringLiteral("Undo: text color #008080 \u2192 #52B5B5"));
    QCOMPARE(undo->statusTip(), undo->toolTip());
    undo->trigger();
    QVERIFY(!undo->isEnabled() && redo->isEnabled());
    // Redo names the change in its forward direction, from old to new, just as Undo did.
    QCOMPARE(redo->toolTip(), QStringLiteral("Redo: text color #008080 \u2192 #52B5B5"));
}

void PasteUndoTest::theNoteSaysWhatWasReadAndMovesNoControl()
{
    // Geometry is kept by object name because the widgets are looked up again by name after the
    // paste; unnamed ones are left out.
    QHash<QString, QRect> before;
    for (QWidget* child : window_->findChildren<QWidget*>())
        if (!child->objectName().isEmpty())
            before.insert(child->objectName(), child->geometry());
    QGuiApplication::clipboard()->setText(QStringLiteral(R"(<body bgcolor="fff" vlink="transparent">)"));
    window_->pasteColours();
    auto* note = window_->findChild<ReadingNote*>();
    QVERIFY(note && note->isVisible());
    // Without a '#', `fff` is split into three one-digit parts, each worth 0x0F, which gives
    // #0F0F0F. Only `#fff` has its digits doubled to #FFFFFF.
    QVERIFY2(note->text().contains("background #0F0F0F, read from `fff` as a browser reads it"), qPrintable(note->text()));
    QVERIFY2(note->text().contains("visited link left as it is: `transparent` is transparent"), qPrintable(note->text()));
    QVERIFY2(note->height() >= note->heightForWidth(note->width()), "no line is cut off");
    QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(note);
    // The note must reach screen readers as well, with the same words that are shown.
    QCOMPARE(spoken->role(), QAccessible::Notification);
    QCOMPARE(spoken->text(QAccessible::Name), note->text());
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        if (QWidget* child = window_->findChild<QWidget*>(it.key()); child && child != note)
            QCOMPARE(child->geometry(), it.value());

    QGuiApplication::clipboard()->setText(QStringLiteral("no colour here"));
    const QString pasted = tag();
    window_->pasteColours();
    QCOMPARE(tag(), pasted);
    QVERIFY2(note->text().contains("no colour found; nothing changes"), qPrintable(note->text()));
    // The note goes away by itself after a while, so this waits longer than the default five
    // seconds of QTRY_VERIFY.
    QTRY_VERIFY_WITH_TIMEOUT(!note->isVisible(), 25000);
}

void PasteUndoTest::theNoteGoesAtTheNextPressWhichStillReachesItsControl_data()
{
    QTest::addColumn<QString>("press");
    QTest::newRow("a click on an option it covers") << "click";
    QTest::newRow("a key on a bar") << "key";
    QTest::newRow("a wheel turn on a bar") << "wheel";
}

// The note lies over the colour options: left up while the user goes on, it
// would hide which colour the bars now edit.
void PasteUndoTest::theNoteGoesAtTheNextPressWhichStillReachesItsControl()
{
    QFETCH(QString, press);
    auto* option = control<QRadioButton>("optVisited");
    auto* red = control<QScrollBar>("RedScroll");
    red->setFocus();
    QGuiApplication::clipboard()->setText(QStringLiteral("<body bgcolor=fff text=red link=lime vlink=blue alink=navy>"));
    window_->pasteColours();
    auto* note = window_->findChild<ReadingNote*>();
    QVERIFY(note && note->isVisible());
    // The note's geometry is relative to its parent, so the option's rectangle is mapped there
    // first. The overlap has to hold, or the click row would not be about a covered option.
    QVERIFY(note->geometry().intersects(QRect(option->mapTo(note->parentWidget(), QPoint()), option->size())));
    const int redBefore = red->value();

    if (press == "click") {
        QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(6, option->height() / 2));
        QVERIFY(option->isChecked());
    } else if (press == "key") {
        QTest::keyClick(red, Qt::Key_Right);
        QCOMPARE(red->value(), redBefore + 1);
    } else {
        QWheelEvent wheel(QPointF(red->rect().center()), QPointF(red->mapToGlobal(red->rect().center())), {},
                          {0, -120}, Qt::NoButton, {}, Qt::NoScrollPhase, false);
        QApplication::sendEvent(red, &wheel);
        // Only a change is asked for here, unlike the exact step of the key: how far one wheel
        // notch moves a bar depends on the system's scroll setting.
        QVERIFY(red->value() != redBefore);
    }
    QVERIFY(!note->isVisible());
}

void PasteUndoTest::dropsSetTheLineOrTheEditedColour_data()
{
    QTest::addColumn<QByteArray>("xColor");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("on");
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("tagEnd");
    // The length is given because the data contains zero bytes; read as a C string it would end
    // after two.
    const QByteArray red("\xff\xff\x00\x00\x00\x00\xff\xff", 8);
    QTest::newRow("x-color on the link line") << red << QString() << "txt2" << "optNewLink"
                                              << R"(link="#FF0000" vlink="#FFFF00" alink="#FF00FF">)";
    QTest::newRow("text on the visited line") << QByteArray() << "#00ff00" << "txt3" << "optVisited"
                                              << R"(link="#00FFFF" vlink="#00FF00" alink="#FF00FF">)";
    QTest::newRow("x-color on a swatch sets the edited colour")
        << red << QString() << "Picture5" << "optBGColor" << R"(<body bgcolor="#FF0000" text="#008080")";
    // The drop chooses the line's option, yet the tag's own attribute decides what is set: the
    // text turns white and the link colour stays.
    QTest::newRow("a tag on a line still sets the page")
        << QByteArray() << "<body text=white>" << "txt4" << "optActive" << R"(text="#FFFFFF" link="#00FFFF")";
    QTest::newRow("x-color of seven bytes is ignored")
        << red.left(7) << QString() << "txt1" << "optTXTColor" << R"(vlink="#FFFF00" alink="#FF00FF">)";
}

void PasteUndoTest::dropsSetTheLineOrTheEditedColour()
{
    QFETCH(QByteArray, xColor);
    QFETCH(QString, text);
    QFETCH(QString, on);
    QFETCH(QString, option);
    QFETCH(QString, tagEnd);
    auto* mime = new QMimeData;
    // A null value means that the row offers no such format at all, which differs from offering it
    // empty.
    if (!xColor.isNull())
        mime->setData(QStringLiteral("application/x-color"), xColor);
    if (!text.isNull())
        mime->setText(text);
    drop(mime, window_->findChild<QWidget*>(on));
    QVERIFY(window_->findChild<QRadioButton*>(option)->isChecked());
    QVERIFY2(tag().contains(tagEnd), qPrintable(tag()));
}

void PasteUndoTest::aLinesMenuPastesOntoThatLine()
{
    QGuiApplication::clipboard()->setText(QStringLiteral("rgb(0 0 255)"));
    auto* line = control<QLabel>("txt1");
    QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(20, 8), line->mapToGlobal(QPoint(20, 8)));
    QCoreApplication::sendEvent(line, &request);
    auto* menu = control<QMenu>("mnuSampleLine");
    QTRY_VERIFY(menu->isVisible());
    QAction* paste = action("mnuLinePaste");
    // Checked before the click, since actionGeometry gives an empty rectangle for an action that
    // is not in the menu, and the click would then miss.
    QVERIFY(menu->actions().contains(paste));
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(paste).center());
    QTRY_VERIFY(!menu->isVisible());
    QVERIFY(control<QRadioButton>("optTXTColor")->isChecked());
    QVERIFY2(tag().contains(R"(text="#0000FF")"), qPrintable(tag()));
}

void PasteUndoTest::aColourDraggedOutIsXColorAndHexText_data()
{
    QTest::addColumn<bool>("upper");
    QTest::addColumn<QString>("text");
    QTest::newRow("uppercase") << true << "#C0FFEE";
    QTest::newRow("lowercase") << false << "#c0ffee";
}

void PasteUndoTest::aColourDraggedOutIsXColorAndHexText()
{
    QFETCH(bool, upper);
    QFETCH(QString, text);
    // The caller owns the returned mime data, so the unique_ptr frees it when the test ends.
    std::unique_ptr<QMimeData> mime(colourMimeData(Rgb{0xC0, 0xFF, 0xEE}, upper ? LetterCase::Upper : LetterCase::Lower));
    QCOMPARE(mime->text(), text);
    const QByteArray bytes = mime->data(QStringLiteral("application/x-color"));
    // Must come before the copy below, which reads eight bytes whatever the array holds; a failed
    // QCOMPARE leaves the test here.
    QCOMPARE(bytes.size(), 8);
    quint16 values[4];
    std::memcpy(values, bytes.constData(), sizeof values);
    // Each 8-bit part is widened by repeating its byte: 0xC0 * 257 = 0xC0C0. Both bytes are alike,
    // so the machine's byte order makes no difference. The fourth value is full opacity.
    QCOMPARE(values[0], quint16(0xC0C0));
    QCOMPARE(values[1], quint16(0xFFFF));
    QCOMPARE(values[2], quint16(0xEEEE));
    QCOMPARE(values[3], quint16(0xFFFF));
    // What this window reads back from it is the same colour.
    const OfferReading read = readOffer(offerFromMime(*mime, Offer::Kind::Drop));
    QCOMPARE(read.reading.edited, (std::optional<Rgb>(Rgb{0xC0, 0xFF, 0xEE})));
}

void PasteUndoTest::aPageThatCannotBeOpenedSaysWhyAndChangesNothing()
{
    const QString startUp = tag();
    QTemporaryDir dir;
    // An existing folder is a path that is there but can't be read as a page, and a failed opening
    // must leave neither a new colour nor an undo step.
    window_->openPage(dir.path());
    QCOMPARE(tag(), startUp);
    auto* note = window_->findChild<ReadingNote*>();
    QVERIFY(note && note->isVisible());
    QVERIFY2(note->text().endsWith("it is a folder; nothing changes"), qPrintable(note->text()));
    QVERIFY(!action("mnuUndo")->isEnabled());
}

QTEST_MAIN(PasteUndoTest)
#include "paste_undo_test.moc"
