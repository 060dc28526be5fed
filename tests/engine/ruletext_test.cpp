/*
 * Sends rules of the kinds cj, key and post through their text form and back, with a real SQLite
 * settings database behind them. A text is a header of "#" lines followed by "[column]" blocks
 * with the values in Base64. The header names the kind and the version, and the version decides
 * how blocks are decoded and whether old numbers are converted. Tests either export a stored row,
 * delete it and import the text, or build a text with handText and look at the row it leaves. The
 * fixture holds the connection, key folder, scripted prompts and group ids.
 */
#include "engine/data/grouptree.h"
#include "engine/data/secretstore.h"
#include "engine/rules/ruletext.h"
#include "engine/text/codepage.h"
#include "engine/text/encoding.h"
#include "support/programfolder.h"
#include "support/recording.h"
#include "support/rows.h"

#include <QFile>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

const QString CrLf = QStringLiteral("\r\n");
const QString Lf = QStringLiteral("\n");
const QString Cr = QStringLiteral("\r");
// The first line of the reason for a refused text; after a CR LF follows either the naming rule
// that was broken or the block that could not be read, such as "[name]".
const QString Invalid = u("无效的规则文本");
const QString EmptyName = Invalid + u("\r\n规则名称不能为空");
const QString RefusedName = Invalid + u("\r\n规则名称不能含有“< > [ ] = / @ %”等符号或换行符");

QString utf8Base64(const QString &value)
{
    return Base64EncodeUtf8(value);
}

// Texts of version 3.1.9 and below, and those without a version line, carry their values this way;
// utf8Base64 is for the newer ones.
QString gbkBase64(const QString &value)
{
    return QString::fromLatin1(CodePage::encode(value, CodePage::Ansi, true).toBase64());
}

// A rule text written by hand: the header (with the version line unless version is null) and the blocks as
// given, every line ended by eol.
QString handText(const QString &kindWord, const QString &version,
                 const QList<std::pair<QString, QString>> &blocks, const QString &eol)
{
    QStringList lines = {u("# OV") + kindWord + u("规则文本"), u("# ") + kindWord + u("规则名称：规则")};
    // A null version leaves the line out, which the importer takes for an old text; an empty one
    // would still write the line.
    if (!version.isNull())
        lines.append(u("# 版本号：") + version);
    lines.append(u("# 生成时间：2024/1/2 3:04:05"));
    lines.append(u("#"));
    for (const auto &[column, body] : blocks) {
        lines.append(u'[' + column + u']');
        // Breaks inside the body follow eol as well; otherwise an LF or CR text would be a
        // mixture.
        lines.append(QString(body).replace(CrLf, eol));
        lines.append(u("[/") + column + u']');
    }
    return lines.join(eol) + eol;
}

// A fresh settings database with no rules and two groups of every kind, a temporary key store, and a
// connection of the test's own that gives up on a lock at once.
class RuleTextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // Has to come before a test protects a password, so that the temporary folder is the one
        // used for the key.
        SecretStore::setKeyFolder(keys.path() + u("/keys"));
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("ruletext"));
        db.setDatabaseName(folder.baseDb());
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=50"));
        ASSERT_TRUE(db.open());
        // The database may come with rows of its own; the name clashes and row counts below rely
        // on starting from none.
        for (const char *table : {"glist", "plan", "rule_c", "rule_key", "rule_post"})
            run(QStringLiteral("delete from %1").arg(QLatin1String(table)));
        // Per kind the ids of two groups are kept: exported rows are stored in the first and
        // imports go to the second, so a rule that did not move is noticed.
        for (const char *kind : {"cj", "key", "post"}) {
            groups[kind] = {insertTestRow(db, u("glist"), {{u("g_name"), u("甲")}, {u("g_type"), u(kind)}}),
                            insertTestRow(db, u("glist"), {{u("g_name"), u("乙")}, {u("g_type"), u(kind)}})};
        }
    }
    void TearDown() override
    {
        db.close();
        // Qt wants no QSqlDatabase handle left when a connection is removed, so the member is
        // emptied before removeDatabase.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("ruletext"));
        SecretStore::setKeyFolder(QString());
    }
    void run(const QString &sql)
    {
        QSqlQuery query(db);
        // A failed ASSERT_TRUE leaves just this function; the test that called it goes on and is
        // marked as failed.
        ASSERT_TRUE(query.exec(sql)) << query.lastError().text().toStdString();
    }
    QSqlRecord row(const QString &table, const QString &id)
    {
        QSqlQuery query(db);
        query.prepare(u("select * from ") + table + u(" where id=:id"));
        query.bindValue(u(":id"), id.toLongLong());
        return query.exec() && query.next() ? query.record() : QSqlRecord();
    }
    int rowCount(const QString &table)
    {
        QSqlQuery query(db);
        // -1 marks a failed query, so a missing table is not mistaken for an empty one.
        return query.exec(u("select count(*) from ") + table) && query.next() ? query.value(0).toInt() : -1;
    }
    // An unknown kind adds a pair of zeros to the map, so "plan" and "other" import into group 0.
    QString group(const char *kind, int which = 1) { return QString::number(groups[kind][which]); }

    RuleTextImportResult import(const QString &text, const char *kind)
    {
        return ImportRuleText(db, {.text = text, .kind = u(kind), .groupId = group(kind)});
    }
    // Imports a text and gives back the written row, or an empty record.
    QSqlRecord imported(const QString &text, const char *kind)
    {
        const RuleTextImportResult result = import(text, kind);
        // A failure here is recorded but does not stop the test, since ASSERT needs a function
        // returning void; a caller that goes on compares against an empty record.
        EXPECT_EQ(result.outcome, RuleTextImportResult::Written) << result.reason.toStdString();
        return row(QLatin1String(kind) == QLatin1String("cj")    ? u("rule_c")
                   : QLatin1String(kind) == QLatin1String("key") ? u("rule_key")
                                                                 : u("rule_post"),
                   result.id);
    }

    TestProgramFolder folder;
    QTemporaryDir keys;
    QSqlDatabase db;
    RecordingPrompts prompts;
    std::map<std::string, std::array<int, 2>> groups;
};

QString nullColumn(const QString &table)
{
    return table == u"rule_key" ? u("wordsplit") : u("usercodepage");
}

// A value for every column but id, by the column's declared type: texts that hold what a rule text must
// carry through (line breaks, Chinese, brackets that look like blocks, a value longer than one Base64 line).
QVariantMap filledRow(QSqlDatabase db, const QString &table)
{
    QVariantMap values;
    QSqlQuery info(db);
    // table_info gives a row per column, with the name at 1 and the declared type at 2. Filling by
    // this list lets a column added to the table later take part without a change here.
    info.exec(u("pragma table_info(") + table + u(")"));
    int n = 0;
    while (info.next()) {
        const QString column = info.value(1).toString();
        const QString type = info.value(2).toString().toUpper();
        // Counted for the skipped columns too: n is the column's place, so numbers differ from
        // column to column (the third gets 21 or 3.25) and a value put in the wrong column shows.
        ++n;
        if (column == u"id" || column == u"g_id")
            continue;
        if (type == u"INTEGER" || type == u"BOOLEAN")
            values[column] = n * 7;
        else if (type == u"REAL")
            values[column] = n + 0.25;
        else
            values[column] =
                QString(u("值 ") + column + u("\r\n第二行 [name]x[/name] <%title%> ") + QString(60, u'长'));
    }
    // The loop's text would be refused as a name because of its brackets and line break; configs
    // gets JSON with quotes, a tag and a Chinese key in it.
    values[u("name")] = QString(u("规则 ") + table);
    values[u("configs")] = u("{\"filesubpath\":\"<[time=yyyy]>/\",\"中\":1}");
    values[nullColumn(table)] = QVariant(); // NULL: an empty line
    return values;
}

} // namespace

TEST_F(RuleTextTest, EveryKindTravelsAndComesBackColumnForColumn)
{
    const QStringList passwords = {u("FTPpsw"), u("ftpproxypwd"), u("userlist")};
    for (const char *kind : {"cj", "key", "post"}) {
        SCOPED_TRACE(kind);
        const QString table = groupKindTable(u(kind));
        QVariantMap values = filledRow(db, table);
        values[u("g_id")] = groups[kind][0];
        if (table == u"rule_post") {
            for (const QString &column : passwords)
                values[column] = SecretStore::protect(u("密码 ") + column);
            // A number other than 0 in a text of the current version: the import must still store
            // 0, as checked at the end of the round.
            values[u("ymupdir")] = 3;
        }
        const int id = insertTestRow(db, table, values);
        ASSERT_GT(id, 0);
        const QSqlRecord original = row(table, QString::number(id));

        const QString text = ExportRuleText(original, u(kind));
        const QString word = RuleKindWord(u(kind));
        const QStringList lines = text.split(CrLf);
        ASSERT_GT(lines.size(), 5);
        EXPECT_EQ(lines[0], u("# OV") + word + u("规则文本"));
        EXPECT_EQ(lines[1], u("# ") + word + u("规则名称：规则 ") + table);
        // The version line comes third, after the name, which is why the tests further down put
        // the same mark into names.
        EXPECT_EQ(lines[2], u("# 版本号：3.3.5"));
        EXPECT_TRUE(lines[3].startsWith(u("# 生成时间："))) << lines[3].toStdString();
        EXPECT_EQ(lines[4], u("#"));
        EXPECT_EQ(lines[5], u("[name]"));
        // Tags are written in lower case whatever the column's spelling, and the last column's
        // block ends the text with CR LF.
        EXPECT_TRUE(text.endsWith(u("[/") + original.fieldName(original.count() - 1).toLower() + u("]\r\n")));
        EXPECT_FALSE(text.contains(u("[id]")));
        // The id stays behind, while g_id is written although an import passes it over and uses
        // the target group.
        EXPECT_TRUE(text.contains(u("[g_id]\r\n") + utf8Base64(QString::number(groups[kind][0])) + CrLf));
        const QString empty = nullColumn(table).toLower();
        EXPECT_TRUE(text.contains(QLatin1Char('[') + empty + u("]\r\n\r\n[/") + empty + QLatin1Char(']')));
        // Base64 is wrapped: a filled text column has at least 60 Chinese letters, 180 bytes of
        // UTF-8 and so 240 characters, which need four lines of 76.
        for (const QString &line : lines)
            EXPECT_LE(line.size(), 76);
        if (table == u"rule_post") {
            // Passwords travel in the clear so that the other installation can use them.
            EXPECT_TRUE(text.contains(u("[ftppsw]\r\n") + utf8Base64(u("密码 FTPpsw")) + CrLf));
            EXPECT_TRUE(text.contains(u("[userlist]\r\n") + utf8Base64(u("密码 userlist")) + CrLf));
        }

        // With the row gone the import finds no rule of this name and asks nothing. trimmed()
        // takes off the last CR LF, so the closing tag of the last block has to do without it.
        run(u("delete from ") + table);
        const QSqlRecord copy = imported(text.trimmed(), kind);
        ASSERT_FALSE(copy.isEmpty());
        EXPECT_EQ(copy.value(u("g_id")).toInt(), groups[kind][1]);
        for (int i = 1; i < original.count(); ++i) {
            const QString column = original.fieldName(i);
            if (column == u"g_id" || column == u"ymupdir")
                continue;
            if (passwords.contains(column)) {
                // The text carried the password in the clear; the row must hold it protected
                // again.
                EXPECT_TRUE(SecretStore::isProtected(copy.value(column).toString())) << column.toStdString();
                EXPECT_EQ(SecretStore::unprotect(copy.value(column).toString()), u("密码 ") + column);
                continue;
            }
            if (original.isNull(i)) { // NULL travels as the empty text
                EXPECT_EQ(copy.value(column).toString(), QString()) << column.toStdString();
            } else {
                EXPECT_EQ(copy.value(column), original.value(column)) << column.toStdString();
            }
        }
        if (table == u"rule_post") {
            EXPECT_EQ(copy.value(u("ymupdir")).toInt(), 0);
        }
    }
    EXPECT_TRUE(prompts.boxes.isEmpty());
}

// The name line comes before the version line: a name that holds the version mark of the previous
// generation must not be read as the version (every value would be decoded as GBK and converted as
// legacy). Empty blocks come back as the empty text in a text column and as NULL in a number column, whose
// default then applies.
TEST_F(RuleTextTest, ANameHoldingTheVersionMarkAndEmptyBlocksComeBackAsThemselves)
{
    // emptyText is a text column and emptyNumber a number column of the kind's table; they show
    // the two ways an empty block is read.
    const struct
    {
        const char *kind;
        QString emptyText;
        QString emptyNumber;
    } kinds[] = {{"cj", u("Urllist"), u("charset")},
                 {"key", u("key_title"), u("usenum")},
                 {"post", u("URLchk"), u("FTPport")}};
    for (const auto &k : kinds) {
        SCOPED_TRACE(k.kind);
        const QString table = groupKindTable(u(k.kind));
        QVariantMap values = filledRow(db, table);
        // The naming rule lets "#" through, so a name can hold the whole mark.
        values[u("name")] = u("规则# 版本号：2.0#");
        values[k.emptyText] = u("");
        values[k.emptyNumber] = QVariant();
        const int id = insertTestRow(db, table, values);
        ASSERT_GT(id, 0);
        const QSqlRecord original = row(table, QString::number(id));
        ASSERT_TRUE(original.isNull(k.emptyNumber));
        const QString text = ExportRuleText(original, u(k.kind)).trimmed();
        run(u("delete from ") + table);

        const QSqlRecord copy = imported(text, k.kind);
        ASSERT_FALSE(copy.isEmpty());
        for (int i = 1; i < original.count(); ++i) {
            const QString column = original.fieldName(i);
            if (column == u"g_id" || column == u"ymupdir")
                continue;
            if (column == u"FTPpsw" || column == u"ftpproxypwd" || column == u"userlist") {
                EXPECT_EQ(SecretStore::unprotect(copy.value(i).toString()), original.value(i).toString());
                continue;
            }
            const bool number = copy.field(i).metaType().id() != QMetaType::QString;
            // A NULL text travels as the empty text; a NULL number stays NULL.
            EXPECT_EQ(copy.isNull(i), number && original.isNull(i)) << column.toStdString();
            EXPECT_EQ(copy.value(i).toString(), original.value(i).toString()) << column.toStdString();
        }
        EXPECT_EQ(copy.value(k.emptyText), QVariant(u("")));
    }
}

// A name stored by an older import or a restored database, unchecked, may carry line breaks at its ends. It
// travels as the editors store names, trimmed: none of its lines stands in the header as a line of its own
// (such a line holding the version mark of the previous generation made every value decode as GBK and
// convert as legacy), and every other column comes back as it was. A name the naming rule refuses even
// trimmed is refused going out and coming in.
TEST_F(RuleTextTest, ANameWithLineBreaksAtItsEndsTravelsTrimmed)
{
    // The first holds the mark on a line of its own after a break, the second has a break behind
    // it, and the third has breaks and a tab around a plain name whose inner blank trimming keeps.
    const QString names[] = {u("\r\n# 版本号：2.0#发布规则"), u("规则# 版本号：2.0#\r\n"),
                             u("\n\t规则 甲\r")};
    const QStringList passwords = {u("FTPpsw"), u("ftpproxypwd"), u("userlist")};
    for (const char *kind : {"cj", "key", "post"}) {
        const QString table = groupKindTable(u(kind));
        for (const QString &name : names) {
            SCOPED_TRACE(std::string(kind) + ": " + name.toStdString());
            QVariantMap values = filledRow(db, table);
            values[u("name")] = name;
            if (table == u"rule_post") {
                for (const QString &column : passwords)
                    values[column] = SecretStore::protect(u("密码 ") + column);
            }
            const int id = insertTestRow(db, table, values);
            ASSERT_GT(id, 0);
            const QSqlRecord original = row(table, QString::number(id));
            const QString text = ExportRuleText(original, u(kind)).trimmed();
            const QStringList lines = text.split(CrLf);
            ASSERT_GT(lines.size(), 5);
            // Had a break got through, the name would fill more than lines[1] and the version line
            // would slip below lines[2].
            EXPECT_EQ(lines[1], u("# ") + RuleKindWord(u(kind)) + u("规则名称：") + name.trimmed());
            EXPECT_EQ(lines[2], u("# 版本号：3.3.5"));
            run(u("delete from ") + table);

            const QSqlRecord copy = imported(text, kind);
            ASSERT_FALSE(copy.isEmpty());
            EXPECT_EQ(copy.value(u("name")).toString(), name.trimmed());
            for (int i = 1; i < original.count(); ++i) {
                const QString column = original.fieldName(i);
                if (column == u"name" || column == u"g_id" || column == u"ymupdir")
                    continue;
                if (passwords.contains(column)) {
                    EXPECT_EQ(SecretStore::unprotect(copy.value(i).toString()), u("密码 ") + column);
                    continue;
                }
                EXPECT_EQ(copy.value(i).toString(), original.value(i).toString()) << column.toStdString();
            }
            run(u("delete from ") + table);
        }
    }

    // Trimming does not help these: the first keeps a break in its middle, the second has angle
    // brackets, and of the third nothing is left.
    const struct
    {
        QString name;
        QString reason; // the naming rule's message
    } refused[] = {{u("\r\n规则\r\n甲\r\n"), u("规则名称不能含有“< > [ ] = / @ %”等符号或换行符")},
                   {u("\r\n<规则>"), u("规则名称不能含有“< > [ ] = / @ %”等符号或换行符")},
                   {u("\r\n \r\n"), u("规则名称不能为空")}};
    for (const char *kind : {"cj", "key", "post"}) {
        const QString table = groupKindTable(u(kind));
        for (const auto &r : refused) {
            SCOPED_TRACE(std::string(kind) + ": " + r.name.toStdString());
            QVariantMap values = filledRow(db, table);
            values[u("name")] = r.name;
            const int id = insertTestRow(db, table, values);
            ASSERT_GT(id, 0);
            QString refusal;
            // A refused export gives empty text and the bare reason through the last argument; the
            // import puts Invalid and a line break before the same reason.
            EXPECT_EQ(ExportRuleText(row(table, QString::number(id)), u(kind), &refusal), QString());
            EXPECT_EQ(refusal, r.reason);
            run(u("delete from ") + table);

            // ExportRuleText makes no text for such a name, so the one for the import is written
            // by hand.
            const RuleTextImportResult result = import(
                handText(RuleKindWord(u(kind)), u("3.3.5"), {{u("name"), utf8Base64(r.name)}}, CrLf), kind);
            EXPECT_EQ(result.outcome, RuleTextImportResult::Invalid);
            EXPECT_EQ(result.reason, Invalid + CrLf + r.reason);
            EXPECT_EQ(rowCount(table), 0);
        }
    }
    EXPECT_TRUE(prompts.boxes.isEmpty());
}

TEST_F(RuleTextTest, SameNameOverwritesOrTakesTheNextFreeName)
{
    // The old rule sits in the first group and has a testurl that the text lacks, to tell an
    // update of the row from a delete and insert.
    const int old = insertTestRow(db, u("rule_c"),
                                  {{u("name"), u("x")},
                                   {u("g_id"), groups["cj"][0]},
                                   {u("Urllist"), u("old")},
                                   {u("testurl"), u("kept")}});
    ASSERT_GT(old, 0);
    // The blanks around x are trimmed before names are compared; otherwise no question would be
    // asked.
    const QString text =
        handText(u("采集"), u("3.3.5"),
                 {{u("name"), utf8Base64(u(" x "))}, {u("urllist"), utf8Base64(u("new"))}}, CrLf);

    // The answer is laid down beforehand, because the question comes during the call. No gives the
    // new rule the name "x(1)" and a new id and leaves the old row alone.
    prompts.answers = {Prompts::No};
    RuleTextImportResult result = import(text, "cj");
    ASSERT_EQ(result.outcome, RuleTextImportResult::Written);
    EXPECT_EQ(result.name, u("x(1)"));
    EXPECT_FALSE(result.overwritten);
    EXPECT_NE(result.id, QString::number(old));
    ASSERT_EQ(prompts.boxes.size(), 1);
    EXPECT_EQ(prompts.boxes[0].icon, Prompts::Icon::Question);
    EXPECT_EQ(prompts.boxes[0].caption, u("询问"));
    EXPECT_EQ(prompts.boxes[0].text, u("发现相同名称规则，是否覆盖？"));
    EXPECT_EQ(prompts.boxes[0].buttons, Prompts::Yes | Prompts::No);
    EXPECT_EQ(prompts.boxes[0].defaultButton, Prompts::No) << "Enter keeps the stored rule";
    EXPECT_EQ(row(u("rule_c"), result.id).value(u("Urllist")).toString(), u("new"));
    EXPECT_EQ(row(u("rule_c"), QString::number(old)).value(u("Urllist")).toString(), u("old"));

    // The name in the text is still x, so this import meets the old rule again, not x(1), and Yes
    // writes into its row: the count stays at 2.
    prompts.answers = {Prompts::Yes};
    result = import(text, "cj");
    ASSERT_EQ(result.outcome, RuleTextImportResult::Written);
    EXPECT_EQ(result.id, QString::number(old));
    EXPECT_EQ(result.name, u("x"));
    EXPECT_TRUE(result.overwritten);
    const QSqlRecord overwritten = row(u("rule_c"), result.id);
    EXPECT_EQ(overwritten.value(u("Urllist")).toString(), u("new"));
    EXPECT_EQ(overwritten.value(u("testurl")).toString(), u("kept"))
        << "a column without a block keeps its value";
    EXPECT_EQ(overwritten.value(u("g_id")).toInt(), groups["cj"][1])
        << "the rule moves into the target group";
    EXPECT_EQ(rowCount(u("rule_c")), 2);
    EXPECT_TRUE(result.message().isEmpty());
}

TEST_F(RuleTextTest, TheVersionChoosesTheDecoder)
{
    const QString value = u("中文值\r\n第二行");
    // Version parts are compared as numbers: 3.1.10 is newer than 3.1.9, though it sorts before it
    // as text. Up to 3.1.9 and without a version line blocks hold GBK, from 3.1.10 on UTF-8.
    const struct
    {
        QString version; // null: no version line
        QString body;
    } cases[] = {
        {u("3.1.9"), gbkBase64(value)},
        {u("3.0.1"), gbkBase64(value)},
        {QString(), gbkBase64(value)},
        {u("3.1.10"), utf8Base64(value)},
        {u("3.3.5"), utf8Base64(value)},
        {u("abc"), utf8Base64(value)}, // compared as any other version: newer than 3.1.9
    };
    // eol changes the breaks of the rule text; the CR LF inside value is hidden in Base64 and must
    // come back as CR LF in the three forms.
    for (const QString &eol : {CrLf, Lf, Cr})
        for (const auto &c : cases) {
            SCOPED_TRACE(c.version.toStdString() + (eol == Lf ? " LF" : eol == Cr ? " CR" : " CRLF"));
            run(u("delete from rule_key"));
            const QString name = c.body == utf8Base64(value) ? utf8Base64(u("名")) : gbkBase64(u("名"));
            const QSqlRecord rule = imported(
                handText(u("中间"), c.version, {{u("name"), name}, {u("key_title"), c.body}}, eol), "key");
            EXPECT_EQ(rule.value(u("name")).toString(), u("名"));
            EXPECT_EQ(rule.value(u("key_title")).toString(), value);
        }
}

TEST_F(RuleTextTest, OlderTextsDecodeLeniently)
{
    // Base64 broken by blanks and stray characters, as hand-edited texts of the older generations are.
    QString body = gbkBase64(u("旧规则的值"));
    body.insert(4, u(" \t*"));
    // This lands after three characters of the second group of four, so a decoder that gave up the
    // group at a break would lose bytes.
    body.insert(10, u("\r\n"));
    const QSqlRecord rule = imported(
        handText(u("中间"), u("3.1.9"), {{u("name"), gbkBase64(u("旧"))}, {u("key_title"), body}}, CrLf),
        "key");
    EXPECT_EQ(rule.value(u("key_title")).toString(), u("旧规则的值"));
}

TEST_F(RuleTextTest, BlocksAreFoundAsThePatternWould)
{
    const QString name = utf8Base64(u("块"));
    // The blocks are appended behind a good name block, so the value read back depends on urllist
    // alone.
    const struct
    {
        QString blocks; // after the header
        QString expected;
    } cases[] = {
        // The first block wins; tags in any case.
        {u("[URLLIST]\r\n") + utf8Base64(u("a")) + u("\r\n[/urllist]\r\n[urllist]\r\n") + utf8Base64(u("b")) +
             u("\r\n[/urllist]"),
         u("a")},
        // Nothing between the tags is no block: the column keeps its default.
        {u("[urllist][/urllist]"), QString()},
        // Only line breaks: the empty text.
        {u("[urllist]\r\n\r\n[/urllist]"), QString()},
    };
    for (const auto &c : cases) {
        run(u("delete from rule_c"));
        const QString text = handText(u("采集"), u("3.3.5"), {{u("name"), name}}, CrLf) + c.blocks;
        const RuleTextImportResult result = import(text, "cj");
        ASSERT_EQ(result.outcome, RuleTextImportResult::Written)
            << c.blocks.toStdString() << result.reason.toStdString();
        EXPECT_EQ(row(u("rule_c"), result.id).value(u("Urllist")).toString(), c.expected)
            << c.blocks.toStdString();
    }
    // The body needs one character, so a closing tag right after the opening is passed over and the block
    // runs to the next one: here its body is no Base64.
    const QString text = handText(u("采集"), u("3.3.5"), {{u("name"), name}}, CrLf) +
                         u("[urllist][/urllist]") + utf8Base64(u("c")) + u("[/urllist]");
    // One bad block refuses the whole text and the reason names it; the body here is "[/urllist]"
    // followed by Base64.
    EXPECT_EQ(import(text, "cj").reason, Invalid + u("\r\n[urllist]"));
}

TEST_F(RuleTextTest, LegacyCollectionRules)
{
    // Texts of this age stored charset as an index: 1 becomes code page 65001, 2 becomes 936, and
    // the others tried here, a number or not, become 0.
    const struct
    {
        const char *charset;
        const char *stored;
    } cases[] = {{"1", "65001"}, {"2", "936"}, {"7", "0"}, {"x", "0"}};
    for (const QString &eol : {CrLf, Lf, Cr})
        for (const auto &c : cases) {
            run(u("delete from rule_c"));
            const QSqlRecord rule = imported(handText(u("采集"), u("2.6.1"),
                                                      {{u("name"), gbkBase64(u("旧采集"))},
                                                       {u("charset"), gbkBase64(u(c.charset))},
                                                       {u("urllist"), gbkBase64(u("网址"))}},
                                                      eol),
                                             "cj");
            EXPECT_EQ(rule.value(u("charset")).toString(), u(c.stored)) << c.charset;
            EXPECT_EQ(rule.value(u("Urllist")).toString(), u("网址"));
        }
}

TEST_F(RuleTextTest, LegacyPublishingRules)
{
    // A null string leaves the block out, and as a storedCodepage it means the column is not
    // checked.
    const QString none; // no block
    const QString cnTw = u("{\"slang\":\"zh-CN\",\"dlang\":\"zh-TW\"}");
    const QString twCn = u("{\"slang\":\"zh-TW\",\"dlang\":\"zh-CN\"}");
    const QString empty = u("{\"slang\":\"\",\"dlang\":\"\"}");
    // Builds the JSON that the TransLang column holds, source language first; the comparison is by
    // text, so the order of the keys counts.
    const auto pair = [](const char *s, const char *d) -> QString {
        return u("{\"slang\":\"") + u(s) + u("\",\"dlang\":\"") + u(d) + u("\"}");
    };
    // Three old numbers decide two or three new values. With codepage 8, transmod 1 and translang
    // 2 the code page wins: it becomes 65001 and sets zh-CN to zh-TW, translang has no say and
    // transmod stays 1. Without a transmod block the same code page stores 3, the local
    // conversion.
    const struct
    {
        QString codepage, transmod, translang;              // decoded block values; null: no block
        QString storedCodepage, storedTransmod, storedLang; // storedLang "" is the column's default
    } cases[] = {
        // The code page set the translation.
        {u("8"), none, none, u("65001"), u("3"), cnTw},
        {u("8"), u("1"), u("2"), u("65001"), u("1"), cnTw},
        {u("9"), u("0"), none, u("65001"), u("0"), twCn},
        // Plain code pages.
        {u("0"), none, none, u("936"), u("0"), QString()},
        {u("1"), none, none, u("65001"), u("0"), QString()},
        {u("2"), none, none, u("950"), u("0"), QString()},
        {u("3"), none, none, u("936"), u("0"), QString()},
        {u("4"), none, none, u("65001"), u("0"), QString()},
        {u("7"), none, none, u("65001"), u("0"), QString()},
        {u("10"), none, none, u("0"), u("0"), QString()},
        {u("abc"), none, none, u("936"), u("0"), QString()},
        // Local conversion.
        {none, u("2"), u("1"), QString(), u("3"), cnTw},
        {none, u("2"), u("2"), QString(), u("3"), twCn},
        {none, u("5"), u("3"), QString(), u("3"), empty},
        {none, u("2"), none, QString(), u("3"), empty},
        // Web translation.
        {none, u("0"), u("1"), QString(), u("0"), pair("zh-CN", "en")},
        {none, u("0"), u("2"), QString(), u("0"), pair("en", "zh-CN")},
        {none, u("1"), u("3"), QString(), u("1"), pair("en", "zh-TW")},
        {none, u("1"), u("4"), QString(), u("1"), empty},
        {none, u("0"), u("5"), QString(), u("0"), empty},
        {none, u("0"), u("6"), QString(), u("0"), pair("zh-CN", "ja")},
        {none, u("1"), u("7"), QString(), u("1"), pair("ja", "zh-CN")},
        {none, u("0"), u("9"), QString(), u("0"), empty},
        // translang alone is never stored.
        {none, none, u("1"), QString(), u("0"), QString()},
    };
    for (const QString &eol : {CrLf, Lf, Cr})
        for (const auto &c : cases) {
            SCOPED_TRACE(QString(c.codepage + u'/' + c.transmod + u'/' + c.translang).toStdString());
            run(u("delete from rule_post"));
            QList<std::pair<QString, QString>> blocks = {{u("name"), gbkBase64(u("旧发布"))}};
            // The blocks are added one by one because a missing block and an empty one are
            // different input.
            if (!c.codepage.isNull())
                blocks.append({u("codepage"), gbkBase64(c.codepage)});
            if (!c.transmod.isNull())
                blocks.append({u("transmod"), gbkBase64(c.transmod)});
            if (!c.translang.isNull())
                blocks.append({u("translang"), gbkBase64(c.translang)});
            const QSqlRecord rule = imported(handText(u("发布"), u("2.0"), blocks, eol), "post");
            if (!c.storedCodepage.isNull()) {
                EXPECT_EQ(rule.value(u("codepage")).toString(), c.storedCodepage);
            }
            EXPECT_EQ(rule.value(u("transmod")).toString(), c.storedTransmod);
            EXPECT_EQ(rule.value(u("TransLang")).toString(), c.storedLang);
        }

    // Every translation mode with every language number: 0 and 1 were web services, anything else the local
    // conversion.
    const QMap<int, QString> web = {{1, pair("zh-CN", "en")},
                                    {2, pair("en", "zh-CN")},
                                    {3, pair("en", "zh-TW")},
                                    {6, pair("zh-CN", "ja")},
                                    {7, pair("ja", "zh-CN")}};
    const QMap<int, QString> local = {{1, cnTw}, {2, twCn}};
    // Five modes by ten language numbers; 0 stands for no translang block. "x" is no number and
    // counts as 0.
    for (const char *m : {"0", "1", "2", "3", "x"})
        for (int l = 0; l <= 9; ++l) {
            SCOPED_TRACE(std::string(m) + "/" + std::to_string(l));
            run(u("delete from rule_post"));
            QList<std::pair<QString, QString>> blocks = {{u("name"), gbkBase64(u("旧发布"))},
                                                         {u("transmod"), gbkBase64(u(m))}};
            if (l > 0)
                blocks.append({u("translang"), gbkBase64(QString::number(l))});
            const QSqlRecord rule = imported(handText(u("发布"), u("2.0"), blocks, CrLf), "post");
            const bool isWeb = QByteArray(m) == "0" || QByteArray(m) == "1" || QByteArray(m) == "x";
            // Mode 1 stays 1, 0 and "x" store 0, and 2 and 3 both store 3.
            EXPECT_EQ(rule.value(u("transmod")).toString(),
                      isWeb ? (QByteArray(m) == "1" ? u("1") : u("0")) : u("3"));
            // Numbers missing from the map, such as 4 for the web services or 3 for the local
            // conversion, give empty languages.
            EXPECT_EQ(rule.value(u("TransLang")).toString(), (isWeb ? web : local).value(l, empty));
        }
}

TEST_F(RuleTextTest, TheOldSubFolderNumberBecomesATemplate)
{
    // The index is the old ymupdir number: 3 becomes "<[time=yyyy/mm/dd/]>", with year, month and
    // day as nested folders. 0 and 5 give an empty template, yet configs is still written.
    const char *templates[] = {
        "", "<[time=yyyy/mm/]>", "<[time=yyyymm/dd/]>", "<[time=yyyy/mm/dd/]>", "<[time=yyyy/mmdd/]>", ""};
    for (const QString &eol : {CrLf, Lf, Cr})
        for (int v = 0; v <= 5; ++v) {
            run(u("delete from rule_post"));
            const QSqlRecord rule = imported(
                handText(u("发布"), u("2.1"),
                         {{u("name"), gbkBase64(u("旧"))}, {u("ymupdir"), gbkBase64(QString::number(v))}},
                         eol),
                "post");
            EXPECT_EQ(rule.value(u("configs")).toString(),
                      u("{\"filesubpath\":\"") + u(templates[v]) + u("\"}"));
            EXPECT_EQ(rule.value(u("ymupdir")).toInt(), 0);
        }
    // A text of this generation keeps its configs; the number is stored as 0 all the same.
    run(u("delete from rule_post"));
    const QSqlRecord rule = imported(handText(u("发布"), u("3.3.5"),
                                              {{u("name"), utf8Base64(u("新"))},
                                               {u("configs"), utf8Base64(u("{\"a\":1}"))},
                                               {u("ymupdir"), utf8Base64(u("3"))}},
                                              CrLf),
                                     "post");
    EXPECT_EQ(rule.value(u("configs")).toString(), u("{\"a\":1}"));
    EXPECT_EQ(rule.value(u("ymupdir")).toInt(), 0);
}

TEST_F(RuleTextTest, NothingHappensWithoutTheKindsMarker)
{
    const QString collection = handText(u("采集"), u("3.3.5"), {{u("name"), utf8Base64(u("名"))}}, CrLf);
    // The marker is "# OV", the kind's word and 规则文本, so a collection text is none for "post" or
    // "key". A text that is not for the kind is no error: the outcome is NotARuleText and the
    // message stays empty.
    for (const auto &[text, kind] : std::initializer_list<std::pair<QString, const char *>>{
             {QString(), "cj"},
             {u("some text [name]\r\n5ZCN\r\n[/name]"), "cj"},
             {collection, "post"},
             {collection, "key"},
             {collection, "plan"},
             {collection, "other"}}) {
        const RuleTextImportResult result = import(text, kind);
        EXPECT_EQ(result.outcome, RuleTextImportResult::NotARuleText) << kind;
        EXPECT_TRUE(result.message().isEmpty());
    }
    // The marker in any case.
    QString lower = collection;
    lower.replace(u("OV"), u("ov"));
    EXPECT_EQ(import(lower, "cj").outcome, RuleTextImportResult::Written);
    EXPECT_TRUE(prompts.boxes.isEmpty());
    EXPECT_EQ(rowCount(u("rule_c")), 1);
    EXPECT_EQ(rowCount(u("rule_post")), 0);
}

TEST_F(RuleTextTest, IdGroupAndUnknownBlocksAreIgnored)
{
    // Blocks count only for columns the table has. An id or g_id from another database would point
    // at unrelated rows here, so they are passed over, and a tag that holds SQL is just an unknown
    // name.
    const RuleTextImportResult result =
        import(handText(u("采集"), u("3.3.5"),
                        {{u("id"), utf8Base64(u("999"))},
                         {u("g_id"), utf8Base64(u("999"))},
                         {u("name"), utf8Base64(u("名"))},
                         {u("nosuchcolumn\"; drop table glist"), utf8Base64(u("x"))},
                         {u("nosuchcolumn"), utf8Base64(u("x"))}},
                        CrLf),
               "cj");
    ASSERT_EQ(result.outcome, RuleTextImportResult::Written) << result.reason.toStdString();
    EXPECT_NE(result.id, u("999"));
    EXPECT_EQ(row(u("rule_c"), result.id).value(u("g_id")).toInt(), groups["cj"][1]);
    // Three kinds with two groups, as set up: the "drop table" in the tag did nothing.
    EXPECT_EQ(rowCount(u("glist")), 6);
}

TEST_F(RuleTextTest, RefusedTextsWriteNothing)
{
    const QString good = utf8Base64(u("好"));
    // Holds characters outside the Base64 alphabet, which refuse a text of this version; older
    // texts skip them.
    const QString damaged = u("5aW9@@@=");
    // Correct Base64, but the bytes are GBK and not UTF-8, which a 3.3.5 text refuses instead of
    // storing garbled letters.
    QString gbkInNew = gbkBase64(u("中文值"));
    const struct
    {
        // good is one Chinese letter, three bytes in UTF-8 and so one full group of four
        // characters. Without its last character the group is broken, and padding in the middle of
        // a body is refused as well.
        QList<std::pair<QString, QString>> blocks;
        QString reason;
    } cases[] = {
        {{{u("urllist"), good}}, EmptyName}, // no name at all
        {{{u("name"), utf8Base64(u("  "))}}, EmptyName},
        {{{u("name"), u("\r\n")}}, EmptyName},
        {{{u("name"), utf8Base64(u("a<b"))}}, RefusedName},
        {{{u("name"), utf8Base64(u("a/b"))}}, RefusedName},
        {{{u("name"), utf8Base64(u("a@b"))}}, RefusedName},
        {{{u("name"), utf8Base64(u("a%b"))}}, RefusedName},
        {{{u("name"), utf8Base64(u("a\r\nb"))}}, RefusedName},
        {{{u("name"), utf8Base64(u("a\tb"))}}, RefusedName},
        {{{u("name"), damaged}}, Invalid + u("\r\n[name]")},
        // One damaged block refuses the whole text, whatever comes before it.
        {{{u("name"), good}, {u("urllist"), good}, {u("rlpage"), damaged}}, Invalid + u("\r\n[rlpage]")},
        {{{u("name"), good}, {u("urllist"), good.left(good.size() - 1)}}, Invalid + u("\r\n[urllist]")},
        {{{u("name"), good}, {u("urllist"), u("5aW9\r\n5a==5aW9")}}, Invalid + u("\r\n[urllist]")},
        {{{u("name"), good}, {u("testurl"), gbkInNew}}, Invalid + u("\r\n[testurl]")},
    };
    for (const auto &c : cases) {
        const RuleTextImportResult result = import(handText(u("采集"), u("3.3.5"), c.blocks, CrLf), "cj");
        EXPECT_EQ(result.outcome, RuleTextImportResult::Invalid) << c.reason.toStdString();
        EXPECT_EQ(result.reason, c.reason);
        EXPECT_EQ(result.message(), c.reason);
    }
    EXPECT_EQ(rowCount(u("rule_c")), 0);
    EXPECT_TRUE(prompts.boxes.isEmpty());
}

TEST_F(RuleTextTest, ManyUnclosedBlocksCostOnePass)
{
    QString text = handText(u("采集"), u("3.3.5"), {}, CrLf);
    const QString filler = QString(500, u'x');
    // 506 characters ten thousand times make about five million. Searching the rest of the text
    // for "[/name]" from each opening tag would read some 25 billion characters; one pass can
    // settle that the closing tag is missing.
    for (int i = 0; i < 10000; ++i)
        text += u("[name]") + filler;
    const RuleTextImportResult result = import(text, "cj");
    EXPECT_EQ(result.outcome, RuleTextImportResult::Invalid);
    EXPECT_EQ(result.reason, EmptyName);
}

TEST_F(RuleTextTest, ALockedDatabaseIsReportedAndLeftAsItWas)
{
    const int existing = insertTestRow(db, u("rule_c"), {{u("name"), u("x")}, {u("Urllist"), u("old")}});
    QSqlDatabase locker = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("locker"));
    locker.setDatabaseName(folder.baseDb());
    ASSERT_TRUE(locker.open());
    {
        // The inner block ends this query before its connection is closed and removed.
        QSqlQuery lock(locker);
        // "begin immediate" takes the write lock at once; a plain "begin" would wait for the first
        // statement and leave the import free to write.
        ASSERT_TRUE(lock.exec(u("begin immediate")));
        // x exists, so the question comes first and Yes leads to the write that the lock stops.
        prompts.answers = {Prompts::Yes};
        const RuleTextImportResult result =
            import(handText(u("采集"), u("3.3.5"),
                            {{u("name"), utf8Base64(u("x"))}, {u("urllist"), utf8Base64(u("new"))}}, CrLf),
                   "cj");
        EXPECT_EQ(result.outcome, RuleTextImportResult::Failed);
        EXPECT_TRUE(result.reason.contains(u("locked"))) << result.reason.toStdString();
        EXPECT_EQ(result.message(), u("导入规则失败：") + result.reason);
        ASSERT_TRUE(lock.exec(u("rollback")));
    }
    locker.close();
    locker = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("locker"));
    EXPECT_EQ(row(u("rule_c"), QString::number(existing)).value(u("Urllist")).toString(), u("old"));
    EXPECT_EQ(rowCount(u("rule_c")), 1);
    // The connection is usable again: nothing was left open.
    EXPECT_EQ(import(handText(u("采集"), u("3.3.5"), {{u("name"), utf8Base64(u("y"))}}, CrLf), "cj").outcome,
              RuleTextImportResult::Written);
}

TEST_F(RuleTextTest, APasswordThatCannotBeProtectedStopsTheImport)
{
    // A key folder below a plain file can never be made.
    const QString blocker = keys.path() + u("/file");
    // The file has to exist on disk, whatever it holds: that is what keeps a folder from being
    // made below it.
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    SecretStore::setKeyFolder(blocker + u("/keys"));

    const QString text =
        handText(u("发布"), u("3.3.5"),
                 {{u("name"), utf8Base64(u("名"))}, {u("ftppsw"), utf8Base64(u("p4ss-w0rd"))}}, CrLf);
    const RuleTextImportResult result = import(text, "post");
    EXPECT_EQ(result.outcome, RuleTextImportResult::Failed);
    EXPECT_TRUE(result.message().startsWith(u("导入规则失败：")));
    // The reason becomes part of the message, so the clear password from the text must not appear
    // in it.
    EXPECT_FALSE(result.reason.contains(u("p4ss-w0rd")));
    EXPECT_EQ(rowCount(u("rule_post")), 0);

    // Without a password nothing needs the key.
    const RuleTextImportResult plain = import(
        handText(u("发布"), u("3.3.5"), {{u("name"), utf8Base64(u("名"))}, {u("ftppsw"), QString()}}, CrLf),
        "post");
    // The key folder is still out of reach here; the ftppsw block is there, but an empty password
    // is stored without needing it.
    EXPECT_EQ(plain.outcome, RuleTextImportResult::Written) << plain.reason.toStdString();
}

TEST_F(RuleTextTest, RuleNameExists)
{
    // The quote and the comment mark would end a statement put together from text; that the row is
    // found by this exact name shows it is handled as a value.
    insertTestRow(db, u("rule_key"), {{u("name"), u("甲'; drop table rule_key; --")}});
    insertTestRow(db, u("plan"), {{u("name"), u("计划")}});
    EXPECT_TRUE(RuleNameExists(db, u("rule_key"), u("甲'; drop table rule_key; --")));
    EXPECT_FALSE(RuleNameExists(db, u("rule_key"), u("甲")));
    EXPECT_FALSE(RuleNameExists(db, u("rule_c"), u("甲'; drop table rule_key; --")));
    // The row does exist in plan: what turns it away is the table name, as with the one below that
    // has SQL behind it.
    EXPECT_FALSE(RuleNameExists(db, u("plan"), u("计划"))) << "plans are no rule table";
    EXPECT_FALSE(RuleNameExists(db, u("glist"), u("甲")));
    EXPECT_FALSE(RuleNameExists(db, u("rule_key where 1=1 --"), u("x")));
    // A QSqlDatabase without a connection gives false, even for a name that is stored.
    QSqlDatabase closed;
    EXPECT_FALSE(RuleNameExists(closed, u("rule_key"), u("甲'; drop table rule_key; --")));
    EXPECT_EQ(rowCount(u("rule_key")), 1);
}

TEST(RuleTextDecoders, AnsiBase64)
{
    const QString text = u("中文 GBK 文本，ok");
    const QString base64 = QString::fromLatin1(CodePage::encode(text, CodePage::Ansi, true).toBase64());
    EXPECT_EQ(Base64DecodeAnsi(base64), text);
    // Everything outside the alphabet is skipped: line breaks, blanks, full-width characters.
    QString noisy = base64;
    // Goes from the end to the front so that the insertions do not move the places still to come;
    // steps of 3 alternate odd and even and so mix both kinds of noise.
    for (qsizetype at = noisy.size() - 1; at > 0; at -= 3)
        noisy.insert(at, at % 2 ? u("\r\n") : u(" 中"));
    EXPECT_EQ(Base64DecodeAnsi(noisy), text);
    // More than one read of 76 characters.
    const QString longText = text.repeated(20);
    // The text is 17 bytes in GBK; 20 copies make 340 bytes and 456 Base64 characters, six runs of
    // 76.
    EXPECT_EQ(
        Base64DecodeAnsi(QString::fromLatin1(CodePage::encode(longText, CodePage::Ansi, true).toBase64())),
        longText);
    // Padding: "=" third gives one byte, "=" fourth two; a short last group gives the bytes it holds.
    EXPECT_EQ(Base64DecodeAnsi(u("YQ==")), u("a"));
    EXPECT_EQ(Base64DecodeAnsi(u("YWI=")), u("ab"));
    EXPECT_EQ(Base64DecodeAnsi(u("YWJj")), u("abc"));
    EXPECT_EQ(Base64DecodeAnsi(u("YWJjYQ")), u("abca"));
    // One character left over holds 6 bits, too few for a byte, and is dropped; the two in
    // "YWJjYQ" hold 12 and give one.
    EXPECT_EQ(Base64DecodeAnsi(u("YWJjY")), u("abc"));
    EXPECT_EQ(Base64DecodeAnsi(QString()), QString());
}

TEST(RuleTextDecoders, StrictUtf8Base64)
{
    EXPECT_EQ(Base64DecodeUtf8Strict(Base64EncodeUtf8(u("中文\r\n值"))), u("中文\r\n值"));
    // Line breaks are skipped in the strict decoder too, because exported texts wrap their Base64.
    EXPECT_EQ(Base64DecodeUtf8Strict(u("5Lit\n5paH")), u("中文"));
    EXPECT_EQ(Base64DecodeUtf8Strict(u("5Lit\r5paH")), u("中文"));
    // Empty input is a valid empty value, unlike the missing value that stands for damage.
    EXPECT_EQ(Base64DecodeUtf8Strict(QString()), QString());
    // Among these are seven characters, a blank, a star, padding followed by more and padding at
    // the front: noise that Base64DecodeAnsi skips is refused here.
    for (const char *bad : {"5Lit5pa", "5Lit 5paH", "5Li*5paH", "YQ==YQ==", "=YQ=", "1LXOxA==", "5Lit中文"})
        EXPECT_FALSE(Base64DecodeUtf8Strict(u(bad)).has_value()) << bad;
}
