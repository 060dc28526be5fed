// The previous generation's Access file, read by the reader program ovmdbread in a child process of its own
// (libmdb trusts the file: a damaged one may crash it or make it loop). The reader's whole output goes to a
// temporary file first and is checked from end to end; a crash, a reader that runs past its time or writes
// more than any settings file holds, and output that does not read back all mean that the file cannot be
// opened. Rows are then read from that file one at a time as the import asks for them: however many rows a
// small file makes the reader write, the program holds one of them.
#include "engine/data/legacyreaderformat.h"
#include "engine/data/legacysource.h"
#include "engine/platform/idle.h"
#include "engine/platform/programfolder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QTemporaryFile>
#include <QtEndian>

namespace {
using LegacyReaderFormat::ValueKind;

constexpr int DefaultTimeLimitMs = 30000;
constexpr int PollMs = 50;
// Far more than the settings of any installation; output beyond it is a reader gone astray.
constexpr qint64 OutputLimit = qint64(256) << 20;
constexpr quint32 NullString = 0xffffffffu; // the length QDataStream gives a null QString
constexpr qint64 NumberSize = 8;            // a qlonglong or a double
constexpr quint32 MostColumns = 0xffff;     // an Access file counts a table's columns in 16 bits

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

// Where a table's parts lie in the reader's output.
struct TableAt
{
    QString name;
    bool readable = false;
    quint32 columnCount = 0;
    qint64 columnsAt = 0; // the first column name
    qint64 rowsAt = 0;    // the mark before the first row
    bool rowsComplete = false;
};

// The reader's output, read back from its temporary file.
class ReaderOutput
{
public:
    explicit ReaderOutput(std::unique_ptr<QTemporaryFile> file)
        : m_file(std::move(file)), m_size(m_file->size()), m_in(m_file.get())
    {
        m_in.setVersion(LegacyReaderFormat::StreamVersion);
    }

    bool ok() const { return m_in.status() == QDataStream::Ok; }
    bool seek(qint64 at) { return m_file->seek(at); }
    qint64 pos() const { return m_file->pos(); }
    bool atEnd() const { return m_in.atEnd(); }
    qint64 left() const { return m_size - m_file->pos(); }

    template <typename T> T read()
    {
        T value{};
        m_in >> value;
        return value;
    }

    // As QDataStream reads a QString, but nothing is allocated for a length beyond what is left.
    QString readString()
    {
        const quint32 length = read<quint32>();
        if (length == NullString)
            return QString();
        if (length == 0)
            return QString(QLatin1String(""));
        if (length > left() || length % 2 != 0) {
            m_in.setStatus(QDataStream::ReadCorruptData);
            return QString();
        }
        QString text(length / 2, Qt::Uninitialized);
        if (m_in.readRawData(reinterpret_cast<char *>(text.data()), int(length)) != int(length)) {
            m_in.setStatus(QDataStream::ReadPastEnd);
            return QString();
        }
        for (QChar &unit : text)
            unit = QChar(qFromBigEndian(unit.unicode()));
        return text;
    }

    void skipString()
    {
        const quint32 length = read<quint32>();
        if (length != NullString)
            skip(length);
    }

    void skip(qint64 bytes)
    {
        if (bytes > left() || m_in.skipRawData(int(bytes)) != bytes)
            m_in.setStatus(QDataStream::ReadPastEnd);
    }

    // One value into *value, or past it when value is null.
    void readValue(QVariant *value)
    {
        switch (ValueKind(read<qint8>())) {
        case ValueKind::Null:
            if (value)
                *value = QVariant();
            return;
        case ValueKind::Integer:
            if (value)
                *value = read<qlonglong>();
            else
                skip(NumberSize);
            return;
        case ValueKind::Real:
            if (value)
                *value = read<double>();
            else
                skip(NumberSize);
            return;
        case ValueKind::Text:
            if (value)
                *value = readString();
            else
                skipString();
            return;
        }
        m_in.setStatus(QDataStream::ReadCorruptData);
    }

private:
    std::unique_ptr<QTemporaryFile> m_file;
    qint64 m_size;
    QDataStream m_in;
};

// Finds where every table lies, reading the output once from end to end without keeping its rows. Aliases
// (another name of a table written before) share the places of that table; a name listed again keeps its
// first table.
std::optional<QHash<QString, TableAt>> indexTables(ReaderOutput &out)
{
    if (out.read<quint32>() != LegacyReaderFormat::Marker)
        return std::nullopt;
    QList<TableAt> written;
    QHash<QString, TableAt> tables;
    while (out.ok() && out.read<bool>()) {
        TableAt table;
        table.name = out.readString();
        const qint32 same = out.read<qint32>();
        if (same != LegacyReaderFormat::Own) {
            if (same < 0 || same >= written.size())
                return std::nullopt;
            const QString name = table.name;
            table = written.at(same);
            table.name = name;
        } else {
            table.readable = out.read<bool>();
            table.columnCount = out.read<quint32>();
            // Every name takes at least its length's four bytes: a count beyond what is left is no count.
            if (table.columnCount > MostColumns || table.columnCount > quint32(out.left() / 4))
                return std::nullopt;
            table.columnsAt = out.pos();
            for (quint32 i = 0; i < table.columnCount && out.ok(); ++i)
                out.skipString();
            table.rowsAt = out.pos();
            while (out.ok() && out.read<bool>())
                for (quint32 i = 0; i < table.columnCount && out.ok(); ++i)
                    out.readValue(nullptr);
            table.rowsComplete = out.read<bool>();
        }
        written.append(table);
        const QString key = table.name.toCaseFolded();
        if (!tables.contains(key))
            tables.insert(key, table);
    }
    if (!out.ok() || !out.atEnd())
        return std::nullopt;
    return tables;
}

class AccessLegacySource : public LegacySource
{
public:
    AccessLegacySource(std::unique_ptr<ReaderOutput> output, QHash<QString, TableAt> tables)
        : m_output(std::move(output)), m_tables(std::move(tables))
    {
    }

    std::optional<QStringList> columns(const QString &table) override
    {
        const TableAt *found = find(table);
        if (!found || !moveTo(found->columnsAt))
            return std::nullopt;
        QStringList names;
        for (quint32 i = 0; i < found->columnCount; ++i)
            names.append(m_output->readString());
        if (!m_output->ok())
            return std::nullopt;
        return names;
    }

    bool readRows(const QString &table, const RowCallback &row) override
    {
        const TableAt *found = find(table);
        if (!found || !moveTo(found->rowsAt))
            return false;
        QVariantList values(found->columnCount);
        while (m_output->read<bool>() && m_output->ok()) {
            for (QVariant &value : values)
                m_output->readValue(&value);
            if (!m_output->ok())
                return false;
            // The callback may read this source too; only then is the next row looked for again.
            const qint64 next = m_output->pos();
            const quint64 moves = m_moves;
            if (!row(values) || (m_moves != moves && !moveTo(next)))
                return false;
        }
        return m_output->ok() && found->rowsComplete;
    }

private:
    bool moveTo(qint64 at)
    {
        ++m_moves;
        return m_output->seek(at);
    }

    // The first table of that name, whatever its case, as the file lists them.
    const TableAt *find(const QString &name) const
    {
        const auto found = m_tables.constFind(name.toCaseFolded());
        return found != m_tables.cend() && found->readable ? &*found : nullptr;
    }

    std::unique_ptr<ReaderOutput> m_output;
    QHash<QString, TableAt> m_tables;
    quint64 m_moves = 0;
};

// Moves what the reader has written so far into the file; false when that fails or passes the limit.
bool drain(QProcess &reader, QTemporaryFile &file)
{
    const QByteArray bytes = reader.readAllStandardOutput();
    return file.write(bytes) == bytes.size() && file.pos() <= OutputLimit;
}

// Runs the reader on the file; its whole output in a temporary file, or nothing when it did not end well in
// time.
std::unique_ptr<QTemporaryFile> runReader(const QString &path)
{
    auto output = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/ovmdbread-XXXXXX"));
    if (!output->open())
        return nullptr;
    QProcess reader;
    reader.setProgram(LegacyReaderProgram());
    reader.setArguments({QFileInfo(path).absoluteFilePath()});
    reader.setStandardInputFile(QProcess::nullDevice());
    reader.setStandardErrorFile(QProcess::nullDevice());
    reader.start(QIODevice::ReadOnly);
    if (!reader.waitForStarted())
        return nullptr;
    QElapsedTimer clock;
    clock.start();
    QElapsedTimer sinceIdle;
    sinceIdle.start();
    bool good = true;
    while (reader.state() != QProcess::NotRunning) {
        // Without output (a reader that closed it, or is about to end), its end is waited for instead.
        if (!reader.waitForReadyRead(PollMs))
            reader.waitForFinished(PollMs);
        good = drain(reader, *output) && clock.elapsed() <= timeLimitMs();
        if (!good)
            break;
        if (sinceIdle.elapsed() >= PollMs) {
            runIdle();
            sinceIdle.restart();
        }
    }
    if (!good) {
        reader.kill();
        reader.waitForFinished(-1);
        return nullptr;
    }
    if (!drain(reader, *output) || reader.exitStatus() != QProcess::NormalExit || reader.exitCode() != 0 ||
        !output->flush() || !output->seek(0))
        return nullptr;
    return output;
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
    std::unique_ptr<QTemporaryFile> file = runReader(path);
    if (!file)
        return nullptr;
    auto output = std::make_unique<ReaderOutput>(std::move(file));
    std::optional<QHash<QString, TableAt>> tables = indexTables(*output);
    if (!tables)
        return nullptr;
    return std::make_unique<AccessLegacySource>(std::move(output), std::move(*tables));
}
