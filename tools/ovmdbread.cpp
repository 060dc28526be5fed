// Reads a settings file of the previous generation (a Microsoft Access file) through mdbtools and writes its
// tables to standard output in the form of engine/data/legacyreaderformat.h.
//   ovmdbread <file>
// The settings import runs it as a child process with a time limit: libmdb trusts the file it reads, and a
// damaged file can make it crash or loop, which must end this process and never the program.
#include "engine/data/legacyreaderformat.h"

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <mdbtools.h>

#include <cstdio>
#include <cstdlib>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <vector>

namespace {
using LegacyReaderFormat::ValueKind;

// Room for one bound value: a memo holds up to 65,535 UTF-16 units, at most three bytes each in UTF-8.
constexpr size_t BindSize = 200000;
// A damaged file may name absurd sizes; what libmdb allocates for it stops here.
constexpr rlim_t AddressSpaceLimit = rlim_t(2) << 30;

bool isNumeric(int type)
{
    switch (type) {
    case MDB_BOOL:
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT:
    case MDB_COMPLEX:
        return true;
    default:
        return false;
    }
}

bool isFloating(int type)
{
    return type == MDB_FLOAT || type == MDB_DOUBLE || type == MDB_NUMERIC || type == MDB_MONEY;
}

void writeValue(QDataStream &out, int type, const char *bytes, int length)
{
    const QByteArray text(bytes, length);
    bool ok = false;
    if (isNumeric(type)) {
        const qlonglong number = text.trimmed().toLongLong(&ok);
        if (ok)
            out << qint8(ValueKind::Integer) << number;
    } else if (isFloating(type)) {
        const double number = text.trimmed().toDouble(&ok);
        if (ok)
            out << qint8(ValueKind::Real) << number;
    } else if (type != MDB_OLE) {
        out << qint8(ValueKind::Text) << QString::fromUtf8(text);
        ok = true;
    }
    if (!ok)
        out << qint8(ValueKind::Null);
}

MdbTableDef *readDefinition(MdbCatalogEntry *entry)
{
    MdbTableDef *def = mdb_read_table(entry);
    if (def && !mdb_read_columns(def)) {
        mdb_free_tabledef(def);
        return nullptr;
    }
    return def;
}

void writeRows(QDataStream &out, MdbTableDef *def)
{
    const unsigned int count = def->num_cols;
    std::vector<std::vector<char>> buffers(count, std::vector<char>(BindSize + 1));
    std::vector<int> lengths(count, 0);
    std::vector<int> types(count, 0);
    for (unsigned int i = 0; i < count; ++i) {
        types[i] = static_cast<const MdbColumn *>(g_ptr_array_index(def->columns, i))->col_type;
        mdb_bind_column(def, int(i + 1), buffers[i].data(), &lengths[i]);
    }
    const bool rewound = mdb_rewind_table(def) == 0;
    while (rewound && mdb_fetch_row(def)) {
        out << true;
        for (unsigned int i = 0; i < count; ++i)
            writeValue(out, types[i], buffers[i].data(), lengths[i]);
    }
    out << false << rewound;
}

void writeTable(QDataStream &out, MdbCatalogEntry *entry)
{
    MdbTableDef *def = readDefinition(entry);
    QStringList columns;
    if (def)
        for (unsigned int i = 0; i < def->num_cols; ++i)
            columns.append(
                QString::fromUtf8(static_cast<const MdbColumn *>(g_ptr_array_index(def->columns, i))->name));
    out << LegacyReaderFormat::Own << (def != nullptr) << quint32(columns.size());
    for (const QString &column : columns)
        out << column;
    if (def) {
        writeRows(out, def);
        mdb_free_tabledef(def);
    } else {
        out << false << false;
    }
}

// The catalog may list a table many times, under its own name or others: each name goes out once (the
// first listing wins, as the import looks names up without regard to case), and the rows of a table once,
// the other names pointing to them.
void writeTables(QDataStream &out, MdbHandle *mdb)
{
    QSet<QString> names;
    QHash<unsigned long, qint32> written; // definition page -> place among the tables written
    qint32 place = 0;
    for (unsigned int i = 0; i < mdb->num_catalog; ++i) {
        auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(mdb->catalog, i));
        if (entry->object_type != MDB_TABLE || mdb_is_system_table(entry))
            continue;
        const QString name = QString::fromUtf8(entry->object_name);
        if (names.contains(name.toCaseFolded()))
            continue;
        names.insert(name.toCaseFolded());
        out << true << name;
        const auto same = written.constFind(entry->table_pg);
        if (same != written.cend()) {
            out << *same;
        } else {
            written.insert(entry->table_pg, place);
            writeTable(out, entry);
        }
        ++place;
    }
    out << false;
}

// A crash leaves no core file behind, and a runaway allocation ends the process early.
void limitThisProcess()
{
    prctl(PR_SET_DUMPABLE, 0);
    const rlimit space{AddressSpaceLimit, AddressSpaceLimit};
    setrlimit(RLIMIT_AS, &space);
}
} // namespace

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: ovmdbread <file>\n");
        return 2;
    }
    limitThisProcess();
    // Text of the older Jet 3 files is in the system's code page, which was GBK where the previous
    // generation ran; Jet 4 text is UTF-16 and needs no hint. Everything comes out as UTF-8.
    setenv("MDB_JET3_CHARSET", "CP936", 1);
    setenv("MDBICONV", "UTF-8", 1);
    // The caller gives an absolute name: libmdb looks a relative one up along MDBPATH.
    MdbHandle *mdb = mdb_open(argv[1], MDB_NOFLAGS);
    if (!mdb)
        return 1;
    mdb_set_bind_size(mdb, BindSize);
    mdb_set_boolean_fmt_numbers(mdb);
    mdb_set_date_fmt(mdb, "%Y-%m-%d %H:%M:%S");
    if (!mdb_read_catalog(mdb, MDB_TABLE)) {
        mdb_close(mdb);
        return 1;
    }

    QFile output;
    if (!output.open(stdout, QIODevice::WriteOnly))
        return 1;
    QDataStream out(&output);
    out.setVersion(LegacyReaderFormat::StreamVersion);
    out << LegacyReaderFormat::Marker;
    writeTables(out, mdb);
    mdb_close(mdb);
    output.close();
    return out.status() == QDataStream::Ok ? 0 : 1;
}
