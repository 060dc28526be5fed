#include "engine/rules/ruletext.h"

#include "engine/data/dbversion.h"
#include "engine/data/grouptree.h"
#include "engine/data/loaders.h"
#include "engine/data/secretstore.h"
#include "engine/data/sqlname.h"
#include "engine/platform/prompts.h"
#include "engine/rules/legacyvalues.h"
#include "engine/rules/names.h"
#include "engine/text/encoding.h"
#include "engine/text/json.h"

#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>

#include <algorithm>
#include <optional>
#include <variant>

namespace {

const QString CrLf = QStringLiteral("\r\n");
const QString VersionMark = QStringLiteral("# 版本号：");
const QString InvalidText = QStringLiteral("无效的规则文本");

// The columns that hold passwords in their protected form.
bool isPasswordColumn(const QString &kind, const QString &column)
{
    return kind == QLatin1String("post") &&
           (column == QLatin1String("ftppsw") || column == QLatin1String("ftpproxypwd") ||
            column == QLatin1String("userlist"));
}

// ---- Writing ----

QString columnText(const QVariant &value)
{
    return value.isNull() ? QString() : value.toString();
}

QString writingTime()
{
    const QLocale locale = QLocale::system();
    const QDateTime now = QDateTime::currentDateTime();
    return locale.toString(now.date(), QLocale::ShortFormat) + u' ' +
           locale.toString(now.time(), QLocale::LongFormat);
}

// ---- Reading ----

// The blocks of a rule text by column. The text is scanned once for bracketed names of the table's columns
// ("[c]" and "[/c]", any case), so a text full of unclosed openings costs one pass, not one per column and
// opening. A block is the text after the first opening up to the first closing that leaves at least one
// character between them.
class BlockIndex
{
public:
    BlockIndex(const QString &text, const QStringList &columns) : m_text(text)
    {
        qsizetype longest = 0;
        for (const QString &column : columns) {
            m_openings.insert(column, {});
            m_closings.insert(column, {});
            longest = std::max(longest, column.size() + 1);
        }
        const qsizetype size = text.size();
        for (qsizetype at = text.indexOf(u'['); at >= 0; at = text.indexOf(u'[', at + 1)) {
            qsizetype end = at + 1;
            while (end < size && end - at <= longest + 1 && text.at(end) != u']' && text.at(end) != u'[')
                ++end;
            if (end >= size || text.at(end) != u']')
                continue;
            QString name = text.mid(at + 1, end - at - 1).toLower();
            const bool closing = name.startsWith(u'/');
            if (closing)
                name.remove(0, 1);
            auto &table = closing ? m_closings : m_openings;
            auto found = table.find(name);
            if (found != table.end())
                found->append(at);
        }
    }

    // The block's text, or nullopt when the text has none for the column.
    std::optional<QStringView> block(const QString &column) const
    {
        const auto openings = m_openings.value(column);
        if (openings.isEmpty())
            return std::nullopt;
        const qsizetype begin = openings.first() + column.size() + 2;
        const auto closings = m_closings.value(column);
        const auto closing = std::lower_bound(closings.begin(), closings.end(), begin + 1);
        if (closing == closings.end())
            return std::nullopt;
        return QStringView(m_text).mid(begin, *closing - begin);
    }

private:
    const QString &m_text;
    QHash<QString, QList<qsizetype>> m_openings;
    QHash<QString, QList<qsizetype>> m_closings;
};

// The version on the text's own version line, the header line that begins with "# 版本号：": the rest of
// that line up to a "#", trimmed; empty without one. Only whole lines of the header count, so a rule name
// that holds the mark (it stands on the name's line) is never read as the version.
QString textVersion(const QString &text)
{
    const QStringView view(text);
    for (qsizetype begin = 0; begin < view.size();) {
        qsizetype end = begin;
        while (end < view.size() && view.at(end) != u'\r' && view.at(end) != u'\n')
            ++end;
        const QStringView trimmed = view.sliced(begin, end - begin).trimmed();
        begin = end + 1;
        if (trimmed.startsWith(u'['))
            break; // the blocks begin: the header is over
        if (!trimmed.startsWith(VersionMark))
            continue;
        const QStringView rest = trimmed.sliced(VersionMark.size());
        const qsizetype hash = rest.indexOf(u'#');
        return (hash < 0 ? rest : rest.first(hash)).trimmed().toString();
    }
    return {};
}

// Decodes the blocks of one text with the decoder of its version.
class BlockDecoder
{
public:
    explicit BlockDecoder(const QString &version)
        : m_ansi(version.isEmpty() || CompareVersion(version, QStringLiteral("3.1.9")) <= 0)
    {
    }

    // nullopt when a block of a newer text is not whole Base64 of UTF-8; older texts decode leniently.
    std::optional<QString> decode(QStringView block) const
    {
        const QString trimmed = block.trimmed().toString();
        if (m_ansi)
            return Base64DecodeAnsi(trimmed);
        return Base64DecodeUtf8Strict(trimmed);
    }

private:
    bool m_ansi;
};

int integerValue(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

// Decoded values by lower-case column, and the columns to write.
using Values = QHash<QString, QString>;

void convertLegacyCharset(Values &values)
{
    const auto charset = values.find(QStringLiteral("charset"));
    if (charset != values.end())
        *charset = QString::number(LegacyCharsetCodePage(integerValue(*charset)));
}

std::optional<QString> take(Values &values, const QString &column)
{
    const auto found = values.find(column);
    if (found == values.end())
        return std::nullopt;
    QString value = *found;
    values.erase(found);
    return value;
}

// The previous generation kept the code page of the sent values, the translation mode and its languages as
// three numbers. All blocks are decoded first: translang's number feeds the conversion of transmod, which
// comes before it in the table. translang's own block is never stored.
void convertLegacyTranslation(Values &values)
{
    const std::optional<QString> transmod = take(values, QStringLiteral("transmod"));
    const int l = integerValue(take(values, QStringLiteral("translang")).value_or(QString()));

    bool setByCodePage = false;
    const auto codepage = values.find(QStringLiteral("codepage"));
    if (codepage != values.end()) {
        const int n = integerValue(*codepage);
        *codepage = QString::number(LegacyPostCodePage(n));
        if (LegacyCodePageConverts(n)) {
            setByCodePage = true;
            values.insert(QStringLiteral("transmod"), QStringLiteral("3"));
            values.insert(QStringLiteral("translang"), LegacyCodePageConversion(n));
        }
    }
    if (!transmod)
        return;
    const int m = integerValue(*transmod);
    if (setByCodePage) {
        values.insert(QStringLiteral("transmod"), QString::number(m));
    } else if (m != 0 && m != 1) {
        values.insert(QStringLiteral("transmod"), QStringLiteral("3"));
        values.insert(QStringLiteral("translang"), LegacyLocalConversionPair(l));
    } else {
        values.insert(QStringLiteral("transmod"), QString::number(m));
        values.insert(QStringLiteral("translang"), LegacyWebTranslationPair(l));
    }
}

// The remote sub-folder was a number before it became a template in configs; the number is no longer read
// once configs holds JSON, so it is stored as 0 whatever the text says.
void convertSubFolder(Values &values, bool legacy)
{
    const auto ymupdir = values.find(QStringLiteral("ymupdir"));
    if (ymupdir == values.end())
        return;
    if (legacy)
        values.insert(QStringLiteral("configs"), LegacySubFolderConfigs(integerValue(*ymupdir)));
    *ymupdir = QStringLiteral("0");
}

// Why the naming rule refuses a rule's name, in the words the rule editors use.
QString nameProblem(const QString &name)
{
    if (name.isEmpty())
        return QStringLiteral("规则名称不能为空");
    return QStringLiteral("规则名称不能含有“< > [ ] = / @ %”等符号或换行符");
}

RuleTextImportResult refusal(RuleTextImportResult::Outcome outcome, const QString &reason)
{
    RuleTextImportResult result;
    result.outcome = outcome;
    result.reason = reason;
    return result;
}

struct ParsedText
{
    QString name;
    Values values; // by lower-case column; only columns the text carries
};

// Steps up to the first write: marker, generation, version, name and every block decoded.
std::variant<RuleTextImportResult, ParsedText> parseRuleText(const QString &text, const QString &kind,
                                                             const QStringList &columns)
{
    if (text.isEmpty() ||
        !text.contains(QStringLiteral("OV") + RuleKindWord(kind) + QStringLiteral("规则文本"),
                       Qt::CaseInsensitive))
        return RuleTextImportResult{};
    const QString version = textVersion(text);
    const bool legacy = kind != QLatin1String("key") && version.startsWith(QStringLiteral("2."));
    const BlockDecoder decoder(version);
    const BlockIndex blocks(text, columns);
    const auto invalid = [](const QString &column) {
        QString reason = InvalidText;
        if (!column.isEmpty())
            reason += CrLf + u'[' + column + u']';
        return refusal(RuleTextImportResult::Invalid, reason);
    };

    ParsedText parsed;
    const auto nameBlock = blocks.block(QStringLiteral("name"));
    if (nameBlock) {
        const auto name = decoder.decode(*nameBlock);
        if (!name)
            return invalid(QStringLiteral("name"));
        parsed.name = name->trimmed();
    }
    if (!IsValidConfigName(parsed.name, NameKind::RuleOrGroup))
        return refusal(RuleTextImportResult::Invalid, InvalidText + CrLf + nameProblem(parsed.name));

    for (const QString &column : columns) {
        if (column == u"name" || column == u"g_id")
            continue;
        const auto block = blocks.block(column);
        if (!block)
            continue;
        const auto value = decoder.decode(*block);
        if (!value)
            return invalid(column);
        parsed.values.insert(column, *value);
    }
    if (legacy && kind == QLatin1String("cj"))
        convertLegacyCharset(parsed.values);
    if (legacy && kind == QLatin1String("post"))
        convertLegacyTranslation(parsed.values);
    convertSubFolder(parsed.values, legacy);
    return parsed;
}

RuleTextImportResult failed(const QString &reason)
{
    return refusal(RuleTextImportResult::Failed, reason);
}

// The stored form of every password the text carries; nullopt (and the reason) when one cannot be
// protected: storing the empty text protect() then gives would silently drop the password.
std::optional<QString> protectPasswords(const QString &kind, Values &values)
{
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (!isPasswordColumn(kind, it.key()))
            continue;
        bool ok = false;
        const QString stored = SecretStore::protect(*it, &ok);
        if (!ok)
            return QStringLiteral("无法加密保存密码（密钥文件不可用：") + SecretStore::keyFilePath() + u')';
        *it = stored;
    }
    return std::nullopt;
}

struct Target
{
    QString table;
    QString groupId;
    QString name;
    QString overwriteId; // empty: a new row
};

// An empty block stores the empty text in a text column and NULL in a number column, where the program's
// default for the column then applies (FTPport 21, not 0).
QVariant storedValue(const QSqlField &field, const QString &value)
{
    if (!value.isEmpty())
        return value;
    switch (field.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Bool:
        return QVariant();
    default:
        return QStringLiteral(""); // not a null QString, which would be bound as NULL
    }
}

// One INSERT or UPDATE over the table's own columns with every value bound; nothing from the text is part of
// the statement. Returns the written id, or nullopt and the database's error text.
std::optional<QString> writeRow(QSqlDatabase db, const QSqlRecord &record, const Target &target,
                                const Values &values, QString *error)
{
    QStringList columns;
    QVariantList bound;
    for (int i = 1; i < record.count(); ++i) {
        const QString column = record.fieldName(i);
        const QString lower = column.toLower();
        if (lower == u"g_id")
            bound.append(target.groupId.toLongLong());
        else if (lower == u"name")
            bound.append(target.name);
        else if (values.contains(lower))
            bound.append(storedValue(record.field(i), values.value(lower)));
        else
            continue;
        columns.append(QuotedSqlIdentifier(column));
    }
    QString sql;
    if (target.overwriteId.isEmpty()) {
        QStringList placeholders;
        for (qsizetype i = 0; i < columns.size(); ++i)
            placeholders.append(QStringLiteral(":v%1").arg(i));
        sql = QStringLiteral("insert into ") + QuotedSqlIdentifier(target.table) + u'(' + columns.join(u',') +
              QStringLiteral(") values(") + placeholders.join(u',') + u')';
    } else {
        QStringList assignments;
        for (qsizetype i = 0; i < columns.size(); ++i)
            assignments.append(columns[i] + QStringLiteral("=:v%1").arg(i));
        sql = QStringLiteral("update ") + QuotedSqlIdentifier(target.table) + QStringLiteral(" set ") +
              assignments.join(u',') + QStringLiteral(" where id=:id");
    }
    QSqlQuery query(db);
    bool ok = query.prepare(sql);
    if (ok) {
        for (qsizetype i = 0; i < bound.size(); ++i)
            query.bindValue(QStringLiteral(":v%1").arg(i), bound[i]);
        if (!target.overwriteId.isEmpty())
            query.bindValue(QStringLiteral(":id"), target.overwriteId.toLongLong());
        ok = query.exec();
    }
    if (!ok) {
        *error = query.lastError().text();
        return std::nullopt;
    }
    return target.overwriteId.isEmpty() ? query.lastInsertId().toString() : target.overwriteId;
}

// The id of the row of that name that an overwrite replaces (the first one when older data holds several).
std::optional<QString> rowWithName(QSqlDatabase db, const QString &table, const QString &name, QString *error)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("select id from ") + QuotedSqlIdentifier(table) +
                  QStringLiteral(" where name=:name order by id limit 1"));
    query.bindValue(QStringLiteral(":name"), name);
    if (!query.exec()) {
        *error = query.lastError().text();
        return std::nullopt;
    }
    return query.next() ? query.value(0).toString() : QString();
}

} // namespace

QString RuleKindWord(const QString &kind)
{
    const QString k = kind.toLower();
    if (k == u"cj")
        return QStringLiteral("采集");
    if (k == u"key")
        return QStringLiteral("中间");
    if (k == u"post")
        return QStringLiteral("发布");
    return {};
}

QString ExportRuleText(const QSqlRecord &rule, const QString &kind, QString *refusal)
{
    // The name as the editors store names. One stored by an older import or a restored database may carry a
    // line break at either end, which would give the name's header line a line of its own.
    const QString name = columnText(rule.value(QStringLiteral("name"))).trimmed();
    if (!IsValidConfigName(name, NameKind::RuleOrGroup)) {
        if (refusal)
            *refusal = nameProblem(name);
        return {};
    }
    const QString k = kind.toLower();
    const QString word = RuleKindWord(k);
    QStringList lines = {
        QStringLiteral("# OV") + word + QStringLiteral("规则文本"),
        QStringLiteral("# ") + word + QStringLiteral("规则名称：") + name,
        VersionMark + QStringLiteral("3.3.5"),
        QStringLiteral("# 生成时间：") + writingTime(),
        QStringLiteral("#"),
    };
    for (int i = 1; i < rule.count(); ++i) {
        const QString column = rule.fieldName(i).toLower();
        QString value = column == u"name" ? name : columnText(rule.value(i));
        if (isPasswordColumn(k, column))
            value = SecretStore::unprotect(value);
        lines.append(u'[' + column + u']');
        lines.append(Base64EncodeUtf8(value));
        lines.append(QStringLiteral("[/") + column + u']');
    }
    return lines.join(CrLf) + CrLf;
}

QString RuleTextImportResult::message() const
{
    switch (outcome) {
    case Invalid:
        return reason;
    case Failed:
        return QStringLiteral("导入规则失败：") + reason;
    default:
        return {};
    }
}

RuleTextImportResult ImportRuleText(QSqlDatabase db, const RuleTextImport &request)
{
    const QString kind = request.kind.toLower();
    const QString table = RuleKindWord(kind).isEmpty() ? QString() : groupKindTable(kind);
    if (table.isEmpty() || request.text.isEmpty())
        return {};
    if (!db.isOpen() && !db.open())
        return failed(db.lastError().text());
    const QSqlRecord record = db.record(table);
    if (record.isEmpty())
        return failed(db.lastError().text());
    QStringList columns;
    for (int i = 1; i < record.count(); ++i)
        columns.append(record.fieldName(i).toLower());

    auto parsed = parseRuleText(request.text, kind, columns);
    if (auto *result = std::get_if<RuleTextImportResult>(&parsed))
        return *result;
    ParsedText &rule = std::get<ParsedText>(parsed);
    if (const auto error = protectPasswords(kind, rule.values))
        return failed(*error);

    Target target{.table = table, .groupId = request.groupId, .name = rule.name, .overwriteId = QString()};
    bool overwrite = false;
    if (RuleNameExists(db, table, rule.name)) {
        overwrite = prompts().show(Prompts::Icon::Question, QStringLiteral("询问"),
                                   QStringLiteral("发现相同名称规则，是否覆盖？"), Prompts::Yes | Prompts::No,
                                   Prompts::No) == Prompts::Yes; // Enter keeps the stored rule
        if (!overwrite)
            target.name = UniqueItemName(db, table, rule.name, QStringLiteral("name"));
    }

    if (!db.transaction())
        return failed(db.lastError().text());
    const auto rollBack = [&db](const QString &reason) {
        db.rollback();
        return failed(reason);
    };
    QString error;
    if (overwrite) {
        const auto existing = rowWithName(db, table, rule.name, &error);
        if (!existing)
            return rollBack(error);
        target.overwriteId = *existing; // empty when the row went meanwhile: then it is written anew
    }
    const auto id = writeRow(db, record, target, rule.values, &error);
    if (!id)
        return rollBack(error);
    if (!db.commit())
        return rollBack(db.lastError().text());
    RuleTextImportResult result;
    result.outcome = RuleTextImportResult::Written;
    result.id = *id;
    result.name = target.name;
    result.overwritten = !target.overwriteId.isEmpty();
    return result;
}
