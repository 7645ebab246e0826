/*
 * Opens the real main window through the ShownMainWindow fixture, works it with synthetic clicks,
 * keys, timers and accessibility actions, and compares what the controls then show with literal
 * expected values. Expectations come in two kinds, the text of the HTML tag and the state of the
 * widgets that mirror the editor (bars, value labels, option buttons, preview box, sample lines),
 * so many tests check both after one action. init() and cleanup() give each test a window of its
 * own, which is why tests can start from the maroon, teal, cyan, yellow and magenta start-up
 * colours without resetting anything. Tests with a matching _data function run once per row. The
 * clipboard and the environment belong to the process and not to the window, so tests that depend
 * on them set them first.
 */
#include "ui/windows/about_window.h"
#include "ui/widgets/channel_scroll_bar.h"
#include "ui/widgets/colour_box.h"
#include "shown_main_window.h"
#include "ui/windows/main_window.h"
#include "ui/startup.h"

#include <QAccessible>
#include <QApplication>
#include <QActionGroup>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <memory>

using namespace tintwell;

// Qt Test finds the tests as private slots through the meta-object, so a new test has to be
// declared under `private slots`, and a table for it must be named after it with _data appended.
// QObject has to stay the first base for moc. control(), tag(), entries(), clickEach() and window_
// are not declared here but come from ShownMainWindow.
class MainWindowTest : public QObject, protected ShownMainWindow {
    Q_OBJECT

private slots:
    // Qt Test calls this pair around each test function and, for tests with a table, around each
    // row, so a row never sees the colours or the chosen option left by the row before it.
    void init();
    void cleanup();

    void controlsSitWhereTheLayoutPutsThem_data();
    void controlsSitWhereTheLayoutPutsThem();
    void startUpShowsTheFirstTag();
    void userActionsReachTheEditorAndAreMirrored_data();
    void userActionsReachTheEditorAndAreMirrored();
    void barsStepByOneAndStayInRange();
    void aHeldTrackStepsOnlyWhileTheButtonIsDown();
    void aHeldTrackStopsWhenTheWindowSystemHasTheButtonUp();
    void keysWorkAfterTheFocusCameBackWhileAMenuWasOpen();
    void ctrlCInTheTextBoxCopiesTheWholeTag();
    void theTextBoxCannotBeEdited();
    void tabVisitsTheControlsInLayoutOrder();
    void menusHaveTheirEntries();
    void everyFocusableControlHasAnAccessibleName();
    void sampleLinesDescribeTheirContrast();
    void controlsAndDecorationsSayWhatTheyAre();
    void accessibleActionsAreTheUsersActions_data();
    void accessibleActionsAreTheUsersActions();
    void viewMenuShowsTheSampleWindowAsEachReaderSeesIt_data();
    void viewMenuShowsTheSampleWindowAsEachReaderSeesIt();
    void altVChoosesASimulationAndTheLinesSayWhatItsReaderSees();
    void nearestReadableFromTheEditMenu();
    void thePickEntryFollowsTheChosenPickService_data();
    void thePickEntryFollowsTheChosenPickService();
    void nearestReadableFromALinesContextMenu();
    void aboutIsCentredModalAndIgnoresEsc();
    void aboutPositionFollowsTheFormula_data();
    void aboutPositionFollowsTheFormula();

private:
    // back() and fore() read the palette a sample line is painted with. While a simulation is
    // chosen in the View menu these are the simulated colours; the real ones have to be read from
    // tag() or the preview box.
    QColor back(const char* line) const { return control<QLabel>(line)->palette().color(QPalette::Window); }
    QColor fore(const char* line) const { return control<QLabel>(line)->palette().color(QPalette::WindowText); }
};

void MainWindowTest::init() { openWindow(); }

void MainWindowTest::cleanup() { closeWindow(); }

// The numbers are tied to each other. Swatches are 25 pixels wide at a pitch of 32, seven to a
// row, so Picture14 ends row two at x = 8 + 6 * 32 = 200 and Picture16 is second in row three at x
// = 40, y = 80. Frame5 ends at 336 + 105 = 441, and a margin of 8 gives the client height of 449.
void MainWindowTest::controlsSitWhereTheLayoutPutsThem_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("pixels");
    // Twips divided by 15; children relative to their frame.
    QTest::newRow("Frame6 rule") << "Frame6" << QRect(0, 0, 417, 1);
    QTest::newRow("Frame3 basic colours") << "Frame3" << QRect(8, 8, 233, 113);
    QTest::newRow("Picture1 first swatch") << "Picture1" << QRect(8, 16, 25, 25);
    QTest::newRow("Picture14 end of row two") << "Picture14" << QRect(200, 48, 25, 25);
    QTest::newRow("Picture16 last swatch") << "Picture16" << QRect(40, 80, 25, 25);
    QTest::newRow("Frame4 type") << "Frame4" << QRect(248, 8, 161, 137);
    QTest::newRow("optActive") << "optActive" << QRect(16, 112, 129, 17);
    QTest::newRow("Frame1 choose colour") << "Frame1" << QRect(8, 152, 401, 105);
    QTest::newRow("Picture17 preview") << "Picture17" << QRect(16, 24, 73, 65);
    QTest::newRow("GreenScroll") << "GreenScroll" << QRect(144, 48, 209, 17);
    QTest::newRow("Label2 green caption") << "Label2" << QRect(96, 48, 41, 17);
    QTest::newRow("BlueValue") << "BlueValue" << QRect(360, 72, 25, 17);
    QTest::newRow("Frame2 html code") << "Frame2" << QRect(8, 264, 401, 65);
    QTest::newRow("Check2") << "Check2" << QRect(208, 16, 185, 17);
    QTest::newRow("txtHTMLCode") << "txtHTMLCode" << QRect(8, 40, 385, 19);
    QTest::newRow("Frame5 sample window") << "Frame5" << QRect(8, 336, 401, 105);
    QTest::newRow("txt0 page") << "txt0" << QRect(8, 16, 385, 81);
    QTest::newRow("txt4 active line") << "txt4" << QRect(32, 72, 337, 17);
}

void MainWindowTest::controlsSitWhereTheLayoutPutsThem()
{
    QFETCH(QString, name);
    QFETCH(QRect, pixels);
    // Looked up as a plain QWidget because the rows mix frames, labels, bars, buttons and a line
    // edit. A misspelt name gives null and is reported by name before the geometry is read.
    const auto* widget = window_->findChild<QWidget*>(name);
    QVERIFY2(widget, qPrintable(name));
    QCOMPARE(widget->geometry(), pixels);
    QCOMPARE(window_->centralWidget()->size(), QSize(417, 449));
}

// Background is the slot being edited at start, so the bars and the preview carry its #800000: red
// 0x80 is 128, green and blue are 0. Many later tests rely on this state, such as the bar tests
// that start from red 128 or green 0.
void MainWindowTest::startUpShowsTheFirstTag()
{
    QCOMPARE(tag(), QStringLiteral(R"(<body bgcolor="#800000" text="#008080" link="#00FFFF" vlink="#FFFF00" alink="#FF00FF">)"));
    QCOMPARE(control<QScrollBar>("RedScroll")->value(), 128);
    QCOMPARE(control<QLabel>("RedValue")->text(), QStringLiteral("128"));
    QCOMPARE(control<QLabel>("GreenValue")->text(), QStringLiteral("0"));
    QVERIFY(control<QRadioButton>("optBGColor")->isChecked());
    QVERIFY(!control<QCheckBox>("Check1")->isChecked());
    QVERIFY(control<QCheckBox>("Check2")->isChecked());
    QCOMPARE(control<ColourBox>("Picture17")->colour(), QColor(128, 0, 0));
    QCOMPARE(control<ColourBox>("Picture8")->colour(), QColor(192, 192, 192));
    QCOMPARE(control<QLabel>("txt2")->palette().color(QPalette::WindowText), QColor(0, 255, 255));
    QCOMPARE(window_->focusWidget(), control<QScrollBar>("RedScroll"));
}

// Each row lists object names to click in order, then what the window must show afterwards.
// Expected `red` and `preview` belong to the slot selected by the last click that changes it, not
// necessarily to the background.
void MainWindowTest::userActionsReachTheEditorAndAreMirrored_data()
{
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QString>("tagPart");
    QTest::addColumn<QString>("checkedOption");
    QTest::addColumn<int>("red");
    QTest::addColumn<QColor>("preview");
    QTest::addColumn<QString>("sample");
    QTest::addColumn<QColor>("sampleColour"); // back of txt0, else fore of the named line

    // The value picked and the colour painted differ here: the tag and the bar get 195 (0xC3),
    // while the swatch, the preview and the page are drawn with 192. Do not make the two numbers
    // agree.
    QTest::newRow("swatch 8 picks 195, shows 192")
        << QStringList{"Picture8"} << R"(bgcolor="#C3C3C3")" << "optBGColor" << 195 << QColor(192, 192, 192)
        << "txt0" << QColor(192, 192, 192);
    QTest::newRow("text colour then light red")
        << QStringList{"optTXTColor", "Picture13"} << R"(text="#FF0000")" << "optTXTColor" << 255
        << QColor(255, 0, 0) << "txt1" << QColor(255, 0, 0);
    QTest::newRow("sample line txt3 selects visited")
        << QStringList{"txt3"} << R"(vlink="#FFFF00")" << "optVisited" << 255 << QColor(255, 255, 0) << "txt3"
        << QColor(255, 255, 0);
    // optActive first moves the selection away from the background, so that the click on txt0 has
    // something to change back. Clicking a sample area only selects a slot; the active link keeps
    // #FF00FF.
    QTest::newRow("page behind the lines selects background")
        << QStringList{"optActive", "txt0"} << R"(alink="#FF00FF")" << "optBGColor" << 128 << QColor(128, 0, 0)
        << "txt0" << QColor(128, 0, 0);
    QTest::newRow("HTML code in uppercase")
        << QStringList{"Check1"} << R"(<BODY BGCOLOR="#800000" TEXT=)" << "optBGColor" << 128
        << QColor(128, 0, 0) << "txt0" << QColor(128, 0, 0);
    // Check2 starts checked and means uppercase hex digits, so the click turns it off and #FFFF00
    // becomes #ffff00. Check1 governs the case of the tag and attribute names separately.
    QTest::newRow("hex in lowercase after a pick")
        << QStringList{"optNewLink", "Picture15", "Check2"} << R"(link="#ffff00")" << "optNewLink" << 255
        << QColor(255, 255, 0) << "txt2" << QColor(255, 255, 0);
}

void MainWindowTest::userActionsReachTheEditorAndAreMirrored()
{
    QFETCH(QStringList, clicks);
    QFETCH(QString, tagPart);
    QFETCH(QString, checkedOption);
    QFETCH(int, red);
    QFETCH(QColor, preview);
    QFETCH(QString, sample);
    QFETCH(QColor, sampleColour);

    // A failed check inside a helper returns only from the helper, so the test has to ask whether
    // it has already failed before going on with a window in an unknown state.
    clickEach(clicks);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(tag().contains(tagPart), qPrintable(tag()));
    // The tag has a fixed length whatever the colours and the letter case: 5 for the opening, 18
    // for bgcolor, 15 each for text and link, 16 each for vlink and alink, and 1 for the closing
    // bracket make 86. A lost or doubled attribute shows here even when tagPart matches.
    QCOMPARE(tag().size(), 86);
    QVERIFY(window_->findChild<QRadioButton*>(checkedOption)->isChecked());
    QCOMPARE(control<QScrollBar>("RedScroll")->value(), red);
    QCOMPARE(control<QLabel>("RedValue")->text(), QString::number(red));
    QCOMPARE(control<ColourBox>("Picture17")->colour(), preview);
    const auto* line = window_->findChild<QLabel*>(sample);
    // txt0 stands for the page, so its background is compared; the other lines are compared by
    // their text colour.
    QCOMPARE(line->palette().color(sample == "txt0" ? QPalette::Window : QPalette::WindowText), sampleColour);
}

// Page keys move by one just like arrow keys, so the page step must be 1, and PageDown lowers the
// value while PageUp raises it: 128, 129, 128, 129. The last value appears in the tag as 0x81.
void MainWindowTest::barsStepByOneAndStayInRange()
{
    auto* bar = control<QScrollBar>("RedScroll");
    bar->setFocus();
    QTest::keyClick(bar, Qt::Key_Right);
    QCOMPARE(bar->value(), 129);
    QTest::keyClick(bar, Qt::Key_PageDown);
    QCOMPARE(bar->value(), 128);
    QTest::keyClick(bar, Qt::Key_PageUp);
    QCOMPARE(bar->value(), 129);
    QCOMPARE(control<QLabel>("RedValue")->text(), QStringLiteral("129"));
    QVERIFY(tag().startsWith(R"(<body bgcolor="#810000")"));

    // At End the value is 255 and one more Right must neither pass it nor wrap to 0; Home followed
    // by Left checks the lower end. Green and blue are 0 throughout, so the page ends up black.
    QTest::keyClick(bar, Qt::Key_End);
    QTest::keyClick(bar, Qt::Key_Right);
    QCOMPARE(bar->value(), 255);
    QCOMPARE(control<QLabel>("RedValue")->text(), QStringLiteral("255"));
    QTest::keyClick(bar, Qt::Key_Home);
    QTest::keyClick(bar, Qt::Key_Left);
    QCOMPARE(bar->value(), 0);
    QCOMPARE(control<QLabel>("txt0")->palette().color(QPalette::Window), QColor(0, 0, 0));
}

// A press whose release went elsewhere, as when a colour's drag starts late
// and takes the queued clicks after it, must not leave the bar stepping on.
void MainWindowTest::aHeldTrackStepsOnlyWhileTheButtonIsDown()
{
    auto* bar = control<QScrollBar>("GreenScroll");
    QCOMPARE(bar->value(), 0);
    const QPoint track(bar->width() - 30, bar->height() / 2); // right of the thumb
    const QPoint inWindow = bar->mapTo(window_, track);
    // Held for real: the press goes through the application, which knows the button is down.
    QTest::mousePress(window_->windowHandle(), Qt::LeftButton, {}, inWindow);
    // The press itself gives one step; getting past 3 needs the repeat timer, which runs because
    // QTRY_VERIFY keeps processing events while it waits.
    QTRY_VERIFY(bar->value() > 3);
    QTest::mouseRelease(window_->windowHandle(), Qt::LeftButton, {}, inWindow);
    const int held = bar->value();
    // Longer than the 500 ms before a first repeat, so a timer that survived the release, or was
    // started again by it, would have moved the bar by now.
    QTest::qWait(800);
    QCOMPARE(bar->value(), held);

    // Only the bar saw this press; for the application no button is down.
    QMouseEvent press(QEvent::MouseButtonPress, track, bar->mapToGlobal(track), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // Sending the event straight to the widget bypasses the application's own record of buttons,
    // which is the difference from the first half. The immediate step must still happen, and no
    // repeat may follow; a bar that kept repeating would gain about fifteen steps in the 1200 ms
    // below.
    QApplication::sendEvent(bar, &press);
    QCOMPARE(bar->value(), held + 1);
    QTest::qWait(1200); // the first repeat comes after 500 ms, then one every 50 ms
    QCOMPARE(bar->value(), held + 1);
}

// Under a late drag Qt can miss a release altogether and go on counting the
// button as down; the bar then goes by what the window system says.
void MainWindowTest::aHeldTrackStopsWhenTheWindowSystemHasTheButtonUp()
{
    // setButtonsHeld() exists only on ChannelScrollBar, and control() was asked for the base type,
    // so the cast also checks that the window really uses the derived bar.
    auto* bar = qobject_cast<ChannelScrollBar*>(control<QScrollBar>("GreenScroll"));
    QVERIFY(bar);
    // Shared and captured by value because the bar keeps the callable until cleanup() closes the
    // window, after this function's locals are gone. Changing *held later changes what the bar is
    // told.
    const auto held = std::make_shared<Qt::MouseButtons>(Qt::LeftButton);
    bar->setButtonsHeld([held] { return *held; });
    const QPoint track(bar->width() - 30, bar->height() / 2); // right of the thumb
    const QPoint inWindow = bar->mapTo(window_, track);
    QTest::mousePress(window_->windowHandle(), Qt::LeftButton, {}, inWindow);
    QTRY_VERIFY(bar->value() > 3);

    *held = Qt::NoButton;
    const int stepped = bar->value();
    QTest::qWait(800);
    // One step is allowed for a repeat that falls around the moment the button goes up. Repeats
    // are already running at 50 ms here, so a bar that ignored the callable would add about
    // sixteen in 800 ms.
    QVERIFY2(bar->value() <= stepped + 1, qPrintable(QString::number(bar->value() - stepped) + " more steps"));
    // Shows that the callable stopped the bar, since Qt's own state still says the button is held.
    // The release that follows clears that state for the tests after this one.
    QVERIFY(QGuiApplication::mouseButtons() & Qt::LeftButton); // Qt still has it down
    QTest::mouseRelease(window_->windowHandle(), Qt::LeftButton, {}, inWindow);
}

// Under a burst of queued input, a menu's activation can arrive after the menu
// has closed, and the main window's return while the next menu is open, which
// Qt ignores. The main window must still take the keys.
void MainWindowTest::keysWorkAfterTheFocusCameBackWhileAMenuWasOpen()
{
    // The order of steps builds the situation and cannot be shortened: a menu closed before its
    // activation arrives, then a second menu open while the main window regains the focus. Each
    // QTRY_COMPARE waits until the window system has delivered the previous change before the next
    // one is made.
    auto* file = control<QMenu>("mnuFile");
    auto* edit = control<QMenu>("mnuEdit");
    file->popup(window_->mapToGlobal(QPoint(8, 0)));
    file->hide(); // before its activation is handled
    QTRY_COMPARE(QGuiApplication::focusWindow(), file->windowHandle());
    QCOMPARE(QApplication::activeWindow(), file); // closed, yet Qt's active window

    edit->popup(window_->mapToGlobal(QPoint(44, 0)));
    QTRY_COMPARE(QGuiApplication::focusWindow(), edit->windowHandle());
    window_->windowHandle()->requestActivate();
    QTRY_COMPARE(QGuiApplication::focusWindow(), window_->windowHandle());
    edit->hide();

    // Once the second menu is hidden, the active window must be the main window again, not the
    // menu closed earlier. Qt fires a window's shortcuts only while that window is active, so the
    // Ctrl+Shift+C below checks the same thing from the user's side.
    QTRY_COMPARE(QApplication::activeWindow(), window_);
    // A marker value, so that text left on the clipboard by an earlier copy cannot make the check
    // pass.
    QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
    QTest::keyClick(control<QScrollBar>("RedScroll"), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY2(QGuiApplication::clipboard()->text().startsWith(QStringLiteral("body {")),
             qPrintable(QGuiApplication::clipboard()->text()));
}

void MainWindowTest::ctrlCInTheTextBoxCopiesTheWholeTag()
{
    QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
    auto* box = control<QLineEdit>("txtHTMLCode");
    box->setFocus();
    // Four characters from index 1, after the opening bracket: "body". Plain line edit behaviour
    // would copy just those; here Ctrl+C must give the entire tag and leave the selection as it
    // was.
    box->setSelection(1, 4);
    QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), tag());
    QCOMPARE(box->selectedText(), QStringLiteral("body"));
}

void MainWindowTest::theTextBoxCannotBeEdited()
{
    auto* box = control<QLineEdit>("txtHTMLCode");
    const QString before = tag();
    box->setFocus();
    // Filled beforehand so that Ctrl+V has something to insert; with an empty clipboard an
    // editable box would pass the paste step too.
    QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
    QTest::keyClicks(box, "typed");
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(tag(), before);
}

// The walk starts at RedScroll and ends there, so 24 Tab presses close the cycle and prove that no
// further stop exists. The option buttons count as a single stop, the checked one, and the preview
// Picture17 is a stop like the swatches.
void MainWindowTest::tabVisitsTheControlsInLayoutOrder()
{
    QStringList expected{"GreenScroll", "BlueScroll", "txtHTMLCode", "optBGColor"};
    for (int n = 1; n <= 17; ++n)
        expected << QStringLiteral("Picture%1").arg(n);
    expected << "Check1" << "Check2" << "RedScroll";

    control<QScrollBar>("RedScroll")->setFocus();
    QStringList visited;
    for (qsizetype i = 0; i < expected.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(visited, expected);

    // The option group is entered at the button that is on.
    control<QRadioButton>("optVisited")->click();
    control<QLineEdit>("txtHTMLCode")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("optVisited"));
    // An arrow key inside the group moves the focus and checks the button, which also changes the
    // slot being edited. Green is the telling channel: the visited link #FFFF00 has 255 and the
    // active link #FF00FF has 0, so the 0 below shows that the bars were reloaded.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("optActive"));
    QVERIFY(control<QRadioButton>("optActive")->isChecked());
    QCOMPARE(window_->editor().editSlot(), Slot::ActiveLink);
    QCOMPARE(control<QScrollBar>("GreenScroll")->value(), 0);
}

// Texts are compared with their & markers, so a changed mnemonic fails as well as a changed word;
// "-" stands for a separator. altVChoosesASimulationAndTheLinesSayWhatItsReaderSees depends on the
// mnemonics of View and Deuteranopia.
void MainWindowTest::menusHaveTheirEntries()
{
    const auto* load = window_->findChild<QAction*>("mnuLoad");
    QVERIFY(load && !load->isEnabled());
    const auto* copy = window_->findChild<QAction*>("mnuCopy");
    QVERIFY(copy);
    QCOMPARE(copy->text(), QStringLiteral("&Copy HTML Code"));
    QCOMPARE(copy->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_C));
    QStringList titles;
    for (QAction* menu : window_->menuBar()->actions())
        titles << menu->text();
    QCOMPARE(titles, (QStringList{"&File", "&Edit", "&Page", "&View", "&Help"}));
    QCOMPARE(entries("mnuFile"), (QStringList{"&Load Background Pic", "-", "&Exit"}));
    QCOMPARE(entries("mnuEdit"), (QStringList{"&Copy HTML Code", "Copy C&SS", "P&aste Colors", "-", "&Undo", "Re&do",
                                              "-", "&Nearest Readable Color (AA)", "Nearest &Readable Color (AAA)",
                                              "-", "&Pick Color from Screen"}));
    QCOMPARE(entries("mnuPage"), (QStringList{"&Open Page…", "Show in &Browser", "Copy Page &Address", "-",
                                              "&Write Colors into Page"}));
    QCOMPARE(entries("mnuView"), (QStringList{"&Normal Vision", "&Protanopia", "&Deuteranopia", "&Tritanopia",
                                              "A&chromatopsia"}));
    for (QAction* entry : control<QMenu>("mnuView")->actions()) {
        QVERIFY(entry->isCheckable());
        // Only normal vision is checked at start, and the exclusive action group makes choosing
        // one entry clear the one before.
        QCOMPARE(entry->isChecked(), entry->objectName() == "mnuNormalVision");
        QVERIFY(entry->actionGroup() && entry->actionGroup()->isExclusive());
    }
    // The added menus leave the menu bar one line high over the same client area.
    QCOMPARE(window_->centralWidget()->geometry(), QRect(QPoint(0, window_->menuBar()->height()), QSize(417, 449)));
    QCOMPARE(window_->height(), 449 + window_->menuBar()->height());
    // 10000 pixels is ample width for a single line, so equal heights mean that the titles have
    // not wrapped at the window's real width.
    QCOMPARE(window_->menuBar()->height(), window_->menuBar()->heightForWidth(10000));
}

void MainWindowTest::everyFocusableControlHasAnAccessibleName()
{
    for (QWidget* widget : window_->findChildren<QWidget*>()) {
        // Unnamed widgets are passed over, as are those Tab cannot reach. Any named control added
        // to the tab order is therefore checked without being listed here.
        if (!(widget->focusPolicy() & Qt::TabFocus) || widget->objectName().isEmpty())
            continue;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(accessible);
        QVERIFY2(!accessible->text(QAccessible::Name).isEmpty(), qPrintable(widget->objectName()));
    }
    QAccessibleInterface* swatch = QAccessible::queryAccessibleInterface(control<QWidget>("Picture8"));
    QCOMPARE(swatch->text(QAccessible::Name), QStringLiteral("Basic color Light grey"));
}

void MainWindowTest::sampleLinesDescribeTheirContrast()
{
    const QString dash = QStringLiteral(" \u2014 ");
    auto tip = [this](const char* name) { return control<QLabel>(name)->toolTip(); };
    // Ratios follow the WCAG formula (lighter + 0.05) / (darker + 0.05) on relative luminance.
    // Teal has 0.170 and maroon 0.046, giving 0.220 / 0.096 = 2.29. AA asks for 4.5 and AAA for 7.
    QCOMPARE(tip("txt1"), "Contrast with the background 2.29:1" + dash + "fails AA and AAA");
    QCOMPARE(tip("txt2"), "Contrast with the background 8.73:1" + dash + "passes AA and AAA\n" +
                              "Contrast with the normal text 3.81:1" + dash + "links stand out by color");

    // A white page: every line is measured against it.
    for (const char* bar : {"RedScroll", "GreenScroll", "BlueScroll"})
        control<QScrollBar>(bar)->setValue(255);
    // The background was the slot being edited, so the three bars made the page white: 1.05 /
    // 0.220 = 4.77 for teal, between the two limits. The bright cyan link, readable on maroon,
    // drops to 1.25.
    QCOMPARE(tip("txt1"), "Contrast with the background 4.77:1" + dash + "passes AA, fails AAA");
    QVERIFY2(tip("txt2").startsWith("Contrast with the background 1.25:1" + dash + "fails AA and AAA"),
             qPrintable(tip("txt2")));
    QVERIFY2(tip("txt4").startsWith("Contrast with the background 3.14:1"), qPrintable(tip("txt4")));

    // Black text changes the text line and the links' distance from it.
    control<QRadioButton>("optTXTColor")->click();
    QTest::mouseClick(control<QWidget>("Picture1"), Qt::LeftButton);
    // Black on white is the largest ratio possible, 1.05 / 0.05 = 21. The link's second line
    // changes too although the link itself did not, because it is measured against the text: 0.837
    // / 0.05 = 16.75.
    QCOMPARE(tip("txt1"), "Contrast with the background 21.00:1" + dash + "passes AA and AAA");
    QVERIFY2(tip("txt2").endsWith("Contrast with the normal text 16.75:1" + dash + "links stand out by color"),
             qPrintable(tip("txt2")));
    QCOMPARE(control<QLabel>("txt1")->accessibleDescription(), tip("txt1"));
}

void MainWindowTest::controlsAndDecorationsSayWhatTheyAre()
{
    QAccessibleInterface* swatch = QAccessible::queryAccessibleInterface(control<QWidget>("Picture13"));
    QVERIFY(swatch);
    QCOMPARE(swatch->role(), QAccessible::Button);
    QCOMPARE(swatch->text(QAccessible::Name), QStringLiteral("Basic color Light red"));
    QVERIFY(swatch->state().focusable);
    QVERIFY(swatch->actionInterface());
    QCOMPARE(swatch->actionInterface()->actionNames().value(0), QAccessibleActionInterface::pressAction());

    QAccessibleInterface* preview = QAccessible::queryAccessibleInterface(control<QWidget>("Picture17"));
    QCOMPARE(preview->role(), QAccessible::Graphic);
    // The preview is the same kind of widget as a swatch but picks nothing, so it must not offer a
    // press to assistive technology.
    QVERIFY(!preview->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    QCOMPARE(QAccessible::queryAccessibleInterface(control<QWidget>("Frame6"))->role(), QAccessible::Separator);
    auto* about = &window_->aboutWindow();
    QCOMPARE(QAccessible::queryAccessibleInterface(about)->text(QAccessible::Name), QStringLiteral("About Tintwell"));
    const QList<QFrame*> frames = about->findChildren<QFrame*>();
    // QLabel derives from QFrame, so findChildren also returns the labels. Comparing the
    // meta-object singles out an object that is exactly a QFrame, the border.
    const auto border = std::find_if(frames.begin(), frames.end(),
                                     [](QFrame* f) { return f->metaObject() == &QFrame::staticMetaObject; });
    QVERIFY(border != frames.end());
    QCOMPARE(QAccessible::queryAccessibleInterface(*border)->role(), QAccessible::Client);
    // The caption labels its bar.
    const auto labels = QAccessible::queryAccessibleInterface(control<QWidget>("GreenScroll"))
                            ->relations(QAccessible::Label);
    QVERIFY(std::any_of(labels.begin(), labels.end(),
                        [this](const auto& label) { return label.first->object() == control<QObject>("Label2"); }));
}

// What an assistive technology does to a control is that control's user
// action, the same as a click: rows of (object name, action) pairs.
void MainWindowTest::accessibleActionsAreTheUsersActions_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<int>("green");

    const QString press = QAccessibleActionInterface::pressAction();
    const QString toggle = QAccessibleActionInterface::toggleAction();
    QTest::newRow("swatch 8 pressed picks 195")
        << QStringList{"Picture8", press}
        << R"(<body bgcolor="#C3C3C3" text="#008080" link="#00FFFF" vlink="#FFFF00" alink="#FF00FF">)" << 195;
    QTest::newRow("text colour toggled, then a swatch")
        << QStringList{"optTXTColor", toggle, "Picture16", press}
        << R"(<body bgcolor="#800000" text="#FFFFFF" link="#00FFFF" vlink="#FFFF00" alink="#FF00FF">)" << 255;
    // Selecting a slot must leave the tag alone; only the bars change, here to the green of
    // #00FFFF, 255.
    QTest::newRow("link colour toggled loads it on the bars")
        << QStringList{"optNewLink", toggle}
        << R"(<body bgcolor="#800000" text="#008080" link="#00FFFF" vlink="#FFFF00" alink="#FF00FF">)" << 255;
    QTest::newRow("HTML code in uppercase toggled")
        << QStringList{"Check1", toggle}
        << R"(<BODY BGCOLOR="#800000" TEXT="#008080" LINK="#00FFFF" VLINK="#FFFF00" ALINK="#FF00FF">)" << 0;
    // Two toggles have to cancel out. An action that set the box instead of flipping it would
    // leave the digits in lowercase.
    QTest::newRow("hex numbers toggled twice")
        << QStringList{"Check2", toggle, "Check2", toggle}
        << R"(<body bgcolor="#800000" text="#008080" link="#00FFFF" vlink="#FFFF00" alink="#FF00FF">)" << 0;
}

void MainWindowTest::accessibleActionsAreTheUsersActions()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, tag);
    QFETCH(int, green);

    // Walks the pairs in steps of two. The action has to be among those offered before it is
    // invoked, so a control lacking it fails under its own name rather than as a wrong tag at the
    // end.
    for (qsizetype i = 0; i + 1 < steps.size(); i += 2) {
        QAccessibleInterface* target =
            QAccessible::queryAccessibleInterface(control<QWidget>(qPrintable(steps[i])));
        QVERIFY2(target->actionInterface()->actionNames().contains(steps[i + 1]), qPrintable(steps[i]));
        target->actionInterface()->doAction(steps[i + 1]);
    }
    // The fetched column `tag` hides the fixture's function of that name, hence this->.
    QCOMPARE(this->tag(), tag);
    QCOMPARE(control<QScrollBar>("GreenScroll")->value(), green);
    QCOMPARE(control<QLabel>("GreenValue")->text(), QString::number(green));
}

void MainWindowTest::viewMenuShowsTheSampleWindowAsEachReaderSeesIt_data()
{
    // QColor built from a plain number ignores the alpha byte and is opaque, so 0x800000 is solid
    // maroon. In the achromatopsia row the channels are equal: 0x3C is the grey with about
    // maroon's luminance, 0.045.
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QColor>("page"); // maroon as that reader sees it
    QTest::addColumn<QColor>("link"); // cyan
    // Simulated colours from the table worked out independently of the code.
    QTest::newRow("normal") << "mnuNormalVision" << "Sample Window" << QColor(0x800000) << QColor(0x00FFFF);
    QTest::newRow("protanopia") << "mnuProtanopia" << "Sample Window (Protanopia)" << QColor(0x332C00)
                                << QColor(0xEDF2FF);
    QTest::newRow("deuteranopia") << "mnuDeuteranopia" << "Sample Window (Deuteranopia)" << QColor(0x504600)
                                  << QColor(0xD0DDFF);
    QTest::newRow("tritanopia") << "mnuTritanopia" << "Sample Window (Tritanopia)" << QColor(0x8E0003)
                                << QColor(0x00FFFE);
    QTest::newRow("achromatopsia") << "mnuAchromatopsia" << "Sample Window (Achromatopsia)" << QColor(0x3C3C3C)
                                   << QColor(0xE5E5E5);
}

void MainWindowTest::viewMenuShowsTheSampleWindowAsEachReaderSeesIt()
{
    QFETCH(QString, entry);
    QFETCH(QString, caption);
    QFETCH(QColor, page);
    QFETCH(QColor, link);

    const QString startTag = tag();
    // From another simulation, so that every row is a real switch.
    window_->findChild<QAction*>(entry == "mnuTritanopia" ? "mnuProtanopia" : "mnuTritanopia")->trigger();
    auto* action = window_->findChild<QAction*>(entry);
    action->trigger();
    QVERIFY(action->isChecked());
    QCOMPARE(control<QGroupBox>("Frame5")->title(), caption);
    // The four lines are drawn over the page, so they must take its simulated background too, or
    // they would stand out as boxes.
    for (const char* line : {"txt0", "txt1", "txt2", "txt3", "txt4"})
        QCOMPARE(back(line), page);
    QCOMPARE(fore("txt2"), link);

    // Everything else keeps the real colours, and a click still chooses a line.
    QCOMPARE(tag(), startTag);
    // The simulation is for display in Frame5 only. Both the preview and the maroon swatch
    // Picture5 stay at 128, 0, 0, and the click on txt2 below must load the real cyan onto the
    // bars, not the simulated link colour.
    QCOMPARE(control<ColourBox>("Picture17")->colour(), QColor(128, 0, 0));
    QCOMPARE(control<ColourBox>("Picture5")->colour(), QColor(128, 0, 0));
    QCOMPARE(control<QGroupBox>("Frame1")->title(), QStringLiteral("Choose Color"));
    QTest::mouseClick(control<QWidget>("txt2"), Qt::LeftButton, {}, QPoint(4, 8));
    QVERIFY(control<QRadioButton>("optNewLink")->isChecked());
    QCOMPARE(control<QScrollBar>("GreenScroll")->value(), 255);
    QCOMPARE(control<ColourBox>("Picture17")->colour(), QColor(0, 255, 255));
    control<QScrollBar>("RedScroll")->setValue(255); // a bar step repaints the link as seen: white for all
    QCOMPARE(fore("txt2"), QColor(255, 255, 255));
    QCOMPARE(back("txt2"), page);
    QVERIFY(tag().contains(R"(link="#FFFFFF")"));
    QCOMPARE(tag().size(), 86);
}

void MainWindowTest::altVChoosesASimulationAndTheLinesSayWhatItsReaderSees()
{
    const QString dash = QStringLiteral(" \u2014 ");
    // Goes through the keyboard on purpose: Alt+V opens the menu by its mnemonic and D chooses
    // Deuteranopia. The waits are needed before the key is sent to the menu and before its effect
    // is read.
    QTest::keyClick(window_, Qt::Key_V, Qt::AltModifier);
    auto* view = control<QMenu>("mnuView");
    QTRY_VERIFY(view->isVisible());
    QTest::keyClick(view, Qt::Key_D);
    QTRY_VERIFY(!view->isVisible());
    QCOMPARE(control<QGroupBox>("Frame5")->title(), QStringLiteral("Sample Window (Deuteranopia)"));

    // Teal on maroon reads 676E81 on 504600; cyan D0DDFF; the ratios from the
    // same independent table.
    auto tip = [this](const char* name) { return control<QLabel>(name)->toolTip(); };
    QCOMPARE(tip("txt1"), "Contrast with the background 2.29:1" + dash + "fails AA and AAA\n" +
                              "As seen with deuteranopia: 1.86:1" + dash + "fails AA and AAA");
    // The verdict can change with the reader: 8.73 passes AAA, but the simulated pair gives 6.98,
    // just short of 7. The real ratios stay first, and the simulated ones are added below them.
    QCOMPARE(tip("txt2"), "Contrast with the background 8.73:1" + dash + "passes AA and AAA\n" +
                              "Contrast with the normal text 3.81:1" + dash + "links stand out by color\n" +
                              "As seen with deuteranopia: 6.98:1" + dash + "passes AA, fails AAA\n" +
                              "As seen with deuteranopia, against the normal text: 3.75:1" + dash +
                              "links stand out by color");
    QVERIFY2(tip("txt4").endsWith("As seen with deuteranopia, against the normal text: 1.86:1" + dash +
                                  "too close to the normal text to stand out by color alone"),
             qPrintable(tip("txt4")));
    QCOMPARE(control<QLabel>("txt2")->accessibleDescription(), tip("txt2"));

    // Going back to normal vision must remove the added lines from the tip and restore both the
    // caption and the real maroon.
    window_->findChild<QAction*>("mnuNormalVision")->trigger();
    QCOMPARE(tip("txt1"), "Contrast with the background 2.29:1" + dash + "fails AA and AAA");
    QCOMPARE(control<QGroupBox>("Frame5")->title(), QStringLiteral("Sample Window"));
    QCOMPARE(back("txt0"), QColor(128, 0, 0));
}

void MainWindowTest::thePickEntryFollowsTheChosenPickService_data()
{
    QTest::addColumn<QByteArray>("forced");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("x11 capture can always read the screen") << QByteArray("x11") << true;
    QTest::newRow("portal without a bus is unavailable") << QByteArray("portal") << false;
}

void MainWindowTest::thePickEntryFollowsTheChosenPickService()
{
    QFETCH(QByteArray, forced);
    QFETCH(bool, enabled);
    // Both variables have to be in place before the menu is opened below, as the entry is expected
    // to follow the service chosen by then.
    qputenv("TINTWELL_COLOUR_PICK", forced);
    // A bus address where nothing listens, whatever desktop the test runs in.
    const QTemporaryDir nowhere;
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + QFile::encodeName(nowhere.filePath(QStringLiteral("no-bus"))));
    auto* edit = control<QMenu>("mnuEdit");
    auto* pick = window_->findChild<QAction*>("mnuPickColor");
    edit->popup(window_->mapToGlobal(QPoint(40, 20)));
    QTRY_VERIFY(edit->isVisible());
    edit->hide();
    // Dropped before the checks, because a failing check returns at once and would leave the
    // forced service to the tests that follow.
    qunsetenv("TINTWELL_COLOUR_PICK");
    if (enabled) {
        // The entry is expected to stay enabled, so there is no change to wait for; the short
        // pause gives a late answer time to disable it wrongly. The other branch expects a change
        // and can poll for it.
        QTest::qWait(50);
        QVERIFY(pick->isEnabled());
    } else {
        QTRY_VERIFY(!pick->isEnabled());
        QVERIFY(pick->statusTip().startsWith(QStringLiteral("Disabled: ")));
        QCOMPARE(pick->toolTip(), pick->statusTip());
    }
}

void MainWindowTest::nearestReadableFromTheEditMenu()
{
    auto* edit = control<QMenu>("mnuEdit");
    auto* aa = window_->findChild<QAction*>("mnuReadableAA");
    auto* aaa = window_->findChild<QAction*>("mnuReadableAAA");
    auto openEdit = [&] {
        edit->popup(window_->mapToGlobal(QPoint(40, 20)));
        QTRY_VERIFY(edit->isVisible());
    };
    // The start-up background: teal text and the light links pull opposite ways.
    openEdit();
    // Teal reaches only 0.220 / 0.05 = 4.40 even on black, so it needs a page of luminance 0.94 or
    // more, and there cyan gets no more than about 1.18. No single background serves both, so both
    // entries are off and the tip gives the reason.
    QVERIFY(!aa->isEnabled());
    QVERIFY(!aaa->isEnabled());
    QCOMPARE(aa->statusTip(), QStringLiteral("No background of this hue lets all four lines reach 4.5:1 at once"));
    QCOMPARE(aa->toolTip(), aa->statusTip());
    edit->hide();

    control<QRadioButton>("optTXTColor")->click();
    openEdit();
    QVERIFY(aa->isEnabled());
    // With the text selected, the entry changes the text and not the page. #52B5B5 has luminance
    // 0.382, and 0.432 / 0.096 = 4.50, just enough for AA.
    QCOMPARE(aa->statusTip(), QStringLiteral("Sets the text to #52B5B5: 4.50:1 against the background (now 2.29:1)"));
    // Clicks the entry's place in the open menu rather than triggering the action, so that the
    // menu closes as it does for a user.
    QTest::mouseClick(edit, Qt::LeftButton, {}, edit->actionGeometry(aa).center());
    QTRY_VERIFY(!edit->isVisible());

    QCOMPARE(control<QScrollBar>("RedScroll")->value(), 0x52);
    QCOMPARE(control<QScrollBar>("GreenScroll")->value(), 0xB5);
    QCOMPARE(control<QLabel>("BlueValue")->text(), QStringLiteral("181"));
    QCOMPARE(control<ColourBox>("Picture17")->colour(), QColor(0x52B5B5));
    QCOMPARE(fore("txt1"), QColor(0x52B5B5));
    QVERIFY2(tag().contains(R"(text="#52B5B5")"), qPrintable(tag()));
    QVERIFY(control<QLabel>("txt1")->toolTip().startsWith("Contrast with the background 4.50:1"));

    // The same entry is now off because its goal is met, with a different reason in the tip. AAA
    // stays available, as 4.50 is still below 7.
    openEdit();
    QVERIFY(!aa->isEnabled());
    QCOMPARE(aa->statusTip(), QStringLiteral("The text already reaches 4.5:1 against the background (4.50:1)"));
    QVERIFY(aaa->isEnabled());
    edit->hide();
}

void MainWindowTest::nearestReadableFromALinesContextMenu()
{
    window_->findChild<QAction*>("mnuDeuteranopia")->trigger(); // works on the real colours all the same
    auto* line = control<QLabel>("txt4");
    // A widget's context menu event carries the position twice, relative to the line and on the
    // screen; both name the same point here.
    QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(20, 8), line->mapToGlobal(QPoint(20, 8)));
    QCoreApplication::sendEvent(line, &request);
    auto* menu = control<QMenu>("mnuSampleLine");
    QTRY_VERIFY(menu->isVisible());
    auto* aa = window_->findChild<QAction*>("mnuLineReadableAA");
    QCOMPARE(entriesOf(menu), (QStringList{"&Nearest Readable Color (AA)", "Nearest &Readable Color (AAA)", "-",
                                           "P&aste Colors"}));
    QCOMPARE(menu->actions().first(), aa);
    QVERIFY(aa->isEnabled());
    // Both figures come from the real colours although Deuteranopia is on: magenta on maroon is
    // 0.335 / 0.096 = 3.49, and #FF68FC brings it to 4.50.
    QCOMPARE(aa->statusTip(),
             QStringLiteral("Sets the active link color to #FF68FC: 4.50:1 against the background (now 3.49:1)"));
    QVERIFY2(control<QRadioButton>("optBGColor")->isChecked(), "opening the menu chooses nothing");
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(aa).center());
    QTRY_VERIFY(!menu->isVisible());

    // Choosing the entry, unlike opening the menu, selects the line's slot, so the bars, the
    // option button and the preview all move to the active link.
    QVERIFY(control<QRadioButton>("optActive")->isChecked());
    QCOMPARE(window_->editor().editSlot(), Slot::ActiveLink);
    QCOMPARE(control<QScrollBar>("GreenScroll")->value(), 0x68);
    QVERIFY2(tag().endsWith(R"(bgcolor="#800000" text="#008080" link="#00FFFF" vlink="#FFFF00" alink="#FF68FC">)"),
             qPrintable(tag()));
    QCOMPARE(control<ColourBox>("Picture17")->colour(), QColor(0xFF68FC)); // real, not simulated
}

void MainWindowTest::aboutIsCentredModalAndIgnoresEsc()
{
    // The window is created on the first call of aboutWindow(), so this lookup has to come before
    // that call; afterwards the same object is found by name.
    QVERIFY2(!window_->findChild<AboutWindow*>("frmAbout"), "made before it was asked for");
    auto* about = &window_->aboutWindow();
    QCOMPARE(about, window_->findChild<AboutWindow*>("frmAbout"));
    QVERIFY(!about->isVisible());
    bool shownModally = false;
    bool survivedEsc = false;
    QPoint position;
    // Queued before the trigger because the modal window holds up trigger() until it is closed;
    // the callback runs inside that wait and ends it by clicking cmdOK. Results are only stored
    // here and checked afterwards, since a failing check in the callback would return before the
    // click and leave the window open.
    QTimer::singleShot(0, about, [&] {
        shownModally = about->isVisible() && QApplication::activeModalWidget() == about;
        position = about->frameGeometry().topLeft();
        QTest::keyClick(about, Qt::Key_Escape);
        survivedEsc = about->isVisible();
        QTest::mouseClick(about->findChild<QWidget*>("cmdOK"), Qt::LeftButton);
    });
    window_->findChild<QAction*>("mnuAbout")->trigger();
    QVERIFY(shownModally);
    QVERIFY(survivedEsc);
    QVERIFY(!about->isVisible());
    // Centred on the offscreen platform's 800x800 screen, the half pixel dropped.
    QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), QSize(800, 800));
    QCOMPARE(about->frameGeometry().size(), QSize(269, 275));
    // (800 - 269) / 2 = 265.5 and (800 - 275) / 2 = 262.5, both rounded down.
    QCOMPARE(position, QPoint(265, 262));
    QCOMPARE(about->findChild<QLabel*>("Label1")->text(), QStringLiteral("Tintwell v1.4"));
    QCOMPARE(about->findChild<QLabel*>("Image1")->pixmap().size(), QSize(200, 100));
}

void MainWindowTest::aboutPositionFollowsTheFormula_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QSize>("outer");
    QTest::addColumn<QPoint>("position");
    QTest::newRow("640x480") << QSize(640, 480) << QSize(269, 275) << QPoint(185, 102);
    QTest::newRow("1024x768 half pixel dropped") << QSize(1024, 768) << QSize(269, 275) << QPoint(377, 246);
    QTest::newRow("even sizes") << QSize(1920, 1080) << QSize(270, 276) << QPoint(825, 402);
    // Halves are rounded down, not towards zero: (200 - 269) / 2 = -34.5 gives -35 and (100 - 275)
    // / 2 = -87.5 gives -88. Plain integer division would give -34 and -87. The negative position
    // is kept and not clamped to the screen.
    QTest::newRow("window larger than screen") << QSize(200, 100) << QSize(269, 275) << QPoint(-35, -88);
}

void MainWindowTest::aboutPositionFollowsTheFormula()
{
    QFETCH(QSize, screen);
    QFETCH(QSize, outer);
    QFETCH(QPoint, position);
    // Calls the static function with sizes of its own, so screens other than the test platform's
    // can be covered without showing the window.
    QCOMPARE(AboutWindow::centredPosition(screen, outer), position);
}

// Written out instead of using QTEST_MAIN so that configureApplication() runs once the application
// object exists and before init() opens the first window. The result of qExec, the number of
// failures, becomes the exit status.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    configureApplication();
    MainWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "main_window_test.moc"
