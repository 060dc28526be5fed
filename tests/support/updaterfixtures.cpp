/*
 * Builds what the updater's tests run against: a signed update list with its files on a local
 * server, a program folder whose INI file points there, and started copies of a fake main program.
 * updateListXml() turns entries into the list, and UpdaterTestBed::publish() serves that list and
 * the files it names. Started programs are tracked through record files beside the program, which
 * startRecords() reads and the start, wait and kill helpers build on. The test bed changes the
 * process-wide CA file setting, so it saves the earlier value and puts it back at the end.
 */
#include "support/updaterfixtures.h"

#include "engine/net/curltransfer.h"
#include "engine/platform/inifile.h"
#include "updater/processes.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <csignal>

namespace {

QString xmlEscaped(const QString &text)
{
    // Replaces <, >, & and the double quote, which covers element text as well as the
    // double-quoted values attribute() writes.
    return text.toHtmlEscaped();
}

void attribute(QString &out, const char *name, const QString &value)
{
    // Both values go in with one arg() call, which fills the places in a single pass. A value that
    // itself contains "%2" is therefore kept as it is.
    out += QStringLiteral(" %1=\"%2\"").arg(QLatin1String(name), xmlEscaped(value));
}

} // namespace

QString RecordingUpdateView::logText() const
{
    QStringList lines;
    for (const Line &line : log)
        lines.append(line.text);
    return lines.join(u'\n');
}

bool RecordingUpdateView::logContains(const QString &text, quint32 colour) const
{
    for (const Line &line : log) {
        // The whole line and its colour must both match; a part of a line is not enough.
        if (line.text == text && line.colour == colour)
            return true;
    }
    return false;
}

QString sha256Hex(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QByteArray updateListXml(const QList<ListedEntry> &entries)
{
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<main>\n");
    for (const ListedEntry &entry : entries) {
        xml += QStringLiteral("  <version");
        if (!entry.ver.isEmpty())
            attribute(xml, "ver", entry.ver);
        xml += QStringLiteral(">\n");
        if (!entry.title.isEmpty())
            xml += QStringLiteral("    <title>%1</title>\n").arg(xmlEscaped(entry.title));
        if (!entry.date.isEmpty())
            xml += QStringLiteral("    <date>%1</date>\n").arg(xmlEscaped(entry.date));
        if (!entry.log.isEmpty())
            xml += QStringLiteral("    <log>%1</log>\n").arg(xmlEscaped(entry.log));
        xml += QStringLiteral("    <downfiles>\n");
        for (const ListedFile &file : entry.files) {
            xml += QStringLiteral("      <file");
            if (!file.name.isEmpty())
                attribute(xml, "name", file.name);
            attribute(xml, "path", file.path);
            // withoutSize wins over a given size. Otherwise an empty size is computed, so 5 bytes
            // give size="5", while a given text is written unchecked, which lets a test list a
            // wrong size. The sha256 attribute follows the same pattern.
            if (!file.withoutSize)
                attribute(xml, "size", file.size.isEmpty() ? QString::number(file.bytes.size()) : file.size);
            if (!file.withoutSha256)
                attribute(xml, "sha256", file.sha256.isEmpty() ? sha256Hex(file.bytes) : file.sha256);
            if (!file.type.isEmpty())
                attribute(xml, "type", file.type);
            if (!file.compress.isEmpty())
                attribute(xml, "compress", file.compress);
            if (!file.umod.isEmpty())
                attribute(xml, "umod", file.umod);
            xml += QStringLiteral(">%1</file>\n").arg(xmlEscaped(file.url));
        }
        xml += QStringLiteral("    </downfiles>\n  </version>\n");
    }
    xml += QStringLiteral("</main>");
    return xml.toUtf8();
}

UpdaterTestBed::UpdaterTestBed(const QString &installedVersion)
    : m_server(std::make_unique<UpdateTestServer>(m_certificates)), m_previousCaFile(extraCaFile())
{
    // The earlier value was already read in the initializer list; setting this first would make
    // the destructor restore the test's own file.
    setExtraCaFile(m_certificates.caFile());
    IniFile ini(m_folder.iniFile());
    ini.writeString(OvIni::Product, OvIni::ProductUpdateUrl, m_server->url());
    ini.writeString(OvIni::Product, OvIni::ProductUpdateKey, m_key.publicKeyBase64());
    ini.writeString(OvIni::Product, OvIni::ProductVer, installedVersion);
}

UpdaterTestBed::~UpdaterTestBed()
{
    setExtraCaFile(m_previousCaFile);
    // The server is a member and goes only after this body, so the client's kept-alive connections
    // to it are closed while it still exists.
    closeIdleConnections();
}

bool UpdaterTestBed::ok() const
{
    return m_certificates.ok() && m_key.ok() && m_folder.isValid();
}

void UpdaterTestBed::publish(const QList<ListedEntry> &entries)
{
    m_server->putSigned(QStringLiteral("/update/ov3baselist.xml"), updateListXml(entries), m_key);
    for (const ListedEntry &entry : entries) {
        for (const ListedFile &file : entry.files) {
            const QString prefix = m_server->url();
            // Only addresses on this server are served; a file listed elsewhere stays in the list
            // but gets no entry. The server looks entries up by path without the query, so
            // "/files/a.bin?x=1" after the prefix is stored as "/files/a.bin".
            if (file.url.startsWith(prefix))
                m_server->put(file.url.mid(prefix.size()).section(u'?', 0, 0), file.bytes);
        }
    }
}

QString UpdaterTestBed::iniValue(const QString &key) const
{
    return IniFile(m_folder.iniFile()).readString(OvIni::Product, key);
}

QByteArray fakeMainProgramBytes()
{
    return readTestFile(QStringLiteral(OV_FAKE_MAIN_PROGRAM));
}

bool installFakeMainProgram(const QString &target)
{
    // QFile::copy() does not overwrite, so an existing target would make the installation fail.
    QFile::remove(target);
    return QFile::copy(QStringLiteral(OV_FAKE_MAIN_PROGRAM), target) &&
           QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                             QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                             QFile::ExeOther);
}

StartedProgram::~StartedProgram()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

bool StartedProgram::start(const QString &program, const QStringList &arguments)
{
    // Records of earlier starts stay in the folder and must not count: with two already there, the
    // wait below is for a third.
    const int before = int(startRecords(program).size());
    m_process.setProgram(program);
    m_process.setArguments(arguments);
    m_process.start();
    return m_process.waitForStarted() && waitForStarts(program, before + 1);
}

QList<StartRecord> startRecords(const QString &program)
{
    QList<StartRecord> records;
    const QFileInfo info(program);
    const QString prefix = info.fileName() + QStringLiteral(".started.");
    const QStringList names = info.dir().entryList({prefix + u'*'}, QDir::Files, QDir::Name);
    for (const QString &name : names) {
        // A ".part" name is not counted as a start. Its ending would also make the number
        // conversion below fail and give the pid 0.
        if (name.endsWith(QStringLiteral(".part")))
            continue;
        StartRecord record;
        // The pid comes from the file name, not the content. Names are sorted as text, so pid 1000
        // comes before 999 and the order of the list says nothing about the order of the starts.
        record.pid = name.mid(prefix.size()).toLongLong();
        const QString text = QString::fromUtf8(readTestFile(info.dir().filePath(name)));
        // One argument per line; empty arguments are dropped, so a test cannot see them here.
        record.arguments = text.split(u'\n', Qt::SkipEmptyParts);
        records.append(record);
    }
    return records;
}

bool waitForStarts(const QString &program, int count, int waitMs)
{
    QDeadlineTimer deadline(waitMs);
    // The records are counted before the deadline is checked, so even a waitMs of 0 looks once and
    // succeeds if enough starts are recorded.
    while (startRecords(program).size() < count) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    return true;
}

void killRecordedStarts(const QString &program)
{
    for (const StartRecord &record : startRecords(program)) {
        ovrs::SignalProgramProcess(record.pid, program, SIGKILL);
    }
}
