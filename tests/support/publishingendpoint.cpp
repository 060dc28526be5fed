/*
 * Plays a publishing site on a local HTTP server: each POST is recorded with its decoded form
 * fields and then answered from a queue that the test sets per path. Handlers run on the server's
 * threads while the test calls the other methods, so requests, answers and flags are shared under
 * m_mutex. Held and stalled answers wait on m_released, which gives up the mutex meanwhile, so the
 * test can still inspect requests and release them.
 */
#include "support/publishingendpoint.h"

#include "engine/net/curltransfer.h"
#include "engine/text/codepage.h"

#include <chrono>

namespace {

// Plus signs become spaces before percent decoding, so an encoded plus survives: "a+b%2Bc" gives
// "a b+c". The decoded bytes are then read in the code page, with 0 standing for UTF-8.
QString decodeFormPart(QByteArray part, int codePage)
{
    part.replace('+', ' ');
    return CodePage::decode(QByteArray::fromPercentEncoding(part), codePage == 0 ? CodePage::Utf8 : codePage,
                            false);
}

} // namespace

PublishingEndpoint::Answer PublishingEndpoint::page(const QString &body, int status)
{
    return {.body = body.toUtf8(), .status = status};
}

PublishingEndpoint::Answer PublishingEndpoint::reset()
{
    return {.kind = Answer::Kind::Reset};
}

PublishingEndpoint::Answer PublishingEndpoint::stall()
{
    return {.kind = Answer::Kind::Stall};
}

PublishingEndpoint::Answer PublishingEndpoint::held(const QString &body, int status)
{
    return {.body = body.toUtf8(), .status = status, .kind = Answer::Kind::Hold};
}

QStringList PublishingEndpoint::Request::names() const
{
    QStringList names;
    for (const auto &field : fields)
        names.append(field.first);
    return names;
}

// The first field of that name wins. A field sent without a value gives an empty but non-null
// string, so isNull() tells an absent field from an empty one.
QString PublishingEndpoint::Request::value(const QString &name) const
{
    for (const auto &field : fields) {
        if (field.first == name)
            return field.second.isNull() ? QStringLiteral("") : field.second;
    }
    return QString();
}

qsizetype PublishingEndpoint::Request::count(const QString &name) const
{
    return names().count(name);
}

PublishingEndpoint::PublishingEndpoint(int codePage) : m_codePage(codePage)
{
    // An answer goes out at once: kept-alive connections would otherwise wait for the client's delayed
    // acknowledgement between the headers and the body, some 40 ms a request.
    m_server.server().set_tcp_nodelay(true);
    // Bodies are read through a content reader: the server library refuses form bodies above 8 KB
    // otherwise, and articles are far longer.
    for (const char *path : {"/check", "/post", "/reply"}) {
        // The handler keeps the path pointer by value, which is fine for string literals as they
        // outlive the loop. Handlers are registered before the server starts.
        m_server.server().Post(path,
                               [this, path](const httplib::Request &request, httplib::Response &response,
                                            const httplib::ContentReader &reader) {
                                   std::string body;
                                   reader([&body](const char *data, size_t size) {
                                       body.append(data, size);
                                       return true;
                                   });
                                   answer(QString::fromLatin1(path), request, body, response);
                               });
    }
    m_server.start();
}

PublishingEndpoint::~PublishingEndpoint()
{
    // Waiting handlers have to return first, since stopping the server waits for its threads.
    releaseStalls();
    closeIdleConnections(); // kept-alive connections would hold the server's threads
    m_server.stop();
}

void PublishingEndpoint::setCodePage(int codePage)
{
    std::lock_guard lock(m_mutex);
    m_codePage = codePage;
}

// Replaces what was left of the path's queue and arms holding again, for all paths, after an
// earlier releaseHeld.
void PublishingEndpoint::setAnswers(const QString &path, const QList<Answer> &answers)
{
    std::lock_guard lock(m_mutex);
    m_answers.insert(path, answers);
    m_holdReleased = false;
}

QString PublishingEndpoint::postUrl() const
{
    return m_server.url(QStringLiteral("/post"));
}

QString PublishingEndpoint::replyUrl() const
{
    return m_server.url(QStringLiteral("/reply"));
}

QString PublishingEndpoint::checkUrl() const
{
    return m_server.url(QStringLiteral("/check"));
}

QList<PublishingEndpoint::Request> PublishingEndpoint::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

QList<PublishingEndpoint::Request> PublishingEndpoint::requests(const QString &path) const
{
    // Filters the copy that requests() took under the lock, so no lock is taken here.
    QList<Request> matching;
    for (const Request &request : requests()) {
        if (request.path == path)
            matching.append(request);
    }
    return matching;
}

qsizetype PublishingEndpoint::count(const QString &path) const
{
    return requests(path).size();
}

void PublishingEndpoint::clearRequests()
{
    std::lock_guard lock(m_mutex);
    m_requests.clear();
}

// Ends both stalls and holds. The flag is never cleared, so later answers of these kinds no longer
// wait. It is set under the mutex so that a handler about to sleep cannot miss the notification.
void PublishingEndpoint::releaseStalls()
{
    {
        std::lock_guard lock(m_mutex);
        m_releasing = true;
    }
    m_released.notify_all();
}

// Lets held answers go out but leaves stalled ones waiting; the effect lasts until the next
// setAnswers.
void PublishingEndpoint::releaseHeld()
{
    {
        std::lock_guard lock(m_mutex);
        m_holdReleased = true;
    }
    m_released.notify_all();
}

// Counts the handlers waiting in a hold, so a test can tell that its request has arrived before it
// releases it.
int PublishingEndpoint::heldNow() const
{
    std::lock_guard lock(m_mutex);
    return m_heldNow;
}

// Records the request before choosing its answer, so a test sees it even while the answer is held
// or stalled. The mutex is held throughout except during the waits.
void PublishingEndpoint::answer(const QString &path, const httplib::Request &request, const std::string &body,
                                httplib::Response &response)
{
    std::unique_lock lock(m_mutex);
    Request seen{.path = path,
                 .cookie = QString::fromStdString(request.get_header_value("Cookie")),
                 .referer = QString::fromStdString(request.get_header_value("Referer")),
                 .userAgent = QString::fromStdString(request.get_header_value("User-Agent")),
                 .body = QByteArray::fromStdString(body)};
    for (const QByteArray &pair : seen.body.split('&')) {
        if (pair.isEmpty())
            continue;
        // Only the first equals sign separates: "a=b=c" is field "a" with value "b=c". A part
        // without one gets a null value.
        const qsizetype equals = pair.indexOf('=');
        if (equals < 0)
            seen.fields.append({decodeFormPart(pair, m_codePage), QString()});
        else
            seen.fields.append({decodeFormPart(pair.left(equals), m_codePage),
                                decodeFormPart(pair.mid(equals + 1), m_codePage)});
    }
    m_requests.append(seen);
    // An index is kept rather than a reference, since other requests may be appended while this
    // one waits.
    const qsizetype index = m_requests.size() - 1;

    QList<Answer> &queue = m_answers[path];
    const QString fallback = path == QLatin1String("/check") ? QStringLiteral("0") : QStringLiteral("1");
    // Copied, because the queue may be changed below or replaced during a wait. The last answer is
    // never removed and repeats: with A and B queued, the requests get A, B, B and so on. An unset
    // path gets "0" for the check and "1" otherwise.
    const Answer answer = queue.isEmpty() ? page(fallback) : queue.first();
    if (queue.size() > 1)
        queue.removeFirst();
    if (!answer.setCookie.isEmpty())
        response.set_header("Set-Cookie", answer.setCookie.toStdString());
    bool answered = true;
    switch (answer.kind) {
    case Answer::Kind::Hold:
        ++m_heldNow;
        // The limit keeps a forgotten release from blocking the thread forever; the page is then
        // sent all the same.
        m_released.wait_for(lock, std::chrono::seconds(60), [this] { return m_holdReleased || m_releasing; });
        --m_heldNow;
        [[fallthrough]];
    case Answer::Kind::Page:
        response.status = answer.status;
        response.set_content(answer.body.toStdString(), "text/html; charset=utf-8");
        break;
    case Answer::Kind::Reset:
        answered = false;
        // Promises 1000 bytes and fails before the first, so the connection breaks off in the
        // middle of the response.
        response.set_content_provider(1000, "text/html",
                                      [](size_t, size_t, httplib::DataSink &) { return false; });
        break;
    case Answer::Kind::Stall:
        // Waits for releaseStalls only, at most 30 seconds, and then answers 503.
        m_released.wait_for(lock, std::chrono::seconds(30), [this] { return m_releasing; });
        response.status = 503;
        break;
    }
    if (index < m_requests.size()) // not cleared meanwhile
        m_requests[index].answered = answered;
}

// Builds a ready publishing job aimed at the endpoint's post and reply addresses. Its field names,
// "title" and "content", are those a test later looks up in the recorded request.
TRDataFile PublishingJob(const PublishingEndpoint &site, const QString &title, const QString &content)
{
    TRDataFile job;
    job.have = true;
    // A reference into the job, so the settings below end up in the returned value; the parameters
    // at the end reuse its field names and must come after them.
    TRDataPost &post = job.datapost;
    post.have = true;
    post.URLpost = site.postUrl();
    post.URLreply = site.replyUrl();
    post.ptitle = QStringLiteral("title");
    post.pcontent = QStringLiteral("content");
    post.replyfield = post.pcontent;
    post.prlyno = QStringLiteral("replyno");
    post.Len_t_l = 99999;
    post.Len_c_l = 9999999999;
    job.postparas = {{.name = post.ptitle, .value = title}, {.name = post.pcontent, .value = content}};
    return job;
}
