// The updater:
//  1. installing a 100 MB update of five files over loopback HTTPS (download, size and SHA-256 check, rename
//     over the files installed the round before) against the curl command downloading the same five files in
//     one process over its own files of the round before, in the same run (goal: at least 0.8 of curl's
//     speed);
//  2. FastReplaceAll over 10 MB of mixed text against QString::replace (goal: at least 0.8 of its speed).
#include "engine/platform/services.h"
#include "support/updaterfixtures.h"
#include "updater/session.h"
#include "updater/textroutines.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int Files = 5;
constexpr qint64 FileBytes = 20LL * 1024 * 1024;
constexpr int Rounds = 7;

QByteArray randomBytes(qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(42);
    generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}

void installAgainstCurl()
{
    UpdaterTestBed bed;
    if (!bed.ok()) {
        std::printf("install: the test bed could not be made\n");
        return;
    }
    QList<ListedFile> files;
    for (int i = 0; i < Files; ++i) {
        const QString name = QStringLiteral("part%1.bin").arg(i);
        files.append({.url = bed.url(QStringLiteral("/files/") + name),
                      .name = name,
                      .bytes = randomBytes(FileBytes)});
    }
    // curl writes over its files of the round before, as the installation replaces the installed files.
    QTemporaryDir dir;
    double best = 0;
    double bestCurl = 0;
    QList<double> ratios;
    for (int round = 0; round < Rounds; ++round) {
        bed.publish({{.ver = QString::number(3040 + round), .files = files}});
        ovrs::UpdaterContext context{.UpdaterMode = ovrs::ModeInteractive,
                                     .ProductType = QStringLiteral("ov3base")};
        RecordingUpdateView view;
        ovrs::UpdateSession session(context, view);
        session.CheckForUpdates();
        QElapsedTimer timer;
        timer.start();
        const bool done = session.ExecuteUpdate();
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        best = std::max(best, Files * FileBytes / seconds / 1e6);

        QStringList arguments{QStringLiteral("-s"), QStringLiteral("--fail"), QStringLiteral("--cacert"),
                              bed.certificates().caFile()};
        for (int i = 0; i < Files; ++i)
            arguments << QStringLiteral("-o") << dir.filePath(files[i].name) << files[i].url;
        QProcess curl;
        timer.restart();
        curl.start(QStringLiteral("curl"), arguments);
        curl.waitForFinished(120000);
        const double curlSeconds = double(timer.nsecsElapsed()) / 1e9;
        bestCurl = std::max(bestCurl, Files * FileBytes / curlSeconds / 1e6);
        ratios.append(curlSeconds / seconds);
        std::printf(
            "install round %d: %s in %.3f s (%.0f MB/s); curl %.3f s (%.0f MB/s, exit %d); ratio %.2f\n",
            round + 1, done ? "installed" : "FAILED", seconds, Files * FileBytes / seconds / 1e6, curlSeconds,
            Files * FileBytes / curlSeconds / 1e6, curl.exitCode(), curlSeconds / seconds);
    }
    std::sort(ratios.begin(), ratios.end());
    std::printf(
        "install: best %.0f MB/s against curl's best %.0f MB/s: %.2f of curl; median of the rounds' ratios "
        "%.2f (goal: at least 0.8)\n",
        best, bestCurl, best / bestCurl, ratios.at(ratios.size() / 2));
}

void replaceAgainstQString()
{
    QString text;
    const QString piece = QStringLiteral("更新列表 update list 的一行，带有 <%content%> 标记和一些中文。");
    while (text.size() < 5 * 1024 * 1024) // 10 MB of UTF-16
        text += piece;
    const QString search = QStringLiteral("<%content%>");
    const QString replacement = QStringLiteral("正文");
    double ours = 1e9;
    double theirs = 1e9;
    bool same = true;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer timer;
        timer.start();
        const QString fast = ovrs::FastReplaceAll(text, search, replacement);
        ours = std::min(ours, double(timer.nsecsElapsed()) / 1e9);
        timer.restart();
        const QString plain = QString(text).replace(search, replacement);
        theirs = std::min(theirs, double(timer.nsecsElapsed()) / 1e9);
        same = same && fast == plain;
    }
    std::printf(
        "replace: 10 MB, %lld occurrences: FastReplaceAll %.1f ms, QString::replace %.1f ms: %.2f of its "
        "speed (goal: at least 0.8)%s\n",
        text.size() / piece.size(), ours * 1e3, theirs * 1e3, theirs / ours, same ? "" : "; RESULTS DIFFER");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    services().idle = [] { QCoreApplication::processEvents(); };
    replaceAgainstQString();
    installAgainstCurl();
    services() = {};
    return 0;
}
