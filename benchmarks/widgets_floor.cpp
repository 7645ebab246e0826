// The widgets floor for start-up: the main window's widget kinds, counts,
// places, faces and menus with none of its logic, shown as a program of its
// own: the paint floor's window. Tintwell's start-up time, CPU time and memory
// are measured against it.
#include "paint_floor.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    tintwell::bench::PaintFloor window;
    window.show();
    return QApplication::exec();
}
