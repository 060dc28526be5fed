/*
 * Answers POST requests on two translation paths of a loopback server and keeps a copy of each
 * request for the test to inspect. Both routes lead into answer(), which decodes the form, records
 * it, takes the current answer mode and writes the response. The test's thread changes the mode,
 * the body and the translator while handler threads read them, so m_mutex guards these together
 * with the request list. A handler in a stall waits on m_released until releaseStalls() wakes it,
 * which the destructor does before it stops the server.
 */
#include "support/translationserver.h"

#include "engine/net/curltransfer.h"
#include "engine/platform/inifile.h"

#include <chrono>

namespace {

QString decodeFormPart(QByteArray part)
{
    // This must come before the percent-decoding: "a%2Bb+c" becomes "a%2Bb c" here and "a+b c" in
    // the next step. The other way round, the encoded plus sign would turn into a space too.
    part.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(part));
}

// A JSON string body: quotes, backslashes and control characters escaped, the rest as it is.
QString jsonEscaped(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'"':
            out += QStringLiteral("\\\"");
            break;
        case u'\\':
            out += QStringLiteral("\\\\");
            break;
        case u'\n':
            out += QStringLiteral("\\n");
            break;
        case u'\r':
            out += QStringLiteral("\\r");
            break;
        case u'\t':
            out += QStringLiteral("\\t");
            break;
        default:
            // JSON allows no raw control characters inside a string, so those without a short form
            // above are written as four zero-padded hexadecimal digits: code 1 gives 0001.
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out;
}

} // namespace

QList<std::pair<QString, QString>> decodeFormBody(const QByteArray &body)
{
    QList<std::pair<QString, QString>> fields;
    for (const QByteArray &pair : body.split('&')) {
        if (pair.isEmpty())
            continue;
        // Only the first '=' separates, so "q=a=b" gives the name "q" and the value "a=b". A part
        // without one is kept as a name with an empty value.
        const qsizetype equals = pair.indexOf('=');
        if (equals < 0)
            fields.append({decodeFormPart(pair), QString()});
        else
            fields.append({decodeFormPart(pair.left(equals)), decodeFormPart(pair.mid(equals + 1))});
    }
    return fields;
}

TranslationStandIn::TranslationStandIn()
{
    // Set without the lock, because the server starts only at the end of this constructor and no
    // handler can read it yet.
    m_translate = [](const QString &text) -> QString {
        return QStringLiteral("EN[") + text + QStringLiteral("]");
    };
    // The body is read through a content reader: the server library refuses form bodies above 8 KB
    // otherwise, and a service takes far longer texts.
    for (const bool google : {true, false}) {
        m_server.server().Post(google ? "/translate_a/t" : "/translate",
                               [this, google](const httplib::Request &request, httplib::Response &response,
                                              const httplib::ContentReader &reader) {
                                   std::string body;
                                   reader([&body](const char *data, size_t size) {
                                       body.append(data, size);
                                       return true;
                                   });
                                   answer(request, body, response, google);
                               });
    }
    m_server.start();
}

TranslationStandIn::~TranslationStandIn()
{
    // Comes first, since a handler still in a stall would otherwise sit out its 30 seconds while
    // the server is being stopped.
    releaseStalls();
    closeIdleConnections(); // the client's kept-alive connections would hold the server's threads
    m_server.stop();
}

void TranslationStandIn::answerWith(Answer answer, int times)
{
    std::lock_guard lock(m_mutex);
    m_answer = answer;
    m_times = times;
}

void TranslationStandIn::setBody(const QByteArray &body)
{
    std::lock_guard lock(m_mutex);
    m_body = body;
}

void TranslationStandIn::setTranslator(std::function<QString(const QString &)> translate)
{
    std::lock_guard lock(m_mutex);
    m_translate = std::move(translate);
}

QString TranslationStandIn::address() const
{
    return m_server.url(QString());
}

bool TranslationStandIn::writeAddresses(const QString &iniPath) const
{
    IniFile ini(iniPath);
    return ini.writeString(QStringLiteral("translate"), QStringLiteral("googleurl"), address()) &&
           ini.writeString(QStringLiteral("translate"), QStringLiteral("youdaourl"), address());
}

QList<TranslationStandIn::Request> TranslationStandIn::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

qsizetype TranslationStandIn::requestCount() const
{
    std::lock_guard lock(m_mutex);
    return m_requests.size();
}

void TranslationStandIn::releaseStalls()
{
    {
        std::lock_guard lock(m_mutex);
        // Nothing sets this back, so a stall requested after the release ends at once. It is set
        // under the lock so that a handler between testing it and going to sleep cannot miss the
        // wake-up.
        m_releasing = true;
    }
    m_released.notify_all();
}

void TranslationStandIn::answer(const httplib::Request &request, const std::string &body,
                                httplib::Response &response, bool google)
{
    Request seen;
    seen.path = QString::fromStdString(request.path);
    seen.cookie = QString::fromStdString(request.get_header_value("Cookie"));
    seen.userAgent = QString::fromStdString(request.get_header_value("User-Agent"));
    // Where a field name is repeated, form keeps the last value while fieldOrder lists the name
    // each time.
    for (const auto &[name, value] : decodeFormBody(QByteArray::fromStdString(body))) {
        seen.form.insert(name, value);
        seen.fieldOrder.append(name);
    }

    std::unique_lock lock(m_mutex);
    m_requests.append(seen);
    const Answer answer = m_answer;
    // The mode was copied above, so the request that uses up the count still gets it. With times =
    // 2, the first request leaves 1, the second leaves 0 and resets the mode, and the third is
    // translated. Zero or a negative count is not counted down, so the mode stays.
    if (m_times > 0 && --m_times == 0)
        m_answer = Answer::Translate;
    response.set_header("Set-Cookie", "standin=session; Path=/");
    switch (answer) {
    case Answer::Translate: {
        const QString source = seen.form.value(google ? QStringLiteral("q") : QStringLiteral("i"));
        // Runs with m_mutex held, so a translator must not call requests(), answerWith() or
        // another method that takes the lock: it would wait for itself.
        const QString target = m_translate(source);
        QString body;
        if (google)
            body = QStringLiteral("[[[\"") + jsonEscaped(target) + QStringLiteral("\",\"") +
                   jsonEscaped(source) + QStringLiteral("\",null,null,1]],null,\"en\"]");
        else
            body = QStringLiteral("errorCode=0\r\nresult=") + target + QStringLiteral("\r\n");
        response.set_content(body.toUtf8().toStdString(),
                             google ? "application/json; charset=UTF-8" : "text/plain; charset=UTF-8");
        break;
    }
    case Answer::ServerError:
        response.status = 500;
        response.set_content("internal error", "text/plain");
        break;
    case Answer::EmptyBody:
        response.set_content("", "text/plain");
        break;
    case Answer::Stall:
        // The wait gives up the mutex, so other requests are recorded and answered meanwhile.
        // Released or timed out, the request ends with a 503 and no translation.
        m_released.wait_for(lock, std::chrono::seconds(30), [this] { return m_releasing; });
        response.status = 503;
        break;
    case Answer::WithoutPattern:
        response.set_content("<html><body>Service busy</body></html>", "text/html; charset=UTF-8");
        break;
    case Answer::GivenBody:
        response.set_content(m_body.toStdString(), "text/plain; charset=UTF-8");
        break;
    }
}
