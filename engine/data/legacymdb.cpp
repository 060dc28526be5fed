// The previous generation's Access file, read by the reader program ovmdbread in a child process of its own
// (libmdb trusts the file: a damaged one may crash it or make it loop). The whole file is read at once;
// a crash, a reader that runs past its time or writes more than any settings file holds, and output that
// does not read back all mean that the file cannot be opened.
#include "engine/data/legacyreaderformat.h"
#include "engine/data/legacysource.h"
#include "engine/platform/idle.h"
#include "engine/platform/programfolder.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QProcess>

namespace {
using LegacyReaderFormat::ValueKind;

constexpr int DefaultTimeLimitMs = 30000;
constexpr int PollMs = 50;
// Far more than the settings of any installation; output beyond it is a reader gone astray.
constexpr qint64 OutputLimit = qint64(256) << 20;

QString &readerOverride()
{
    static QString program;
    return program;
}

int &timeLimitMs()
{
    static int limit = DefaultTimeLimitMs;
    return limit;
}

struct Table
{
    QString name;
    bool readable = false;
    QStringList columns;
    QList<QVariantList> rows;
    bool rowsComplete = false;
};

class AccessLegacySource : public LegacySource
{
public:
    explicit AccessLegacySource(QList<Table> tables) : m_tables(std::move(tables)) {}

    std::optional<QStringList> columns(const QString &table) override
    {
        const Table *found = find(table);
        if (!found || !found->readable)
            return std::nullopt;
        return found->columns;
    }

    bool readRows(const QString &table, const RowCallback &row) override
    {
        const Table *found = find(table);
        if (!found || !found->readable)
            return false;
        for (const QVariantList &values : found->rows)
            if (!row(values))
                return false;
        return found->rowsComplete;
    }

private:
    // The first table of that name, whatever its case, as the file lists them.
    const Table *find(const QString &name) const
    {
        for (const Table &table : m_tables)
            if (table.name.compare(name, Qt::CaseInsensitive) == 0)
                return &table;
        return nullptr;
    }

    QList<Table> m_tables;
};

// Runs the reader on the file; its whole output, or nothing when it did not end well in time.
std::optional<QByteArray> runReader(const QString &path)
{
    QProcess reader;
    reader.setProgram(LegacyReaderProgram());
    reader.setArguments({QFileInfo(path).absoluteFilePath()});
    reader.setStandardInputFile(QProcess::nullDevice());
    reader.setStandardErrorFile(QProcess::nullDevice());
    reader.start(QIODevice::ReadOnly);
    if (!reader.waitForStarted())
        return std::nullopt;
    QElapsedTimer clock;
    clock.start();
    bool givenUp = false;
    while (!reader.waitForFinished(PollMs)) {
        if (reader.state() == QProcess::NotRunning)
            break;
        runIdle();
        if (clock.elapsed() > timeLimitMs() || reader.bytesAvailable() > OutputLimit) {
            givenUp = true;
            reader.kill();
            reader.waitForFinished(-1);
            break;
        }
    }
    if (givenUp || reader.exitStatus() != QProcess::NormalExit || reader.exitCode() != 0)
        return std::nullopt;
    return reader.readAllStandardOutput();
}

bool readValue(QDataStream &in, QVariant *value)
{
    qint8 kind = 0;
    in >> kind;
    switch (ValueKind(kind)) {
    case ValueKind::Null:
        *value = QVariant();
        return true;
    case ValueKind::Integer: {
        qlonglong number = 0;
        in >> number;
        *value = number;
        return true;
    }
    case ValueKind::Real: {
        double number = 0;
        in >> number;
        *value = number;
        return true;
    }
    case ValueKind::Text: {
        QString text;
        in >> text;
        *value = text;
        return true;
    }
    }
    return false;
}

bool readTable(QDataStream &in, Table *table)
{
    quint32 columnCount = 0;
    in >> table->name >> table->readable >> columnCount;
    // Every name takes at least its length's four bytes: a count beyond what is left is no count.
    if (columnCount > quint32(in.device()->bytesAvailable() / 4))
        return false;
    for (quint32 i = 0; i < columnCount && in.status() == QDataStream::Ok; ++i) {
        QString column;
        in >> column;
        table->columns.append(column);
    }
    bool more = false;
    in >> more;
    while (more && in.status() == QDataStream::Ok) {
        QVariantList values;
        for (qsizetype i = 0; i < table->columns.size(); ++i) {
            QVariant value;
            if (!readValue(in, &value))
                return false;
            values.append(value);
        }
        table->rows.append(values);
        in >> more;
    }
    in >> table->rowsComplete;
    return in.status() == QDataStream::Ok;
}

std::optional<QList<Table>> parseOutput(const QByteArray &output)
{
    QBuffer buffer;
    buffer.setData(output);
    buffer.open(QIODevice::ReadOnly);
    QDataStream in(&buffer);
    in.setVersion(LegacyReaderFormat::StreamVersion);
    quint32 marker = 0;
    in >> marker;
    if (marker != LegacyReaderFormat::Marker)
        return std::nullopt;
    QList<Table> tables;
    bool more = false;
    in >> more;
    while (more && in.status() == QDataStream::Ok) {
        Table table;
        if (!readTable(in, &table))
            return std::nullopt;
        tables.append(std::move(table));
        in >> more;
    }
    if (in.status() != QDataStream::Ok || !in.atEnd())
        return std::nullopt;
    return tables;
}
} // namespace

QString LegacyReaderProgram()
{
    return readerOverride().isEmpty() ? ProgramFolder() + QStringLiteral("ovmdbread") : readerOverride();
}

void setLegacyReaderProgram(const QString &program)
{
    readerOverride() = program;
}

void setLegacyReaderTimeLimit(int milliseconds)
{
    timeLimitMs() = milliseconds > 0 ? milliseconds : DefaultTimeLimitMs;
}

std::unique_ptr<LegacySource> OpenAccessLegacySource(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return nullptr;
    const std::optional<QByteArray> output = runReader(path);
    if (!output)
        return nullptr;
    std::optional<QList<Table>> tables = parseOutput(*output);
    if (!tables)
        return nullptr;
    return std::make_unique<AccessLegacySource>(std::move(*tables));
}
