// The upload of one 200 MB file over loopback FTP (pyftpdlib) and SFTP (OpenSSH's sshd) with
// UploadArticleFiles, against the curl command uploading the same file to the same server, in one run (goal:
// at least 0.8 of curl's speed).
#include "run/upload.h"
#include "engine/net/curltransfer.h"
#include "engine/net/knownhosts.h"
#include "engine/platform/runstate.h"
#include "support/netfixtures.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr qint64 FileSize = qint64(200) * 1024 * 1024;

QString makeFile(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("big.bin"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    QByteArray block(1024 * 1024, Qt::Uninitialized);
    for (int i = 0; i < block.size(); ++i)
        block[i] = char(i * 31 + 7);
    for (qint64 written = 0; written < FileSize; written += block.size())
        file.write(block);
    return path;
}

double curlSeconds(const QStringList &arguments)
{
    QElapsedTimer clock;
    clock.start();
    QProcess curl;
    curl.start(QStringLiteral("curl"), arguments);
    if (!curl.waitForFinished(600000) || curl.exitCode() != 0)
        return -1;
    return double(clock.nsecsElapsed()) / 1e9;
}

void report(benchmark::State &state, double ours, double theirs)
{
    const double mb = double(FileSize) / 1e6;
    state.counters["MBps"] = mb / ours;
    state.counters["curl_MBps"] = mb / theirs;
    state.counters["ratio"] = theirs / ours;
    state.counters["ratio_goal"] = 0.8;
}

struct Article
{
    TRDataFile job;
    TRDataPlan plan;

    Article(const QString &folder, const QString &server, int port, const QString &user,
            const QString &remote)
    {
        job.datacj.down = true;
        job.savepath = folder + QLatin1Char('/');
        job.downfiles.append({.name = QStringLiteral("big.bin"), .written = true});
        job.upfiles = QStringLiteral("http://site.example/big.bin");
        job.datapost.FTP = true;
        job.datapost.FTPserver = server;
        job.datapost.FTPport = port;
        job.datapost.FTPuser = user;
        job.datapost.FTPpasv = 1;
        job.datapost.pathfile = remote;
    }
};

void BM_UploadFtp(benchmark::State &state)
{
    QTemporaryDir local, remote;
    makeFile(local);
    FtpTestServer server(remote.path(), QStringLiteral("bench"), QStringLiteral("bench-pw"));
    runState().ReadTimeoutSeconds = 60;
    Article article(local.path(), QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("bench"),
                    QStringLiteral("/ours"));
    article.job.datapost.FTPpsw = QStringLiteral("bench-pw");
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        QFile::remove(remote.filePath(QStringLiteral("ours/big.bin")));
        QElapsedTimer clock;
        clock.start();
        if (!UploadArticleFiles(article.job, article.plan, Json::object()))
            state.SkipWithError("the upload failed");
        ours += double(clock.nsecsElapsed()) / 1e9;
        const double seconds = curlSeconds(
            {"-s", "--ftp-create-dirs", "-T", local.filePath("big.bin"),
             QStringLiteral("ftp://bench:bench-pw@127.0.0.1:%1/curl/big.bin").arg(server.port())});
        if (seconds < 0)
            state.SkipWithError("curl failed");
        theirs += seconds;
    }
    report(state, ours, theirs);
    ReleaseUploadClients();
}
BENCHMARK(BM_UploadFtp)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_UploadSftp(benchmark::State &state)
{
    QTemporaryDir local, remote, hosts;
    makeFile(local);
    SshTestServer server;
    setUserKnownHostsFile(hosts.filePath("user_known_hosts"));
    setProgramKnownHostsFile(hosts.filePath("known_hosts"));
    QFile known(hosts.filePath("user_known_hosts"));
    known.open(QIODevice::WriteOnly);
    known.write(QStringLiteral("[127.0.0.1]:%1 %2\n").arg(server.port()).arg(server.hostKeyLine()).toUtf8());
    known.close();
    setUploadSftpKeyFile(server.clientKeyFile());
    runState().ReadTimeoutSeconds = 60;
    Article article(local.path(), QStringLiteral("127.0.0.1"), server.port(), server.userName(),
                    remote.filePath(QStringLiteral("ours")));
    article.job.datapost.usesftp = true;
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        QFile::remove(remote.filePath(QStringLiteral("ours/big.bin")));
        QElapsedTimer clock;
        clock.start();
        if (!UploadArticleFiles(article.job, article.plan, Json::object()))
            state.SkipWithError("the upload failed");
        ours += double(clock.nsecsElapsed()) / 1e9;
        const double seconds = curlSeconds({"-s", "-k", "--key", server.clientKeyFile(), "--pubkey",
                                            server.clientKeyFile() + ".pub", "-T", local.filePath("big.bin"),
                                            QStringLiteral("sftp://%1@127.0.0.1:%2%3")
                                                .arg(server.userName())
                                                .arg(server.port())
                                                .arg(remote.filePath(QStringLiteral("big.bin")))});
        if (seconds < 0)
            state.SkipWithError("curl failed");
        theirs += seconds;
    }
    report(state, ours, theirs);
    ReleaseUploadClients();
    setUploadSftpKeyFile(QString());
    setUserKnownHostsFile(QString());
    setProgramKnownHostsFile(QString());
}
BENCHMARK(BM_UploadSftp)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

BENCHMARK_MAIN();
