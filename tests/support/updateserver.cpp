/*
 * Serves a table of paths over loopback HTTP or HTTPS and signs the served bytes with a fresh
 * Ed25519 key, so update downloads can be tested with delays, redirects and oversized bodies. Test
 * calls such as put(), hold() and stall() change m_entries under m_mutex, and answer() looks the
 * requested path up there on the server's threads. It then waits out a stall, then a hold, and
 * sends a redirect, an endless body or the stored bytes. Each of these loops watches m_stopping,
 * which the destructor sets before it takes the server down.
 */
#include "support/updateserver.h"

#include "support/netfixtures.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <openssl/evp.h>

#include <chrono>
#include <thread>

TestSigningKey::TestSigningKey()
{
    EVP_PKEY_CTX *context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    if (context && EVP_PKEY_keygen_init(context) == 1)
        EVP_PKEY_keygen(context, &m_key);
    EVP_PKEY_CTX_free(context);
}

TestSigningKey::~TestSigningKey()
{
    EVP_PKEY_free(m_key);
}

QByteArray TestSigningKey::publicKey() const
{
    // A raw Ed25519 public key is 32 bytes. length goes in as the room available and comes back as
    // the number of bytes written.
    QByteArray key(32, '\0');
    size_t length = size_t(key.size());
    if (!m_key ||
        EVP_PKEY_get_raw_public_key(m_key, reinterpret_cast<unsigned char *>(key.data()), &length) != 1)
        return {};
    key.resize(qsizetype(length));
    return key;
}

QByteArray TestSigningKey::sign(const QByteArray &bytes) const
{
    QByteArray signature(64, '\0');
    size_t length = size_t(signature.size());
    EVP_MD_CTX *context = EVP_MD_CTX_new();
    // Ed25519 takes no separate digest, hence the null digest argument, and signs the whole
    // message in one call instead of in updates. The signature is 64 bytes; a failure at any step
    // gives an empty array.
    const bool signedOk =
        context && EVP_DigestSignInit(context, nullptr, nullptr, nullptr, m_key) == 1 &&
        EVP_DigestSign(context, reinterpret_cast<unsigned char *>(signature.data()), &length,
                       reinterpret_cast<const unsigned char *>(bytes.constData()), size_t(bytes.size())) == 1;
    EVP_MD_CTX_free(context);
    return signedOk ? signature : QByteArray();
}

UpdateTestServer::UpdateTestServer(const TestCertificates &certificates)
    : m_server(std::make_unique<LoopbackHttpServer>(certificates.certFile(), certificates.keyFile()))
{
    start();
}

UpdateTestServer::UpdateTestServer() : m_server(std::make_unique<LoopbackHttpServer>())
{
    start();
}

void UpdateTestServer::start()
{
    m_server->server().Get(R"(/.*)", [this](const httplib::Request &request, httplib::Response &response) {
        answer(request, response);
    });
    m_server->start();
}

UpdateTestServer::~UpdateTestServer()
{
    // Must be set before the reset: a handler on a path that is still held would otherwise keep
    // looping while the server is being taken down.
    m_stopping = true;
    m_server.reset();
}

void UpdateTestServer::answer(const httplib::Request &request, httplib::Response &response)
{
    // The log keeps the target with its query while the lookup uses the path alone: "/a?x=1" is
    // recorded in full and answered from the entry "/a".
    QString target = QString::fromStdString(request.target);
    Entry entry{.body = "<html><body>404 Not Found</body></html>", .status = 404};
    {
        std::lock_guard lock(m_mutex);
        m_requests.append(target);
        const QString path = QString::fromStdString(request.path);
        // The entry is copied so that the lock is free during the waits below. A put() made while
        // this request waits therefore changes only later answers.
        if (const auto found = m_entries.constFind(path); found != m_entries.cend())
            entry = *found;
    }
    // A stall keeps the connection silent, in small steps so that the server can still stop.
    for (int waited = 0; waited < entry.stallMs && !m_stopping; waited += 20)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const QString path = QString::fromStdString(request.path);
    // Unlike the stall time, the hold is read afresh from the table every 5 ms, so release() takes
    // effect on a waiting request, and so does removing the path.
    while (isHeld(path) && !m_stopping)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // A redirect comes before the endless body and the stored one, and the entry's status is not
    // used for it.
    if (!entry.location.isEmpty()) {
        response.set_redirect(entry.location.toStdString());
        return;
    }
    if (entry.endless) {
        serveEndless(entry, response);
        return;
    }
    response.status = entry.status;
    response.set_content(entry.body.toStdString(),
                         entry.status == 200 ? "application/octet-stream" : "text/html");
}

void UpdateTestServer::serveEndless(const Entry &entry, httplib::Response &response)
{
    // Captures only this, not entry, because the library calls it after this function has
    // returned, when the caller's copy is gone.
    auto provide = [this](size_t, httplib::DataSink &sink) {
        const std::string block(65536, 'x');
        // The limit is 2 GiB, or 32768 blocks of 64 KiB. m_endlessSent adds up over all endless
        // answers of this server, so a second download continues the count of the first.
        if (m_stopping || m_endlessSent >= (2LL << 30) || !sink.write(block.data(), block.size()))
            return false;
        m_endlessSent += qint64(block.size());
        return true;
    };
    // A length of zero or more is announced to the client up front; a negative one selects chunked
    // transfer, where the client learns no size.
    if (entry.announcedLength >= 0)
        response.set_content_provider(
            size_t(entry.announcedLength), "application/octet-stream",
            [provide](size_t offset, size_t, httplib::DataSink &sink) { return provide(offset, sink); });
    else
        response.set_chunked_content_provider("application/octet-stream", provide);
}

bool UpdateTestServer::isHeld(const QString &path) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_entries.constFind(path);
    return found != m_entries.cend() && found->held;
}

void UpdateTestServer::redirect(const QString &path, const QString &location)
{
    std::lock_guard lock(m_mutex);
    m_entries[path] = Entry{.location = location};
}

void UpdateTestServer::putEndless(const QString &path, qint64 announcedLength)
{
    std::lock_guard lock(m_mutex);
    m_entries[path] = Entry{.endless = true, .announcedLength = announcedLength};
}

void UpdateTestServer::hold(const QString &path)
{
    std::lock_guard lock(m_mutex);
    // Creates a default entry if the path has none, which then replaces the 404 fallback. put(),
    // redirect() and putEndless() assign a whole new entry, so call hold() or stall() after them
    // or the setting is lost.
    m_entries[path].held = true;
}

void UpdateTestServer::release(const QString &path)
{
    std::lock_guard lock(m_mutex);
    m_entries[path].held = false;
}

void UpdateTestServer::put(const QString &path, const QByteArray &bytes, int status)
{
    std::lock_guard lock(m_mutex);
    m_entries[path] = Entry{.body = bytes, .status = status};
}

void UpdateTestServer::putSigned(const QString &path, const QByteArray &bytes, const TestSigningKey &key)
{
    // The lock is not taken here, because put() takes it itself. For "/update/list.xml" the
    // signature is served at "/update/list.xml.sig".
    put(path, bytes);
    put(path + QStringLiteral(".sig"), key.signatureFile(bytes));
}

void UpdateTestServer::remove(const QString &path)
{
    std::lock_guard lock(m_mutex);
    m_entries.remove(path);
}

void UpdateTestServer::stall(const QString &path, int milliseconds)
{
    std::lock_guard lock(m_mutex);
    m_entries[path].stallMs = milliseconds;
}

QString UpdateTestServer::url(const QString &path) const
{
    return m_server->url(path);
}

QStringList UpdateTestServer::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

void UpdateTestServer::clearRequests()
{
    std::lock_guard lock(m_mutex);
    m_requests.clear();
}

QString standInUpdater(const QString &version)
{
    return version == QLatin1String("1.0.9.1") ? QStringLiteral(OV_STANDIN_UPDATER_NEXT)
                                               : QStringLiteral(OV_STANDIN_UPDATER);
}

bool installStandInUpdater(const QString &target, const QString &version)
{
    QFile::remove(target);
    return QFile::copy(standInUpdater(version), target) &&
           QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

bool waitForStandInRecord(const QString &path, StandInRecord &record, int waitMs)
{
    const QString file = path + QStringLiteral(".record");
    QDeadlineTimer deadline(waitMs);
    while (!QFile::exists(file)) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QList<QByteArray> items = in.readAll().split('\0');
    // The record ends with a NUL, so the split leaves an empty last item: a pid, a folder and one
    // argument give four items. Three is the least a full record can give, with no arguments, and
    // the check keeps the takeFirst() calls below from running on an empty list.
    if (items.size() < 3)
        return false;
    items.removeLast(); // after the last NUL
    record.pid = items.takeFirst().toLongLong();
    record.workingFolder = QString::fromUtf8(items.takeFirst());
    // The caller may pass a record that was filled before. The first argument stored is argv[0],
    // the name the program was started by.
    record.arguments.clear();
    for (const QByteArray &item : items)
        record.arguments.append(QString::fromUtf8(item));
    return true;
}
