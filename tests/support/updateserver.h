#pragma once

#include "support/httpserver.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <mutex>

typedef struct evp_pkey_st EVP_PKEY;
class TestCertificates;

// An Ed25519 key pair made for one test with OpenSSL: what an update server's maker signs with.
class TestSigningKey
{
public:
    TestSigningKey();
    ~TestSigningKey();
    TestSigningKey(const TestSigningKey &) = delete;
    TestSigningKey &operator=(const TestSigningKey &) = delete;

    bool ok() const { return m_key != nullptr; }
    // The 32 raw bytes of the public key, and their Base64 (the value of [product] updatekey).
    QByteArray publicKey() const;
    QString publicKeyBase64() const { return QString::fromLatin1(publicKey().toBase64()); }
    // The 64-byte signature of the bytes, and the content of their ".sig" file (Base64 and a line break).
    QByteArray sign(const QByteArray &bytes) const;
    QByteArray signatureFile(const QByteArray &bytes) const { return sign(bytes).toBase64() + "\r\n"; }

private:
    EVP_PKEY *m_key = nullptr;
};

// A loopback HTTPS server in the test process standing in for the update server: files by path, each with
// a status and optionally a stall, and a record of the paths asked for. Without certificates it serves
// plain HTTP (a server an update must never reach).
class UpdateTestServer
{
public:
    explicit UpdateTestServer(const TestCertificates &certificates);
    UpdateTestServer();
    ~UpdateTestServer();

    // Serves bytes at path (with that status); putSigned also serves their signature at path + ".sig".
    void put(const QString &path, const QByteArray &bytes, int status = 200);
    void putSigned(const QString &path, const QByteArray &bytes, const TestSigningKey &key);
    void remove(const QString &path);
    // The answer to path waits this long before its first byte (a stalled server).
    void stall(const QString &path, int milliseconds);
    // The answer to path is a redirect (302) to location.
    void redirect(const QString &path, const QString &location);
    // The answer to path is a body of 'x' that never ends (until the client goes or 2 GiB were sent), with
    // that Content-Length announced when it is not negative (and not kept to).
    void putEndless(const QString &path, qint64 announcedLength = -1);
    // Body bytes of endless answers written so far.
    qint64 endlessBytesSent() const { return m_endlessSent; }
    // The answer to path waits, after its request is recorded, until release(path).
    void hold(const QString &path);
    void release(const QString &path);

    // "https://127.0.0.1:<port>" (or http) and the path.
    QString url(const QString &path = QString()) const;
    // The paths asked for, in order (with their query).
    QStringList requests() const;
    void clearRequests();

private:
    struct Entry
    {
        QByteArray body;
        int status = 200;
        int stallMs = 0;
        QString location{};
        bool endless = false;
        qint64 announcedLength = -1;
        bool held = false;
    };
    void start();
    void answer(const httplib::Request &request, httplib::Response &response);
    bool isHeld(const QString &path) const;
    void serveEndless(const Entry &entry, httplib::Response &response);

    mutable std::mutex m_mutex;
    QHash<QString, Entry> m_entries;
    QStringList m_requests;
    std::atomic<bool> m_stopping{false};
    std::atomic<qint64> m_endlessSent{0};
    std::unique_ptr<LoopbackHttpServer> m_server;
};

// The stand-in updater built with the tests (tests/support/standin_updater.cpp): a small executable with a
// version marker that records its argument vector, its process id and its working folder beside itself.
struct StandInRecord
{
    qint64 pid = 0;
    QString workingFolder;
    QStringList arguments; // argv, item 0 first
};

// The stand-in of the given version ("1.0.9.0" or "1.0.9.1"): the path of the built file.
QString standInUpdater(const QString &version = QStringLiteral("1.0.9.0"));
// Copies the stand-in into the folder under the given name, executable.
bool installStandInUpdater(const QString &target, const QString &version = QStringLiteral("1.0.9.0"));
// Waits (up to waitMs) for the record of a stand-in started from path; false when none came.
bool waitForStandInRecord(const QString &path, StandInRecord &record, int waitMs = 10000);
