/*
 * Helpers for copying and deleting files, matching masks, splitting and sorting text, and starting
 * programs. DeleteFilesByMask filters a folder through matchesFileMask. Both ShellRun forms end in
 * the list version, which chooses between running the file directly and passing it to the desktop
 * opener, then either detaches or waits while the idle callback runs.
 */
#include "engine/platform/filehelpers.h"

#include "engine/platform/idle.h"
#include "engine/text/text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>

bool CopyFileStream(const QString &source, const QString &target)
{
    QFile in(source);
    if (!in.exists() || in.size() <= 0 || !in.open(QIODevice::ReadOnly))
        return false;
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    constexpr qint64 chunkSize = 1 << 20;
    qint64 copied = 0;
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(chunkSize);
        // An empty read before the end means a read error, and stopping here also prevents an
        // endless loop.
        if (chunk.isEmpty() || out.write(chunk) != chunk.size())
            return false;
        copied += chunk.size();
    }
    // Flushing brings buffered write errors into the result, and the size comparison notices a
    // source whose length no longer fits what was copied.
    return out.flush() && copied == in.size();
}

bool matchesFileMask(const QString &name, const QString &mask)
{
    // Greedy matching with one back-tracking point: the last "*" seen.
    qsizetype n = 0, m = 0, starMask = -1, starName = 0;
    while (n < name.size()) {
        if (m < mask.size() && (mask.at(m) == u'?' || mask.at(m) == name.at(n))) {
            ++n;
            ++m;
        } else if (m < mask.size() && mask.at(m) == u'*') {
            starMask = m++;
            starName = n;
        } else if (starMask >= 0) {
            // On a mismatch the last "*" takes one more character and matching resumes behind it.
            // With "aab" and "*ab", the "ab" fails at the second "a", so the star takes the first
            // "a" and the rest fits.
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    // Only stars may remain once the name is used up, as they can match nothing.
    while (m < mask.size() && mask.at(m) == u'*')
        ++m;
    return m == mask.size();
}

void DeleteFilesByMask(const QString &pathMask)
{
    const QFileInfo maskInfo(pathMask);
    // A path ending in a slash has no name part, so nothing is deleted.
    const QString nameMask = maskInfo.fileName();
    if (nameMask.isEmpty())
        return;
    const QDir folder = maskInfo.dir();
    for (const QFileInfo &file :
         folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        if (!matchesFileMask(file.fileName(), nameMask))
            continue;
        if (!QFile::remove(file.absoluteFilePath()))
            return;
    }
}

void SplitFixedWidth(const QString &text, int width, QStringList &list)
{
    // A width below 1 would divide by zero or count backwards, so it is raised to 1.
    width = qMax(width, 1);
    // "abcdef" with width 3 gives 6 / 3 + 1 = 3 pieces: "abc", "def" and an empty one.
    const qsizetype pieces = text.size() / width + 1;
    for (qsizetype i = 0; i < pieces; ++i)
        list << text.mid(i * width, width);
}

qint64 RoundUp(double number)
{
    // Truncation goes towards zero, so 2.1 becomes 3 while -2.5 becomes -2.
    const double whole = std::trunc(number);
    return qint64(whole) + (number - whole > 0 ? 1 : 0);
}

namespace {

// Lies above the 0 to 255 range of Unix exit codes, so it cannot be mistaken for one.
constexpr int notStarted = 65535;

bool isProgram(const QString &file)
{
    // An existing file is judged by its execute permission alone, without falling back to the
    // search path.
    const QFileInfo info(file);
    if (info.isFile())
        return info.isExecutable();
    // A bare name is looked up on the search path.
    return !file.contains(u'/') && !QStandardPaths::findExecutable(file).isEmpty();
}

} // namespace

int ShellRun(const QString &file, const QStringList &arguments, bool show, bool wait)
{
    Q_UNUSED(show);
    if (TrimAll(file).isEmpty())
        return notStarted;
    QString program = file;
    QStringList programArguments = arguments;
    if (!isProgram(file)) {
        // A name that neither exists nor looks like an address fails here, before the opener is
        // started.
        if (!QFileInfo::exists(file) && !file.contains(QStringLiteral("://")))
            return notStarted;
        // Documents, folders and addresses open with the desktop's choice of program.
        program = QStringLiteral("xdg-open");
        programArguments = QStringList{file} + arguments;
    }
    if (!wait)
        return QProcess::startDetached(program, programArguments) ? 0 : notStarted;

    QProcess process;
    // The child writes straight to this program's own output, so no pipe needs draining during the
    // wait.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, programArguments);
    if (!process.waitForStarted(-1))
        return notStarted;
    // Waiting in slices of 100 ms lets the idle callback run between them; there is no overall
    // time limit.
    while (!process.waitForFinished(100))
        runIdle();
    // A crashed program has no meaningful exit code and reports the same value as one that never
    // started.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : notStarted;
}

int ShellRun(const QString &file, const QString &parameters, bool show, bool wait)
{
    return ShellRun(file, QProcess::splitCommand(parameters), show, wait);
}

bool SetIeEmulation(int value)
{
    Q_UNUSED(value);
    return true;
}

QString GetIeVersion()
{
    return QStringLiteral("11");
}

void SortIntStrings(QStringList &lines)
{
    // A single line is left untouched, even when it is not a number.
    if (lines.size() <= 1)
        return;
    QList<qint64> numbers;
    numbers.reserve(lines.size());
    for (const QString &line : std::as_const(lines)) {
        bool ok = false;
        const qint64 number = TrimAll(line).toLongLong(&ok);
        // The lines "10", "x" and "9" become "0", "9" and "10": the original text is replaced, not
        // just reordered.
        numbers << (ok ? number : 0);
    }
    std::stable_sort(numbers.begin(), numbers.end());
    for (qsizetype i = 0; i < numbers.size(); ++i)
        lines[i] = QString::number(numbers.at(i));
}

QString ReplaceByGroupRef(const QString &marker, int index, const QString &text)
{
    // The limit keeps the reference to one digit, "$1" to "$9".
    if (index < 0 || index > 8)
        return text;
    return ReplaceAllNoCase(text, marker, u'$' + QString::number(index + 1));
}
