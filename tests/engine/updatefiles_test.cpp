// What the main program and the updater agree on: signatures, the version marker of an executable, the
// argument vector of ovrs and the descriptor's keys; and the start of ovrs and the restart through it.
#include "engine/net/update.h"
#include "engine/platform/programfolder.h"
#include "engine/platform/runstate.h"
#include "engine/platform/updaterargs.h"
#include "engine/platform/versionmarker.h"
#include "engine/text/signature.h"
#include "support/descriptors.h"
#include "support/installers.h"
#include "support/netfixtures.h"
#include "support/programfolder.h"
#include "support/recording.h"
#include "support/updateserver.h"
#include "version.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

#include <functional>

namespace {

// ---- signatures ---------------------------------------------------------------------------------------

TEST(UpdateSignature, OnlyTheSignedBytesWithTheRightKeyVerify)
{
    TestSigningKey key;
    TestSigningKey stranger;
    ASSERT_TRUE(key.ok() && stranger.ok());
    const QByteArray file = "#product_ver=3039#\r\n#updater_url=https://h/ovrs#";
    const QByteArray signature = key.sign(file);
    ASSERT_EQ(signature.size(), Ed25519SignatureBytes);
    ASSERT_EQ(key.publicKey().size(), Ed25519PublicKeyBytes);

    EXPECT_TRUE(VerifyEd25519(key.publicKey(), file, signature));
    EXPECT_TRUE(VerifySignedFile(key.publicKey(), file, key.signatureFile(file)));
    // One byte more or changed, another key, a signature cut short or of another length: refused.
    EXPECT_FALSE(VerifyEd25519(key.publicKey(), file + " ", signature));
    QByteArray changed = file;
    changed[1] = 'P';
    EXPECT_FALSE(VerifyEd25519(key.publicKey(), changed, signature));
    EXPECT_FALSE(VerifyEd25519(stranger.publicKey(), file, signature));
    EXPECT_FALSE(VerifyEd25519(key.publicKey(), file, signature.left(63)));
    EXPECT_FALSE(VerifyEd25519(key.publicKey().left(31), file, signature));
    EXPECT_FALSE(VerifyEd25519(QByteArray(32, '\0'), file, signature));
    EXPECT_FALSE(VerifySignedFile(key.publicKey(), file, QByteArray()));
    EXPECT_FALSE(VerifySignedFile(key.publicKey(), file, stranger.signatureFile(file)));
}

TEST(UpdateSignature, AKeyAndASignatureMadeAsTheReadmeSaysVerify)
{
    // The README's openssl commands for the maker of an update server.
    QTemporaryDir dir;
    ASSERT_TRUE(writeTestFile(dir.filePath(QStringLiteral("ov3baseupdate.inf")), "#product_ver=3039#\r\n"));
    QProcess shell;
    shell.setWorkingDirectory(dir.path());
    shell.start(
        QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"),
         QStringLiteral("openssl genpkey -algorithm ed25519 -out key.pem && "
                        "openssl pkey -in key.pem -pubout -outform DER | tail -c 32 | base64 > updatekey && "
                        "openssl pkeyutl -sign -rawin -inkey key.pem -in ov3baseupdate.inf | base64 -w0 "
                        "> ov3baseupdate.inf.sig")});
    ASSERT_TRUE(shell.waitForFinished(30000));
    ASSERT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().constData();
    const QByteArray key =
        DecodeUpdateKey(QString::fromLatin1(readTestFile(dir.filePath(QStringLiteral("updatekey")))));
    ASSERT_EQ(key.size(), Ed25519PublicKeyBytes);
    const QByteArray file = readTestFile(dir.filePath(QStringLiteral("ov3baseupdate.inf")));
    const QByteArray sigFile = readTestFile(dir.filePath(QStringLiteral("ov3baseupdate.inf.sig")));
    EXPECT_TRUE(VerifySignedFile(key, file, sigFile));
    EXPECT_FALSE(VerifySignedFile(key, file + "#", sigFile));
}

TEST(UpdateSignature, KeysAndSignatureFilesDecodeOnlyAtTheirExactLength)
{
    const QByteArray key32(32, 'k');
    const QByteArray signature64(64, 's');
    const struct
    {
        QByteArray text;
        int expected;
    } keys[] = {
        {key32.toBase64(), 32},
        {"  " + key32.toBase64() + "\r\n", 32},
        {"", 0},
        {QByteArray(31, 'k').toBase64(), 0},
        {QByteArray(33, 'k').toBase64(), 0},
        {"not base64 at all!", 0},
        {key32.toBase64().insert(8, " "), 0}, // a blank inside is no longer the key's Base64
        {key32.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals) + "?", 0},
    };
    for (const auto &c : keys)
        EXPECT_EQ(DecodeUpdateKey(QString::fromLatin1(c.text)).size(), c.expected) << c.text.constData();

    const struct
    {
        QByteArray file;
        int expected;
    } signatures[] = {
        {signature64.toBase64(), 64},
        {"\r\n " + signature64.toBase64() + " \n\n", 64},
        {signature64.toBase64().left(80), 0},
        {QByteArray(63, 's').toBase64(), 0},
        {"<html>404</html>", 0},
        {"", 0},
    };
    for (const auto &c : signatures)
        EXPECT_EQ(DecodeDetachedSignature(c.file).size(), c.expected) << c.file.constData();
}

TEST(UpdateSignature, TheSignatureLiesAtThePathPlusSigAndOnlyHttpsIsFetched)
{
    const struct
    {
        const char *url;
        const char *signature;
    } addresses[] = {
        {"https://h/update/ov3baseupdate.inf", "https://h/update/ov3baseupdate.inf.sig"},
        {"https://h:8443/f/ovrs?v=2&x=1#top", "https://h:8443/f/ovrs.sig?v=2&x=1#top"},
        {"https://h/a#frag?not-a-query", "https://h/a.sig#frag?not-a-query"},
        {"https://h", "https://h/.sig"},
        {"https://h?q=1", "https://h/.sig?q=1"},
        {"https://h/dir/", "https://h/dir/.sig"},
    };
    for (const auto &c : addresses)
        EXPECT_EQ(DetachedSignatureUrl(QString::fromUtf8(c.url)), QString::fromUtf8(c.signature)) << c.url;

    const struct
    {
        const char *url;
        bool https;
    } schemes[] = {
        {"https://127.0.0.1:1/update/ov3baseupdate.inf", true},
        {"HTTPS://Example.com/x", true},
        {"http://127.0.0.1/x", false},
        {"ftp://127.0.0.1/x", false},
        {"file:///etc/passwd", false},
        {"/update/ov3baseupdate.inf", false},
        {"https:/no-host", false},
        {"javascript:alert(1)", false},
        {"", false},
    };
    for (const auto &c : schemes)
        EXPECT_EQ(IsHttpsAddress(QString::fromUtf8(c.url)), c.https) << c.url;
}

// ---- the version marker --------------------------------------------------------------------------------

// A small 64-bit little-endian ELF file of sections given by name, type and bytes, with the names in a
// last section ".shstrtab". Tests change fields of it to make it broken.
class ElfImage
{
public:
    struct Section
    {
        QByteArray name;
        QByteArray bytes;
        quint32 type = 1; // PROGBITS
    };

    explicit ElfImage(QList<Section> sections)
    {
        QByteArray names(1, '\0');
        QList<quint32> nameOffsets;
        sections.append({".shstrtab", {}, 3});
        for (const Section &section : sections) {
            nameOffsets.append(quint32(names.size()));
            names += section.name + '\0';
        }
        sections.last().bytes = names;
        bytes = QByteArray(64, '\0');
        QList<quint64> offsets;
        for (const Section &section : sections) {
            offsets.append(quint64(bytes.size()));
            bytes += section.bytes;
        }
        while (bytes.size() % 8)
            bytes += '\0';
        m_table = bytes.size();
        const quint64 count = quint64(sections.size()) + 1; // section 0 is the null section
        bytes += QByteArray(qsizetype(count * 64), '\0');
        bytes.replace(0, 4,
                      "\x7f"
                      "ELF");
        bytes[4] = 2; // 64-bit
        bytes[5] = 1; // little-endian
        bytes[6] = 1;
        put(0x28, 8, quint64(m_table));
        put(0x3a, 2, 64);
        put(0x3c, 2, count);
        put(0x3e, 2, count - 1);
        for (qsizetype i = 0; i < sections.size(); ++i) {
            const qsizetype header = sectionHeader(int(i) + 1);
            put(header, 4, nameOffsets[i]);
            put(header + 4, 4, sections[i].type);
            put(header + 24, 8, offsets[i]);
            put(header + 32, 8, quint64(sections[i].bytes.size()));
        }
    }

    qsizetype sectionHeader(int index) const { return m_table + qsizetype(index) * 64; }
    void put(qsizetype at, int width, quint64 value)
    {
        for (int i = 0; i < width; ++i)
            bytes[at + i] = char((value >> (8 * i)) & 0xff);
    }

    QByteArray bytes;

private:
    qsizetype m_table = 0;
};

QString versionOfBytes(const QByteArray &bytes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("program"));
    EXPECT_TRUE(writeTestFile(path, bytes));
    return GetFileVersionText(path);
}

TEST(VersionMarker, BuiltProgramsCarryTheirVersionInTheirOwnFile)
{
    EXPECT_EQ(GetFileVersionText(QStringLiteral(OV_DIST_DIR "/OV3base")),
              QString::fromLatin1(OvProductVersion));
    EXPECT_EQ(GetFileVersionText(standInUpdater()), QStringLiteral("1.0.9.0"));
    EXPECT_EQ(GetFileVersionText(standInUpdater(QStringLiteral("1.0.9.1"))), QStringLiteral("1.0.9.1"));
    // An ELF program without a marker, a folder, a missing file.
    EXPECT_EQ(GetFileVersionText(QStringLiteral("/bin/true")), QString());
    EXPECT_EQ(GetFileVersionText(QStringLiteral("/bin")), QString());
    EXPECT_EQ(GetFileVersionText(QStringLiteral("/nonexistent/ovrs")), QString());
}

TEST(VersionMarker, OnlyAWellFormedMarkerSectionGivesAText)
{
    const auto marker = [](const QByteArray &text) {
        return ElfImage({{".text", "\x90\x90\x90"}, {".ovversion", text}, {".data", "dd"}});
    };
    const QByteArray good = marker(QByteArray("1.0.9.0\0", 8)).bytes;
    const QByteArray fullSize = QByteArray(255, '7') + '\0';

    const struct
    {
        const char *what;
        std::function<QByteArray()> file;
        QString expected;
    } cases[] = {
        {"well formed", [&] { return good; }, QStringLiteral("1.0.9.0")},
        {"blanks around", [&] { return marker(QByteArray(" 3.3.5 \0", 8)).bytes; }, QStringLiteral("3.3.5")},
        {"two markers: the first",
         [&] {
             return marker(QByteArray("1.2\0"
                                      "9.9\0",
                                      8))
                 .bytes;
         },
         QStringLiteral("1.2")},
        {"256 bytes", [&] { return marker(fullSize).bytes; }, QString::fromLatin1(QByteArray(255, '7'))},
        {"257 bytes", [&] { return marker('7' + fullSize).bytes; }, QString()},
        {"no NUL", [&] { return marker("1.0.9.0").bytes; }, QString()},
        {"not ASCII", [&] { return marker(QByteArray("1.0\xe7\x89\x88\0", 7)).bytes; }, QString()},
        {"no marker section",
         [&] {
             return ElfImage(QList<ElfImage::Section>{{".text", "x"}}).bytes;
         },
         QString()},
        {"marker without bytes (NOBITS)",
         [&] {
             return ElfImage(QList<ElfImage::Section>{{".ovversion", QByteArray("1.0\0", 4), 8}}).bytes;
         },
         QString()},
        {"32-bit",
         [&] {
             QByteArray b = good;
             b[4] = 1;
             return b;
         },
         QString()},
        {"big-endian",
         [&] {
             QByteArray b = good;
             b[5] = 2;
             return b;
         },
         QString()},
        {"not ELF", [&] { return QByteArray("#!/bin/sh\necho 1.0.9.0\n"); }, QString()},
        {"empty", [&] { return QByteArray(); }, QString()},
        {"truncated", [&] { return good.left(good.size() / 2); }, QString()},
        {"header only", [&] { return good.left(64); }, QString()},
        {"section table past the end",
         [&] {
             ElfImage e = marker(QByteArray("1.0\0", 4));
             e.put(0x28, 8, quint64(e.bytes.size()) - 32);
             return e.bytes;
         },
         QString()},
        {"section table offset at the top of the range",
         [&] {
             ElfImage e = marker(QByteArray("1.0\0", 4));
             e.put(0x28, 8, ~quint64(0) - 10);
             return e.bytes;
         },
         QString()},
        {"marker bytes past the end",
         [&] {
             ElfImage e = marker(QByteArray("1.0\0", 4));
             e.put(e.sectionHeader(2) + 24, 8, quint64(e.bytes.size()) - 2);
             return e.bytes;
         },
         QString()},
        {"marker offset plus size wraps",
         [&] {
             ElfImage e = marker(QByteArray("1.0\0", 4));
             e.put(e.sectionHeader(2) + 24, 8, ~quint64(0) - 1);
             return e.bytes;
         },
         QString()},
        {"name table index out of range",
         [&] {
             ElfImage e = marker(QByteArray("1.0\0", 4));
             e.put(0x3e, 2, 40);
             return e.bytes;
         },
         QString()},
        {"name offset past the name table",
         [&] {
             ElfImage e = marker(QByteArray("1.0\0", 4));
             e.put(e.sectionHeader(2), 4, 100000);
             return e.bytes;
         },
         QString()},
        {"section header size not 64",
         [&] {
             ElfImage e = marker(QByteArray("1.0\0", 4));
             e.put(0x3a, 2, 40);
             return e.bytes;
         },
         QString()},
        {"more sections than the file holds",
         [&] {
             ElfImage e = marker(QByteArray("1.0\0", 4));
             e.put(0x3c, 2, 0xfff0);
             return e.bytes;
         },
         QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(versionOfBytes(c.file()), c.expected) << c.what;
}

// ---- the argument vector --------------------------------------------------------------------------------

TEST(UpdaterArguments, EachArgumentOfTheMainProgramStaysWhole)
{
    const QStringList paths = {
        QStringLiteral("/opt/OV/OV3base"),         QStringLiteral("/opt/my ov/OV3base"),
        QStringLiteral("/opt/say \"hi\"/OV3base"), QStringLiteral("/opt/a,b, c/OV3base"),
        QStringLiteral("/opt/采集 程序/OV3base"),  QStringLiteral("/opt/\"\"/ov \"\""),
    };
    for (const QString &path : paths) {
        const QStringList items = UpdaterArguments({.mode = 1,
                                                    .processId = 1234,
                                                    .mainArguments = {path, QStringLiteral("/auto")},
                                                    .programWord = QStringLiteral("ov3base"),
                                                    .extraArgument = QString()});
        ASSERT_EQ(items.size(), 5) << qPrintable(path);
        EXPECT_EQ(items[0], QStringLiteral("1"));
        EXPECT_EQ(items[1], QStringLiteral("1234"));
        EXPECT_EQ(LeadingQuotedArgument(items[2]), path);
        EXPECT_EQ(items[3], QStringLiteral("ov3base"));
        EXPECT_EQ(items[4], QString()); // an empty extra argument is an item of its own
    }
    // The form of item 3: each argument quoted, inner quotes doubled, single blanks between.
    EXPECT_EQ(QuoteArgumentList({QStringLiteral("/opt/my ov/OV3base"), QStringLiteral("a\"b"), QString()}),
              QStringLiteral("\"/opt/my ov/OV3base\" \"a\"\"b\" \"\""));
    EXPECT_EQ(LeadingQuotedArgument(QStringLiteral("unquoted item")), QStringLiteral("unquoted item"));
    EXPECT_EQ(LeadingQuotedArgument(QStringLiteral("\"open to the end")), QStringLiteral("open to the end"));
}

TEST(UpdaterArguments, AStartedProgramReceivesTheVectorIntact)
{
    // The items cross exec() unchanged: no shell, no splitting, the empty item kept.
    const QStringList items = UpdaterArguments(
        {.mode = 2,
         .processId = 77,
         .mainArguments = {QStringLiteral("/opt/my ov \"x\",y/采集/OV3base"), QStringLiteral("/auto")},
         .programWord = QStringLiteral("ov3base"),
         .extraArgument = QString()});
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("ovrs"));
    ASSERT_TRUE(installStandInUpdater(program));
    ASSERT_TRUE(QProcess::startDetached(program, items, dir.path()));
    StandInRecord record;
    ASSERT_TRUE(waitForStandInRecord(program, record));
    EXPECT_EQ(record.arguments, QStringList{program} + items);
}

// ---- the descriptor ---------------------------------------------------------------------------------------

TEST(UpdateDescriptor, KeysAreTakenBetweenHashSignsAndASizeMustBeANumber)
{
    const UpdateDescriptor full = ParseUpdateDescriptor(
        QStringLiteral("<p>#product_ver= 3039 #</p>\r\n#updater_ver=1.0.9.1#\n#updater_size=1,234,567#"
                       "#updater_url=https://u.example/ovrs?v=1#"));
    EXPECT_EQ(full.productVer, QStringLiteral("3039"));
    EXPECT_EQ(full.updaterVer, QStringLiteral("1.0.9.1"));
    EXPECT_EQ(full.updaterSize, 1234567);
    EXPECT_EQ(full.updaterUrl, QStringLiteral("https://u.example/ovrs?v=1"));
    EXPECT_TRUE(full.complete());

    const struct
    {
        const char *size;
        qint64 expected;
    } sizes[] = {
        {"1,234,567", 1234567},
        {" 42 ", 42},
        {"0", 0},
        {"9223372036854775807", 9223372036854775807},
        {"abc", -1},
        {"-5", -1},
        {"", -1},
        {"12345678901234567890", -1},
        {"1.5", -1},
        {"0x10", -1},
    };
    for (const auto &c : sizes) {
        const UpdateDescriptor d = ParseUpdateDescriptor(
            QStringLiteral("#product_ver=1##updater_ver=1##updater_url=https://h/o##updater_size=") +
            QString::fromUtf8(c.size) + u'#');
        EXPECT_EQ(d.updaterSize, c.expected) << c.size;
        EXPECT_EQ(d.complete(), c.expected >= 0) << c.size;
    }

    // Missing keys and pages that are no descriptor.
    for (const char *text :
         {"#product_ver=1##updater_ver=1##updater_size=5#",
          "#product_ver=1##updater_ver=1##updater_size=5##updater_url=https://h/o",
          "<html><head><title>404 Not Found</title></head><body>Not Found</body></html>", ""})
        EXPECT_FALSE(ParseUpdateDescriptor(QString::fromUtf8(text)).complete()) << text;
}

// ---- starting ovrs and the restart through it
// -----------------------------------------------------------------

class UpdaterStartTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        services().openUrl = [this](const QUrl &url) { opened.append(url); };
    }

    QString updater() const { return folder.file(QStringLiteral("ovrs")); }

    // The kinds of ovrs a program folder may hold.
    enum class Kind
    {
        StandIn,
        Missing,
        NotExecutable,
        Folder,
        TextFile,
        ProgramWithoutMarker
    };
    void makeUpdater(Kind kind)
    {
        switch (kind) {
        case Kind::StandIn:
            ASSERT_TRUE(installStandInUpdater(updater()));
            break;
        case Kind::Missing:
            break;
        case Kind::NotExecutable:
            ASSERT_TRUE(installStandInUpdater(updater()));
            ASSERT_TRUE(QFile::setPermissions(updater(), QFile::ReadOwner | QFile::WriteOwner));
            break;
        case Kind::Folder:
            ASSERT_TRUE(QDir().mkpath(updater()));
            break;
        case Kind::TextFile:
            ASSERT_TRUE(writeTestFile(updater(), "this is no program\n"));
            ASSERT_TRUE(
                QFile::setPermissions(updater(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
            break;
        case Kind::ProgramWithoutMarker:
            ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/true"), updater()));
            break;
        }
    }

    QStringList expectedVector(const QString &mode, const QString &extra) const
    {
        QStringList main = QCoreApplication::arguments();
        main[0] = QCoreApplication::applicationFilePath();
        return {updater(),
                mode,
                QString::number(QCoreApplication::applicationPid()),
                QuoteArgumentList(main),
                QStringLiteral("ov3base"),
                extra};
    }

    RunStateGuard runStateGuard;
    ServicesGuard servicesGuard;
    TestProgramFolder folder;
    RecordingLogSink log;
    QList<QUrl> opened;
};

TEST_F(UpdaterStartTest, OnlyAnExecutableUpdaterIsStartedAndNeverHandedToAnotherProgram)
{
    const struct
    {
        Kind kind;
        const char *reason;
    } cases[] = {
        {Kind::Missing, "升级程序不存在"},
        {Kind::NotExecutable, "升级程序不可执行"},
        {Kind::Folder, "升级程序不是普通文件"},
        {Kind::TextFile, "无法启动升级程序"},
    };
    for (const auto &c : cases) {
        QFile::remove(updater());
        QDir(updater()).removeRecursively();
        makeUpdater(c.kind);
        QString failure;
        EXPECT_FALSE(LaunchUpdater(2, QStringLiteral("ovrs"), QStringLiteral("ov3base"), QString(), &failure))
            << c.reason;
        EXPECT_TRUE(failure.contains(QString::fromUtf8(c.reason))) << qPrintable(failure);
    }
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(UpdaterStartTest, TheUpdaterGetsTheVectorInTheProgramFolder)
{
    makeUpdater(Kind::StandIn);
    QString failure;
    ASSERT_TRUE(LaunchUpdater(1, QStringLiteral("ovrs"), QStringLiteral("ov3base"), QStringLiteral("/auto"),
                              &failure))
        << qPrintable(failure);
    StandInRecord record;
    ASSERT_TRUE(waitForStandInRecord(updater(), record));
    EXPECT_EQ(record.arguments, expectedVector(QStringLiteral("1"), QStringLiteral("/auto")));
    EXPECT_EQ(QDir(record.workingFolder), QDir(folder.path()));
}

TEST_F(UpdaterStartTest, TheUpdaterHoldsNoStreamOrPipeOfTheMainProgram)
{
    // The updater outlives the main program, whose output may be a pipe that closes when it ends.
    InheritablePipe pipe;
    ASSERT_TRUE(pipe.isOpen());
    ASSERT_TRUE(installDescriptorRecorder(updater()));
    QString failure;
    ASSERT_TRUE(LaunchUpdater(1, QStringLiteral("ovrs"), QStringLiteral("ov3base"), QString(), &failure))
        << qPrintable(failure);
    expectDetachedFromParent(waitForDescriptorRecord(updater()), pipe);
}

TEST_F(UpdaterStartTest, ARestartIsArmedOnlyThroughAnUpdaterWithItsMarker)
{
    const QString invalid = QStringLiteral("\r\n警告：ovrs文件无效，无法自动重启，请前往官网下载最新程序");
    for (const Kind kind : {Kind::Missing, Kind::ProgramWithoutMarker, Kind::TextFile, Kind::NotExecutable}) {
        QFile::remove(updater());
        makeUpdater(kind);
        runState().RestartRequested = true; // from an earlier call: cleared, not left armed
        log.lines.clear();
        EXPECT_FALSE(RequestRestart());
        EXPECT_FALSE(runState().RestartRequested);
        ASSERT_EQ(log.lines.size(), 1);
        EXPECT_EQ(log.lines[0].text, invalid);
        EXPECT_EQ(log.lines[0].colour, LogColour::Purple);
    }

    QFile::remove(updater());
    makeUpdater(Kind::StandIn);
    log.lines.clear();
    runState().RestartRequested = false;
    EXPECT_TRUE(RequestRestart());
    EXPECT_TRUE(runState().RestartRequested);
    EXPECT_EQ(runState().RestartExtraArgs, QString());
    EXPECT_TRUE(log.lines.isEmpty());
}

TEST_F(UpdaterStartTest, AfterTheEventLoopTheArmedRestartStartsTheUpdaterInMode0)
{
    makeUpdater(Kind::StandIn);
    runState().AutoMode = true;
    ASSERT_TRUE(RequestRestart());
    EXPECT_EQ(runState().RestartExtraArgs, QStringLiteral("/auto"));

    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    RestartThroughUpdater();

    StandInRecord record;
    ASSERT_TRUE(waitForStandInRecord(updater(), record));
    EXPECT_EQ(record.arguments, expectedVector(QStringLiteral("0"), QStringLiteral("/auto")));
}

TEST_F(UpdaterStartTest, NothingStartsAfterTheEventLoopWithoutAnArmedRestart)
{
    makeUpdater(Kind::StandIn);
    RestartThroughUpdater();
    StandInRecord record;
    EXPECT_FALSE(waitForStandInRecord(updater(), record, 500));
}

} // namespace
