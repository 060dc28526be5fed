// The previous generation's settings read through both kinds of file: the Access file (mdbtools in the
// reader program), made by tests/fixtures/make-ov2-mdb.py, and an SQLite file with the same tables.
#include "engine/data/dbschema.h"
#include "engine/data/legacysource.h"
#include "support/legacyreader.h"
#include "support/programfolder.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <random>

namespace {
const QString AccessFile = QStringLiteral(OV_FIXTURES_DIR "/ov2-standin.mdb");

QList<QVariantList> rowsOf(LegacySource &source, const QString &table)
{
    QList<QVariantList> rows;
    EXPECT_TRUE(source.readRows(table, [&](const QVariantList &values) {
        rows.append(values);
        return true;
    })) << qPrintable(table);
    return rows;
}
} // namespace

TEST(LegacySource, TheAccessFileGivesItsTablesColumnsAndRows)
{
    const std::unique_ptr<LegacySource> source = OpenLegacySource(AccessFile);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->columns(QStringLiteral("BASE")),
              (QStringList{"id", "Trojancode", "userAgent", "trymax", "isproxy", "proxyURL", "proxyport",
                           "proxypwd", "isauto", "skin", "recplansel", "softver", "productver"}))
        << "tables are found whatever the case";
    EXPECT_FALSE(source->columns(QStringLiteral("nosuch")).has_value());
    EXPECT_FALSE(source->readRows(QStringLiteral("nosuch"), [](const QVariantList &) { return true; }));

    const QList<QVariantList> base = rowsOf(*source, QStringLiteral("base"));
    ASSERT_EQ(base.size(), 1);
    EXPECT_EQ(base[0].value(0), QVariant(qlonglong(7)));
    EXPECT_EQ(base[0].value(1), QVariant(QStringLiteral("劫持码")));
    EXPECT_EQ(base[0].value(2), QVariant(QStringLiteral("OV2 agent"))) << "a memo";
    EXPECT_EQ(base[0].value(8), QVariant(qlonglong(1))) << "Yes/No as 1";
    EXPECT_EQ(base[0].value(11), QVariant(QStringLiteral("2.7.1")));

    const QList<QVariantList> rules = rowsOf(*source, QStringLiteral("rule_c"));
    ASSERT_EQ(rules.size(), 3);
    EXPECT_EQ(rules[0].value(3).toString(),
              QStringLiteral("http://a.example/list\r\nhttp://a.example/list2"));
    EXPECT_EQ(rules[2].value(1).toString(), QStringLiteral("自动"));
    const QList<QVariantList> plans = rowsOf(*source, QStringLiteral("plan"));
    ASSERT_EQ(plans.size(), 2);
    EXPECT_EQ(plans[1].value(7), QVariant(qlonglong(0))) << "Yes/No as 0";

    // Reading stops when the caller has what it needs.
    int seen = 0;
    EXPECT_FALSE(source->readRows(QStringLiteral("glist"), [&](const QVariantList &) { return ++seen < 2; }));
    EXPECT_EQ(seen, 2);
}

TEST(LegacySource, FilesOfNeitherKindDoNotOpen)
{
    QTemporaryDir dir;
    const QString zeros = dir.filePath(QStringLiteral("zeros.mdb"));
    writeTestFile(zeros, QByteArray(8192, '\0'));
    const QString text = dir.filePath(QStringLiteral("text.mdb"));
    writeTestFile(text, QByteArray("Standard Jet DB, or so it says").repeated(300));
    const QString truncated = dir.filePath(QStringLiteral("truncated.mdb"));
    QFile access(AccessFile);
    ASSERT_TRUE(access.open(QIODevice::ReadOnly));
    writeTestFile(truncated, access.read(4096 * 3));
    for (const QString &path : {zeros, text, dir.filePath(QStringLiteral("missing.mdb"))})
        EXPECT_EQ(OpenLegacySource(path), nullptr) << qPrintable(path);
    // A file cut after its catalog's definition opens, but its tables cannot be read.
    if (const std::unique_ptr<LegacySource> cut = OpenLegacySource(truncated)) {
        EXPECT_FALSE(cut->columns(QStringLiteral("base")).has_value());
    }
}

// libmdb trusts the file it reads: a damaged copy makes it crash (ov2-damaged.mdb is the fixture with 63
// bytes changed) or read nonsense. The reader runs in a process of its own, so this one goes on.
TEST(LegacySource, DamagedAccessFilesNeverTakeTheProgramDown)
{
    EXPECT_EQ(OpenLegacySource(QStringLiteral(OV_FIXTURES_DIR "/ov2-damaged.mdb")), nullptr);

    QFile access(AccessFile);
    ASSERT_TRUE(access.open(QIODevice::ReadOnly));
    const QByteArray good = access.readAll();
    QTemporaryDir dir;
    // Copies with 63 bytes changed at random places, the same copies on every run (OV_DAMAGED_COPIES asks
    // for more, for a run by hand).
    const int Copies = qMax(40, qEnvironmentVariableIntValue("OV_DAMAGED_COPIES"));
    std::mt19937 random(38);
    std::uniform_int_distribution<qsizetype> place(0, good.size() - 1);
    std::uniform_int_distribution<int> byte(0, 255);
    int opened = 0;
    for (int copy = 0; copy < Copies; ++copy) {
        QByteArray damaged = good;
        for (int i = 0; i < 63; ++i)
            damaged[place(random)] = char(byte(random));
        const QString path = dir.filePath(QStringLiteral("damaged-%1.mdb").arg(copy));
        ASSERT_TRUE(writeTestFile(path, damaged));
        const std::unique_ptr<LegacySource> source = OpenLegacySource(path);
        if (!source)
            continue;
        ++opened;
        // What opened reads without harm, whatever it holds.
        for (const char *table : {"base", "glist", "plan", "rule_c", "rule_key", "rule_post"}) {
            source->columns(QLatin1String(table));
            source->readRows(QLatin1String(table), [](const QVariantList &) { return true; });
        }
    }
    EXPECT_GT(opened, 0) << "most damage leaves the file readable";
}

TEST(LegacySource, AReaderThatFailsGivesNoFile)
{
    const StandInLegacyReader standIn;
    QTemporaryDir dir;
    for (const char *failure : {"crash", "hang", "flood", "garbage", "cut", "unknown"}) {
        const QString path = dir.filePath(QLatin1String(failure) + QStringLiteral(".mdb"));
        ASSERT_TRUE(writeTestFile(path, QByteArray(failure) + "\n"));
        EXPECT_EQ(OpenLegacySource(path), nullptr) << failure;
    }
}

// A catalog may list one table many times: the reader writes its rows once, whatever the number of listings
// and names, and every name finds the table.
TEST(LegacySource, ATableListedManyTimesIsWrittenOnceAndFoundUnderEachName)
{
    QTemporaryDir dir;
    const auto make = [&](const char *name, const QStringList &listing) {
        const QString path = dir.filePath(QLatin1String(name));
        QProcess generator;
        generator.start(QStringLiteral("/usr/bin/python3"),
                        QStringList{QStringLiteral(OV_FIXTURES_DIR "/make-ov2-mdb.py"), "--amplified",
                                    "integer", "--pages", "20"} +
                            listing + QStringList{path});
        EXPECT_TRUE(generator.waitForFinished(60000) && generator.exitCode() == 0) << name;
        return path;
    };
    const auto outputSize = [](const QString &path) {
        QProcess reader;
        reader.start(LegacyReaderProgram(), {path});
        EXPECT_TRUE(reader.waitForFinished(60000) && reader.exitCode() == 0) << qPrintable(path);
        return reader.readAllStandardOutput().size();
    };
    const QString once = make("once.mdb", {"--listings", "1"});
    const QString sameName = make("same-name.mdb", {"--listings", "68"});
    const QString otherNames = make("other-names.mdb", {"--listings", "68", "--other-names"});
    const qsizetype single = outputSize(once);
    EXPECT_EQ(outputSize(sameName), single);
    EXPECT_LT(outputSize(otherNames), single + 68 * 40) << "a name and a reference for each other listing";

    const std::unique_ptr<LegacySource> source = OpenLegacySource(otherNames);
    ASSERT_NE(source, nullptr);
    for (const char *name : {"rule_c", "RULE_C_7", "rule_c_67"}) {
        const std::optional<QStringList> columns = source->columns(QLatin1String(name));
        ASSERT_TRUE(columns.has_value()) << name;
        EXPECT_EQ(columns->size(), 120) << name;
        EXPECT_EQ(columns->value(0), QStringLiteral("id")) << name;
        const QList<QVariantList> rows = rowsOf(*source, QLatin1String(name));
        EXPECT_EQ(rows.size(), 20 * 15) << name << ": fifteen rows a page";
        EXPECT_TRUE(rows.value(0).value(119).isNull()) << name;
    }
    EXPECT_EQ(rowsOf(*source, QStringLiteral("glist")).size(), 3) << "the other tables as they are";
}
