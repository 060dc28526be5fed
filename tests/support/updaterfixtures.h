#pragma once

#include "support/installers.h"
#include "support/netfixtures.h"
#include "support/programfolder.h"
#include "support/updateserver.h"
#include "updater/netstate.h"
#include "updater/updateview.h"

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

// What the updater's tests share: a view that records what the routines show, a clean network state, the
// update list written from a few fields, and the fake main program.

// Records every call of the update routines on their view.
class RecordingUpdateView : public ovrs::UpdateView
{
public:
    struct Line
    {
        QString text;
        quint32 colour;
    };

    void AppendLogLine(const QString &text, quint32 colour) override { log.append({text, colour}); }
    void ClearLog() override { log.clear(); }
    void setMessage(const QString &text, quint32 colour) override
    {
        message = {text, colour};
        messages.append(text);
    }
    void setCounter(const QString &text, quint32 colour) override
    {
        counter = {text, colour};
        counters.append(text);
    }
    void setProgress(int position) override { progress = position; }
    void setProgressPanelVisible(bool visible) override { panelVisible = visible; }
    void setUpdateButton(const ovrs::UpdateButton &state) override { button = state; }
    void setCancelCaption(const QString &caption) override { cancelCaption = caption; }

    // The log box's lines joined by "\n".
    QString logText() const;
    bool logContains(const QString &text, quint32 colour) const;

    QList<Line> log;
    Line message{};
    QStringList messages;
    Line counter{};
    QStringList counters;
    int progress = -1;
    bool panelVisible = false;
    ovrs::UpdateButton button{};
    QString cancelCaption = QStringLiteral("取消");
};

// The updater's network state clean for the test and after it.
class NetStateGuard
{
public:
    NetStateGuard() { ovrs::netState() = {}; }
    ~NetStateGuard() { ovrs::netState() = {}; }
    NetStateGuard(const NetStateGuard &) = delete;
    NetStateGuard &operator=(const NetStateGuard &) = delete;
};

// The hexadecimal SHA-256 of bytes, as a list writes it.
QString sha256Hex(const QByteArray &bytes);

// One file element of a list.
struct ListedFile
{
    QString url{};
    QString name{};
    QString path{};
    QString size{};   // empty: the size of bytes
    QString sha256{}; // empty: the SHA-256 of bytes
    QString type{};
    QString compress{};
    QString umod{};
    QByteArray bytes{}; // what the server serves at url
    bool withoutSha256 = false;
    bool withoutSize = false;
};

// One entry of a list.
struct ListedEntry
{
    QString ver{}; // empty: an entry without "ver"
    QString title{};
    QString date{};
    QString log{};
    QList<ListedFile> files{};
};

// The text of a list with these entries (texts escaped once for XML; callers escape a second time where a
// test wants it).
QByteArray updateListXml(const QList<ListedEntry> &entries);

// A test program folder with an update server and a signing key set in its Orvinta.ini ([product]
// updateurl, updatekey, ver), a server of loopback HTTPS trusted in the process, and a clean network state.
class UpdaterTestBed
{
public:
    explicit UpdaterTestBed(const QString &installedVersion = QStringLiteral("3038"));
    ~UpdaterTestBed();

    bool ok() const;
    TestProgramFolder &folder() { return m_folder; }
    const TestProgramFolder &folder() const { return m_folder; }
    UpdateTestServer &server() { return *m_server; }
    const UpdateTestServer &server() const { return *m_server; }
    TestSigningKey &key() { return m_key; }
    const TestCertificates &certificates() const { return m_certificates; }

    // Serves the list for "ov3base", signed, and every file of its entries at its path.
    void publish(const QList<ListedEntry> &entries);
    // A file's address on the server.
    QString url(const QString &path) const { return m_server->url(path); }

    QString iniValue(const QString &key) const;

private:
    NetStateGuard m_netState;
    TestCertificates m_certificates;
    TestSigningKey m_key;
    TestProgramFolder m_folder;
    std::unique_ptr<UpdateTestServer> m_server;
    QString m_previousCaFile;
};

// The fake main program (tests/support/fake_mainprogram.cpp) installed as a folder's OV3base.
bool installFakeMainProgram(const QString &target);
QByteArray fakeMainProgramBytes();

// One started copy of a program, ended (SIGKILL) and waited for when the object goes.
class StartedProgram
{
public:
    ~StartedProgram();
    // Starts program and waits until it wrote its "started" record; false when it did not.
    bool start(const QString &program, const QStringList &arguments = {});
    qint64 pid() const { return m_process.processId(); }
    QProcess &process() { return m_process; }
    bool waitFinished(int milliseconds = 30000) { return m_process.waitForFinished(milliseconds); }

private:
    QProcess m_process;
};

// The records "<program>.started.<pid>" of the fake main program: the pids and the arguments of each start.
struct StartRecord
{
    qint64 pid = 0;
    QStringList arguments;
};
QList<StartRecord> startRecords(const QString &program);
// Waits until at least count starts are recorded.
bool waitForStarts(const QString &program, int count, int waitMs = 15000);
// Ends every process still running that a record names (SIGKILL).
void killRecordedStarts(const QString &program);
