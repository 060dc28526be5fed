// The yardstick of the start-up benchmark: a Qt program that only shows an empty window.
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(924, 632);
    window.show();
    std::fprintf(stderr, "shown\n");
    std::fflush(stderr);
    QTimer::singleShot(0, &app, &QApplication::quit);
    return QApplication::exec();
}
