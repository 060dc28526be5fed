// The update check against a loopback HTTPS update server of the test's own, with a signing key made by the
// test and the stand-in updater as the program folder's ovrs.
#include "engine/data/settings.h"
#include "engine/net/curltransfer.h"
#include "engine/net/update.h"
#include "engine/platform/inifile.h"
#include "engine/platform/runstate.h"
#include "engine/platform/updaterargs.h"
#include "engine/platform/versionmarker.h"
#include "support/installers.h"
#include "support/netfixtures.h"
#include "support/programfolder.h"
#include "support/recording.h"
#include "support/updateserver.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString DescriptorPath = QStringLiteral("/update/ov3baseupdate.inf");
const QString UpdaterPath = QStringLiteral("/files/ovrs");

const QString NoServerLine = QStringLiteral("\r\n未设置升级服务器地址（Orvinta.ini [product] updateurl）");
const QString NotHttpsLine = QStringLiteral("\r\n拒绝非HTTPS升级地址：");
const QString NoKeyLine =
    QStringLiteral("\r\n未设置升级签名公钥（Orvinta.ini [product] updatekey），不进行升级");
const QString NotConnectedLine = QStringLiteral("\r\n未连接到OV升级中心");
const QString BadSignatureLine = QStringLiteral("\r\n升级信息签名无效");
const QString UnreadableLine = QStringLiteral("\r\n无法正常访问更新程序ovrs");
const QString RefreshedLine = QStringLiteral("\r\n升级程序ovrs已更新");
const QString RefreshFailedLine = QStringLiteral("\r\n升级程序ovrs更新失败，升级未完成");

class UpdateCheckTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid() && certificates.ok() && key.ok());
        setExtraCaFile(certificates.caFile());
        runState().NetAttempts = 0;
        runState().ReadTimeoutSeconds = 10;
        runState().ProductVersion = 3038;
        setProduct(server.url(), key.publicKeyBase64());
        ASSERT_TRUE(installStandInUpdater(updater()));
        currentUpdater = readTestFile(updater());
        serveDescriptor({.productVer = QStringLiteral("3039"),
                         .updaterVer = QStringLiteral("1.0.9.0"),
                         .updaterSize = currentUpdater.size(),
                         .updaterUrl = server.url(UpdaterPath)});
    }
    void TearDown() override
    {
        setExtraCaFile(QString());
        closeIdleConnections();
    }

    QString updater() const { return folder.file(UpdaterFileName); }

    void setProduct(const QString &updateUrl, const QString &updateKey)
    {
        IniFile ini(folder.iniFile());
        ASSERT_TRUE(ini.writeString(OvIni::Product, OvIni::ProductUpdateUrl, updateUrl));
        ASSERT_TRUE(ini.writeString(OvIni::Product, OvIni::ProductUpdateKey, updateKey));
    }

    static QByteArray descriptorText(const UpdateDescriptor &d)
    {
        return QStringLiteral("<html><!-- 升级信息 -->\r\n#product_ver=%1#\r\n#updater_ver=%2#\r\n"
                              "#updater_size=%3#\r\n#updater_url=%4#\r\n</html>")
            .arg(d.productVer, d.updaterVer, QString::number(d.updaterSize), d.updaterUrl)
            .toUtf8();
    }
    void serveDescriptor(const UpdateDescriptor &d)
    {
        server.putSigned(DescriptorPath, descriptorText(d), key);
    }

    // The newer stand-in served as the updater, signed, its size in the descriptor.
    QByteArray serveNewUpdater()
    {
        const QByteArray next = readTestFile(standInUpdater(QStringLiteral("1.0.9.1")));
        server.putSigned(UpdaterPath, next, key);
        serveDescriptor({.productVer = QStringLiteral("3039"),
                         .updaterVer = QStringLiteral("1.0.9.1"),
                         .updaterSize = next.size(),
                         .updaterUrl = server.url(UpdaterPath)});
        return next;
    }

    bool check(int mode = 2, const QString &extra = QString())
    {
        return CheckForUpdate(mode, extra, QStringLiteral("ov3base"));
    }

    bool updaterStarted(StandInRecord &record, int waitMs = 10000)
    {
        return waitForStandInRecord(updater(), record, waitMs);
    }
    // A stand-in that was started writes its record within milliseconds.
    bool updaterStarted()
    {
        StandInRecord record;
        return updaterStarted(record, 500);
    }

    bool logged(const QString &text, quint32 colour) const
    {
        for (const RecordingLogSink::Line &line : log.lines)
            if (line.view == WorkView::Info && line.text == text && line.colour == colour)
                return true;
        return false;
    }
    QStringList loggedTexts() const
    {
        QStringList texts;
        for (const RecordingLogSink::Line &line : log.lines)
            texts.append(line.text);
        return texts;
    }

    // Nothing of a download is left in the program folder but ovrs itself.
    QStringList leftovers() const
    {
        return QDir(folder.path())
            .entryList({QStringLiteral(".ovrs-update-*"), QStringLiteral("ovrs?*")},
                       QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    RunStateGuard runStateGuard;
    ServicesGuard servicesGuard;
    TestProgramFolder folder{TestProgramFolder::WithDataModule};
    Installed<QString> ini{DataConfig.inipathname, folder.iniFile()};
    Installed<int> noProxy{BaseSettings.isproxy, 4};
    RecordingLogSink log;
    TestCertificates certificates;
    TestSigningKey key;
    UpdateTestServer server{certificates};
    QByteArray currentUpdater;
};

TEST_F(UpdateCheckTest, NoServerNoHttpsOrNoKeyRefusesBeforeAnyTraffic)
{
    const QString http = server.url().replace(QLatin1String("https://"), QLatin1String("http://"));
    const QString good = key.publicKeyBase64();
    const struct
    {
        QString updateUrl;
        QString updateKey;
        QString line;
    } cases[] = {
        // In this order: no address, a scheme other than HTTPS, no key.
        {QString(), good, NoServerLine},
        {QStringLiteral("   "), QString(), NoServerLine},
        {http, good, NotHttpsLine + http + DescriptorPath},
        {QStringLiteral("ftp://127.0.0.1:21"), QString(),
         NotHttpsLine + "ftp://127.0.0.1:21" + DescriptorPath},
        {QStringLiteral("file://"), good, NotHttpsLine + "file:///update/ov3baseupdate.inf"},
        // The refused address is logged with its password masked.
        {QStringLiteral("ftp://me:secret@127.0.0.1"), good,
         NotHttpsLine + "ftp://me:***@127.0.0.1" + DescriptorPath},
        {server.url(), QString(), NoKeyLine},
        {server.url(), QString::fromLatin1(QByteArray(31, 'k').toBase64()), NoKeyLine},
        {server.url(), QStringLiteral("not a key"), NoKeyLine},
    };
    for (const auto &c : cases) {
        setProduct(c.updateUrl, c.updateKey);
        log.lines.clear();
        EXPECT_FALSE(check()) << qPrintable(c.line);
        EXPECT_EQ(loggedTexts(), QStringList{c.line});
        EXPECT_TRUE(logged(c.line, LogColour::Green));
    }
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_FALSE(updaterStarted());
}

TEST_F(UpdateCheckTest, ANewerProductStartsTheUpdaterWithTheVectorWhileWorkingIsSet)
{
    QList<bool> workingDuringTransfers;
    services().idle = [&] { workingDuringTransfers.append(runState().Working); };
    for (const bool workingBefore : {false, true}) {
        runState().Working = workingBefore;
        QFile::remove(updater() + QStringLiteral(".record"));
        server.clearRequests();
        ASSERT_TRUE(check(1, QStringLiteral("/auto"))) << qPrintable(loggedTexts().join(u'|'));
        // Given back, not cleared: a check inside a running list round keeps that round's Working.
        EXPECT_EQ(runState().Working, workingBefore);

        StandInRecord record;
        ASSERT_TRUE(updaterStarted(record));
        QStringList main = QCoreApplication::arguments();
        main[0] = QCoreApplication::applicationFilePath();
        EXPECT_EQ(
            record.arguments,
            QStringList({updater(), QStringLiteral("1"), QString::number(QCoreApplication::applicationPid()),
                         QuoteArgumentList(main), QStringLiteral("ov3base"), QStringLiteral("/auto")}));
        // The updater was current: only the descriptor and its signature were fetched.
        EXPECT_EQ(server.requests(), QStringList({DescriptorPath, DescriptorPath + ".sig"}));
    }
    ASSERT_FALSE(workingDuringTransfers.isEmpty());
    EXPECT_FALSE(workingDuringTransfers.contains(false));
    EXPECT_TRUE(log.lines.isEmpty()) << qPrintable(loggedTexts().join(u'|'));
}

TEST_F(UpdateCheckTest, ProductVersionsCompareAsTheDecimalTextOfTheNumber)
{
    const struct
    {
        const char *productVer;
        int installed;
        int iniVer;
        bool started;
        int afterwards;
    } cases[] = {
        {"3039", 3038, 0, true, 3038},
        {"3038", 3038, 0, false, 3038},
        {"3037", 3038, 0, false, 3038},
        // A dotted version is compared part by part with the number: 3 against 3035, never newer.
        {"3.3.5", 3035, 0, false, 3035},
        // The INI's version, when higher, becomes the program's before the comparison and is stored.
        {"3039", 3038, 3039, false, 3039},
        {"3040", 3038, 3039, true, 3039},
    };
    for (const auto &c : cases) {
        runState().ProductVersion = c.installed;
        ASSERT_TRUE(IniFile(folder.iniFile()).writeInteger(OvIni::Product, OvIni::ProductVer, c.iniVer));
        ASSERT_TRUE(
            folder.exec(folder.baseDb(), QStringLiteral("update base set productver=%1").arg(c.installed)));
        QFile::remove(updater() + QStringLiteral(".record"));
        serveDescriptor({.productVer = QString::fromLatin1(c.productVer),
                         .updaterVer = QStringLiteral("1.0.9.0"),
                         .updaterSize = currentUpdater.size(),
                         .updaterUrl = server.url(UpdaterPath)});
        EXPECT_TRUE(check()) << c.productVer;
        EXPECT_EQ(updaterStarted(), c.started) << c.productVer << " " << c.iniVer;
        EXPECT_EQ(runState().ProductVersion, c.afterwards);
        EXPECT_EQ(folder.value(folder.baseDb(), QStringLiteral("select productver from base")).toInt(),
                  c.afterwards);
    }
}

TEST_F(UpdateCheckTest, AnUnsignedOrWronglySignedDescriptorIsNotBelieved)
{
    // It would name a new updater and a newer product.
    const QByteArray next = readTestFile(standInUpdater(QStringLiteral("1.0.9.1")));
    server.putSigned(UpdaterPath, next, key);
    const QByteArray text = descriptorText({.productVer = QStringLiteral("3039"),
                                            .updaterVer = QStringLiteral("1.0.9.1"),
                                            .updaterSize = next.size(),
                                            .updaterUrl = server.url(UpdaterPath)});
    TestSigningKey stranger;
    const struct
    {
        const char *what;
        QByteArray sigFile; // empty: none served
    } cases[] = {
        {"no signature", QByteArray()},
        {"another key's signature", stranger.signatureFile(text)},
        {"the signature of other bytes", key.signatureFile(text + " ")},
        {"not a signature", "<html>404</html>"},
        {"a signature cut short", key.signatureFile(text).left(40)},
    };
    for (const auto &c : cases) {
        server.put(DescriptorPath, text);
        if (c.sigFile.isEmpty())
            server.remove(DescriptorPath + ".sig");
        else
            server.put(DescriptorPath + ".sig", c.sigFile);
        server.clearRequests();
        log.lines.clear();
        EXPECT_FALSE(check()) << c.what;
        EXPECT_EQ(loggedTexts(), QStringList{BadSignatureLine}) << c.what;
        EXPECT_TRUE(logged(BadSignatureLine, LogColour::Green));
        EXPECT_FALSE(server.requests().contains(UpdaterPath)) << c.what;
        EXPECT_EQ(readTestFile(updater()), currentUpdater);
    }
    EXPECT_FALSE(updaterStarted());
    EXPECT_TRUE(leftovers().isEmpty()) << qPrintable(leftovers().join(u' '));
}

TEST_F(UpdateCheckTest, AnErrorPageOrADescriptorWithoutItsKeysIsNoUpdateCentre)
{
    // The server answers with an error page.
    server.put(DescriptorPath, "<html><body>Server Error</body></html>", 500);
    EXPECT_FALSE(check());
    EXPECT_EQ(loggedTexts(), QStringList{NotConnectedLine});

    // A signed descriptor that lacks updater_url, or whose size is no number.
    const QByteArray url = server.url(UpdaterPath).toUtf8();
    for (const QByteArray &text : QList<QByteArray>{
             "#product_ver=3039##updater_ver=1.0.9.1##updater_size=10#",
             "#product_ver=3039##updater_ver=1.0.9.1##updater_size=abc##updater_url=" + url + "#"}) {
        server.putSigned(DescriptorPath, text, key);
        log.lines.clear();
        EXPECT_FALSE(check());
        EXPECT_EQ(loggedTexts(), QStringList{NotConnectedLine});
        EXPECT_TRUE(logged(NotConnectedLine, LogColour::Green));
    }
    EXPECT_FALSE(server.requests().contains(UpdaterPath));
    EXPECT_FALSE(updaterStarted());
}

TEST_F(UpdateCheckTest, ANewerUpdaterReplacesTheOldOneAndIsStarted)
{
    const QByteArray next = serveNewUpdater();
    ASSERT_TRUE(check());
    EXPECT_TRUE(logged(RefreshedLine, LogColour::Blue));
    EXPECT_EQ(readTestFile(updater()), next);
    EXPECT_EQ(GetFileVersionText(updater()), QStringLiteral("1.0.9.1"));
    EXPECT_TRUE(QFileInfo(updater()).isExecutable());
    EXPECT_EQ(QFileInfo(updater()).permissions() & (QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther),
              QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
    EXPECT_TRUE(server.requests().contains(UpdaterPath + ".sig"));
    StandInRecord record;
    ASSERT_TRUE(updaterStarted(record)); // the new one, as the product is newer too
    EXPECT_EQ(record.arguments.value(1), QStringLiteral("2"));
    EXPECT_EQ(leftovers(), QStringList{QStringLiteral("ovrs.record")});
}

TEST_F(UpdateCheckTest, AnUpdaterOfTheSameVersionButAnotherSizeIsFetchedAgain)
{
    const QByteArray other = currentUpdater + QByteArray(100, '\0'); // the same marker, 100 bytes more
    server.putSigned(UpdaterPath, other, key);
    serveDescriptor({.productVer = QStringLiteral("3038"),
                     .updaterVer = QStringLiteral("1.0.9.0"),
                     .updaterSize = other.size(),
                     .updaterUrl = server.url(UpdaterPath)});
    ASSERT_TRUE(check());
    EXPECT_TRUE(logged(RefreshedLine, LogColour::Blue));
    EXPECT_EQ(readTestFile(updater()), other);
    EXPECT_FALSE(updaterStarted());
}

TEST_F(UpdateCheckTest, ABadUpdaterDownloadLeavesTheOldOneByteForByte)
{
    const QByteArray next = readTestFile(standInUpdater(QStringLiteral("1.0.9.1")));
    TestSigningKey stranger;
    const QString http = server.url(UpdaterPath).replace(QLatin1String("https://"), QLatin1String("http://"));
    const struct
    {
        const char *what;
        qint64 size;
        QByteArray sigFile; // empty: none served
        QString url;
        QString line;
    } cases[] = {
        {"shorter than the descriptor says", next.size() + 1, key.signatureFile(next),
         server.url(UpdaterPath), RefreshFailedLine},
        {"no signature", next.size(), QByteArray(), server.url(UpdaterPath), RefreshFailedLine},
        {"another key's signature", next.size(), stranger.signatureFile(next), server.url(UpdaterPath),
         RefreshFailedLine},
        {"the signature of the old updater", next.size(), key.signatureFile(currentUpdater),
         server.url(UpdaterPath), RefreshFailedLine},
        {"not on the server", next.size(), key.signatureFile(next), server.url(QStringLiteral("/files/none")),
         RefreshFailedLine},
        {"over plain HTTP", next.size(), key.signatureFile(next), http, NotHttpsLine + http},
        {"over FTP", next.size(), key.signatureFile(next), QStringLiteral("ftp://127.0.0.1/ovrs"),
         NotHttpsLine + "ftp://127.0.0.1/ovrs"},
    };
    for (const auto &c : cases) {
        server.put(UpdaterPath, next);
        if (c.sigFile.isEmpty())
            server.remove(UpdaterPath + ".sig");
        else
            server.put(UpdaterPath + ".sig", c.sigFile);
        serveDescriptor({.productVer = QStringLiteral("3039"),
                         .updaterVer = QStringLiteral("1.0.9.1"),
                         .updaterSize = c.size,
                         .updaterUrl = c.url});
        log.lines.clear();
        EXPECT_FALSE(check()) << c.what;
        EXPECT_EQ(loggedTexts(), QStringList{c.line}) << c.what;
        EXPECT_TRUE(logged(c.line, LogColour::Green)) << c.what;
        EXPECT_EQ(readTestFile(updater()), currentUpdater) << c.what;
        EXPECT_TRUE(leftovers().isEmpty()) << c.what << qPrintable(leftovers().join(u' '));
    }
    EXPECT_FALSE(updaterStarted());
}

TEST_F(UpdateCheckTest, ARedirectAwayFromHttpsFailsTheCheckAndReachesNothingElse)
{
    UpdateTestServer plain;
    const QString away = plain.url(QStringLiteral("/away"))
                             .replace(QLatin1String("http://"), QLatin1String("http://me:secret@"));
    const QString masked =
        plain.url(QStringLiteral("/away")).replace(QLatin1String("http://"), QLatin1String("http://me:***@"));
    const struct
    {
        QString path;
        QString location;
        QString line;
    } cases[] = {
        {DescriptorPath, away, NotHttpsLine + masked},
        {DescriptorPath + ".sig", away, NotHttpsLine + masked},
        {UpdaterPath, away, NotHttpsLine + masked},
        {UpdaterPath + ".sig", away, NotHttpsLine + masked},
        {UpdaterPath, QStringLiteral("ftp://me:secret@127.0.0.1:21/ovrs"),
         NotHttpsLine + "ftp://me:***@127.0.0.1:21/ovrs"},
    };
    for (const auto &c : cases) {
        serveNewUpdater();
        server.redirect(c.path, c.location);
        log.lines.clear();
        EXPECT_FALSE(check()) << qPrintable(c.path);
        EXPECT_EQ(loggedTexts(), QStringList{c.line}) << qPrintable(c.path);
        EXPECT_TRUE(logged(c.line, LogColour::Green)) << qPrintable(c.path);
        EXPECT_EQ(readTestFile(updater()), currentUpdater) << qPrintable(c.path);
        EXPECT_TRUE(leftovers().isEmpty()) << qPrintable(leftovers().join(u' '));
    }
    EXPECT_TRUE(plain.requests().isEmpty()) << qPrintable(plain.requests().join(u' '));
    EXPECT_FALSE(updaterStarted());
}

TEST_F(UpdateCheckTest, OversizedDownloadsStopAtTheirCapAndLeaveNothing)
{
    const qint64 next = readTestFile(standInUpdater(QStringLiteral("1.0.9.1"))).size();
    const struct
    {
        const char *what;
        QString path;
        qint64 announced; // -1: an endless body without a length
        QString line;
    } cases[] = {
        {"an endless descriptor", DescriptorPath, -1, NotConnectedLine},
        {"a descriptor of 1.5 GiB", DescriptorPath, 3LL << 29, NotConnectedLine},
        {"an endless signature", DescriptorPath + ".sig", -1, BadSignatureLine},
        {"an endless updater", UpdaterPath, -1, RefreshFailedLine},
        {"an updater announced one byte longer than listed", UpdaterPath, next + 1, RefreshFailedLine},
    };
    for (const auto &c : cases) {
        serveNewUpdater();
        server.putEndless(c.path, c.announced);
        const qint64 sentBefore = server.endlessBytesSent();
        log.lines.clear();
        EXPECT_FALSE(check()) << c.what;
        EXPECT_EQ(loggedTexts(), QStringList{c.line}) << c.what;
        // Stopped at its cap (1 MiB for the descriptor, the listed size for the updater) and whatever the
        // sockets held meanwhile, not fetched whole.
        EXPECT_LT(server.endlessBytesSent() - sentBefore, 32LL << 20) << c.what;
        EXPECT_EQ(readTestFile(updater()), currentUpdater) << c.what;
        EXPECT_TRUE(leftovers().isEmpty()) << c.what << qPrintable(leftovers().join(u' '));
    }
    EXPECT_FALSE(updaterStarted());
}

TEST_F(UpdateCheckTest, AnOlderUpdaterNeverReplacesANewerOne)
{
    // A descriptor signed long ago names an older updater of another size: replayed, it brings nothing back.
    ASSERT_TRUE(installStandInUpdater(updater(), QStringLiteral("1.0.9.1")));
    const QByteArray installed = readTestFile(updater());
    const QByteArray older = currentUpdater + QByteArray(100, '\0');
    server.putSigned(UpdaterPath, older, key);
    for (const char *version : {"1.0.9.0", "1.0.0.0"}) {
        serveDescriptor({.productVer = QStringLiteral("3038"),
                         .updaterVer = QString::fromLatin1(version),
                         .updaterSize = older.size(),
                         .updaterUrl = server.url(UpdaterPath)});
        EXPECT_TRUE(check()) << version;
        EXPECT_EQ(readTestFile(updater()), installed) << version;
    }
    EXPECT_FALSE(server.requests().contains(UpdaterPath));
    EXPECT_TRUE(log.lines.isEmpty()) << qPrintable(loggedTexts().join(u'|'));
}

TEST_F(UpdateCheckTest, TheUpdaterInstalledIsTheFileThisCheckWroteNeverALink)
{
    runState().ProductVersion = 3039; // current: no updater is started
    QTemporaryDir outside;
    const QString outsideUpdater = outside.filePath(QStringLiteral("ovrs"));
    ASSERT_TRUE(installStandInUpdater(outsideUpdater));
    const QFile::Permissions outsideMode = QFileInfo(outsideUpdater).permissions();

    // A link at the updater's name, to an updater elsewhere: replaced by the new file, never followed.
    ASSERT_TRUE(QFile::remove(updater()));
    ASSERT_TRUE(QFile::link(outsideUpdater, updater()));
    const QByteArray next = serveNewUpdater();
    ASSERT_TRUE(check()) << qPrintable(loggedTexts().join(u'|'));
    EXPECT_FALSE(QFileInfo(updater()).isSymLink());
    EXPECT_EQ(readTestFile(updater()), next);
    EXPECT_EQ(readTestFile(outsideUpdater), currentUpdater);
    EXPECT_EQ(QFileInfo(outsideUpdater).permissions(), outsideMode);

    // The downloaded file swapped, while its signature comes, for a link to a copy of its bytes elsewhere:
    // the copy is neither made executable nor installed.
    ASSERT_TRUE(installStandInUpdater(updater()));
    const QString copy = outside.filePath(QStringLiteral("copy"));
    ASSERT_TRUE(writeTestFile(copy, next));
    ASSERT_TRUE(QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner));
    bool swapped = false;
    services().idle = [&] {
        if (swapped || !server.requests().contains(UpdaterPath + ".sig"))
            return;
        const QStringList downloads =
            QDir(folder.path()).entryList({QStringLiteral(".ovrs-update-*")}, QDir::Dirs | QDir::Hidden);
        ASSERT_EQ(downloads.size(), 1);
        const QString received = folder.file(downloads.first() + QStringLiteral("/ovrs"));
        swapped = QFile::remove(received) && QFile::link(copy, received);
        server.release(UpdaterPath + ".sig");
    };
    server.hold(UpdaterPath + ".sig");
    log.lines.clear();
    EXPECT_FALSE(check());
    EXPECT_TRUE(swapped);
    EXPECT_EQ(loggedTexts(), QStringList{RefreshFailedLine});
    EXPECT_FALSE(QFileInfo(updater()).isSymLink());
    EXPECT_EQ(readTestFile(updater()), currentUpdater);
    EXPECT_FALSE(QFileInfo(copy).isExecutable());
    EXPECT_TRUE(leftovers().isEmpty()) << qPrintable(leftovers().join(u' '));
}

TEST_F(UpdateCheckTest, WhatAKilledCheckLeftIsRemovedByTheNext)
{
    QTemporaryDir outside;
    const QString kept = outside.filePath(QStringLiteral("keep.txt"));
    ASSERT_TRUE(writeTestFile(kept, "keep"));
    const QString left = folder.file(QStringLiteral(".ovrs-update-a1B2c3"));
    ASSERT_TRUE(QDir().mkpath(left + QStringLiteral("/sub")));
    ASSERT_TRUE(writeTestFile(left + QStringLiteral("/sub/ovrs._tmp"), QByteArray(4096, 'x')));
    ASSERT_TRUE(QFile::link(outside.path(), left + QStringLiteral("/out")));
    ASSERT_TRUE(QFile::link(outside.path(), folder.file(QStringLiteral(".ovrs-update-zZ9y8X"))));
    const QString notOurs = folder.file(QStringLiteral(".ovrs-update-keep"));
    ASSERT_TRUE(writeTestFile(notOurs, "another name"));

    ASSERT_TRUE(check());
    EXPECT_FALSE(QFileInfo(left).exists());
    EXPECT_FALSE(QFileInfo(folder.file(QStringLiteral(".ovrs-update-zZ9y8X"))).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(notOurs));
    EXPECT_EQ(readTestFile(kept), QByteArray("keep")); // nothing a link leads to is touched
}

TEST_F(UpdateCheckTest, AStalledServerEndsTheCheckAtTheIdleTimeOut)
{
    runState().ReadTimeoutSeconds = 1;
    server.stall(DescriptorPath, 4000);
    EXPECT_FALSE(check());
    EXPECT_EQ(loggedTexts(), QStringList{NotConnectedLine});

    // Stalled while the updater comes: the old one stays.
    serveNewUpdater();
    server.stall(UpdaterPath, 4000);
    log.lines.clear();
    EXPECT_FALSE(check());
    EXPECT_EQ(loggedTexts(), QStringList{RefreshFailedLine});
    EXPECT_EQ(readTestFile(updater()), currentUpdater);
    EXPECT_TRUE(leftovers().isEmpty());
    EXPECT_FALSE(updaterStarted());
}

TEST_F(UpdateCheckTest, AMissingUpdaterCannotBeChecked)
{
    ASSERT_TRUE(QFile::remove(updater()));
    EXPECT_FALSE(check());
    EXPECT_EQ(loggedTexts(), QStringList{UnreadableLine});
    EXPECT_TRUE(logged(UnreadableLine, LogColour::Green));
    EXPECT_FALSE(CheckForUpdate(2, QString(), QString())); // no program word: nothing at all
}

TEST_F(UpdateCheckTest, AFailedStartIsAWarningAndTheCheckStillRan)
{
    ASSERT_TRUE(QFile::setPermissions(updater(), QFile::ReadOwner | QFile::WriteOwner));
    EXPECT_TRUE(check());
    ASSERT_EQ(log.lines.size(), 1);
    EXPECT_TRUE(log.lines[0].text.startsWith(QStringLiteral("警告：升级程序不可执行：")))
        << qPrintable(log.lines[0].text);
    EXPECT_EQ(log.lines[0].colour, LogColour::Red);
}

} // namespace
