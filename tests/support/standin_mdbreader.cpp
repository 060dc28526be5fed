// A stand-in for the Access reader ovmdbread that fails the way a damaged file can make the real one fail.
// The file it is given names the failure in its first word:
//   "crash"   ends on a segmentation fault after writing a little;
//   "hang"    writes a little and never ends;
//   "flood"   writes without end;
//   "garbage" writes bytes of no meaning and ends well;
//   "cut"     writes the start of a good answer and ends well.
#include "engine/data/legacyreaderformat.h"

#include <QByteArray>
#include <QDataStream>
#include <QFile>

#include <csignal>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {
void writeOut(const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

QByteArray goodStart()
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(LegacyReaderFormat::StreamVersion);
    out << LegacyReaderFormat::Marker << true << QStringLiteral("base") << LegacyReaderFormat::Own << true
        << quint32(2) << QStringLiteral("id");
    return bytes;
}
} // namespace

int main(int argc, char *argv[])
{
    if (argc != 2)
        return 2;
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray word = file.readLine().trimmed();
    if (word == "crash") {
        writeOut(goodStart());
        std::raise(SIGSEGV);
    } else if (word == "hang") {
        writeOut(goodStart());
        for (;;)
            pause();
    } else if (word == "flood") {
        const QByteArray block(1 << 16, 'x');
        for (;;)
            writeOut(block);
    } else if (word == "garbage") {
        writeOut(QByteArray("\x4f\x56\x4d\x32 no table follows \xff\xff\xff\xff", 26));
        return 0;
    } else if (word == "cut") {
        writeOut(goodStart());
        return 0;
    }
    return 1;
}
