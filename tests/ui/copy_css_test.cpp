// Copy CSS and the entries of colour picking, in the real main window under
// Qt's offscreen platform.

#include "shown_main_window.h"
#include "ui/windows/main_window.h"
#include "ui/platform/portal_colour_picker.h"
#include "ui/platform/screen_picker.h"
#include "ui/startup.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScrollBar>
#include <QWindow>
#include <QtTest>

using namespace tintwell;

namespace {

// The last rule ends in a newline like the others. Its hex digits are upper case because the
// window starts with Check2 on.
const QString startUpCss = QStringLiteral("body { background-color: #800000; color: #008080; }\n"
                                          "a:link { color: #00FFFF; }\n"
                                          "a:visited { color: #FFFF00; }\n"
                                          "a:active { color: #FF00FF; }\n");

} // namespace

// Qt Test runs init and cleanup around each test function and around each data row, so clicks from
// one row do not carry over to the next through the window.
class CopyCssTest : public QObject, protected ShownMainWindow {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void editMenuHasTheNewEntriesAfterCopyHtmlCode();
    void copiesTheStartUpColoursAsFourLines();
    void followsTheTagsColoursAndHexCase_data();
    void followsTheTagsColoursAndHexCase();
    void ctrlShiftCInTheTextBoxCopiesTheCss();
    void replacesEveryFormatTheClipboardHeld();
    void textBoxMenuKeepsItsEntriesAndAddsCopyCss();
    void previewMenuOffersThePick();
    void nothingOfPickingExistsBeforeItsFirstUse();
    void withNoScreenToReadThePickEndsAndChangesNothing();

};

void CopyCssTest::init()
{
    openWindow();
    // The clipboard belongs to the application, not the window. Without this known text, a copy
    // that did nothing could still pass on what the previous test left there.
    QGuiApplication::clipboard()->setText(QStringLiteral("before the copy"));
}

void CopyCssTest::cleanup() { closeWindow(); }

void CopyCssTest::editMenuHasTheNewEntriesAfterCopyHtmlCode()
{
    QCOMPARE(entries("mnuEdit"),
             (QStringList{"&Copy HTML Code", "Copy C&SS", "P&aste Colors", "-", "&Undo", "Re&do", "-",
                          "&Nearest Readable Color (AA)", "Nearest &Readable Color (AAA)", "-",
                          "&Pick Color from Screen"}));
    QCOMPARE(control<QAction>("mnuCopyCss")->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    QCOMPARE(control<QAction>("mnuPickColor")->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
    QCOMPARE(control<QAction>("mnuCopy")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_C));
}

void CopyCssTest::copiesTheStartUpColoursAsFourLines()
{
    control<QAction>("mnuCopyCss")->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), startUpCss);
    // Four newlines for four rules, which also pins down that the last line is terminated.
    QCOMPARE(QGuiApplication::clipboard()->text().count(QLatin1Char('\n')), 4);
}

void CopyCssTest::followsTheTagsColoursAndHexCase_data()
{
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QString>("tagPart");
    QTest::addColumn<QString>("css");

    QTest::newRow("background light red")
        << QStringList{"Picture13"} << R"(bgcolor="#FF0000")"
        << "body { background-color: #FF0000; color: #008080; }\na:link { color: #00FFFF; }\n"
           "a:visited { color: #FFFF00; }\na:active { color: #FF00FF; }\n";
    // Order matters here: optVisited directs the swatch to the visited colour, and Check2 then
    // turns hex digits to lower case in all four colours, so the untouched #00FFFF is expected as
    // #00ffff too.
    QTest::newRow("visited light grey, hex lower")
        << QStringList{"optVisited", "Picture8", "Check2"} << R"(vlink="#c3c3c3")"
        << "body { background-color: #800000; color: #008080; }\na:link { color: #00ffff; }\n"
           "a:visited { color: #c3c3c3; }\na:active { color: #ff00ff; }\n";
    // The expected CSS is the unchanged start-up text, since Check1 affects the words of the tag
    // alone.
    QTest::newRow("tag words upper, CSS words still lower")
        << QStringList{"Check1"} << R"(<BODY BGCOLOR="#800000")" << startUpCss;
}

void CopyCssTest::followsTheTagsColoursAndHexCase()
{
    QFETCH(QStringList, clicks);
    QFETCH(QString, tagPart);
    QFETCH(QString, css);
    clickEach(clicks);
    // A check that fails inside clickEach returns from that helper only, so the test has to stop
    // itself here.
    if (QTest::currentTestFailed())
        return;
    // Shows that the clicks reached the tag first, so that a wrong CSS text below points to the
    // copy and not to the clicks.
    QVERIFY2(tag().contains(tagPart), qPrintable(tag()));
    control<QAction>("mnuCopyCss")->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), css);
}

void CopyCssTest::ctrlShiftCInTheTextBoxCopiesTheCss()
{
    auto* box = control<QLineEdit>("txtHTMLCode");
    box->setFocus();
    // Four characters from index 1 of "<body ..." select "body". The shortcut must copy the CSS
    // rather than this selection, and must leave the selection as it was.
    box->setSelection(1, 4);
    QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), startUpCss);
    QCOMPARE(box->selectedText(), QStringLiteral("body"));

    // The same shortcut from another control. One step right takes green from 0 to 1, so #800000
    // becomes #800100 and the text differs from the first copy.
    auto* bar = control<QScrollBar>("GreenScroll");
    bar->setFocus();
    QTest::keyClick(bar, Qt::Key_Right);
    QTest::keyClick(bar, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(QGuiApplication::clipboard()->text().startsWith("body { background-color: #800100;"));
}

void CopyCssTest::replacesEveryFormatTheClipboardHeld()
{
    auto* held = new QMimeData; // the clipboard takes it over
    held->setImageData(QImage(4, 4, QImage::Format_RGB32));
    held->setHtml(QStringLiteral("<b>rich</b>"));
    QGuiApplication::clipboard()->setMimeData(held);
    control<QAction>("mnuCopyCss")->trigger();
    const QMimeData* now = QGuiApplication::clipboard()->mimeData();
    // Comparing the whole list of formats catches an image or HTML left beside the new text, which
    // a check of the text alone would miss.
    QCOMPARE(now->formats(), QStringList{"text/plain"});
    QCOMPARE(now->text(), startUpCss);
}

void CopyCssTest::textBoxMenuKeepsItsEntriesAndAddsCopyCss()
{
    auto* box = control<QLineEdit>("txtHTMLCode");
    // The expected entries come from a standard menu of the same box, read as strings before that
    // menu is destroyed, so the test does not depend on Qt's exact wording.
    QStringList standard;
    {
        std::unique_ptr<QMenu> plain(box->createStandardContextMenu());
        standard = entriesOf(plain.get());
    }
    emit box->customContextMenuRequested(QPoint(10, 5));
    QMenu* menu = nullptr;
    // The assignment sits inside the condition because QTRY_VERIFY evaluates it again while events
    // run, until the menu exists and is visible.
    QTRY_VERIFY((menu = box->findChild<QMenu*>("txtHTMLCodeMenu")) && menu->isVisible());
    QCOMPARE(entriesOf(menu), standard + QStringList({"-", "Copy C&SS", "P&aste Colors"}));
    QVERIFY(!standard.filter(QStringLiteral("&Copy")).isEmpty() && !standard.filter(QStringLiteral("Select All")).isEmpty());

    // Second from the end, as Paste Colors comes last. The action is triggered right after hide(),
    // before events run again, because the menu that holds it goes away after closing.
    QAction* copyCss = menu->actions().at(menu->actions().size() - 2);
    menu->hide();
    copyCss->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), startUpCss);
    QTRY_VERIFY(!box->findChild<QMenu*>("txtHTMLCodeMenu")); // not kept after closing
}

void CopyCssTest::previewMenuOffersThePick()
{
    auto* preview = control<QWidget>("Picture17");
    emit preview->customContextMenuRequested(QPoint(10, 10));
    QMenu* menu = nullptr;
    QTRY_VERIFY((menu = window_->findChild<QMenu*>("Picture17Menu")) && menu->isVisible());
    QCOMPARE(entriesOf(menu), QStringList{"&Pick Color from Screen"});
    // The same action object as in the Edit menu, not a copy, so its enabled state and shortcut
    // are shared by both places.
    QCOMPARE(menu->actions().first(), control<QAction>("mnuPickColor"));
    menu->hide();
}

void CopyCssTest::nothingOfPickingExistsBeforeItsFirstUse()
{
    QVERIFY(window_->findChildren<ScreenPicker*>().isEmpty());
    QVERIFY(window_->findChildren<PortalColourPicker*>().isEmpty());
    QVERIFY(!window_->findChild<QMenu*>("Picture17Menu"));
}

// Offscreen there is no X server whose screen could be read: the pick ends
// at once, as a cancel, and leaves no window behind.
void CopyCssTest::withNoScreenToReadThePickEndsAndChangesNothing()
{
    const QString before = tag();
    control<QAction>("mnuPickColor")->trigger();
    auto* picker = window_->findChild<ScreenPicker*>();
    QVERIFY(picker);
    // No events are processed between the trigger and this check, so the pick must have ended
    // within the trigger itself. The picker object remains, but inactive.
    QVERIFY(!picker->active());
    for (const QWindow* window : QGuiApplication::topLevelWindows())
        QVERIFY2(window->objectName() != "ScreenPicker", "a picker window is left");
    QCOMPARE(tag(), before);
    // 128 is the 0x80 of the start-up background #800000.
    QCOMPARE(control<QScrollBar>("RedScroll")->value(), 128);
    control<QAction>("mnuPickColor")->trigger(); // and again, for a picker that would be stuck half-started
    QVERIFY(!picker->active());
}

// The QApplication has to exist before any widget is made. The exit status is Qt Test's count of
// failures, 0 when all pass, and the moc file included below supplies the meta-object for a
// Q_OBJECT class declared in a source file.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    configureApplication();
    CopyCssTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "copy_css_test.moc"
