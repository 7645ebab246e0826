// The real main window (offscreen) with its live view, for a browser test:
//   live_window_host [PAGE]
// opens PAGE as `tintwell PAGE` does (none: the sample page is served),
// takes Page > Copy Page Address and prints the address; then takes one
// command a line on standard input and answers "done BG,TEXT,LINK,VLINK,ALINK"
// with the five colours after it (or "error WHY"):
//   key BAR KEY        a key (Right, Left, PageUp, PageDown, Home, End) on RedScroll, GreenScroll or BlueScroll
//   bar BAR VALUE      the bar set to VALUE, as a click in its groove does
//   drag BAR FROM TO   the thumb held and moved one step at a time, then let go
//   option NAME        an option button clicked (optBGColor … optActive)
//   swatch N           Picture N clicked
//   paste TEXT         TEXT put on the clipboard, then Edit > Paste Colors
//   drop TEXT          TEXT dropped onto the preview
//   undo, redo         Edit > Undo, Edit > Redo
//   readable           Edit > Nearest Readable Color (AA)
//   pick RRGGBB        a colour picked from the screen
//   write              Page > Write Colors into Page
// and ends at the end of its input.
#include "colour/hex_code.h"
#include "ui/platform/colour_pick_service.h"
#include "ui/platform/keys_after_menus.h"
#include "ui/startup.h"
#include "ui/windows/main_window.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QMimeData>
#include <QRadioButton>
#include <QScrollBar>
#include <QtTest>

#include <iostream>
#include <map>
#include <sstream>
#include <string>

namespace {

using namespace tintwell;

void settle()
{
    // What the window posts to itself after a step (the note, the mirrors).
    for (int n = 0; n < 3; ++n)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

std::string colours(const MainWindow& window)
{
    std::string line;
    for (const Rgb& colour : window.editor().pageColours()) {
        if (!line.empty())
            line += ',';
        line += hexCode(colour, LetterCase::Upper).text();
    }
    return line;
}

template <typename T>
T* named(MainWindow& window, const std::string& name)
{
    return window.findChild<T*>(QString::fromStdString(name));
}

void drop(MainWindow& window, const QString& text)
{
    // As the window system delivers a drop: entered first, which makes the window its target.
    auto* onto = named<QWidget>(window, "Picture17");
    QMimeData mime;
    mime.setText(text);
    const QPoint at = onto->mapTo(&window, onto->rect().center());
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&window, &enter);
    QDropEvent event(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&window, &event);
}

// One command; the reason when it could not be carried out.
std::string run(MainWindow& window, const std::string& line)
{
    std::istringstream words(line);
    std::string verb;
    words >> verb;
    std::string rest;
    std::getline(words >> std::ws, rest);
    auto action = [&](const char* name) {
        auto* found = named<QAction>(window, name);
        if (!found || !found->isEnabled())
            return std::string(name) + " is not there or greyed";
        found->trigger();
        return std::string();
    };
    if (verb == "key" || verb == "bar" || verb == "drag") {
        std::istringstream args(rest);
        std::string name;
        args >> name;
        auto* bar = named<QScrollBar>(window, name);
        if (!bar)
            return "no bar " + name;
        if (verb == "key") {
            static const std::map<std::string, Qt::Key> keys{{"Right", Qt::Key_Right}, {"Left", Qt::Key_Left},
                                                             {"PageUp", Qt::Key_PageUp}, {"PageDown", Qt::Key_PageDown},
                                                             {"Home", Qt::Key_Home},   {"End", Qt::Key_End}};
            std::string key;
            args >> key;
            if (!keys.contains(key))
                return "no key " + key;
            bar->setFocus();
            QTest::keyClick(bar, keys.at(key));
        } else if (verb == "bar") {
            int value = -1;
            args >> value;
            bar->setValue(value);
        } else {
            int from = 0;
            int to = 0;
            args >> from >> to;
            // As a held thumb moves: pressed, one position after another, released.
            bar->setSliderDown(true);
            for (int value = from;; value += from < to ? 1 : -1) {
                bar->setSliderPosition(value);
                QCoreApplication::processEvents();
                if (value == to)
                    break;
            }
            bar->setSliderDown(false);
        }
        return {};
    }
    if (verb == "option") {
        auto* option = named<QRadioButton>(window, rest);
        if (!option)
            return "no option " + rest;
        QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(4, option->height() / 2));
        return {};
    }
    if (verb == "swatch") {
        auto* swatch = named<QWidget>(window, "Picture" + rest);
        if (!swatch)
            return "no swatch " + rest;
        QTest::mouseClick(swatch, Qt::LeftButton, {}, swatch->rect().center());
        return {};
    }
    if (verb == "paste") {
        QGuiApplication::clipboard()->setText(QString::fromStdString(rest), QClipboard::Clipboard);
        return action("mnuPaste");
    }
    if (verb == "drop") {
        drop(window, QString::fromStdString(rest));
        return {};
    }
    if (verb == "undo")
        return action("mnuUndo");
    if (verb == "redo")
        return action("mnuRedo");
    if (verb == "readable")
        return action("mnuReadableAA");
    if (verb == "write")
        return action("mnuWritePage");
    if (verb == "pick") {
        const QColor colour(QStringLiteral("#") + QString::fromStdString(rest));
        if (rest.size() != 6 || !colour.isValid())
            return "no colour " + rest;
        // The window's pick service, made by its first pick (which ends at
        // once offscreen, where no screen can be read), tells the colour.
        window.pickColourFromScreen();
        settle();
        auto* service = window.findChild<ColourPickService*>();
        if (!service)
            return "no pick service";
        emit service->picked(Rgb{static_cast<std::uint8_t>(colour.red()), static_cast<std::uint8_t>(colour.green()),
                                 static_cast<std::uint8_t>(colour.blue())});
        return {};
    }
    return "no command " + verb;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    configureApplication();
    if (argc > 2) {
        std::cerr << "usage: live_window_host [PAGE]\n";
        return 2;
    }
    keepKeysReachingWindowsAfterMenus(app);
    MainWindow window;
    window.load();
    if (argc == 2)
        window.openPage(QString::fromLocal8Bit(argv[1]));
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    window.activateWindow();
    settle();
    named<QAction>(window, "mnuCopyPageAddress")->trigger();
    const QString address = QGuiApplication::clipboard()->text(QClipboard::Clipboard);
    if (!address.startsWith(QStringLiteral("http://127.0.0.1:"))) {
        std::cerr << "no address on the clipboard: " << address.toStdString() << '\n';
        return 1;
    }
    std::cout << address.toStdString() << ' ' << colours(window) << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
        const std::string why = run(window, line);
        settle();
        if (why.empty())
            std::cout << "done " << colours(window) << std::endl;
        else
            std::cout << "error " << why << std::endl;
    }
    return 0;
}
