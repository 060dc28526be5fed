// The previous generation's Access file, read through mdbtools (libmdb), read only.
#include "engine/data/legacysource.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <mdbtools.h>

#include <vector>

namespace {
// Room for one bound value: a memo holds up to 65,535 UTF-16 units, at most three bytes each in UTF-8.
constexpr size_t BindSize = 200000;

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

QVariant valueOf(int type, const char *bytes, int length)
{
    const QByteArray text(bytes, length);
    if (isNumeric(type)) {
        bool ok = false;
        const qlonglong number = text.trimmed().toLongLong(&ok);
        return ok ? QVariant(number) : QVariant();
    }
    if (isFloating(type)) {
        bool ok = false;
        const double number = text.trimmed().toDouble(&ok);
        return ok ? QVariant(number) : QVariant();
    }
    if (type == MDB_OLE)
        return QVariant();
    return QString::fromUtf8(text);
}

class AccessLegacySource : public LegacySource
{
public:
    explicit AccessLegacySource(MdbHandle *mdb) : m_mdb(mdb) {}
    ~AccessLegacySource() override { mdb_close(m_mdb); }

    std::optional<QStringList> columns(const QString &table) override
    {
        MdbTableDef *def = openTable(table);
        if (!def)
            return std::nullopt;
        QStringList names;
        for (unsigned int i = 0; i < def->num_cols; ++i) {
            const auto *column = static_cast<const MdbColumn *>(g_ptr_array_index(def->columns, i));
            names.append(QString::fromUtf8(column->name));
        }
        mdb_free_tabledef(def);
        return names;
    }

    bool readRows(const QString &table, const RowCallback &row) override
    {
        MdbTableDef *def = openTable(table);
        if (!def)
            return false;
        const unsigned int count = def->num_cols;
        std::vector<std::vector<char>> buffers(count, std::vector<char>(BindSize + 1));
        std::vector<int> lengths(count, 0);
        std::vector<int> types(count, 0);
        for (unsigned int i = 0; i < count; ++i) {
            types[i] = static_cast<const MdbColumn *>(g_ptr_array_index(def->columns, i))->col_type;
            mdb_bind_column(def, int(i + 1), buffers[i].data(), &lengths[i]);
        }
        bool ok = mdb_rewind_table(def) == 0;
        QVariantList values;
        while (ok && mdb_fetch_row(def)) {
            values.clear();
            for (unsigned int i = 0; i < count; ++i)
                values.append(valueOf(types[i], buffers[i].data(), lengths[i]));
            ok = row(values);
        }
        mdb_free_tabledef(def);
        return ok;
    }

private:
    MdbTableDef *openTable(const QString &table)
    {
        for (unsigned int i = 0; i < m_mdb->num_catalog; ++i) {
            auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(m_mdb->catalog, i));
            if (entry->object_type != MDB_TABLE ||
                QString::fromUtf8(entry->object_name).compare(table, Qt::CaseInsensitive) != 0)
                continue;
            MdbTableDef *def = mdb_read_table(entry);
            if (!def)
                return nullptr;
            if (!mdb_read_columns(def)) {
                mdb_free_tabledef(def);
                return nullptr;
            }
            return def;
        }
        return nullptr;
    }

    MdbHandle *m_mdb;
};
} // namespace

std::unique_ptr<LegacySource> OpenAccessLegacySource(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return nullptr;
    // Text of the older Jet 3 files is in the system's code page, which was GBK where the previous
    // generation ran; Jet 4 text is UTF-16 and needs no hint. Everything comes out as UTF-8.
    qputenv("MDB_JET3_CHARSET", "CP936");
    qputenv("MDBICONV", "UTF-8");
    // An absolute name: libmdb looks a relative one up along MDBPATH.
    MdbHandle *mdb = mdb_open(QFile::encodeName(QFileInfo(path).absoluteFilePath()).constData(), MDB_NOFLAGS);
    if (!mdb)
        return nullptr;
    mdb_set_bind_size(mdb, BindSize);
    mdb_set_boolean_fmt_numbers(mdb);
    mdb_set_date_fmt(mdb, "%Y-%m-%d %H:%M:%S");
    if (!mdb_read_catalog(mdb, MDB_TABLE)) {
        mdb_close(mdb);
        return nullptr;
    }
    return std::make_unique<AccessLegacySource>(mdb);
}
