/*
 * Shows the main window and returns the event loop's exit code.
 */
#include "console/frm_work.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvinta3"));
    TFrm_work window;
    window.show();
    return QApplication::exec();
}
