// Build-time tool: makes the pinyin table that the program carries, from the Unihan readings of the
// unicode-data package and the program's own GBK converter.
//   ovmkpinyin <Unihan_Readings.txt[.bz2]> <output.cpp>
#include "tools/pinyinreadings.h"

#include <QCoreApplication>
#include <QSaveFile>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: ovmkpinyin <Unihan_Readings.txt[.bz2]> <output.cpp>\n");
        return 2;
    }
    QByteArray unihan;
    QString error;
    if (!ReadPossiblyCompressedFile(args.at(1), unihan, error)) {
        std::fprintf(stderr, "ovmkpinyin: cannot read %s: %s\n", qPrintable(args.at(1)), qPrintable(error));
        return 1;
    }
    const QHash<char32_t, QString> readings = ParseMandarinReadings(unihan);
    if (readings.isEmpty()) {
        std::fprintf(stderr, "ovmkpinyin: %s holds no kMandarin readings\n", qPrintable(args.at(1)));
        return 1;
    }
    const PinyinTableData table = BuildPinyinTable(readings);
    // Written through a temporary file, so an interrupted build never leaves half a table behind.
    QSaveFile out(args.at(2));
    if (!out.open(QIODevice::WriteOnly) || out.write(PinyinTableSource(table, UnicodeNotice(unihan))) < 0 ||
        !out.commit()) {
        std::fprintf(stderr, "ovmkpinyin: cannot write %s\n", qPrintable(args.at(2)));
        return 1;
    }
    return 0;
}
