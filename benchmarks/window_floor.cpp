// The window floor: the least a Qt 6 Widgets program does to show a
// fixed-size main window with a menu bar. Start-up time and memory are
// measured against it.
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>

namespace {

// Tintwell's client area, so that both windows need back stores of one size.
constexpr int clientWidth = 417;
constexpr int clientHeight = 449;

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.menuBar()->addMenu(QStringLiteral("&File"))->addAction(QStringLiteral("E&xit"), &window,
                                                                   &QWidget::close);
    window.setFixedSize(clientWidth, clientHeight + window.menuBar()->sizeHint().height());
    window.show();
    return QApplication::exec();
}
