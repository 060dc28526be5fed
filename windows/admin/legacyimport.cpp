/*
 * Copies the settings of an older database, read through LegacySource, into the tables of the
 * present settings connection. run holds the one transaction: importBase updates the base row,
 * then the dotable functions each hand a table's name and texts to importTable, which empties the
 * present table and inserts the old rows. Columns are matched by name regardless of case, and old
 * columns unknown to the present table are not copied. Failures travel back to run, which alone
 * commits or rolls back.
 */
#include "windows/admin/legacyimport.h"

#include "engine/data/legacysource.h"
#include "engine/data/secretstore.h"
#include "engine/platform/idle.h"
#include "engine/platform/prompts.h"
#include "engine/rules/legacyvalues.h"

#include <QHash>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

namespace {
// A column name as the present table spells it; the names come from our own schema, quoted all the same.
QString quoted(const QString &name)
{
    return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

// Reads the number through the value's trimmed string: " 7 " gives 7, while a null, blank or
// non-numeric value gives 0.
int integerOf(const QVariant &value)
{
    bool ok = false;
    const int number = value.toString().trimmed().toInt(&ok);
    return ok ? number : 0;
}

// The stored passwords are kept protected; a value that cannot be protected fails the import instead of
// being stored empty or in the clear.
bool protectInPlace(QVariant &value)
{
    const QString plain = value.isNull() ? QString() : value.toString();
    if (plain.isEmpty())
        return true;
    bool ok = false;
    // The value is overwritten before ok is known, so after false the caller must drop it; both
    // callers here stop before executing their statement.
    value = SecretStore::protect(plain, &ok);
    return ok;
}
} // namespace

// Describes one table to importTable. The dotable functions fill it by position and all the
// members are strings, so the compiler does not notice a swapped pair.
struct LegacyImport::Table
{
    QString name;        // the present table, and the old one
    QString started;     // l_status when the table starts
    QString rowPrefix;   // before the row number
    QString done;        // after the commit
    QString failed;      // after an error
    QString readMessage; // the box when the old table cannot be read
};

void LegacyImport::show(const QString &text) const
{
    if (status)
        status(text);
}

// Finds softver by its place in the column list, then takes that place from the first row.
// readable speaks only of the column list, not of whether a version was found.
QString LegacyImport::legacyVersion(LegacySource &source, bool *readable)
{
    QString version;
    const std::optional<QStringList> columns = source.columns(QStringLiteral("base"));
    if (readable)
        *readable = columns.has_value();
    if (!columns)
        return version;
    qsizetype found = -1;
    for (qsizetype i = 0; i < columns->size(); ++i)
        if (columns->at(i).compare(QStringLiteral("softver"), Qt::CaseInsensitive) == 0)
            found = i;
    if (found < 0)
        return version;
    source.readRows(QStringLiteral("base"), [&](const QVariantList &values) {
        version = values.value(found).toString().trimmed();
        return false; // the first row is enough
    });
    return version;
}

// Builds one update statement from the columns known to both tables. Nothing is written until the
// final exec, so the earlier returns leave the base row untouched.
LegacyImport::Result LegacyImport::importBase()
{
    const std::optional<QStringList> oldColumns = m_source.columns(QStringLiteral("base"));
    QVariantList oldRow;
    if (oldColumns)
        m_source.readRows(QStringLiteral("base"), [&](const QVariantList &values) {
            oldRow = values;
            return false;
        });
    // The result of readRows is not looked at: a read that delivers no row, for whatever reason,
    // leaves oldRow empty and ends here.
    if (!oldColumns || oldRow.isEmpty())
        return Result::BaseUnreadable;
    show(QStringLiteral("正在导入base表"));
    const QSqlRecord present = m_settings.record(QStringLiteral("base"));
    QStringList assignments;
    QVariantList values;
    QHash<QString, qsizetype> assigned; // present column → index in values: a later old column overwrites
    for (qsizetype i = 0; i < oldColumns->size(); ++i) {
        const QString lower = oldColumns->at(i).toLower();
        if (lower == u"id" || lower == u"softver" || lower == u"productver")
            continue;
        const int column = present.indexOf(lower);
        if (column < 0)
            continue;
        const QString name = present.fieldName(column);
        QVariant value = oldRow.value(i);
        if (lower == u"proxypwd" && !protectInPlace(value))
            return Result::BaseFailed;
        // Replacing the value in place keeps one placeholder for each entry of values; appending
        // again would assign the same column twice.
        if (assigned.contains(name)) {
            values[assigned.value(name)] = value;
            continue;
        }
        assigned.insert(name, values.size());
        assignments.append(quoted(name) + QStringLiteral("=?"));
        values.append(value);
    }
    // A literal without a placeholder, so values gets no entry for it. It also keeps the set list
    // from being empty when no old column matches.
    assignments.append(QStringLiteral("\"id\"=1"));
    QSqlQuery update(m_settings);
    if (!update.prepare(QStringLiteral("update base set ") + assignments.join(u',')))
        return Result::BaseFailed;
    for (const QVariant &value : std::as_const(values))
        update.addBindValue(value);
    return update.exec() ? Result::Imported : Result::BaseFailed;
}

// Chooses the columns to copy, empties the present table and inserts the old rows one by one. It
// opens no transaction: without the one held by run, a failure halfway would leave the table
// partly filled.
bool LegacyImport::importTable(const Table &table)
{
    show(table.started);
    // Reports and returns false in one step. The box is for failures before the rows are read;
    // later ones show only the status text.
    const auto fail = [&](bool withMessage) {
        if (withMessage)
            prompts().information(table.readMessage, QStringLiteral("提示"));
        show(table.failed);
        return false;
    };
    const std::optional<QStringList> oldColumns = m_source.columns(table.name);
    if (!oldColumns)
        return fail(true);

    // The old columns that the present table has, in the old order, spelt as the present table spells them.
    const QSqlRecord present = m_settings.record(table.name);
    const bool isPost = table.name == u"rule_post";
    struct Listed
    {
        qsizetype old;
        QString name;
    };
    QList<Listed> listed;
    // Stays -1 when the old table has no translang; the language then counts as 0.
    qsizetype transLangAt = -1;
    for (qsizetype i = 0; i < oldColumns->size(); ++i) {
        const QString lower = oldColumns->at(i).toLower();
        if (isPost && lower == u"translang") {
            transLangAt = i; // feeds the conversion of transmod, never copied itself
            continue;
        }
        // An old g_id is copied only when it is the first column; at a later place it is left out.
        if (table.name == u"glist" && lower == u"g_id" && i > 0)
            continue;
        const int column = present.indexOf(lower);
        if (column >= 0)
            listed.append({i, present.fieldName(column)});
    }

    QSqlQuery clear(m_settings);
    if (!clear.exec(QStringLiteral("delete from ") + quoted(table.name)))
        return fail(true);

    int number = 0;
    bool ok = true;
    // The key is the whole SQL text. A rule_post row whose codepage triggers a conversion may list
    // transmod earlier than its neighbours and so gets a statement of its own.
    QHash<QString, QSqlQuery> inserts;
    const bool read = m_source.readRows(table.name, [&](const QVariantList &oldRow) {
        show(table.rowPrefix + QString::number(++number) + QStringLiteral("条记录处理中"));
        runIdle();
        // Values by present column; conversions run in the old column order, a later one overwriting.
        QStringList order;
        // order remembers the place of a column's first set and row its latest value; a default
        // set first can therefore be replaced later without listing the column twice.
        QHash<QString, QVariant> row;
        // Keyed by the lower-case name: SQLite's column names know no case.
        const auto set = [&](const QString &column, const QVariant &value) {
            const QString key = column.toLower();
            if (!row.contains(key))
                order.append(key);
            row.insert(key, value);
        };
        if (table.name == u"plan") {
            set(QStringLiteral("configs"), LegacySubFolderConfigs(0));
            set(QStringLiteral("logs"), QString(QLatin1String("")));
        } else if (isPost) {
            set(QStringLiteral("configs"), LegacySubFolderConfigs(0));
        } else if (table.name == u"rule_c") {
            set(QStringLiteral("configs"), QString(QLatin1String("")));
        }
        // Set once the codepage of this row has decided the conversion. It makes the codepage win
        // in either column order: a transmod read earlier is overwritten with 3, one read later is
        // skipped.
        bool conversionByCodePage = false;
        for (const Listed &column : std::as_const(listed)) {
            const QVariant value = oldRow.value(column.old);
            const QString lower = column.name.toLower();
            if (table.name == u"rule_c" && lower == u"charset") {
                set(column.name, LegacyCharsetCodePage(integerOf(value)));
            } else if (table.name == u"plan" && lower == u"ymdir") {
                set(column.name, 0);
                set(QStringLiteral("configs"), LegacySubFolderConfigs(integerOf(value)));
            } else if (isPost && lower == u"ymupdir") {
                set(column.name, QString(QLatin1String("")));
                set(QStringLiteral("configs"), LegacySubFolderConfigs(integerOf(value)));
            } else if (isPost && lower == u"codepage") {
                const int old = integerOf(value);
                set(column.name, LegacyPostCodePage(old));
                if (LegacyCodePageConverts(old)) {
                    conversionByCodePage = true;
                    set(QStringLiteral("transmod"), 3);
                    set(QStringLiteral("TransLang"), LegacyCodePageConversion(old));
                }
            } else if (isPost && lower == u"transmod") {
                if (conversionByCodePage)
                    continue;
                const int mode = integerOf(value);
                const int language = transLangAt >= 0 ? integerOf(oldRow.value(transLangAt)) : 0;
                // Only modes 0 and 1 are kept. Mode 1 stays 1 and turns the language into a pair
                // with LegacyWebTranslationPair; mode 2 becomes 3 and uses
                // LegacyLocalConversionPair. A blank mode counts as 0.
                if (mode != 0 && mode != 1) {
                    set(column.name, 3);
                    set(QStringLiteral("TransLang"), LegacyLocalConversionPair(language));
                } else {
                    set(column.name, mode);
                    set(QStringLiteral("TransLang"), LegacyWebTranslationPair(language));
                }
            } else {
                QVariant copied = value;
                if (isPost && (lower == u"ftppsw" || lower == u"ftpproxypwd" || lower == u"userlist") &&
                    !protectInPlace(copied)) {
                    ok = false;
                    return false;
                }
                set(column.name, copied);
            }
        }
        QStringList names;
        QStringList marks;
        for (const QString &column : std::as_const(order)) {
            names.append(quoted(column));
            marks.append(QStringLiteral("?"));
        }
        // Rows mostly set the same columns: each statement is prepared once.
        const QString sql = QStringLiteral("insert into %1 (%2) values (%3)")
                                .arg(quoted(table.name), names.join(u','), marks.join(u','));
        auto insert = inserts.find(sql);
        if (insert == inserts.end()) {
            insert = inserts.emplace(sql, m_settings);
            if (!insert->prepare(sql)) {
                ok = false;
                return false;
            }
        }
        // Bound in the same order that built the names and marks. A reused statement starts again
        // at its first placeholder, because exec resets the position for addBindValue.
        for (const QString &column : std::as_const(order))
            insert->addBindValue(row.value(column));
        ok = insert->exec();
        return ok;
    });
    if (!read || !ok)
        return fail(false);
    show(table.done);
    return true;
}

bool LegacyImport::dotableglist()
{
    return importTable({QStringLiteral("glist"), QStringLiteral("正在导入glist表"),
                        QStringLiteral("正在导入 glist 表: 第"), QStringLiteral("glist 表导入完成"),
                        QStringLiteral("glist 表导入失败"), QStringLiteral("glist 表异常，导入失败！")});
}

bool LegacyImport::dotableplan()
{
    return importTable({QStringLiteral("plan"), QStringLiteral("正在导入plan表"),
                        QStringLiteral("正在导入plan表: 第"), QStringLiteral("plan表导入完成"),
                        QStringLiteral("plan表导入失败"), QStringLiteral("数据库异常，导入失败！")});
}

bool LegacyImport::dotablerulec()
{
    return importTable({QStringLiteral("rule_c"), QStringLiteral("正在导入 rule_c 表"),
                        QStringLiteral("正在导入rule_c 表: 第"), QStringLiteral("rule_c 表导入完成"),
                        QStringLiteral("rule_c 表导入失败"), QStringLiteral("数据库异常，导入失败！")});
}

bool LegacyImport::dotablerulekey()
{
    return importTable({QStringLiteral("rule_key"), QStringLiteral("正在导入 rule_key 表"),
                        QStringLiteral("正在导入 rule_key 表: 第"), QStringLiteral("rule_key 表导入完成"),
                        QStringLiteral("rule_key 表导入失败"), QStringLiteral("数据库异常，导入失败！")});
}

bool LegacyImport::dotablerulepost()
{
    return importTable({QStringLiteral("rule_post"), QStringLiteral("正在导入 rule_post 表"),
                        QStringLiteral("正在导入 rule_post 表: 第"), QStringLiteral("rule_post 表导入完成"),
                        QStringLiteral("rule_post 表导入失败"), QStringLiteral("数据库异常，导入失败！")});
}

// Base goes first and has failure results of its own; the tables after it share TableFailed.
// Without a started transaction nothing is attempted.
LegacyImport::Result LegacyImport::run()
{
    if (!m_settings.transaction())
        return Result::BaseFailed;
    const Result base = importBase();
    if (base != Result::Imported) {
        m_settings.rollback();
        if (base == Result::BaseFailed)
            show(QStringLiteral("base表导入失败"));
        return base;
    }
    show(QStringLiteral("base表导入完成"));
    // The chain stops at the first false, so commit is reached only after all five tables. If
    // dotableplan fails, rule_c is never started and the rollback below undoes base, glist and
    // plan; a failed commit goes the same way.
    const bool imported = dotableglist() && dotableplan() && dotablerulec() && dotablerulekey() &&
                          dotablerulepost() && m_settings.commit();
    if (imported)
        return Result::Imported;
    return m_settings.rollback() ? Result::TableFailed : Result::RollbackFailed;
}
