// The same-widget floor for start-up: the main window's widget kinds, counts,
// places, faces and menus with none of its logic, shown as a program of its
// own. Tintwell's start-up time, CPU time and memory are measured against it.
#include "widget_floor.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    tintwell::bench::WidgetFloor window;
    window.show();
    return QApplication::exec();
}
