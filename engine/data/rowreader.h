#pragma once

#include <algorithm>
#include <climits>
#include <cmath>

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>

#include <QString>
#include <QVariant>

// Reads the columns of one database row by name, loosely: a NULL or missing column gives empty text, 0,
// false or the default named by the caller; text in a number column that is not a number gives that
// default too. Never throws.
class RowReader
{
public:
    explicit RowReader(const QSqlRecord &record) : m_record(record) {}

    bool isNull(const char *name) const { return value(name).isNull(); }
    QString text(const char *name) const
    {
        const QVariant v = value(name);
        return v.isNull() ? QString() : v.toString();
    }
    int integer(const char *name, int fallback = 0) const
    {
        bool ok = false;
        const double n = number(name, &ok);
        return ok ? int(std::clamp<double>(n, INT_MIN, INT_MAX)) : fallback;
    }
    // The same for columns whose values may exceed 32 bits.
    qint64 integer64(const char *name, qint64 fallback = 0) const
    {
        const QVariant v = value(name);
        bool ok = false;
        const qint64 whole = v.isNull() ? 0 : v.toString().trimmed().toLongLong(&ok);
        if (ok)
            return whole;
        const double n = number(name, &ok);
        // The bounds as doubles that round-trip: 2^63 itself is just outside qint64.
        return ok ? qint64(std::clamp<double>(n, -9.2e18, 9.2e18)) : fallback;
    }
    double real(const char *name, double fallback = 0) const
    {
        bool ok = false;
        const double n = number(name, &ok);
        return ok ? n : fallback;
    }
    // A number other than 0, or the word true in any case.
    bool boolean(const char *name) const
    {
        const QString s = text(name).trimmed();
        bool ok = false;
        const double n = s.toDouble(&ok);
        return ok ? n != 0 : s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    }
    // Stored as ISO text ("2026-12-17 10:30:00" or with a "T"); an invalid QDateTime when NULL or unreadable.
    QDateTime dateTime(const char *name) const
    {
        const QVariant v = value(name);
        if (v.isNull())
            return QDateTime();
        if (v.typeId() == QMetaType::QDateTime)
            return v.toDateTime();
        const QString s = v.toString().trimmed();
        QDateTime t = QDateTime::fromString(s, Qt::ISODateWithMs);
        if (!t.isValid())
            t = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        return t;
    }

private:
    QVariant value(const char *name) const
    {
        const int index = m_record.indexOf(QLatin1String(name));
        return index < 0 ? QVariant() : m_record.value(index);
    }
    double number(const char *name, bool *ok) const
    {
        *ok = false;
        const QVariant v = value(name);
        if (v.isNull())
            return 0;
        const double n = v.toString().trimmed().toDouble(ok);
        if (*ok && !std::isfinite(n))
            *ok = false;
        return n;
    }

    const QSqlRecord &m_record;
};

enum class RowLookup
{
    Found,
    Missing,
    Failed
};

// One row of a table by its id, bound as a parameter; the table name is one of the program's own, never
// text from outside. Failed when the database does not answer.
RowLookup ReadRowById(const QSqlDatabase &db, const char *table, const QString &id, QSqlRecord *row);
