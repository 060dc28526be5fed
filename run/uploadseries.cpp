/*
 * Sends an article's files in series of attempts, a series being one connection, one opened folder
 * and a pass over the names still to send. A name leaves the list when its file is sent, found
 * complete or passed over, and the upload succeeds once the list is empty. A failure with attempts
 * left ends the series and closes the connection, and the next series goes on with what remains.
 * Upload carries the list, the attempts and the names to resume from series to series, while
 * UploadProtocol does what differs between protocols.
 */
#include "run/uploadseries.h"

#include "engine/platform/programfolder.h"
#include "engine/platform/runstate.h"
#include "engine/platform/worklog.h"
#include "engine/text/text.h"

#include <QFile>
#include <QSet>
#include <QStringList>

#include <climits>

namespace {

void info(const QString &text, quint32 colour)
{
    AddWorkLog(WorkView::Info, text, colour);
}

bool stopRequested()
{
    return runState().StopRequested;
}

enum class FileOutcome
{
    Next,            // done or skipped: the next file follows
    SeriesFailed,    // the series ends and the next one retries
    VerificationLost // the series ends without using an attempt; the next one uploads unverified
};

// The state of one upload call.
struct Upload
{
    UploadProtocol &protocol;
    TRDataFile &job;
    const TRDataPlan &plan;
    QString remoteFolder;
    QString localFolder;
    QStringList files{}; // local names still to send, in the article's order
    // Runs parallel to files: entry i tells whether the article wrote file i, so both lists must
    // change together, as in drop().
    QList<bool> written{};
    // Failures still allowed in a row; a file that is sent, found complete or given up refills it,
    // so one bad file does not use up the tries of the next.
    int attempts = 0;
    // Cleared for the rest of the call once the server cannot tell a size; from then on nothing is
    // skipped as complete or resumed.
    bool verifying = true;
    // Names whose transfer this call started and lost: only these are resumed from the remote size. Any
    // other smaller remote file of the same name is someone else's and is replaced whole.
    QSet<QString> cutOff{};

    void resetAttempts() { attempts = qMax(1, runState().NetAttempts); }
    void drop(qsizetype i)
    {
        files.removeAt(i);
        written.removeAt(i);
    }
    FileOutcome sendFile(qsizetype i, bool firstOfSeries);
    FileOutcome failFile(qsizetype i, const QString &name);
    bool transfer(const QString &local, const QString &name, qint64 size, qint64 remoteSize);
};

bool Upload::transfer(const QString &local, const QString &name, qint64 size, qint64 remoteSize)
{
    CurlSession &client = protocol.client();
    // A file of 1000 bytes with 400 on the server goes on at byte 400 if this call cut it off;
    // with a remote size of 0, or of 1000 and more, it is put whole.
    if (verifying && remoteSize > 0 && remoteSize < size && cutOff.contains(name)) {
        info(QStringLiteral("状态：开始续传文件"), LogColour::Green);
        return client.PutFile(local, name, remoteSize);
    }
    return client.PutFile(local, name);
}

FileOutcome Upload::failFile(qsizetype i, const QString &name)
{
    info(QStringLiteral("错误：FTP上传失败"), LogColour::Red);
    --attempts;
    if (attempts > 0) {
        protocol.prepareRetry();
        return FileOutcome::SeriesFailed;
    }
    // Without forcepost the used-up count ends the loop in RunUploadSeries, and the file stays in
    // the list so that the call gives false.
    if (!plan.forcepost)
        return FileOutcome::SeriesFailed;
    drop(i);
    resetAttempts();
    info(QStringLiteral("提示：已启用强制发布，继续执行"), LogColour::Blue);
    return FileOutcome::Next;
}

FileOutcome Upload::sendFile(qsizetype i, bool firstOfSeries)
{
    const QString name = files.at(i);
    if (name.isEmpty()) {
        drop(i);
        return FileOutcome::Next;
    }
    // The first file of a series needs no wait, as RunUploadSeries has paused before each series
    // but the first.
    if (!firstOfSeries)
        PauseUpload(job.datapost.ftpdelay);
    // On a stop the file stays in the list, so this Next does not count it as sent.
    if (stopRequested())
        return FileOutcome::Next;
    const QString local = localFolder + name;
    info(QStringLiteral("执行：开始上传文件:\r\n      ") + local, LogColour::Black);
    const qint64 size = GetFileSize64(local);
    if (size <= 0) {
        info(QStringLiteral("提示：检测到文件无效"), LogColour::Blue);
        if (!plan.forcepost)
            return failFile(i, name);
        drop(i);
        resetAttempts();
        info(QStringLiteral("提示：已启用强制发布，继续执行"), LogColour::Blue);
        return FileOutcome::Next;
    }
    CurlSession &client = protocol.client();
    qint64 remoteSize = -1;
    if (verifying) {
        bool ok = false;
        remoteSize = client.FileSize(name, &ok);
        if (!ok) {
            info(protocol.verificationLostMessage(), LogColour::Green);
            verifying = false;
            return FileOutcome::VerificationLost;
        }
        if (remoteSize > 0 && remoteSize == size) {
            info(QStringLiteral("状态：文件已存在"), LogColour::Black);
            drop(i);
            resetAttempts();
            return FileOutcome::Next;
        }
    }
    if (!transfer(local, name, size, remoteSize)) {
        cutOff.insert(name);
        return failFile(i, name);
    }
    if (verifying) {
        bool ok = false;
        const qint64 after = client.FileSize(name, &ok);
        if (ok) {
            remoteSize = after;
            if (after != size) {
                cutOff.insert(name);
                return failFile(i, name);
            }
        } else {
            remoteSize = -1; // unreadable after a transfer that succeeded: counted as sent
        }
    }
    cutOff.remove(name);
    // Read before drop(), which removes this file's flag.
    const bool wroteIt = written.at(i);
    drop(i);
    resetAttempts();
    info(protocol.successMessage(verifying, remoteSize) + EnsureSuffix(remoteFolder, QStringLiteral("/")) +
             name + QStringLiteral(" (") + QString::number(size) + QStringLiteral(" 字节)"),
         LogColour::Black);
    // Only a file this article wrote may go; a kept file of an earlier article stays.
    if (plan.deldownfile && wroteIt)
        QFile::remove(local);
    return FileOutcome::Next;
}

} // namespace

void PauseUpload(int delaySeconds)
{
    EndNetOp();
    // 64 bits keep the product from overflowing: 3,000,000 seconds are 3,000,000,000 ms, which is
    // above INT_MAX and is cut to it. A negative delay counts as 0.
    const qint64 milliseconds = qint64(qMax(0, delaySeconds)) * 1000;
    WaitPumping(int(qMin<qint64>(milliseconds, INT_MAX)));
    BeginNetOp();
}

bool RunUploadSeries(UploadProtocol &protocol, TRDataFile &job, const TRDataPlan &plan,
                     const QString &remoteFolder)
{
    Upload upload{.protocol = protocol,
                  .job = job,
                  .plan = plan,
                  .remoteFolder = remoteFolder,
                  .localFolder = EnsureSuffix(job.savepath, QStringLiteral("/"))};
    for (const TRArticleFile &file : job.downfiles) {
        upload.files.append(file.name);
        upload.written.append(file.written);
    }
    upload.resetAttempts();
    bool seriesOk = true;
    bool firstSeries = true;
    while (!upload.files.isEmpty() && !stopRequested() && upload.attempts >= 1) {
        if (!firstSeries)
            PauseUpload(job.datapost.ftpdelay);
        firstSeries = false;
        if (stopRequested())
            break;
        seriesOk = protocol.connect();
        if (stopRequested())
            break;
        if (seriesOk && !protocol.openFolder(remoteFolder)) {
            info(QStringLiteral("错误：FTP目录 ") + remoteFolder + QStringLiteral(" 访问失败"),
                 LogColour::Red);
            seriesOk = false;
        }
        if (!seriesOk) {
            // No file was reached, so the attempt is taken here; failFile() takes it for a failed
            // file, and a lost verification takes none.
            --upload.attempts;
        } else {
            bool first = true;
            // Going from the end keeps i valid, since drop(i) moves only later entries. Every Next
            // without a stop has dropped its file, so a pass that runs through empties the list.
            for (qsizetype i = upload.files.size() - 1; i >= 0 && !stopRequested(); --i) {
                const FileOutcome outcome = upload.sendFile(i, first);
                first = false;
                if (outcome != FileOutcome::Next) {
                    seriesOk = false;
                    break;
                }
            }
        }
        if (!seriesOk)
            protocol.close();
    }
    // Whatever is left unsent fails the article, also when a stop ended the upload.
    return upload.files.isEmpty();
}
