#include "ui/about_window.h"
#include "ui/colour_box.h"
#include "ui/main_window.h"
#include "ui/startup.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>
#include <QtTest>

#include <algorithm>

using namespace tintwell;

class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void controlsSitWhereTheLayoutPutsThem_data();
    void controlsSitWhereTheLayoutPutsThem();
    void startUpShowsTheFirstTag();
    void userActionsReachTheEditorAndAreMirrored_data();
    void userActionsReachTheEditorAndAreMirrored();
    void barsStepByOneAndStayInRange();
    void ctrlCInTheTextBoxCopiesTheWholeTag();
    void theTextBoxCannotBeEdited();
    void tabVisitsTheControlsInLayoutOrder();
    void menusHaveTheirEntries();
    void everyFocusableControlHasAnAccessibleName();
    void sampleLinesDescribeTheirContrast();
    void controlsAndDecorationsSayWhatTheyAre();
    void accessibleActionsAreTheUsersActions_data();
    void accessibleActionsAreTheUsersActions();
    void aboutIsCentredModalAndIgnoresEsc();
    void aboutPositionFollowsTheFormula_data();
    void aboutPositionFollowsTheFormula();

private:
    template <typename T>
    T* control(const char* name) const
    {
        T* found = window_->findChild<T*>(QString::fromLatin1(name));
        if (!found)
            qFatal("no control named %s", name);
        return found;
    }
    QString tag() const { return control<QLineEdit>("txtHTMLCode")->text(); }

    MainWindow* window_ = nullptr;
};

void MainWindowTest::init()
{
    window_ = new MainWindow;
    window_->load();
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_));
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_));
}

void MainWindowTest::cleanup()
{
    delete window_;
    window_ = nullptr;
}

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
    const auto* widget = window_->findChild<QWidget*>(name);
    QVERIFY2(widget, qPrintable(name));
    QCOMPARE(widget->geometry(), pixels);
    QCOMPARE(window_->centralWidget()->size(), QSize(417, 449));
}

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

void MainWindowTest::userActionsReachTheEditorAndAreMirrored_data()
{
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QString>("tagPart");
    QTest::addColumn<QString>("checkedOption");
    QTest::addColumn<int>("red");
    QTest::addColumn<QColor>("preview");
    QTest::addColumn<QString>("sample");
    QTest::addColumn<QColor>("sampleColour"); // back of txt0, else fore of the named line

    QTest::newRow("swatch 8 picks 195, shows 192")
        << QStringList{"Picture8"} << R"(bgcolor="#C3C3C3")" << "optBGColor" << 195 << QColor(192, 192, 192)
        << "txt0" << QColor(192, 192, 192);
    QTest::newRow("text colour then light red")
        << QStringList{"optTXTColor", "Picture13"} << R"(text="#FF0000")" << "optTXTColor" << 255
        << QColor(255, 0, 0) << "txt1" << QColor(255, 0, 0);
    QTest::newRow("sample line txt3 selects visited")
        << QStringList{"txt3"} << R"(vlink="#FFFF00")" << "optVisited" << 255 << QColor(255, 255, 0) << "txt3"
        << QColor(255, 255, 0);
    QTest::newRow("page behind the lines selects background")
        << QStringList{"optActive", "txt0"} << R"(alink="#FF00FF")" << "optBGColor" << 128 << QColor(128, 0, 0)
        << "txt0" << QColor(128, 0, 0);
    QTest::newRow("HTML code in uppercase")
        << QStringList{"Check1"} << R"(<BODY BGCOLOR="#800000" TEXT=)" << "optBGColor" << 128
        << QColor(128, 0, 0) << "txt0" << QColor(128, 0, 0);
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

    for (const QString& name : clicks) {
        auto* target = window_->findChild<QWidget*>(name);
        QVERIFY2(target, qPrintable(name));
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(4, target->height() / 2));
    }
    QVERIFY2(tag().contains(tagPart), qPrintable(tag()));
    QCOMPARE(tag().size(), 86);
    QVERIFY(window_->findChild<QRadioButton*>(checkedOption)->isChecked());
    QCOMPARE(control<QScrollBar>("RedScroll")->value(), red);
    QCOMPARE(control<QLabel>("RedValue")->text(), QString::number(red));
    QCOMPARE(control<ColourBox>("Picture17")->colour(), preview);
    const auto* line = window_->findChild<QLabel*>(sample);
    QCOMPARE(line->palette().color(sample == "txt0" ? QPalette::Window : QPalette::WindowText), sampleColour);
}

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

    QTest::keyClick(bar, Qt::Key_End);
    QTest::keyClick(bar, Qt::Key_Right);
    QCOMPARE(bar->value(), 255);
    QCOMPARE(control<QLabel>("RedValue")->text(), QStringLiteral("255"));
    QTest::keyClick(bar, Qt::Key_Home);
    QTest::keyClick(bar, Qt::Key_Left);
    QCOMPARE(bar->value(), 0);
    QCOMPARE(control<QLabel>("txt0")->palette().color(QPalette::Window), QColor(0, 0, 0));
}

void MainWindowTest::ctrlCInTheTextBoxCopiesTheWholeTag()
{
    QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
    auto* box = control<QLineEdit>("txtHTMLCode");
    box->setFocus();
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
    QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
    QTest::keyClicks(box, "typed");
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(tag(), before);
}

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
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("optActive"));
    QVERIFY(control<QRadioButton>("optActive")->isChecked());
    QCOMPARE(window_->editor().editSlot(), Slot::ActiveLink);
    QCOMPARE(control<QScrollBar>("GreenScroll")->value(), 0);
}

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
    QCOMPARE(titles, (QStringList{"&File", "&Edit", "&Help"}));
    const QMenu* file = window_->findChild<QMenu*>("mnuFile");
    QStringList entries;
    for (QAction* entry : file->actions())
        entries << (entry->isSeparator() ? QStringLiteral("-") : entry->text());
    QCOMPARE(entries, (QStringList{"&Load Background Pic", "-", "&Exit"}));
}

void MainWindowTest::everyFocusableControlHasAnAccessibleName()
{
    for (QWidget* widget : window_->findChildren<QWidget*>()) {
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
    QCOMPARE(tip("txt1"), "Contrast with the background 2.29:1" + dash + "fails AA and AAA");
    QCOMPARE(tip("txt2"), "Contrast with the background 8.73:1" + dash + "passes AA and AAA\n" +
                              "Contrast with the normal text 3.81:1" + dash + "links stand out by color");

    // A white page: every line is measured against it.
    for (const char* bar : {"RedScroll", "GreenScroll", "BlueScroll"})
        control<QScrollBar>(bar)->setValue(255);
    QCOMPARE(tip("txt1"), "Contrast with the background 4.77:1" + dash + "passes AA, fails AAA");
    QVERIFY2(tip("txt2").startsWith("Contrast with the background 1.25:1" + dash + "fails AA and AAA"),
             qPrintable(tip("txt2")));
    QVERIFY2(tip("txt4").startsWith("Contrast with the background 3.14:1"), qPrintable(tip("txt4")));

    // Black text changes the text line and the links' distance from it.
    control<QRadioButton>("optTXTColor")->click();
    QTest::mouseClick(control<QWidget>("Picture1"), Qt::LeftButton);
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
    QVERIFY(!preview->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    QCOMPARE(QAccessible::queryAccessibleInterface(control<QWidget>("Frame6"))->role(), QAccessible::Separator);
    auto* about = &window_->aboutWindow();
    QCOMPARE(QAccessible::queryAccessibleInterface(about)->text(QAccessible::Name), QStringLiteral("About Tintwell"));
    const QList<QFrame*> frames = about->findChildren<QFrame*>();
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
    QTest::newRow("link colour toggled loads it on the bars")
        << QStringList{"optNewLink", toggle}
        << R"(<body bgcolor="#800000" text="#008080" link="#00FFFF" vlink="#FFFF00" alink="#FF00FF">)" << 255;
    QTest::newRow("HTML code in uppercase toggled")
        << QStringList{"Check1", toggle}
        << R"(<BODY BGCOLOR="#800000" TEXT="#008080" LINK="#00FFFF" VLINK="#FFFF00" ALINK="#FF00FF">)" << 0;
    QTest::newRow("hex numbers toggled twice")
        << QStringList{"Check2", toggle, "Check2", toggle}
        << R"(<body bgcolor="#800000" text="#008080" link="#00FFFF" vlink="#FFFF00" alink="#FF00FF">)" << 0;
}

void MainWindowTest::accessibleActionsAreTheUsersActions()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, tag);
    QFETCH(int, green);

    for (qsizetype i = 0; i + 1 < steps.size(); i += 2) {
        QAccessibleInterface* target =
            QAccessible::queryAccessibleInterface(control<QWidget>(qPrintable(steps[i])));
        QVERIFY2(target->actionInterface()->actionNames().contains(steps[i + 1]), qPrintable(steps[i]));
        target->actionInterface()->doAction(steps[i + 1]);
    }
    QCOMPARE(this->tag(), tag);
    QCOMPARE(control<QScrollBar>("GreenScroll")->value(), green);
    QCOMPARE(control<QLabel>("GreenValue")->text(), QString::number(green));
}

void MainWindowTest::aboutIsCentredModalAndIgnoresEsc()
{
    QVERIFY2(!window_->findChild<AboutWindow*>("frmAbout"), "made before it was asked for");
    auto* about = &window_->aboutWindow();
    QCOMPARE(about, window_->findChild<AboutWindow*>("frmAbout"));
    QVERIFY(!about->isVisible());
    bool shownModally = false;
    bool survivedEsc = false;
    QPoint position;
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
    QTest::newRow("window larger than screen") << QSize(200, 100) << QSize(269, 275) << QPoint(-35, -88);
}

void MainWindowTest::aboutPositionFollowsTheFormula()
{
    QFETCH(QSize, screen);
    QFETCH(QSize, outer);
    QFETCH(QPoint, position);
    QCOMPARE(AboutWindow::centredPosition(screen, outer), position);
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    configureApplication();
    MainWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "main_window_test.moc"
