// Build-time tool: makes the fresh databases of the program folder, as an installer would ship them.
//   ovmkdb <ovmain.sql> <ov.sdb> <data.sdb>
#include "engine/data/dbschema.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: ovmkdb <ovmain.sql> <ov.sdb> <data.sdb>\n");
        return 2;
    }
    QFile script(args.at(1));
    if (!script.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "ovmkdb: cannot read %s\n", qPrintable(args.at(1)));
        return 1;
    }
    QString error;
    if (!CreateSettingsDatabase(args.at(2), QString::fromUtf8(script.readAll()), &error)) {
        std::fprintf(stderr, "ovmkdb: %s: %s\n", qPrintable(args.at(2)), qPrintable(error));
        return 1;
    }
    if (!CreateDataDatabase(args.at(3), &error)) {
        std::fprintf(stderr, "ovmkdb: %s: %s\n", qPrintable(args.at(3)), qPrintable(error));
        return 1;
    }
    return 0;
}
