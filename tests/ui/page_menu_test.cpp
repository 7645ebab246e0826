// The Page menu in the real window (offscreen): a page opened through Qt's
// own file dialog, and the colours written into it with the window's key.
#include "shown_main_window.h"
#include "ui/widgets/reading_note.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QPushButton>
#include <QFileDialog>
#include <QFileInfo>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

using namespace tintwell;

class PageMenuTest : public QObject, protected ShownMainWindow {
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(site_.isValid());
        // The site folder is never the home folder itself.
        QVERIFY(QDir(site_.path()).mkpath(QStringLiteral("site/css")));
        openWindow();
    }
    void cleanup() { closeWindow(); }

    void writeIsGreyedAndSaysWhyUntilAPageIsOpened();
    void aPageOpenedThroughTheDialogIsWrittenWithTheKey();
    void writeTakesTheColoursUndoLeftAndIsNoStep();
    void aFileChangedBehindOurBackIsNotWrittenOver();

private:
    QString path(const QString& name) const { return site_.path() + QStringLiteral("/site/") + name; }
    void put(const QString& name, const QByteArray& bytes) const
    {
        QFile file(path(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
    }
    QByteArray bytesOf(const QString& name) const
    {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
    }
    QAction* action(const char* name) const { return window_->findChild<QAction*>(QString::fromLatin1(name)); }
    QString note() const
    {
        auto* shown = window_->findChild<ReadingNote*>();
        return shown && shown->isVisible() ? shown->text() : QString();
    }

    // Ctrl+O, then the file's name in the dialog and its Open button, as a user does.
    void openThroughTheDialog(const QString& name)
    {
        QTest::keyClick(window_, Qt::Key_O, Qt::ControlModifier);
        QFileDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = window_->findChild<QFileDialog*>(QStringLiteral("dlgOpenPage"))) && dialog->isVisible());
        QCOMPARE(dialog->nameFilters(), (QStringList{"Web pages (*.html *.htm *.css)", "All files (*)"}));
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(edit);
        // The whole name at once, as pasted: typed a character at a time, each
        // '/' would send the dialog into a folder that it lists only later.
        edit->setFocus();
        edit->setText(path(name));
        auto* open = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open);
        QVERIFY(open);
        QTRY_VERIFY(open->isEnabled());
        QTest::mouseClick(open, Qt::LeftButton);
        QTRY_VERIFY(!window_->findChild<QFileDialog*>(QStringLiteral("dlgOpenPage")));
        QTRY_VERIFY(QApplication::activeWindow() == window_);
    }
    // Ctrl+S with the focus in the tag box, where a line edit would take keys for itself.
    void writeWithTheKey()
    {
        auto* code = control<QLineEdit>("txtHTMLCode");
        code->setFocus();
        QTest::keyClick(code, Qt::Key_S, Qt::ControlModifier);
    }
    // The edited colour (the background at start-up) with its red set to `red`.
    void setRed(int red) { control<QScrollBar>("RedScroll")->setValue(red); }

    QTemporaryDir site_;
};

void PageMenuTest::writeIsGreyedAndSaysWhyUntilAPageIsOpened()
{
    QAction* write = action("mnuWritePage");
    QVERIFY(!write->isEnabled());
    QCOMPARE(write->toolTip(), QStringLiteral("Open a page first: Page > Open Page…"));
    QCOMPARE(write->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
    QCOMPARE(action("mnuOpenPage")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
    const QString before = tag();
    writeWithTheKey();
    QCOMPARE(tag(), before);
    QCOMPARE(note(), QString());
}

void PageMenuTest::aPageOpenedThroughTheDialogIsWrittenWithTheKey()
{
    const QByteArray page = "<html>\r\n<head><link rel=stylesheet href=\"css/site.css\"></head>\r\n"
                            "<BODY BGCOLOR=\"#ffffff\" text='#111111'>\r\n<p>Hi</p>\r\n</BODY></html>\r\n";
    // Every colour decided by the page, so that only the edited value changes.
    const QByteArray sheet = "/* links */\na:link { color: #0000ee }\na:visited { color: #551a8b }\n";
    put("index.html", page);
    put("css/site.css", sheet);
    openThroughTheDialog("index.html");
    QVERIFY2(tag().startsWith(R"(<body bgcolor="#FFFFFF" text="#111111")"), qPrintable(tag()));
    QVERIFY(action("mnuWritePage")->isEnabled());
    const QDateTime sheetTime = QFileInfo(path("css/site.css")).lastModified();

    setRed(0x80);
    writeWithTheKey();
    QByteArray expected = page;
    expected.replace("#ffffff", "#80FFFF");
    QCOMPARE(bytesOf("index.html"), expected);
    QCOMPARE(bytesOf("css/site.css"), sheet);
    QCOMPARE(QFileInfo(path("css/site.css")).lastModified(), sheetTime);
    QVERIFY2(note().contains("index.html"), qPrintable(note()));
}

// A BODY tag that decides all five colours.
static const QByteArray bodyTag = R"(<body bgcolor="#ffffff" text=#000000 link=#0000ee vlink=#551a8b alink=#ee0000>)";

static QByteArray withBackground(QByteArray page, const char* background)
{
    return page.replace("#ffffff", background);
}

void PageMenuTest::writeTakesTheColoursUndoLeftAndIsNoStep()
{
    put("index.html", bodyTag);
    openThroughTheDialog("index.html");
    setRed(0x10);
    control<QScrollBar>("RedScroll")->clearFocus(); // the bar's run of steps ends
    writeWithTheKey();
    QCOMPARE(bytesOf("index.html"), withBackground(bodyTag, "#10FFFF"));
    // Write changed no colour, so Undo takes back the bar, and Write again writes that.
    QVERIFY(action("mnuUndo")->isEnabled());
    action("mnuUndo")->trigger();
    QVERIFY2(tag().startsWith(R"(<body bgcolor="#FFFFFF")"), qPrintable(tag()));
    writeWithTheKey();
    QCOMPARE(bytesOf("index.html"), withBackground(bodyTag, "#FFFFFF"));
}

void PageMenuTest::aFileChangedBehindOurBackIsNotWrittenOver()
{
    put("index.html", bodyTag);
    openThroughTheDialog("index.html");
    const QByteArray theirs = bodyTag + "<p>their own edit</p>";
    put("index.html", theirs);
    setRed(0x20);
    writeWithTheKey();
    QCOMPARE(bytesOf("index.html"), theirs);
    QVERIFY2(note().startsWith("Nothing was written") && note().contains("index.html") &&
                 note().contains("changed since it was read"),
             qPrintable(note()));
    // Opening it again reads it anew, and Write then takes it.
    openThroughTheDialog("index.html");
    setRed(0x20);
    writeWithTheKey();
    QCOMPARE(bytesOf("index.html"), withBackground(theirs, "#20FFFF"));
}

QTEST_MAIN(PageMenuTest)
#include "page_menu_test.moc"
